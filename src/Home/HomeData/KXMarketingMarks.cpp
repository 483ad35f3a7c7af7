/*
 * Cuts a comma-separated text into trimmed pieces and collects or compares them whole: " vip,,m3"
 * gives "vip" and "m3".
 */
#include "Home/HomeData/KXMarketingMarks.h"

QStringList KXMarketingMarks::words(const QString& marketing) {
    QStringList out;
    for (const QStringView part : QStringView(marketing).split(QLatin1Char(','))) {
        const QStringView word = part.trimmed();
        if (!word.isEmpty()) out << word.toString();
    }
    return out;
}

// The comparison is case-sensitive, and the first match ends it.
bool KXMarketingMarks::has(const QString& marketing, QLatin1StringView mark) {
    for (const QStringView part : QStringView(marketing).split(QLatin1Char(',')))
        if (part.trimmed() == mark) return true;
    return false;
}
