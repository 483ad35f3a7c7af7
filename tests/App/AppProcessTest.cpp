// The real program: it starts against the stand-in (offscreen and under
// Xvfb), reaches its first window, and quits cleanly on SIGTERM and from its
// menu, running the quit sequence; a second start hands its link to the
// first over the private socket and exits.

#include "standin/StandinServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

QString velvoPath() {
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("../velvo");
}

class Velvo {
  public:
    Velvo(const StandinServer& server, const QProcessEnvironment& extra = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VELVO_SERVICE_BASE_URL", server.baseUrl());
        env.insert("VELVO_ANNOUNCE_FIRST_WINDOW", "1");
        for (const QString& key : extra.keys()) env.insert(key, extra.value(key));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::SeparateChannels);
    }
    ~Velvo() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(3000);
        }
    }
    void start(const QStringList& arguments = {}) { process.start(velvoPath(), arguments); }
    bool waitForFirstWindow(int ms = 20000) {
        return waitUntil(
                   [this] {
                       output += process.readAllStandardOutput();
                       return output.contains("velvo: first window shown") ||
                              process.state() == QProcess::NotRunning;
                   },
                   ms) &&
               output.contains("velvo: first window shown");
    }
    bool waitForExit(int ms = 15000) {
        return waitUntil([this] { return process.state() == QProcess::NotRunning; }, ms);
    }
    QProcess process;
    QByteArray output;
};

class AppProcessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(QFileInfo(velvoPath()).isExecutable()) << velvoPath().toStdString();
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

class Xvfb {
  public:
    Xvfb() {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty()) return;
        server.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
        QByteArray number;
        waitUntil(
            [&] {
                number += server.readAllStandardOutput();
                return number.contains('\n') || server.state() == QProcess::NotRunning;
            },
            10000);
        if (number.trimmed().isEmpty()) return;
        display = ":" + QString::fromLatin1(number.trimmed());
    }
    ~Xvfb() {
        if (server.state() != QProcess::NotRunning) {
            server.terminate();
            server.waitForFinished(3000);
        }
    }
    QProcess server;
    QString display;
};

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
