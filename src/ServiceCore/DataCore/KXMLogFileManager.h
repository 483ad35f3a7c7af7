#pragma once
// The log files of the process: the folder, the name of a new file (its local
// start time, "yyyy.MM.dd-HH.mm.ss.log"), which files count as log files, and
// the retention of the newest files within a count and a byte quota.

#include <QDateTime>
#include <QString>
#include <QStringList>

class KXMLogFileManager {
  public:
    // The logs folder of this process; tests may pass another folder.
    explicit KXMLogFileManager(const QString& logsDirectory = defaultLogsDirectory());

    static QString defaultLogsDirectory();
    QString logsDirectory() const { return m_logsDirectory; }
    // The current time (Clock) in the file-name pattern, calendar year first.
    static QString getTimestamp();
    static QString newLogFileName();
    static bool isLogFile(const QString& fileName);
    // When a log file was started: from its name, else from the file system.
    static QDateTime creationTime(const QString& path);

    // Log files, newest first.
    QStringList sortedLogFilePaths() const;
    // Creates an empty file under a fresh name (a suffix "-1", "-2"… when a file
    // of the same second exists), then applies the retention; returns its path,
    // or an empty text when the folder cannot be written.
    QString createNewLogFile();
    // Deletes the oldest log files, never `keep`, until at most
    // maximumNumberOfLogFiles remain and they hold at most logFilesDiskQuota bytes.
    void deleteOldLogFiles(const QString& keep);

    int maximumNumberOfLogFiles = 7;
    qint64 logFilesDiskQuota = 10383360;

  private:
    QString m_logsDirectory;
};
