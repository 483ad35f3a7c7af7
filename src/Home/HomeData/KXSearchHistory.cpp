/*
 * Keeps the search history as a property list of strings: read loads it, record reorders the
 * caller's list in memory, and a change reaches the disk only when write stores the whole list.
 */
#include "Home/HomeData/KXSearchHistory.h"

#include "Platform/Paths/KXPaths.h"
#include "Platform/PropertyList/PropertyList.h"

QString KXSearchHistory::filePath() {
    return KXPaths::fontsDownloadDir() + QStringLiteral("/fontsearch.plist");
}

QStringList KXSearchHistory::read(const QString& path) {
    const QVariant root = PropertyList::read(path);
    if (root.typeId() != QMetaType::QVariantList) return {};
    QStringList texts;
    for (const QVariant& entry : root.toList())
        if (entry.typeId() == QMetaType::QString) texts << entry.toString();
    return texts;
}

void KXSearchHistory::record(QStringList& history, const QString& text) {
    const bool present = history.contains(text);
    // A new text on a list of 20 cuts everything from index 19 on, so the prepend gives 20 again;
    // a text already there only moves.
    if (history.size() < kLimit || present)
        history.removeAll(text);
    else
        history.erase(history.begin() + (kLimit - 1), history.end());
    history.prepend(text);
}

bool KXSearchHistory::write(const QStringList& history, const QString& path) {
    QVariantList array;
    array.reserve(history.size());
    for (const QString& text : history) array << text;
    return PropertyList::write(path, array);
}
