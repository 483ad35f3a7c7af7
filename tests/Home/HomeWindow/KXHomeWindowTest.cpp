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
#include "support/ChildTest.h"
#include "support/RunningProgram.h"
#include "support/TestScreenshot.h"

#include <QDeadlineTimer>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QThread>
#include <QWindow>

#include <xcb/xcb.h>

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
    testing_support::requestsSentSoFarAnswered();

    // The membership ended while the window was minimised: the mark goes when it comes back.
    window.showMinimized();
    ASSERT_TRUE(waitUntil([] { return KXGlobalDataBase::sharedKXGlobalDataBase().isMinimize(); }));
    homeUser().setUserType(KXUserCenterConfig::NoMembership);
    standin->clearRequests();
    window.showNormal();
    ASSERT_TRUE(waitUntil([] { return !KXGlobalDataBase::sharedKXGlobalDataBase().isMinimize(); }));
    EXPECT_FALSE(c->vipMarkIMG()->isVisible());
    // And 2 s later the new-word offers are asked for again.
    testing_support::requestsSentSoFarAnswered();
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
    testing_support::timersStartedBeforeFired(0);  // laid out and drawn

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
    testing_support::timersStartedBeforeFired(0);  // laid out and drawn
    const QImage in = testing_support::screenshot(&window, "home-signed-in");
    EXPECT_TRUE(pixelIs(in, {5, 500}, kColumn));
    EXPECT_FALSE(c->vipMarkIMG()->isVisible());

    // A member: the mark on the avatar, its ring.
    homeUser().setUserType(KXUserCenterConfig::Member);
    c->checkVipAvatarState();
    testing_support::timersStartedBeforeFired(0);  // laid out and drawn
    const QImage member = testing_support::screenshot(&window, "home-member");
    const QRect mark = c->vipMarkIMG()->geometry();
    EXPECT_TRUE(pixelIs(member, mark.center(), QColor(255, 206, 150), 40));

    // Night: the list takes the other look.
    UserDefaults::standard().setValue(KXDefaultsKey::the, QStringLiteral("1"));
    c->switchTo(Id::cloud);
    KXNotificationCenter::defaultCenter().post("themeBtnClick");
    testing_support::timersStartedBeforeFired(0);  // restyled
    const QImage night = testing_support::screenshot(&window, "home-night");
    EXPECT_TRUE(pixelIs(night, {300, 700}, KXThemeManager::themeManager().RightBGC()));
    EXPECT_NE(KXThemeManager::themeManager().RightBGC(), QColor(Qt::white));
    EXPECT_TRUE(pixelIs(night, {5, 500}, kColumn));
}

// The main window as the program opens it, on a real X server: the moment the
// server shows it, before the program has drawn a frame, it is in the list's
// colour (a window that has drawn nothing yet shows black or what lay there).
TEST(HomeWindowFirstFrame, TheWindowAppearsInTheListsColourBeforeItsFirstFrame) {
    testing_support::Xvfb x("1024x1024x24");
    if (x.display.isEmpty()) GTEST_SKIP() << "no Xvfb";
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", x.display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    child.setProcessEnvironment(env);
    testing_support::startAlone(child, "HomeWindowFirstFrame.DISABLED_ShownUndrawn");
    testing_support::expectPassedAlone(child, 60000);
}

// Run by the test above, on the X server: the window opened and mapped with no
// event handled in between, so nothing of it has been drawn.
TEST(HomeWindowFirstFrame, DISABLED_ShownUndrawn) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    ASSERT_FALSE(testing_support::installStandardCatalogue().isEmpty());
    UserDefaults::standard().setValue(KXDefaultsKey::install, QStringLiteral("yes"));
    QPointer<KXHomeWindow> window = KXHomeWindow::openMainWindow();
    ASSERT_TRUE(window);
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_TRUE(x11);
    xcb_flush(x11->connection());
    // A connection of our own reads the screen while the program draws nothing.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    const auto id = xcb_window_t(window->winId());
    bool viewable = false;
    for (QDeadlineTimer until(testing_support::scaledMs(15000)); !viewable && !until.hasExpired();) {
        xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr);
        viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        free(a);
        if (!viewable) QThread::msleep(10);
    }
    ASSERT_TRUE(viewable);
    const QColor expected = KXThemeManager::themeManager().RightBGC();
    for (const QPoint& at : {QPoint(200, 300), QPoint(300, 700), QPoint(120, 80), QPoint(350, 850)}) {
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, id, int16_t(at.x()), int16_t(at.y()), 1, 1, ~0u),
            nullptr);
        ASSERT_TRUE(image);
        ASSERT_GE(xcb_get_image_data_length(image), 3);
        const uint8_t* bgrx = xcb_get_image_data(image);
        const QColor seen(bgrx[2], bgrx[1], bgrx[0]);
        free(image);
        EXPECT_EQ(seen.rgb(), expected.rgb()) << at.x() << "," << at.y() << " " << seen.name().toStdString();
    }
    xcb_disconnect(c);
    delete window;
}
