// The quit sequence: fonts unregistered, the design-tool file deleted, the
// user signed out with the usage time reported unless automatic sign-in is
// on, and the relaunch after an update even when a step failed; quitting from
// the menu runs it. The whole quit, with the background work it waits for,
// keeps one bound, and what must be kept is written first.

#include "App/AppDelegate.h"
#include "App/KXProcessEnd.h"
#include "JsDesign/KXJsDesignTask.h"
#include "Launch/KXLaunchWindowController.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Keychain/Keychain.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/FontsCore/KXFontNamesCache.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "UPDateAPP/KXInstallAndLaunchTask.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "standin/StandinPackages.h"
#include "standin/StandinServer.h"
#include "support/ChildTest.h"
#include "support/InstalledPrefix.h"
#include "support/LaterMarkers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <stdexcept>
#include <thread>

namespace {

class QuitDelegate : public AppDelegate {
  public:
    bool failFontStep = false;
    int relaunches = 0;

  protected:
    void unloadSessionFonts() override {
        if (failFontStep) throw std::runtime_error("font service gone");
        AppDelegate::unloadSessionFonts();
    }
    void relaunch() override { ++relaunches; }
};

class AppQuitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(standin.isRunning());
        Keychain::shared().setValue(KXKeychainItem::token, "quit-test-token");
        UserDefaults::standard().setValue(KXDefaultsKey::uid, "10086");
        KXGlobalDataBase::sharedKXGlobalDataBase().setAppStartTime(QDateTime::currentSecsSinceEpoch() - 42);
        designFile = KXJsDesignTask::jsonFilePath();
        QDir().mkpath(QFileInfo(designFile).absolutePath());
        QFile file(designFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[]");
    }
    void TearDown() override {
        Keychain::shared().remove(KXKeychainItem::token);
        // A relaunch asked for here would hold back a later test's update window.
        KXGlobalDataBase::sharedKXGlobalDataBase().setIsReopen(false);
    }

    ScopedStandin standin;
    QString designFile;
};

TEST_F(AppQuitTest, WithoutAutomaticSignInTheUserIsSignedOutAndTheUsageTimeSent) {
    QuitDelegate delegate;
    KXUserCenterConfig::sharedKXUserCenterConfig().setIsAutologin(false);
    delegate.applicationWillTerminate();
    EXPECT_FALSE(QFile::exists(designFile));
    EXPECT_FALSE(KXUserCenterConfig::sharedKXUserCenterConfig().islogin());
    EXPECT_FALSE(UserDefaults::standard().contains(KXDefaultsKey::uid));
    ASSERT_EQ(standin->requests("brioDuration").size(), 1) << "sent before the quit returns";
    const qint64 duration = standin->requests("brioDuration").at(0).form.value("duration").toLongLong();
    EXPECT_GE(duration, 42);
    EXPECT_LE(duration, 44);
    EXPECT_EQ(delegate.relaunches, 0);

    delegate.applicationWillTerminate();  // once only
    EXPECT_EQ(standin->requests("brioDuration").size(), 1);
}

TEST_F(AppQuitTest, WithAutomaticSignInTheUserStays) {
    QuitDelegate delegate;
    KXUserCenterConfig::sharedKXUserCenterConfig().setIsAutologin(true);
    delegate.applicationWillTerminate();
    EXPECT_FALSE(QFile::exists(designFile));
    EXPECT_TRUE(KXUserCenterConfig::sharedKXUserCenterConfig().islogin());
    EXPECT_EQ(UserDefaults::standard().string(KXDefaultsKey::uid), "10086");
    testing_support::poolWorkDone();
    testing_support::requestsSentSoFarAnswered();  // a report sent would have reached the service
    EXPECT_TRUE(standin->requests("brioDuration").isEmpty());
}

TEST_F(AppQuitTest, AFailingStepSkipsTheRestButTheRelaunchRuns) {
    QuitDelegate delegate;
    delegate.failFontStep = true;
    KXUserCenterConfig::sharedKXUserCenterConfig().setIsAutologin(false);
    KXGlobalDataBase::sharedKXGlobalDataBase().setIsReopen(true);
    delegate.applicationWillTerminate();
    EXPECT_TRUE(QFile::exists(designFile)) << "the steps after the failing one were skipped";
    EXPECT_TRUE(KXUserCenterConfig::sharedKXUserCenterConfig().islogin());
    EXPECT_EQ(delegate.relaunches, 1);
}

TEST_F(AppQuitTest, QuitFromTheMenuRunsTheSequence) {
    QuitDelegate delegate;
    KXUserCenterConfig::sharedKXUserCenterConfig().setIsAutologin(false);  // the sign-out sends the report
    KXGlobalDataBase::sharedKXGlobalDataBase().setIsReopen(true);
    QAction* quit = delegate.applicationMenu()->findChild<QAction*>("quitAction");
    ASSERT_TRUE(quit);
    EXPECT_EQ(quit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    QTimer::singleShot(0, quit, &QAction::trigger);
    // A guard, not expected; it goes with the test: fired in a later one, its exit
    // would end every event loop that test then starts at once.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(3); });
    guard.start(10000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(delegate.didRunQuitSequence());
    EXPECT_FALSE(QFile::exists(designFile));
    EXPECT_EQ(standin->requests("brioDuration").size(), 1);
    EXPECT_EQ(delegate.relaunches, 1);
}

TEST_F(AppQuitTest, AfterAnInstalledUpdateTheQuitStartsTheNewVersion) {
    testing_support::InstalledPrefix prefix;
    QTemporaryDir work;
    const QString marker = work.filePath("started");
    const QString tree = work.filePath("tree");
    const QByteArray script = "#!/bin/sh\necho \"$0\" > '" + QFile::encodeName(marker) + "'\n";
    for (const StandinPackages::PackageFile& f :
         StandinPackages::signedTree({{"bin/velvo", script}}, prefix.seed(), {})) {
        QDir().mkpath(QFileInfo(tree + "/" + f.name).absolutePath());
        QFile file(tree + "/" + f.name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(f.data);
    }
    QFile::setPermissions(tree + "/bin/velvo", QFile::permissions(tree + "/bin/velvo") | QFile::ExeOwner);
    ASSERT_TRUE(KXInstallAndLaunchTask::sharedKXInstallAndLaunchTask().loadNewApplicationWithPath(
        tree, "2.0.0", true));
    ASSERT_FALSE(QFileInfo::exists(prefix.versionFolder())) << "the old version's folder is gone";

    AppDelegate delegate;
    KXUserCenterConfig::sharedKXUserCenterConfig().setIsAutologin(true);
    KXGlobalDataBase::sharedKXGlobalDataBase().setIsReopen(true);
    delegate.applicationWillTerminate();
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(marker).size() > 0; }));
    QFile started(marker);
    ASSERT_TRUE(started.open(QIODevice::ReadOnly));
    EXPECT_EQ(started.readAll().trimmed(), QFile::encodeName(prefix.root() + "/lib/velvo/current/bin/velvo"));
}

// Run alone by the next test, in a program of its own: a quit whose usage-time
// report gets no answer while background work never ends, ended as main ends it.
TEST(AppQuitBound, DISABLED_AQuitWhoseReportAndBackgroundWorkHang) {
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    auto never = std::make_shared<QSemaphore>();
    standin->setDefaultAnswer("brioDuration", [never](const StandinRequest&) {
        never->acquire();
        return StandinServer::envelope();
    });
    Dispatch::async(Dispatch::Priority::Default, [never] { never->acquire(); });
    AppDelegate delegate;
    KXUserCenterConfig::sharedKXUserCenterConfig().setIsAutologin(false);
    KXFontNamesCache::shared().insertAtFront("/f/kept.ttf", {{"pName", "Kept"}});
    std::puts("quit begins");
    std::fflush(stdout);
    delegate.applicationWillTerminate();
    KXProcessEnd::finish(0, delegate.quitBound());
    ADD_FAILURE() << "the process outlived background work that never ends";
}

TEST(AppQuitBound, TheWholeQuitKeepsOneBoundAndWritesWhatIsKeptFirst) {
    QTemporaryDir temp;  // the child's private home is made in here
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", temp.path());
    child.setProcessEnvironment(env);
    testing_support::startAlone(child, "AppQuitBound.DISABLED_AQuitWhoseReportAndBackgroundWorkHang");
    ASSERT_TRUE(child.waitForStarted());
    QByteArray output;
    ASSERT_TRUE(waitUntil([&] {
        output += child.readAll();
        return output.contains("quit begins") || child.state() == QProcess::NotRunning;
    }));
    QElapsedTimer quitting;
    quitting.start();
    const bool ended = testing_support::endsWithin(child, 15000);
    const qint64 took = quitting.elapsed();
    output += child.readAll();
    ASSERT_TRUE(ended) << output.toStdString();
    EXPECT_LE(took, 5000) << "the report and the background work share one bound";
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("background work still running at quit")) << output.toStdString();

    QDirIterator names(temp.path(), {"fontName.plist"}, QDir::Files | QDir::Hidden,
                       QDirIterator::Subdirectories);
    ASSERT_TRUE(names.hasNext()) << "the font-names cache was written";
    QFile file(names.next());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("/f/kept.ttf"));
}

// Run alone by the next test: a request made on another thread (as a start-up
// request of a pool thread at a quit) whose start is still queued for the main
// loop when the tests end: the application object goes with it unsent.
TEST(AppQuitQueuedRequest, DISABLED_ARequestStillQueuedForTheMainLoop) {
    std::thread([] { KXHTTPBUSINESS().appUsedTime(1, {}, {}); }).join();
    std::puts("request queued");
    std::fflush(stdout);
}

TEST(AppQuitQueuedRequest, TheProgramEndsWithARequestStillQueued) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELVO_SERVICE_BASE_URL", "http://127.0.0.1:9/");  // nothing is sent
    child.setProcessEnvironment(env);
    testing_support::startAlone(child, "AppQuitQueuedRequest.DISABLED_ARequestStillQueuedForTheMainLoop");
    ASSERT_TRUE(child.waitForStarted());
    QByteArray output;
    testing_support::expectPassedAlone(child, 15000, &output);
    EXPECT_TRUE(output.contains("request queued")) << output.toStdString();
}

// Run alone by the next test: the user closes the main window before it is on
// screen, while the launch window still lies over it; the launch window leaves then.
TEST(AppQuitWindows, DISABLED_TheProgramEndsWhenTheLaunchLeavesAfterTheMainWindowClosed) {
    QPointer<QWidget> home;
    KXLaunchWindowController::setMainWindowOpener([&home]() -> QWidget* {
        home = new QWidget;
        home->show();
        home->close();
        return home;
    });
    KXLaunchWindowController::showWindow();
    QTimer::singleShot(testing_support::scaledMs(8000), qApp, [] { QCoreApplication::exit(3); });
    std::printf("event loop ended with %d\n", QApplication::exec());
    std::fflush(stdout);
}

TEST(AppQuitWindows, AMainWindowClosedUnderTheLaunchWindowEndsTheProgram) {
    QProcess child;
    testing_support::startAlone(
        child, "AppQuitWindows.DISABLED_TheProgramEndsWhenTheLaunchLeavesAfterTheMainWindowClosed");
    ASSERT_TRUE(child.waitForStarted());
    QByteArray output;
    testing_support::expectPassedAlone(child, 30000, &output);
    EXPECT_TRUE(output.contains("event loop ended with 0")) << output.toStdString();
}

}  // namespace
