#include "Platform/Text/TextLimit.h"

QString cutToUtf16Units(const QString& text, int maxUnits) {
    if (maxUnits <= 0) return QString();
    if (text.size() <= maxUnits) return text;
    int n = maxUnits;
    // The unit after the cut being a low surrogate means its high half would be left alone.
    if (text.at(n).isLowSurrogate() && text.at(n - 1).isHighSurrogate()) --n;
    return text.left(n);
}
