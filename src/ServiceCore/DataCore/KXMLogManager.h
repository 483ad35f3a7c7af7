#pragma once
// The logging facility of the process: the registered sinks (system log and
// rolling file), the process-wide level (errors and warnings unless switched)
// and the logging queue. Error statements are written before the call
// returns; the others are written in order on the queue.

#include "ServiceCore/DataCore/KXMLogger.h"

#include <QMutex>
#include <QStringList>
#include <atomic>
#include <memory>
#include <vector>

namespace Dispatch {
class SerialQueue;
}
class KXMOSLogger;
class KXMFileLogger;

class KXMLogManager {
  public:
    // Creates the shared instance and routes Qt's warnings and critical messages
    // into the log; installs no sink.
    static void start();
    static KXMLogManager& sharedInstance();
    KXMLogManager(const KXMLogManager&) = delete;
    KXMLogManager& operator=(const KXMLogManager&) = delete;

    void addOSLogger();
    void addFileLogger();
    void removeOSLogger();
    void removeFileLogger();
    void addLogger(const std::shared_ptr<KXMLogger>& logger);
    void removeLogger(const std::shared_ptr<KXMLogger>& logger);

    // Level bits (KXLogFlag); a statement is written when its flag is set here.
    void switchLogLevel(unsigned level);
    static unsigned logLevel();

    // Closes the current log file and starts a new one.
    void createAndRollToNewFile();
    QStringList filePaths();  // newest first
    QString currentFilePath();

    // The sinks, created on first use.
    std::shared_ptr<KXMOSLogger> osLogger();
    void setOsLogger(std::shared_ptr<KXMOSLogger> logger);
    std::shared_ptr<KXMFileLogger> fileLogger();
    void setFileLogger(std::shared_ptr<KXMFileLogger> logger);

    // Hands one statement to the sinks (KXLogWrite calls it after the level test).
    void log(const KXMLogMessage& message);
    // Waits until every queued statement is written.
    void flush();

  private:
    KXMLogManager();
    void writeToLoggers(const KXMLogMessage& message);

    Dispatch::SerialQueue* m_queue;                     // never destroyed: statements may come until exit
    std::vector<std::shared_ptr<KXMLogger>> m_loggers;  // touched on the queue only
    std::atomic<int> m_loggerCount{0};
    QMutex m_mutex;  // guards the two sinks below
    std::shared_ptr<KXMOSLogger> m_osLogger;
    std::shared_ptr<KXMFileLogger> m_fileLogger;
};
