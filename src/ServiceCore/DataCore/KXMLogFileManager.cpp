/*
 * Keeps the log folder in order using the file names as the record of age. A name carries its
 * start second and, for several files in one second, a number; creationTime and sameSecondIndex
 * read these back, and sortedLogFilePaths sorts by them. The retention walks that list from its
 * old end, so a change to the name pattern affects both order and deletion.
 */
#include "ServiceCore/DataCore/KXMLogFileManager.h"

#include "Platform/Clock/Clock.h"
#include "Platform/Paths/KXPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

const QString kNamePattern = QStringLiteral("yyyy.MM.dd-HH.mm.ss");
constexpr int kNameLength = 19;  // length of a name in kNamePattern

// The "-n" suffix of a file made in the same second as another, 0 without one.
int sameSecondIndex(const QString& fileName) {
    // Needs a name that ends in ".log", which sortedLogFilePaths checks first. For
    // "2025.12.31-15.59.59-2.log" the base has 21 characters, the dash is at index 19 and the rest
    // gives 2. A suffix that is not a number gives 0.
    const QString base = fileName.chopped(4);  // without ".log"
    if (base.size() <= kNameLength + 1 || base.at(kNameLength) != '-') return 0;
    return base.mid(kNameLength + 1).toInt();
}

}  // namespace

KXMLogFileManager::KXMLogFileManager(const QString& logsDirectory) : m_logsDirectory(logsDirectory) {}

QString KXMLogFileManager::defaultLogsDirectory() {
    return KXPaths::logsDir(QCoreApplication::applicationName());
}

QString KXMLogFileManager::getTimestamp() {
    return Clock::current().now().toString(kNamePattern);
}

QString KXMLogFileManager::newLogFileName() {
    return getTimestamp() + ".log";
}

bool KXMLogFileManager::isLogFile(const QString& fileName) {
    return fileName.endsWith(QLatin1String(".log"));
}

QDateTime KXMLogFileManager::creationTime(const QString& path) {
    const QFileInfo info(path);
    // Taking the first 19 characters cuts off both "-n" and ".log", so files of the same second
    // get equal times and the index has to part them.
    const QDateTime named = QDateTime::fromString(info.fileName().left(kNameLength), kNamePattern);
    if (named.isValid()) return named;
    // For a renamed file the birth time is used; not every file system records one, hence the last
    // change as a fallback.
    return info.birthTime().isValid() ? info.birthTime() : info.lastModified();
}

QStringList KXMLogFileManager::sortedLogFilePaths() const {
    struct Entry {
        QString path;
        QDateTime created;
        int index;
    };
    std::vector<Entry> entries;
    const QDir dir(m_logsDirectory);
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files)) {
        if (!isLogFile(info.fileName())) continue;
        entries.push_back({info.filePath(), creationTime(info.filePath()), sameSecondIndex(info.fileName())});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.created != b.created) return a.created > b.created;
        // Compared as numbers so that "-10" counts as newer than "-2"; as text it would be the
        // other way round. The path comes last to keep the order fixed.
        if (a.index != b.index) return a.index > b.index;
        return a.path > b.path;
    });
    QStringList paths;
    for (const Entry& e : entries) paths << e.path;
    return paths;
}

QString KXMLogFileManager::createNewLogFile() {
    if (!QDir().mkpath(m_logsDirectory)) return {};
    const QString stamp = getTimestamp();
    QString path = m_logsDirectory + "/" + stamp + ".log";
    for (int i = 1; QFileInfo::exists(path); ++i)
        path = m_logsDirectory + "/" + stamp + "-" + QString::number(i) + ".log";
    QFile file(path);
    // NewOnly fails if the file has appeared since the exists() test, so another writer's file is
    // not taken over.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return {};
    file.close();
    // Runs after the file exists, so the new file counts towards the maximum: with 7 allowed and 7
    // old ones present, the oldest goes.
    deleteOldLogFiles(path);
    return path;
}

void KXMLogFileManager::deleteOldLogFiles(const QString& keep) {
    const QStringList paths = sortedLogFilePaths();  // newest first
    qint64 total = 0;
    for (const QString& p : paths) total += QFileInfo(p).size();
    qsizetype count = paths.size();
    // Starts from the oldest file. With 9 small files and a maximum of 7, two are removed and the
    // loop stops.
    for (auto it = paths.crbegin(); it != paths.crend(); ++it) {
        if (count <= maximumNumberOfLogFiles && total <= logFilesDiskQuota) break;
        // Compared as text, so `keep` must be spelled as sortedLogFilePaths() spells it. The kept
        // file still counts in both sums.
        if (*it == keep) continue;
        const qint64 size = QFileInfo(*it).size();
        // A file that cannot be removed stays in the sums, so the loop goes on to the next newer
        // one.
        if (QFile::remove(*it)) {
            --count;
            total -= size;
        }
    }
}
