// The window around the controller: its size and limits, where it opens, the
// hand-over and the minimise cycle, and what it looks like (screenshots of the
// signed-out, signed-in, member and night looks, checked by their pixels).

#include "HomeWindowTestSupport.h"

#include "Home/HomeListView/KXHomeListView.h"
#include "Home/HomeWindow/KXHomeAvatarView.h"
#include "Home/HomeWindow/KXHomeWindow.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/UI/Windows/KXMainWindowRegistry.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "ServiceCore/NetCore/KXHomeNotification.h"
#include "support/TestScreenshot.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QWindow>

namespace Id = KXHomePageIdentifier;

TEST_F(HomeWindowTest, TheWindowOpensCentredWithItsSizeAndLimitsAndIsTheMainWindow) {
    QPointer<KXHomeWindow> window = KXHomeWindow::openMainWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(KXMainWindowRegistry::mainWindow(), window.data());
    EXPECT_EQ(window->size(), QSize(366, 860));
    EXPECT_EQ(window->minimumSize(), QSize(366, 745));
    EXPECT_EQ(window->maximumSize(), QSize(1000, 2000));
    // On a screen, never at a fixed off-screen origin.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(window->frameGeometry().topLeft()));
    EXPECT_EQ(window->contentViewController()->geometry(), window->rect());
    EXPECT_EQ(window->contentViewController()->rightListview()->geometry(), QRect(56, 0, 310, 860));
    delete window;
    EXPECT_EQ(KXMainWindowRegistry::mainWindow(), nullptr);
}

TEST_F(HomeWindowTest, TheHandOverAndTheMinimiseCycleReachTheController) {
    int handovers = 0;
    int downloads = 0;
    KXHomeWindowHooks::shared().webBrowserhandel = [&](KXHomeViewController*) { ++handovers; };
    KXHomeWindowHooks::shared().downloadWebFontsList = [&](KXHomeViewController*) { ++downloads; };
    KXHomeWindow window;
    window.show();
    EXPECT_FALSE(KXGlobalDataBase::sharedKXGlobalDataBase().isMinimize());
    dynamic_cast<KXBrowserHandoverTarget*>(static_cast<QWidget*>(&window))->webBrowserhandel();
    EXPECT_EQ(handovers, 1);

    window.showMinimized();
    ASSERT_TRUE(waitUntil([] { return KXGlobalDataBase::sharedKXGlobalDataBase().isMinimize(); }));
    EXPECT_TRUE(homeUser().isRefreshWebFontList());
    EXPECT_EQ(downloads, 1);
    window.showNormal();
    ASSERT_TRUE(waitUntil([] { return !KXGlobalDataBase::sharedKXGlobalDataBase().isMinimize(); }));
    KXHomeWindowHooks::shared().webBrowserhandel = {};
    KXHomeWindowHooks::shared().downloadWebFontsList = {};
}

TEST_F(HomeWindowTest, TheWindowStaysAboveOtherProgramsAndItsOwnWindowsAboveIt) {
    QPointer<KXHomeWindow> window = KXHomeWindow::openMainWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    ASSERT_TRUE(window->windowHandle());

    // The program's later windows (a dialog, a plain window) are kept above it.
    QDialog dialog;
    QWidget plain(nullptr, Qt::Window);
    dialog.show();
    plain.show();
    ASSERT_TRUE(dialog.windowHandle() && plain.windowHandle());
    EXPECT_EQ(dialog.windowHandle()->transientParent(), window->windowHandle());
    EXPECT_EQ(plain.windowHandle()->transientParent(), window->windowHandle());
    // A menu's pop-up is left alone.
    QMenu menu;
    menu.addAction(QStringLiteral("x"));
    menu.popup(window->geometry().center());
    ASSERT_TRUE(menu.windowHandle());
    EXPECT_NE(menu.windowHandle()->transientParent(), window->windowHandle());
    menu.close();
    delete window;
}

TEST_F(HomeWindowTest, RestoringTheWindowRunsTheAppearingChecksAgain) {
    signIn(KXUserCenterConfig::Member);
    KXHomeWindow window;
    window.show();
    KXHomeViewController* c = window.contentViewController();
    ASSERT_TRUE(c->vipMarkIMG()->isVisible());
    clock.advance(5000);  // the checks of the first appearance
    testing_support::spin(300);

    // The membership ended while the window was minimised: the mark goes when it comes back.
    window.showMinimized();
    ASSERT_TRUE(waitUntil([] { return KXGlobalDataBase::sharedKXGlobalDataBase().isMinimize(); }));
    homeUser().setUserType(KXUserCenterConfig::NoMembership);
    standin->clearRequests();
    window.showNormal();
    ASSERT_TRUE(waitUntil([] { return !KXGlobalDataBase::sharedKXGlobalDataBase().isMinimize(); }));
    EXPECT_FALSE(c->vipMarkIMG()->isVisible());
    // And 2 s later the new-word offers are asked for again.
    testing_support::spin(100);
    EXPECT_TRUE(standin->requests("userExtend").isEmpty());
    clock.advance(2000);
    EXPECT_TRUE(waitUntil([&] { return !standin->requests("userExtend").isEmpty(); }));
}

TEST_F(HomeWindowTest, APendingHandOverRunsAtOnceAndSkipsTheDelayedChecks) {
    int handovers = 0;
    KXHomeWindowHooks::shared().webBrowserhandel = [&](KXHomeViewController*) { ++handovers; };
    KXGlobalDataBase::sharedKXGlobalDataBase().setBrowserType(2);
    makeHome();
    EXPECT_EQ(handovers, 1);
    const size_t pendingWithHandOver = clock.pending();
    delete home;
    KXGlobalDataBase::sharedKXGlobalDataBase().setBrowserType(0);
    makeHome();
    EXPECT_EQ(handovers, 1);
    EXPECT_EQ(clock.pending(), pendingWithHandOver + 1);  // the start-up checks wait 1.5 s
    KXHomeWindowHooks::shared().webBrowserhandel = {};
}

namespace {

const QColor kColumn(47, 47, 49);
const QColor kSelected(57, 57, 60);

}  // namespace

TEST_F(HomeWindowTest, ScreenshotsSignedOutSignedInMemberAndNight) {
    registerPage(Id::memberFonts);
    registerPage(Id::myFonts);
    registerPage(Id::settings);
    homeUser().setUserTrialActivityInfo(
        {{"nav_memer_trial", QVariantMap{{"day", 3}}}, {"new_user", QVariantMap{{"day", 7}}}});
    KXHomeWindow window;
    window.show();
    KXHomeViewController* c = window.contentViewController();
    clock.advance(1500);                                    // the start-up checks: the gift button
    if (c->subviews().size() > 2) delete c->topmostView();  // the offer itself
    ASSERT_TRUE(waitUntil([c] { return c->rightListview()->dataArray().size() > 0; }));
    testing_support::spin(200);

    const QImage out = testing_support::screenshot(&window, "home-signed-out");
    ASSERT_FALSE(out.isNull());
    EXPECT_TRUE(pixelIs(out, {5, 500}, kColumn));
    const QRect cloud = c->cloudBtn()->geometry();
    EXPECT_TRUE(pixelIs(out, cloud.topLeft() + QPoint(3, 3), kSelected));  // "全部字体" selected
    EXPECT_TRUE(pixelIs(out, {300, 700}, KXThemeManager::themeManager().RightBGC()));
    EXPECT_EQ(c->nickNameLabel()->text(), "登录/注册");

    // Signed in without membership.
    KXHomeNotification::post(KXHomeNotification::loginMessagePayload(
        {{"uid", 5}, {"token", "t"}, {"uname", "墨白"}, {"vip_type", ""}, {"head", QVariant()}}));
    ASSERT_TRUE(waitUntil([] { return homeUser().groupsInfo().size() == 2; }));
    testing_support::spin(200);
    const QImage in = testing_support::screenshot(&window, "home-signed-in");
    EXPECT_TRUE(pixelIs(in, {5, 500}, kColumn));
    EXPECT_FALSE(c->vipMarkIMG()->isVisible());

    // A member: the mark on the avatar, its ring.
    homeUser().setUserType(KXUserCenterConfig::Member);
    c->checkVipAvatarState();
    testing_support::spin(100);
    const QImage member = testing_support::screenshot(&window, "home-member");
    const QRect mark = c->vipMarkIMG()->geometry();
    EXPECT_TRUE(pixelIs(member, mark.center(), QColor(255, 206, 150), 40));

    // Night: the list takes the other look.
    UserDefaults::standard().setValue(KXDefaultsKey::the, QStringLiteral("1"));
    c->switchTo(Id::cloud);
    KXNotificationCenter::defaultCenter().post("themeBtnClick");
    testing_support::spin(200);
    const QImage night = testing_support::screenshot(&window, "home-night");
    EXPECT_TRUE(pixelIs(night, {300, 700}, KXThemeManager::themeManager().RightBGC()));
    EXPECT_NE(KXThemeManager::themeManager().RightBGC(), QColor(Qt::white));
    EXPECT_TRUE(pixelIs(night, {5, 500}, kColumn));
}
