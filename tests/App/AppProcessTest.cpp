// The real program: it starts against the stand-in (offscreen and under
// Xvfb), reaches its first window, and quits cleanly on SIGTERM and from its
// menu, running the quit sequence; a second signal ends a quit that hangs; a
// second start hands its link to the first over the private socket and exits.

#include "Platform/Defaults/UserDefaults.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "standin/StandinServer.h"
#include "support/Atspi.h"
#include "support/RunningProgram.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

using testing_support::RunningVelvo;
using testing_support::Xvfb;

// The program against this test's stand-in.
class Velvo : public RunningVelvo {
  public:
    explicit Velvo(const StandinServer& server, const QProcessEnvironment& extra = {})
        : RunningVelvo(server.baseUrl(), extra) {}
};

class AppProcessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(QFileInfo(RunningVelvo::executable()).isExecutable())
            << RunningVelvo::executable().toStdString();
        ASSERT_TRUE(standin.isRunning());
    }
    // The start-up reached the service and the window; SIGTERM ends it cleanly
    // after the quit sequence (its usage-time report).
    void startAndQuitOnSigterm(const QProcessEnvironment& env) {
        Velvo velvo(standin.server(), env);
        velvo.start();
        ASSERT_TRUE(velvo.waitForFirstWindow()) << velvo.process.readAllStandardError().toStdString();
        for (const char* path : {"getBaseInfo", "version", "brioView"})
            EXPECT_TRUE(waitUntil([&] { return !standin->requests(path).isEmpty(); })) << path;
        EXPECT_TRUE(standin->requests("brioDuration").isEmpty());

        velvo.process.terminate();  // SIGTERM, as at a desktop logout
        ASSERT_TRUE(velvo.waitForExit());
        EXPECT_EQ(velvo.process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(velvo.process.exitCode(), 0);
        EXPECT_EQ(standin->requests("brioDuration").size(), 1) << "the quit sequence ran";
    }

    ScopedStandin standin;
};

TEST_F(AppProcessTest, OffscreenReachesTheFirstWindowAndQuitsOnSigterm) {
    QProcessEnvironment env;
    env.insert("QT_QPA_PLATFORM", "offscreen");
    startAndQuitOnSigterm(env);
}

TEST_F(AppProcessTest, UnderXvfbReachesTheFirstWindowAndQuitsOnSigterm) {
    Xvfb x;
    if (x.display.isEmpty()) GTEST_SKIP() << "no Xvfb";
    QProcessEnvironment env;
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", x.display);
    startAndQuitOnSigterm(env);
}

TEST_F(AppProcessTest, UnderXvfbQuitsFromItsMenu) {
    Xvfb x;
    if (x.display.isEmpty() || QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "needs Xvfb and xdotool";
    QProcessEnvironment env;
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", x.display);
    Velvo velvo(standin.server(), env);
    velvo.start();
    ASSERT_TRUE(velvo.waitForFirstWindow());

    auto xdotool = [&](const QStringList& arguments) {
        QProcess tool;
        QProcessEnvironment toolEnv = QProcessEnvironment::systemEnvironment();
        toolEnv.insert("DISPLAY", x.display);
        tool.setProcessEnvironment(toolEnv);
        tool.start("xdotool", arguments);
        tool.waitForFinished(10000);
        return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    };
    // The launch window hands over to the window that stands for the program.
    QString window;
    ASSERT_TRUE(waitUntil([&] {
        window = xdotool({"search", "--onlyvisible", "--name", "^Velvo$"}).section('\n', 0, 0);
        return !window.isEmpty();
    }));
    xdotool({"windowfocus", "--sync", window});
    xdotool({"key", "--clearmodifiers", "ctrl+q"});
    ASSERT_TRUE(velvo.waitForExit()) << "the menu's quit shortcut ends the program";
    EXPECT_EQ(velvo.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(velvo.process.exitCode(), 0);
    EXPECT_EQ(standin->requests("brioDuration").size(), 1) << "the quit sequence ran";
}

// Assistive technology (and the end-to-end tests) reach the program's windows
// over the session's accessibility bus.
TEST_F(AppProcessTest, UnderXvfbItsWindowsShowOnTheAccessibilityBus) {
    Xvfb x;
    if (x.display.isEmpty()) GTEST_SKIP() << "no Xvfb";
    const auto bus = testing_support::Atspi::connect();
    if (!bus) GTEST_SKIP() << "no accessibility bus in this session";
    QProcessEnvironment env;
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", x.display);
    env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    Velvo velvo(standin.server(), env);
    velvo.start();
    ASSERT_TRUE(velvo.waitForFirstWindow());
    const auto app = bus->application(velvo.process.processId());
    ASSERT_TRUE(app) << "the program registers on the accessibility bus";
    const auto window = bus->waitFor(*app, "Velvo");
    ASSERT_TRUE(window) << bus->dump(*app).toStdString();
    const QRect where = bus->extents(*window);
    EXPECT_GT(where.width(), 0);
    EXPECT_TRUE(QRect(0, 0, 1024, 768).intersects(where)) << "on the screen";
}

TEST_F(AppProcessTest, ProgramsItStartsBlockNoSignal) {
    // The program registers its desktop entry with xdg-mime at start: this one
    // notes the signals blocked in it.
    QTemporaryDir bin;
    const QString noted = bin.filePath("blocked");
    QFile tool(bin.filePath("xdg-mime"));
    ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
    // Perl, not a shell: a shell clears the blocked set it inherits.
    const QByteArray file = QFile::encodeName(noted);
    tool.write(
        "#!/usr/bin/perl\nopen(my $in, '<', '/proc/self/status');\n"
        "my @blocked = grep { /^SigBlk/ } <$in>;\nopen(my $out, '>', '" +
        file + ".part');\nprint $out @blocked;\nclose($out);\nrename('" + file + ".part', '" + file +
        "');\n");
    tool.close();
    tool.setPermissions(tool.permissions() | QFile::ExeOwner);
    QProcessEnvironment env;
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("PATH", bin.path() + ":" + qEnvironmentVariable("PATH"));
    Velvo velvo(standin.server(), env);
    velvo.start();
    ASSERT_TRUE(velvo.waitForFirstWindow());
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(noted); }));
    QFile blocked(noted);
    ASSERT_TRUE(blocked.open(QIODevice::ReadOnly));
    EXPECT_EQ(blocked.readAll().simplified(), "SigBlk: 0000000000000000");

    // The program itself still ends cleanly on SIGTERM.
    velvo.process.terminate();
    ASSERT_TRUE(velvo.waitForExit());
    EXPECT_EQ(velvo.process.exitCode(), 0);
    EXPECT_EQ(standin->requests("brioDuration").size(), 1) << "the quit sequence ran";
}

// A quit that does not finish (here: its usage-time report gets no answer)
// ends at a second signal, after the settings are written.
TEST_F(AppProcessTest, ASecondSignalEndsAQuitThatHasNotFinished) {
    UserDefaults::standard().setValue(KXDefaultsKey::uid, "10086");
    ASSERT_TRUE(UserDefaults::standard().synchronize());
    QSemaphore answer;
    standin->setDefaultAnswer("brioDuration", [&answer](const StandinRequest&) {
        answer.tryAcquire(1, 60000);
        return StandinServer::envelope();
    });
    QProcessEnvironment env;
    env.insert("QT_QPA_PLATFORM", "offscreen");
    Velvo velvo(standin.server(), env);
    velvo.start();
    ASSERT_TRUE(velvo.waitForFirstWindow()) << velvo.process.readAllStandardError().toStdString();

    velvo.process.terminate();
    // The quit sequence signed the user out and now waits for the report.
    ASSERT_TRUE(waitUntil([&] { return !standin->requests("brioDuration").isEmpty(); }));
    velvo.process.terminate();
    const bool ended = velvo.waitForExit();
    answer.release();
    ASSERT_TRUE(ended);
    EXPECT_EQ(velvo.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(velvo.process.exitCode(), 128 + SIGTERM) << "ended by the second signal";
    UserDefaults::standard().reload();
    EXPECT_FALSE(UserDefaults::standard().contains(KXDefaultsKey::uid)) << "the sign-out was written";
}

TEST_F(AppProcessTest, ASecondStartHandsItsLinkToTheFirst) {
    QProcessEnvironment env;
    env.insert("QT_QPA_PLATFORM", "offscreen");
    Velvo first(standin.server(), env);
    first.start();
    ASSERT_TRUE(first.waitForFirstWindow());
    ASSERT_TRUE(waitUntil([&] { return !standin->requests("version").isEmpty(); }));

    // The link's text as a web page sends it: Base64 with "+", "/" and "=" percent-encoded.
    const QString text = "U2FsdGVk%2BX1%2F9aGVsbG8%3D";
    Velvo second(standin.server(), env);
    second.start({"darodivivur://" + text});
    ASSERT_TRUE(second.waitForExit(10000));
    EXPECT_EQ(second.process.exitCode(), 0);
    EXPECT_FALSE(second.output.contains("first window shown"));
    ASSERT_TRUE(waitUntil([&] { return standin->requests("OpenClient").size() == 1; }));
    EXPECT_EQ(standin->requests("OpenClient").at(0).form.value("parameter"), text) << "reported by the first";
    EXPECT_EQ(standin->requests("version").size(), 1) << "the second did not start up";

    // A second start without a link only brings the first to the front.
    Velvo third(standin.server(), env);
    third.start();
    ASSERT_TRUE(third.waitForExit(10000));
    EXPECT_EQ(third.process.exitCode(), 0);
    EXPECT_EQ(first.process.state(), QProcess::Running);

    first.process.terminate();
    ASSERT_TRUE(first.waitForExit());
    EXPECT_EQ(first.process.exitCode(), 0);
}

}  // namespace
