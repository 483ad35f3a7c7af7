#pragma once
// The rolling file logger: writes formatted lines to the current log file and
// starts a new file when the current one is rollingFrequency seconds old or has
// reached maximumFileSize bytes. At its first write it goes on with the newest
// file when that is still within both limits. Not thread-safe: used on the
// logging queue.

#include "ServiceCore/DataCore/KXMLogFileManager.h"
#include "ServiceCore/DataCore/KXMLogger.h"

#include <QFile>
#include <memory>

class KXMFileLogger : public KXMLogger {
  public:
    KXMFileLogger(std::unique_ptr<KXMLogFileManager> logFileManager,
                  std::unique_ptr<KXMLogFormatter> formatter);

    void logMessage(const KXMLogMessage& logMessage) override;
    // Closes the current file and starts a new one.
    void rollLogFile();
    // The file being written, opened (or started) when there is none yet.
    QString currentLogFilePath();
    KXMLogFileManager& logFileManager() { return *m_logFileManager; }

    bool doNotReuseLogFiles = false;
    qint64 rollingFrequency = 86400;  // seconds
    qint64 maximumFileSize = 3145728;

  private:
    bool withinLimits(const QString& path, const QDateTime& created) const;
    void open(const QString& path);
    void close();

    std::unique_ptr<KXMLogFileManager> m_logFileManager;
    std::unique_ptr<KXMLogFormatter> m_formatter;
    QFile m_file;
    QDateTime m_created;
    bool m_openedBefore = false;
};
