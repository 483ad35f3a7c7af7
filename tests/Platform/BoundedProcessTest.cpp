// How a child the program runs within a bound ended, as the office's driver
// reports it: real children that exit with a code, kill themselves with a
// signal, cannot be started, or outlive the bound.

#include "Platform/ScriptRunner/BoundedProcess.h"
#include "Platform/ScriptRunner/LibreOfficeDriver.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <csignal>

using testing_support::scaledMs;
using testing_support::testHome;

namespace {

// An office the driver takes for one: a process whose program is named
// soffice.bin (a copy of sleep), with a launcher script beside it that plays
// the launcher's part.
class StandInOffice {
  public:
    explicit StandInOffice(const QByteArray& launcherScript) {
        m_dir = testHome() + "/stand-in-office";
        QDir().mkpath(m_dir);
        QFile::remove(m_dir + "/soffice.bin");
        QFile::copy("/bin/sleep", m_dir + "/soffice.bin");
        QFile launcher(m_dir + "/soffice");
        if (launcher.open(QIODevice::WriteOnly | QIODevice::Truncate)) launcher.write(launcherScript);
        launcher.close();
        launcher.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_office.start(m_dir + "/soffice.bin", {"600"});
        m_office.waitForStarted();
    }
    ~StandInOffice() {
        m_office.kill();
        m_office.waitForFinished();
    }
    qint64 pid() const { return m_office.processId(); }

  private:
    QString m_dir;
    QProcess m_office;
};

struct LauncherCase {
    const char* name;
    QByteArray script;
    int acceptMs;
    QString expected;  // the task's report, whole or (for a time-out) its start
};

// Each way the office's launcher can end reaches the report as what it was,
// with what it wrote to its error output; only a launcher still running at the
// bound is the office not answering.
TEST(OfficeLauncherEnd, TheReportSaysHowTheLauncherEnded) {
    const QList<LauncherCase> cases{
        {"killed by a signal", "#!/bin/sh\necho 'the splash broke' >&2\nkill -KILL $$\n", 30000,
         "LibreOffice: its launcher was ended by signal 9 (Killed); its error output ends: the splash broke"},
        {"exited with a code", "#!/bin/sh\necho 'first line' >&2\necho 'no profile lock' >&2\nexit 3\n",
         30000,
         "LibreOffice: its launcher exited with code 3; its error output ends: first line\nno profile lock"},
        {"not started", "#!/nonexistent/interpreter\n", 30000,
         "LibreOffice: its launcher could not be started ("},
        {"still running at the bound", "#!/bin/sh\nexec sleep 600\n", 300,
         "LibreOffice: the office did not answer within 300 ms"},
    };
    for (const LauncherCase& c : cases) {
        SCOPED_TRACE(c.name);
        StandInOffice office(c.script);
        LibreOfficeDriver::setBounds({.acceptMs = c.acceptMs, .scriptMs = 30000, .unacceptMs = 30000});
        AppFontRequest request;
        request.pid = office.pid();
        request.family = "Velvo Sans";
        const ScriptResult result = LibreOfficeDriver().setFont(request);
        LibreOfficeDriver::setBounds({});
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.errorMessage.startsWith(c.expected)) << result.errorMessage.toStdString();
        if (!c.expected.endsWith('(')) EXPECT_EQ(result.errorMessage, c.expected);
    }
}

// A child that crashes is told apart from one that exits with that number.
TEST(BoundedProcessEnd, ACrashCarriesItsSignalAndAnExitItsCode) {
    const BoundedProcess::Result crashed =
        BoundedProcess::run("/bin/sh", {"-c", "kill -SEGV $$"}, {}, scaledMs(30000));
    EXPECT_EQ(crashed.end, BoundedProcess::Result::End::Signalled);
    EXPECT_EQ(crashed.signal, SIGSEGV);
    EXPECT_FALSE(crashed.succeeded());
    const BoundedProcess::Result exited =
        BoundedProcess::run("/bin/sh", {"-c", "exit 11"}, {}, scaledMs(30000));
    EXPECT_EQ(exited.end, BoundedProcess::Result::End::Exited);
    EXPECT_EQ(exited.exitCode, 11);
    EXPECT_EQ(exited.description(), "exited with code 11");
}

// The error output reaches the report as its last few lines of plain text,
// however much the child wrote and whatever bytes it wrote.
TEST(BoundedProcessEnd, TheErrorOutputsTailIsBoundedPlainText) {
    const BoundedProcess::Result ran =
        BoundedProcess::run("/bin/sh",
                            {"-c",
                             "i=0; while [ $i -lt 5000 ]; do echo \"line $i\" >&2; i=$((i+1)); done;"
                             " printf '\\033[31mred\\033[0m \\001end\\n' >&2; exit 1"},
                            {}, scaledMs(30000));
    const QString tail = ran.errorTail();
    EXPECT_LE(tail.size(), 400);
    EXPECT_TRUE(tail.endsWith(" [31mred [0m  end")) << tail.toStdString();
    EXPECT_TRUE(tail.contains("line 4999\n")) << tail.toStdString();
    for (const QChar c : tail) EXPECT_TRUE(c == '\n' || c.isPrint()) << int(c.unicode());
}

}  // namespace
