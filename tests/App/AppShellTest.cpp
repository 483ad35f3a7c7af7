// The shell as the program composes it (the real delegate, window factory and
// page installs of main): the start-up update window that ends without a
// relaunch goes on to the launch and main windows, a later update failure
// opens no second pair of windows, "清除缓存" is on the main window, and the
// main window opens with the catalogue list read while the launch page played.

#include "App/AppDelegate.h"
#include "App/KXLaunchPagesWindowFactory.h"
#include "Home/HomeListView/KXCloudFonts.h"
#include "Home/HomeListView/KXHomeListView.h"
#include "Home/HomeWindow/KXHomeServicesSetup.h"
#include "Home/HomeWindow/KXHomeViewController.h"
#include "Home/HomeWindow/KXHomeWindow.h"
#include "Home/HomeWindow/KXHomeWindowHooks.h"
#include "Launch/KXLaunchAnimateViewController.h"
#include "Launch/KXLaunchWindowController.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Paths/KXPaths.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/Wiring/KXCoreServiceAdapters.h"
#include "UPDateAPP/KXUPDateCenterWC.h"
#include "UPDateAPP/KXUpdateCenterWindows.h"
#include "Widgets/Hud/KXHudAlertPresenter.h"
#include "standin/StandinPackages.h"
#include "standin/StandinServer.h"
#include "support/LaterMarkers.h"
#include "support/OpenedFiles.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>

namespace {

template <typename T>
QList<T*> windowsOf() {
    QList<T*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) found << t;
    return found;
}

int filesUnder(const QString& folder) {
    int n = 0;
    for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next()) ++n;
    return n;
}

class AppShellTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(standin.isRunning());
        installCoreServiceAdapters();
        installKXHudAlertPresenter();
        installHomeWindowServices();
        delegate.setWindowFactory(std::make_shared<KXLaunchPagesWindowFactory>());
        UserDefaults::standard().setValue(KXDefaultsKey::appVersion, "1.0.0");
    }
    // The windows a start-up leaves go with the test: a launch window whose
    // leave is still queued would stand for the next test's start-up.
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isWindow() && (qobject_cast<KXHomeWindow*>(w) || qobject_cast<KXUPDateCenterWC*>(w) ||
                                  qobject_cast<KXLaunchWindow*>(w)))
                delete w;
    }
    // The service offers version 2.0.0 as a package the user installs.
    void offerPackage(const QString& download) {
        StandinReply reply;
        reply.data = QVariantMap{{"version", "2.0.0"},
                                 {"switch_type", 0},
                                 {"content", "notes"},
                                 {"upgrade_url", download},
                                 {"download", download}};
        standin->scriptAnswer("version", reply, StandinServer::Times::Always);
    }
    // Runs the start-up's first-window step up to the main window.
    KXHomeWindow* startUpToTheMainWindow() {
        delegate.setupKeyWindow();
        EXPECT_TRUE(waitUntil([&] { return qobject_cast<KXHomeWindow*>(delegate.showWindow()); }, 20000));
        return qobject_cast<KXHomeWindow*>(delegate.showWindow());
    }

    ScopedStandin standin;
    AppDelegate delegate;
    OpenedFiles opened;
};

}  // namespace

TEST_F(AppShellTest, TheStartUpUpdateWindowThatHandsThePackageOnGoesOnToTheMainWindow) {
    // The package is on disk already: the window opens it and orders itself out.
    const QString package = KXPaths::fontsDownloadDir() + "/velvo-update.deb";
    QDir().mkpath(KXPaths::fontsDownloadDir());
    QFile file(package);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("deb");
    file.close();
    const QString url = standin.server().downloadUrl("velvo_2.0.0_amd64.deb");
    UserDefaults::standard().setValue(KXDefaultsKey::downLoadUrl, url);
    UserDefaults::standard().setValue(KXDefaultsKey::downLoadPackageString, package);
    offerPackage(url);

    delegate.setupKeyWindow();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<KXUpdateCenterWindows*>(delegate.showWindow()); }));
    ASSERT_TRUE(waitUntil([&] { return opened.urls.size() == 1; }, 10000));
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<KXHomeWindow*>(delegate.showWindow()); }, 20000))
        << "the program does not linger with its only window hidden";
    EXPECT_TRUE(delegate.showWindow()->isVisible());
    EXPECT_TRUE(windowsOf<KXUpdateCenterWindows>().isEmpty());
}

TEST_F(AppShellTest, ALaterUpdateFailureOpensNoSecondLaunchOrMainWindow) {
    const QString gone = standin.server().downloadUrl("gone.deb");  // nothing served: 404
    offerPackage(gone);
    KXHomeWindow* home = startUpToTheMainWindow();
    ASSERT_TRUE(home);
    ASSERT_EQ(windowsOf<KXHomeWindow>().size(), 1);

    // The preferences' update window fails too.
    QPointer<KXUPDateCenterWC> later = KXUPDateCenterWC::showShared(home);
    ASSERT_TRUE(waitUntil([&] { return later.isNull() || !later->isVisible(); }, 10000));
    testing_support::poolWorkDone();
    testing_support::timersStartedBeforeFired(2000);  // what the failure set off has run
    EXPECT_TRUE(windowsOf<KXLaunchWindow>().isEmpty());
    EXPECT_EQ(windowsOf<KXHomeWindow>().size(), 1);
    EXPECT_EQ(delegate.showWindow(), home);
    EXPECT_TRUE(home->isVisible()) << "the main window comes back";
}

TEST_F(AppShellTest, OneUpdateWindowPerProcess) {
    // A slow package keeps the update going while both places open their window.
    const QString url =
        StandinPackages::publish(standin.server(), "velvo_2.0.0_amd64.deb", QByteArray(400000, 'd'), 50000);
    StandinReply reply;
    reply.data = QVariantMap{{"version", "1.0.0"}};
    standin->scriptAnswer("version", reply, StandinServer::Times::Always);
    KXHomeWindow* home = startUpToTheMainWindow();
    ASSERT_TRUE(home);

    KXGlobalDataBase::sharedKXGlobalDataBase().setVersionInfoDic(
        {{"version", "2.0.0"}, {"switch_type", 0}, {"download", url}, {"content", "notes"}});
    KXGlobalDataBase::sharedKXGlobalDataBase().setSwitch_type(0);
    UserDefaults::standard().setValue(KXDefaultsKey::downLoadUrl, url);
    UserDefaults::standard().remove(KXDefaultsKey::downLoadPackageString);
    // The main window's notice and the preferences page both open the update window.
    KXHomeWindowHooks::shared().showAppUpdateWindow(home->contentViewController());
    KXUPDateCenterWC* fromPreferences = KXUPDateCenterWC::showShared(home);
    testing_support::timersStartedBeforeFired(500);  // a window opened later would be there
    EXPECT_EQ(windowsOf<KXUPDateCenterWC>(), QList<KXUPDateCenterWC*>{fromPreferences});
    ASSERT_TRUE(waitUntil([&] { return standin->downloadCount("velvo_2.0.0_amd64.deb") >= 1; }, 20000));
    testing_support::requestsSentSoFarAnswered();  // a second download asked for would have been served
    EXPECT_EQ(standin->downloadCount("velvo_2.0.0_amd64.deb"), 1);
}

TEST_F(AppShellTest, CleanCacheIsOnTheMainWindow) {
    StandinReply reply;
    reply.data = QVariantMap{{"version", "1.0.0"}};
    standin->scriptAnswer("version", reply, StandinServer::Times::Always);
    KXHomeWindow* home = startUpToTheMainWindow();
    ASSERT_TRUE(home);
    // An image kept on disk, as the image loader keeps the ones it downloads:
    // named by the SHA-1 of its address.
    const QString images = KXPaths::cacheDir() + "/images";
    ASSERT_TRUE(QDir().mkpath(images));
    {
        const QByteArray name =
            QCryptographicHash::hash("http://127.0.0.1/img/kept.png", QCryptographicHash::Sha1).toHex();
        QFile kept(images + QLatin1Char('/') + QString::fromLatin1(name));
        ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
        kept.write("png");
    }
    ASSERT_GT(filesUnder(images), 0);

    QAction* clean = nullptr;
    for (QAction* a : home->actions())
        if (a->objectName() == QLatin1String("cleanCacheAction")) clean = a;
    ASSERT_TRUE(clean) << "the main window carries the menu's actions";
    ASSERT_FALSE(clean->shortcut().isEmpty());
    home->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(home));
    QTest::keySequence(home, clean->shortcut());
    EXPECT_TRUE(waitUntil([&] { return filesUnder(images) == 0; }));
}

TEST_F(AppShellTest, TheMainWindowOpensWithTheListReadWhileTheLaunchPagePlayed) {
    KXCloudFonts::clear();  // no list kept by an earlier test
    delegate.setupKeyWindow();
    ASSERT_TRUE(waitUntil([] { return !windowsOf<KXLaunchWindow>().isEmpty(); }, 20000));
    bool opened = false;
    size_t rowsAtOpening = 0;
    QObject::connect(windowsOf<KXLaunchWindow>().first()->page(), &KXLaunchAnimateViewController::handedOver,
                     [&](QWidget* home) {
                         opened = true;
                         if (auto* window = qobject_cast<KXHomeWindow*>(home))
                             rowsAtOpening =
                                 window->contentViewController()->rightListview()->dataArray().size();
                     });
    ASSERT_TRUE(waitUntil([&] { return opened; }, 20000));
    EXPECT_GT(rowsAtOpening, 0u) << "the main window opens with its catalogue list";
}
