#pragma once
// Compares the fonts the system offers with the local-fonts table. It only
// reads both; nothing is changed or kept.

#include <QStringList>

class FontServices;

class KXSystemLocalFontsAnalysis {
  public:
    KXSystemLocalFontsAnalysis();

    // The platform's font services.
    FontServices& fontsMana() const { return *m_fontsMana; }
    void setFontsMana(FontServices& fontsMana) { m_fontsMana = &fontsMana; }

    // Reads the PostScript names of the available fonts and hands them to checkLoaclDBFonts.
    void initSystemLocalFontsAnalysis();
    // Reads every row of the local-fonts table beside the given names.
    void checkLoaclDBFonts(const QStringList& availableFonts);

  private:
    FontServices* m_fontsMana;
};
