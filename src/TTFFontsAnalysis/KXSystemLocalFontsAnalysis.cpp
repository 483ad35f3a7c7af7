/*
 * Runs one pass: the PostScript names come from the font services, then a KXLocalFontsAnalyzer
 * made for that call is asked for the local font info.
 */
#include "TTFFontsAnalysis/KXSystemLocalFontsAnalysis.h"

#include "Platform/FontServices/FontServices.h"
#include "TTFFontsAnalysis/KXLocalFontsAnalyzer.h"

KXSystemLocalFontsAnalysis::KXSystemLocalFontsAnalysis() : m_fontsMana(&FontServices::shared()) {}

void KXSystemLocalFontsAnalysis::initSystemLocalFontsAnalysis() {
    checkLoaclDBFonts(m_fontsMana->availablePostScriptNames());
}

void KXSystemLocalFontsAnalysis::checkLoaclDBFonts(const QStringList&) {
    KXLocalFontsAnalyzer analyzer;
    analyzer.getLocalFontInfoArray();
}
