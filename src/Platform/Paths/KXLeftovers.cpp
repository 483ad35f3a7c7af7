/*
 * Deletes files and folders, either one path or the entries directly in a folder whose names match
 * a pattern.
 */
#include "Platform/Paths/KXLeftovers.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace KXLeftovers {

void removeEntry(const QString& path) {
    const QFileInfo info(path);
    // A link to a folder is removed as a link, leaving its target's contents alone.
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

void removeMatching(const QString& folder, const QString& pattern, QDir::Filters kinds) {
    // Anchored, so the pattern must cover the whole name: a.* leaves ba alone.
    const QRegularExpression names(QRegularExpression::anchoredPattern(pattern));
    const QDir dir(folder);
    const QStringList entries = dir.entryList(kinds | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : entries)
        if (names.match(name).hasMatch()) removeEntry(dir.filePath(name));
}

}  // namespace KXLeftovers
