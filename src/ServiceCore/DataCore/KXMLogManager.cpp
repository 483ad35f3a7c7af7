/*
 * Carries statements from any thread to the registered sinks through one serial queue. log()
 * writes to standard error while no sink is registered; otherwise it waits for an error to be
 * written and queues everything else. The sink list is changed and read on the queue, while the
 * mutex covers only the creation and replacement of the two standard sinks. Qt's own warnings and
 * errors enter through a message handler that start() installs, and flush() empties the queue when
 * the application object goes away.
 */
#include "ServiceCore/DataCore/KXMLogManager.h"

#include "Platform/Dispatch/Dispatch.h"
#include "ServiceCore/DataCore/KXMFileLogFormatter.h"
#include "ServiceCore/DataCore/KXMFileLogger.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/DataCore/KXMOSLogger.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>

namespace {

// Errors and warnings by default, a mask of 1 | 2 = 3. Atomic because statements on any thread
// read it.
std::atomic<unsigned> g_level{KXLogFlagError | KXLogFlagWarn};

QtMessageHandler g_previousHandler = nullptr;
// Kept per thread, so one thread's logging does not divert a Qt warning raised on another.
thread_local bool t_inQtHandler = false;

void qtMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    // Qt's debug and info messages are left to the previous handler.
    const bool ours = type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg;
    // A message raised while logging one goes straight to the previous handler.
    if (!ours || t_inQtHandler) {
        if (g_previousHandler) g_previousHandler(type, context, text);
        return;
    }
    t_inQtHandler = true;
    // Qt may supply no function name, as is usual in release builds.
    const char* function = context.function ? context.function : "Qt";
    KXLogWrite(type == QtWarningMsg ? KXLogFlagWarn : KXLogFlagError, function, context.line, text);
    t_inQtHandler = false;
    // A fatal message also goes to the previous handler, after the log has had it as an error,
    // because Qt ends the process once this handler returns.
    if (type == QtFatalMsg && g_previousHandler) g_previousHandler(type, context, text);
}

void flushAtExit() {
    KXMLogManager::sharedInstance().flush();
}

}  // namespace

KXMLogManager::KXMLogManager() : m_queue(new Dispatch::SerialQueue(QStringLiteral("KXMLog"))) {
    // Qt runs post routines when the application object is destroyed, which writes out what is
    // still queued. The routine is registered only if that object exists at first use of the
    // manager, so first use belongs after its creation.
    if (QCoreApplication::instance()) qAddPostRoutine(flushAtExit);
}

void KXMLogManager::start() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The manager is created before the handler goes in, so the first Qt message finds it
        // ready.
        sharedInstance();
        g_previousHandler = qInstallMessageHandler(qtMessageHandler);
    });
}

KXMLogManager& KXMLogManager::sharedInstance() {
    static auto* instance = new KXMLogManager;  // lives until exit; never torn down
    return *instance;
}

std::shared_ptr<KXMOSLogger> KXMLogManager::osLogger() {
    QMutexLocker lock(&m_mutex);
    // Created under the mutex, so two threads asking at once get the same sink. It is not
    // registered by this; addOSLogger does that.
    if (!m_osLogger) m_osLogger = std::make_shared<KXMOSLogger>(std::make_unique<KXMLogFormatter>());
    return m_osLogger;
}

void KXMLogManager::setOsLogger(std::shared_ptr<KXMOSLogger> logger) {
    // Changes only what osLogger() returns. A sink already registered stays in the list, and
    // removeOSLogger() would then look for the new one, so remove the old sink before replacing
    // it.
    QMutexLocker lock(&m_mutex);
    m_osLogger = std::move(logger);
}

std::shared_ptr<KXMFileLogger> KXMLogManager::fileLogger() {
    QMutexLocker lock(&m_mutex);
    if (!m_fileLogger) {
        auto files = std::make_unique<KXMLogFileManager>();
        // These limits are set here as well as in the class defaults, so a change to the defaults
        // alone does not reach this sink. The quota can bite before the count: three full files
        // hold 3 * 3145728 = 9437184 bytes and fit into 10383360, a fourth does not.
        files->maximumNumberOfLogFiles = 7;
        files->logFilesDiskQuota = 10383360;
        m_fileLogger =
            std::make_shared<KXMFileLogger>(std::move(files), std::make_unique<KXMFileLogFormatter>());
        m_fileLogger->doNotReuseLogFiles = false;
        m_fileLogger->rollingFrequency = 86400;
        m_fileLogger->maximumFileSize = 3145728;
    }
    return m_fileLogger;
}

void KXMLogManager::setFileLogger(std::shared_ptr<KXMFileLogger> logger) {
    QMutexLocker lock(&m_mutex);
    m_fileLogger = std::move(logger);
}

void KXMLogManager::addLogger(const std::shared_ptr<KXMLogger>& logger) {
    if (!logger) return;
    // Waits for the queue, so the sink is in place when the call returns, and statements queued
    // earlier do not reach it.
    m_queue->sync([&] {
        // A sink added twice would write every line twice.
        if (std::find(m_loggers.begin(), m_loggers.end(), logger) != m_loggers.end()) return;
        m_loggers.push_back(logger);
        // A copy of the list's size that log() can test on any thread without touching the list.
        m_loggerCount = int(m_loggers.size());
    });
}

void KXMLogManager::removeLogger(const std::shared_ptr<KXMLogger>& logger) {
    m_queue->sync([&] {
        m_loggers.erase(std::remove(m_loggers.begin(), m_loggers.end(), logger), m_loggers.end());
        m_loggerCount = int(m_loggers.size());
    });
}

void KXMLogManager::addOSLogger() {
    addLogger(osLogger());
}
void KXMLogManager::addFileLogger() {
    addLogger(fileLogger());
}
void KXMLogManager::removeOSLogger() {
    removeLogger(osLogger());
}
void KXMLogManager::removeFileLogger() {
    removeLogger(fileLogger());
}

void KXMLogManager::switchLogLevel(unsigned level) {
    // The value is a set of bits, not a threshold: 7 admits errors, warnings and info, while 4
    // admits info alone.
    g_level = level;
}

unsigned KXMLogManager::logLevel() {
    return g_level;
}

void KXMLogManager::createAndRollToNewFile() {
    auto logger = fileLogger();
    // Statements queued before this still go to the old file. The captured pointer keeps the
    // logger alive even if it is replaced meanwhile.
    m_queue->async([logger] {
        logger->rollLogFile();
        std::fputs("rollLogFileWithCompletionBlock\n", stderr);
    });
}

QStringList KXMLogManager::filePaths() {
    return fileLogger()->logFileManager().sortedLogFilePaths();
}

QString KXMLogManager::currentFilePath() {
    auto logger = fileLogger();
    QString path;
    // Asking for the path can close, create or open a file, so it has to take its turn with the
    // writes.
    m_queue->sync([&] { path = logger->currentLogFilePath(); });
    return path;
}

void KXMLogManager::writeToLoggers(const KXMLogMessage& message) {
    for (const auto& logger : m_loggers) logger->logMessage(message);
}

void KXMLogManager::log(const KXMLogMessage& message) {
    if (m_loggerCount == 0) {
        // Nothing installed yet (early start, tests): the standard error stream.
        const QByteArray line = KXMLogFormatter().formatLogMessage(message).toUtf8() + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        return;
    }
    // An error takes its turn behind the statements already queued, and the caller waits for those
    // too. Because it waits, the message can be passed by reference; the queued case needs its own
    // copy, as the caller's may be gone by then.
    if (message.flag == KXLogFlagError)
        m_queue->sync([this, &message] { writeToLoggers(message); });
    else
        m_queue->async([this, message] { writeToLoggers(message); });
}

void KXMLogManager::flush() {
    // The empty job runs only after everything queued before it, so its return means those
    // statements are written.
    m_queue->sync([] {});
}
