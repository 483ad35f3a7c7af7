/*
 * Shortens a text to a limit in UTF-16 units by stepping back to a grapheme boundary.
 */
#include "Platform/Text/TextLimit.h"

#include <QTextBoundaryFinder>

QString cutToUtf16Units(const QString& text, int maxUnits) {
    if (maxUnits <= 0) return QString();
    if (text.size() <= maxUnits) return text;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    graphemes.setPosition(maxUnits);
    if (graphemes.isAtBoundary()) return text.left(maxUnits);
    // 0 or -1 means the first cluster alone exceeds the limit.
    const qsizetype previous = graphemes.toPreviousBoundary();
    return previous > 0 ? text.left(previous) : QString();
}
