/*
 * Writes each statement to one append-only file and decides before every write whether that file
 * may still be used. A write goes through currentLogFilePath(), which closes a file past its
 * limits, takes up the newest existing file once at the start, or else asks the file manager for a
 * new one. The state that steers this is the open file, its start time and m_openedBefore.
 */
#include "ServiceCore/DataCore/KXMFileLogger.h"

#include "Platform/Clock/Clock.h"

#include <QFileInfo>

KXMFileLogger::KXMFileLogger(std::unique_ptr<KXMLogFileManager> logFileManager,
                             std::unique_ptr<KXMLogFormatter> formatter)
    : m_logFileManager(std::move(logFileManager)), m_formatter(std::move(formatter)) {}

bool KXMFileLogger::withinLimits(const QString& path, const QDateTime& created) const {
    // A file removed while open (its folder cleared) would take every later line with it.
    const QFileInfo file(path);
    // Both limits are exclusive: an age of 86399 seconds passes and 86400 rolls. The size is read
    // from the disk, which works because logMessage flushes after each line.
    return file.exists() && created.secsTo(Clock::current().now()) < rollingFrequency &&
           file.size() < maximumFileSize;
}

void KXMFileLogger::open(const QString& path) {
    close();
    if (path.isEmpty()) return;
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    // The start time comes from the file's name where it can be read, so a file taken up after a
    // restart keeps its age instead of beginning a new day.
    m_created = KXMLogFileManager::creationTime(path);
    m_openedBefore = true;
}

void KXMFileLogger::close() {
    if (m_file.isOpen()) m_file.close();
}

QString KXMFileLogger::currentLogFilePath() {
    if (m_file.isOpen() && !withinLimits(m_file.fileName(), m_created)) close();
    if (m_file.isOpen()) return m_file.fileName();
    // Only the first successful open may reuse a file. If opening the existing one fails, control
    // falls through to a new file.
    if (!m_openedBefore && !doNotReuseLogFiles) {
        const QStringList existing = m_logFileManager->sortedLogFilePaths();
        if (!existing.isEmpty() &&
            withinLimits(existing.first(), KXMLogFileManager::creationTime(existing.first()))) {
            open(existing.first());
            // createNewLogFile applies the retention itself, so the reuse path has to ask for it
            // here.
            m_logFileManager->deleteOldLogFiles(existing.first());
            if (m_file.isOpen()) return m_file.fileName();
        }
    }
    open(m_logFileManager->createNewLogFile());
    return m_file.isOpen() ? m_file.fileName() : QString();
}

void KXMFileLogger::rollLogFile() {
    close();
    // Without this, a roll before the first write would take up the newest old file again instead
    // of starting one.
    m_openedBefore = true;
    currentLogFilePath();
}

void KXMFileLogger::logMessage(const KXMLogMessage& logMessage) {
    // With no file to write to, the statement is dropped, and the next one tries to open a file
    // again.
    if (currentLogFilePath().isEmpty()) return;
    m_file.write((m_formatter->formatLogMessage(logMessage) + '\n').toUtf8());
    m_file.flush();
    // Rolled lazily: the next statement starts the new file.
    if (m_file.size() >= maximumFileSize) close();
}
