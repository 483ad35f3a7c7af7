/*
 * Checks logging from the text of a line to the files on disk. Messages sent through the KXLog
 * macros pass the manager's level mask and reach the added sinks, where a capturing logger
 * collects them; the file tests leave the manager out and drive a file logger or log file manager
 * directly. A fake clock sets file names and ages, so rolling by age needs no waiting. The manager
 * is shared by the process, which is why a test that changes its level sets it back.
 */
#include "Platform/Clock/Clock.h"
#include "Platform/Paths/KXPaths.h"
#include "ServiceCore/DataCore/KXMFileLogFormatter.h"
#include "ServiceCore/DataCore/KXMFileLogger.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/DataCore/KXMLogManager.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QTimeZone>

namespace {

// Installs a fake clock for one test.
struct ClockScope {
    FakeClock clock;
    // The destructor uninstalls the clock even when a failed ASSERT ends the test early. Declared
    // before the loggers, the scope is destroyed after them, so they do not outlive the clock they
    // read.
    explicit ClockScope(const QDateTime& start) : clock(start) { Clock::setCurrent(&clock); }
    ~ClockScope() { Clock::setCurrent(nullptr); }
};

// File names are written in local time, so building the start time in local time keeps the
// expected names right in any time zone.
QDateTime local(int y, int mo, int d, int h, int mi, int s) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime);
}

struct CapturingLogger : KXMLogger {
    // Guards lines, because a queued message can be delivered on a thread other than the one
    // reading them.
    QMutex mutex;
    QStringList lines;
    void logMessage(const KXMLogMessage& m) override {
        QMutexLocker lock(&mutex);
        lines << KXMLogFormatter().formatLogMessage(m);
    }
    // Returns a copy and does not empty the list, so counts in a test add up from one call to the
    // next.
    QStringList taken() {
        QMutexLocker lock(&mutex);
        return lines;
    }
};

// A folder of the running test's own: the files of the tests before it stay out of its counts.
QString logsDir() {
    // Null when no test is running, so this helper may be called only from inside a test.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return KXPaths::home() + "/logs/" + QString::fromUtf8(test->test_suite_name()) + "." +
           QString::fromUtf8(test->name());
}

// A new logger on the same folder knows only what is on disk, so making another one stands for a
// later run of the program.
std::unique_ptr<KXMFileLogger> makeFileLogger() {
    return std::make_unique<KXMFileLogger>(std::make_unique<KXMLogFileManager>(logsDir()),
                                           std::make_unique<KXMFileLogFormatter>());
}

QStringList fileNames() {
    QStringList names;
    // Lists through a separate file manager, so the result reflects the folder itself, newest
    // first and without files that are not logs.
    for (const QString& p : KXMLogFileManager(logsDir()).sortedLogFilePaths())
        names << QFileInfo(p).fileName();
    return names;
}

QByteArray contents(const QString& path) {
    QFile f(path);
    // A file that cannot be opened reads as empty, so an empty result does not prove that the file
    // exists.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void touch(const QString& path, qint64 size) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(size, 'x'));
}

}  // namespace

TEST(KXMLog, LineFormatsAndLevelWords) {
    // Only an exact single flag has a word of its own. No flag (0), a combination (3 = 1 | 2) and
    // an unknown bit (32) fall back to "Verbose".
    const struct {
        unsigned flag;
        const char* word;
    } cases[] = {{1, "Error"},    {2, "Warn"},    {4, "Info"},    {8, "Debug"},
                 {16, "Verbose"}, {0, "Verbose"}, {3, "Verbose"}, {32, "Verbose"}};
    for (const auto& c : cases) EXPECT_EQ(KXMLogFormatter::levelWord(c.flag), c.word) << c.flag;

    const KXMLogMessage m{KXLogFlagError,
                          QDateTime(QDate(2025, 12, 31), QTime(23, 59, 58), QTimeZone(8 * 3600)),
                          "void AppDelegate::setUpLog()", 166, "日志已启动"};
    EXPECT_EQ(KXMLogFormatter().formatLogMessage(m),
              "[KXLog]Errorvoid AppDelegate::setUpLog()-166\n日志已启动");
    // The file format puts the time in UTC before the line: 23:59:58 at eight hours ahead becomes
    // 15:59:58 +0000.
    EXPECT_EQ(KXMFileLogFormatter().formatLogMessage(m),
              "2025-12-31 15:59:58 +0000[KXLog]Errorvoid AppDelegate::setUpLog()-166\n日志已启动");
}

TEST(KXMLog, LevelFilterAndSynchronousErrors) {
    auto sink = std::make_shared<CapturingLogger>();
    auto& manager = KXMLogManager::sharedInstance();
    manager.addLogger(sink);
    manager.addFileLogger();
    // The level is a mask: 3 is Error (1) with Warn (2), so the first three messages below are
    // dropped.
    EXPECT_EQ(KXMLogManager::logLevel(), 3u);
    // What the process's file holds from before (an earlier run of this test) is not looked at.
    const qsizetype before = contents(manager.currentFilePath()).size();

    KXLogInfo("info");
    KXLogDebug("debug");
    KXLogVerbose("verbose");
    KXLogWarn("warn");
    KXLogError("error");
    // The error is written when the call returns, after the warning queued before it.
    QStringList lines = sink->taken();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("[KXLog]Warn")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("[KXLog]Error")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains("LevelFilterAndSynchronousErrors")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith("\nerror"));

    // Skips the bytes that were there before this test, so older lines cannot affect the checks.
    const QByteArray file = contents(manager.currentFilePath()).mid(before);
    EXPECT_TRUE(file.contains("[KXLog]Warn") && file.contains("[KXLog]Error"));
    // The function name is written in each line, so this test's own name must not contain any of
    // these words.
    EXPECT_FALSE(file.contains("Info") || file.contains("Debug") || file.contains("Verbose"));
    EXPECT_TRUE(manager.currentFilePath().startsWith(KXMLogFileManager::defaultLogsDirectory() + "/"));

    // 1 | 4 = 5 lets Info through while Warn (2) is dropped, which a simple threshold could not
    // do.
    manager.switchLogLevel(KXLogFlagError | KXLogFlagInfo);
    KXLogWarn("dropped");
    KXLogInfo("kept");
    // Unlike an error, an info message may still be queued when its call returns, so the sink is
    // read only after a flush.
    manager.flush();
    lines = sink->taken();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[2].startsWith("[KXLog]Info"));
    manager.switchLogLevel(3);

    manager.removeLogger(sink);
    // An error is delivered before its call returns, so an unchanged count at once shows that the
    // sink was removed.
    KXLogError("after removal");
    EXPECT_EQ(sink->taken().size(), 3);
}

TEST(KXMLog, QtWarningsReachTheSinksOnceStarted) {
    auto sink = std::make_shared<CapturingLogger>();
    KXMLogManager::start();
    KXMLogManager::sharedInstance().addLogger(sink);
    // The sink receives the finished text, with 7 already in place of %d. qWarning arrives as Warn
    // and qCritical as Error.
    qWarning("from Qt %d", 7);
    qCritical("critical");
    KXMLogManager::sharedInstance().flush();
    const QStringList lines = sink->taken();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("[KXLog]Warn") && lines[0].endsWith("\nfrom Qt 7"));
    EXPECT_TRUE(lines[1].startsWith("[KXLog]Error"));
}

TEST(KXMLogFileManager, NamesUseTheCalendarYearAndOnlyLogFilesCount) {
    QDir(logsDir()).removeRecursively();               // an earlier run's files
    ClockScope time(local(2025, 12, 31, 23, 59, 59));  // lies in week 1 of 2026
    // A week-based year would give 2026.12.31 here.
    EXPECT_EQ(KXMLogFileManager::newLogFileName(), "2025.12.31-23.59.59.log");

    // The suffix alone decides: no date is needed, and even a bare ".log" counts. The names in the
    // next loop show that it must come last and in lower case.
    for (const char* name : {"2025.12.31-23.59.59.log", "other.log", ".log"})
        EXPECT_TRUE(KXMLogFileManager::isLogFile(name)) << name;
    for (const char* name : {"2025.12.31-23.59.59.log.txt", "notes", "x.LOG", "a.logs"})
        EXPECT_FALSE(KXMLogFileManager::isLogFile(name)) << name;

    // Two files in one second get distinct names and sort newest first.
    KXMLogFileManager files(logsDir());
    const QString a = files.createNewLogFile();
    const QString b = files.createNewLogFile();
    EXPECT_EQ(QFileInfo(a).fileName(), "2025.12.31-23.59.59.log");
    EXPECT_EQ(QFileInfo(b).fileName(), "2025.12.31-23.59.59-1.log");
    time.clock.advanceSecs(1);
    const QString c = files.createNewLogFile();
    // Plain text order would get this wrong: "-" sorts before ".", so "23.59.59-1.log" would seem
    // older than "23.59.59.log". The number added within a second has to count as newer.
    EXPECT_EQ(files.sortedLogFilePaths(), (QStringList{c, b, a}));
}

TEST(KXMFileLogger, RollsBySizeAndByAge) {
    QDir(logsDir()).removeRecursively();  // an earlier run's files
    ClockScope time(local(2026, 3, 1, 10, 0, 0));
    auto logger = makeFileLogger();
    // One message is 1048576 bytes of text. Two stay below the 3145728 limit; three reach it with
    // the text alone, and the prefixes take the file past it.
    const KXMLogMessage big{KXLogFlagError, time.clock.now(), "f", 1, QString(1024 * 1024, 'a')};

    logger->logMessage(big);
    logger->logMessage(big);
    const QString first = logger->currentLogFilePath();
    logger->logMessage(big);  // passes 3145728 bytes: the next line starts a new file
    EXPECT_GE(QFileInfo(first).size(), 3145728);
    EXPECT_NE(logger->currentLogFilePath(), first);
    EXPECT_EQ(fileNames().size(), 2);

    const QString second = logger->currentLogFilePath();
    // One second short of a day, the file is kept; at exactly 86400 seconds it is replaced, so the
    // age limit is inclusive.
    time.clock.advanceSecs(86399);
    logger->logMessage({KXLogFlagWarn, time.clock.now(), "f", 2, "still"});
    EXPECT_EQ(logger->currentLogFilePath(), second);
    time.clock.advanceSecs(1);
    logger->logMessage({KXLogFlagWarn, time.clock.now(), "f", 3, "a day later"});
    const QString third = logger->currentLogFilePath();
    EXPECT_NE(third, second);
    EXPECT_FALSE(contents(second).contains("a day later"));
    // The formatter's text has no line break at its end, so the final one comes from the file
    // logger.
    EXPECT_TRUE(contents(third).endsWith("[KXLog]Warnf-3\na day later\n"));
}

// The folder cleared while a file is open: the next line starts a new file
// there, where it can be read, not in the removed one.
TEST(KXMFileLogger, AFileRemovedWhileOpenIsFollowedByANewOne) {
    QDir(logsDir()).removeRecursively();  // an earlier run's files
    ClockScope time(local(2026, 3, 1, 10, 0, 0));
    auto logger = makeFileLogger();
    logger->logMessage({KXLogFlagError, time.clock.now(), "f", 1, "before"});
    ASSERT_EQ(fileNames().size(), 1);
    // On systems that let an open file be deleted, writes to the old handle would go on succeeding
    // while the text was lost, so the logger has to notice that its file is gone.
    ASSERT_TRUE(QDir(logsDir()).removeRecursively());
    logger->logMessage({KXLogFlagError, time.clock.now(), "f", 2, "after the folder went"});
    ASSERT_EQ(fileNames().size(), 1);
    // The clock has not moved, so the new file may bear the old name; its contents are what tell
    // the two apart.
    EXPECT_TRUE(contents(logger->currentLogFilePath()).contains("after the folder went"));
}

TEST(KXMFileLogger, ReusesTheNewestFileOnlyWithinTheLimits) {
    QDir(logsDir()).removeRecursively();  // an earlier run's files
    ClockScope time(local(2026, 3, 1, 10, 0, 0));
    // The logger is a temporary and is destroyed at the end of this statement, like a run that has
    // finished.
    makeFileLogger()->logMessage({KXLogFlagError, time.clock.now(), "f", 1, "first run"});
    ASSERT_EQ(fileNames().size(), 1);

    time.clock.advanceSecs(3600);
    auto again = makeFileLogger();
    again->logMessage({KXLogFlagError, time.clock.now(), "f", 2, "second run"});
    EXPECT_EQ(fileNames().size(), 1);
    EXPECT_TRUE(contents(again->currentLogFilePath()).contains("first run"));

    // Now 90000 seconds after the file was made and 86400 after its last line, so it is too old to
    // reuse by either measure.
    time.clock.advanceSecs(86400);
    makeFileLogger()->logMessage({KXLogFlagError, time.clock.now(), "f", 3, "third run"});
    EXPECT_EQ(fileNames().size(), 2);
}

TEST(KXMLogFileManager, KeepsTheNewestSevenFilesWithinTheQuota) {
    QDir(logsDir()).removeRecursively();  // an earlier run's files
    ClockScope time(local(2026, 3, 1, 10, 0, 0));
    touch(logsDir() + "/notes.txt", 10);  // not a log file: never counted or deleted
    KXMLogFileManager files(logsDir());
    QStringList made;
    // Making a file also prunes the folder, with no logger involved. These files are empty, so
    // only the count matters: the ninth leaves made[2] to made[8].
    for (int i = 0; i < 9; ++i) {
        made << QFileInfo(files.createNewLogFile()).fileName();
        time.clock.advanceSecs(60);
    }
    EXPECT_EQ(fileNames(), (QStringList{made[8], made[7], made[6], made[5], made[4], made[3], made[2]}));

    // Four old files of 3 MB each: the oldest go until the rest fit in 10383360 bytes.
    QDir(logsDir()).removeRecursively();
    touch(logsDir() + "/notes.txt", 10);
    const QStringList old{"2026.01.01-00.00.00.log", "2026.01.02-00.00.00.log", "2026.01.03-00.00.00.log",
                          "2026.01.04-00.00.00.log"};
    for (const QString& name : old) touch(logsDir() + "/" + name, 3000000);
    // The old files total 12000000 bytes, above the quota; dropping the oldest leaves 9000000,
    // which fits. With five log files the limit of seven plays no part.
    const QString fresh = QFileInfo(files.createNewLogFile()).fileName();
    EXPECT_EQ(fileNames(), (QStringList{fresh, old[3], old[2], old[1]}));
    EXPECT_TRUE(QFileInfo::exists(logsDir() + "/notes.txt"));
}
