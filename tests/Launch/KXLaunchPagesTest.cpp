// The two further launch pages against the stand-in: the sign-in with the
// stored token, the start-up data each page keeps, the collection groups, the
// progress bar, the timed hand-over to the main window and the sign-out of a
// rejected token.

#include "App/AppDelegate.h"
#include "Launch/KXBegainViewController.h"
#include "Launch/KXBegainWindow.h"
#include "Launch/KXLaunchViewController.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Keychain/Keychain.h"
#include "Platform/UI/Windows/KXMainWindowRegistry.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "standin/StandinServer.h"
#include "standin/StandinSignIn.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <optional>

namespace {

// Starts each test signed out, with no groups and none of the listed start-up addresses, so
// whatever a test finds there was put there by the page it opened. A plain hidden widget plays the
// main window, which makes its visibility the sign of the hand-over.
class LaunchPagesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(standin.isRunning());
        user.removeUserInfo();
        UserDefaults& defaults = UserDefaults::standard();
        // The defaults outlive a single test, and the two pages keep the shop address under
        // different keys. A value left by one page would break the other's check that the key is
        // absent.
        for (const char* key : {"wechatloginUrl", "normal_shop_url", "shop_url", "privacyper",
                                "member_rights", "freefont_url", "envMark", "my_shop_url"})
            defaults.remove(QLatin1String(key));
        user.setGroupsInfo({});
        mainWindow.resize(900, 700);
        KXMainWindowRegistry::setMainWindow(&mainWindow);
    }
    void TearDown() override {
        // Both registrations point at a member of this fixture, so they are cleared before it is
        // destroyed.
        AppDelegate::sharedAppDelegate()->setShowWindow(nullptr);
        KXMainWindowRegistry::setMainWindow(nullptr);
    }

    // Reads the pixel at point p of widget w from a picture of root. The picture may have more
    // pixels than root has points: a 480 pixel wide shot of a 240 point window gives a scale of 2,
    // so point (120, 160) is read at pixel (240, 320).
    static QColor pixelAt(const QImage& shot, QWidget* root, QWidget* w, QPoint p) {
        const qreal s = shot.width() / qreal(root->width());
        const QPoint at = w->mapTo(root, p);
        return QColor(shot.pixel(int(at.x() * s), int(at.y() * s)));
    }

    ScopedStandin standin;
    QWidget mainWindow;
    KXUserCenterConfig& user = KXUserCenterConfig::sharedKXUserCenterConfig();
};

TEST_F(LaunchPagesTest, TheBegainPageSignsInKeepsItsStartupDataAndHandsOverFourSecondsAfterShowing) {
    // Stored before the page is made, because the page signs in as it loads, while the window is
    // still hidden.
    ASSERT_TRUE(Keychain::shared().setValue(KXKeychainItem::token, "tok-begain"));
    KXBegainWindow window;
    EXPECT_EQ(window.size(), QSize(240, 320));
    EXPECT_EQ(window.contentViewController(), nullptr);
    auto* page = new KXBegainViewController;
    window.setContentViewController(page);
    EXPECT_EQ(page->geometry(), window.rect());
    ASSERT_TRUE(waitUntil([&] { return !standin->requests("login").isEmpty(); }))
        << "the sign-in starts as the page loads";
    EXPECT_EQ(standin->lastRequest("login")->form.value("token"), "tok-begain");
    EXPECT_TRUE(standin->requests("getBaseInfo").isEmpty()) << "the start-up data waits for the page to show";

    QElapsedTimer clock;
    // Started right before showing, since the four seconds count from there and not from loading.
    clock.start();
    window.show();
    // The groups were emptied in SetUp, so two of them means the answer has arrived and been kept.
    ASSERT_TRUE(waitUntil([&] { return user.groupsInfo().size() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return !UserDefaults::standard().string("wechatloginUrl").isEmpty(); }));
    UserDefaults& defaults = UserDefaults::standard();
    // The last four characters of the base address are cut off before the web path is added.
    EXPECT_EQ(defaults.string("wechatloginUrl"), standin.server().baseUrl().chopped(4) + "web/wxlogin");
    EXPECT_EQ(defaults.string("normal_shop_url"), standin.server().baseUrl().chopped(4) + "web/shop");
    // These keys are absent although the start-up answer has come; shop_url is the name the other
    // launch page uses for the shop.
    for (const char* notKept : {"privacyper", "member_rights", "freefont_url", "shop_url"})
        EXPECT_FALSE(defaults.contains(QLatin1String(notKept))) << notKept;
    EXPECT_TRUE(user.isLoggedInFlag());
    EXPECT_EQ(defaults.string(KXDefaultsKey::my_shop_url),
              standin.server().baseUrl().chopped(4) + "web/shop");
    // Fatal, because the next line follows the pointer.
    ASSERT_NE(page->imageView()->movie(), nullptr);
    EXPECT_EQ(page->imageView()->movie()->state(), QMovie::Running);

    // The expected colours are the same by day and by night: this page does not follow the theme.
    for (const bool night : {false, true}) {
        KXThemeManager::themeManager().setIsNight(night);
        const QImage shot(testing_support::grabToPng(&window, night ? "KXBegain-night" : "KXBegain-day"));
        EXPECT_EQ(pixelAt(shot, &window, page, QPoint(4, 4)), QColor(246, 246, 246));
        EXPECT_EQ(pixelAt(shot, &window, page, QPoint(120, 160)), QColor(51, 51, 51)) << "the logo";
    }
    // The theme manager is shared by the process, so the day theme is put back for the tests that
    // follow.
    KXThemeManager::themeManager().setIsNight(false);

    ASSERT_TRUE(waitUntil([&] { return !window.isVisible(); }));
    // 200 ms below the nominal four seconds, which leaves room for timer tolerance. There is no
    // upper bound, so a slow machine does not fail the test.
    EXPECT_GE(clock.elapsed(), 3800);
    EXPECT_TRUE(mainWindow.isVisible());
    EXPECT_EQ(AppDelegate::sharedAppDelegate()->showWindow(), &mainWindow);
}

TEST_F(LaunchPagesTest, TheLaunchPageFillsItsBarStopsItsPictureAndOpensTheMainWindowAfterFourSeconds) {
    // Without a stored token the page has nothing to sign in with, which the request checks at the
    // end rely on.
    Keychain::shared().remove(KXKeychainItem::token);
    QVariantMap data = defaultAnswerOf(standin.server(), "getBaseInfo").value("quorvel_data").toMap();
    data.insert("envMark", "测试环境");
    standin->scriptAnswer("getBaseInfo", StandinReply{.data = data});
    QElapsedTimer clock;
    clock.start();
    KXLaunchViewController page;
    page.show();
    EXPECT_TRUE(page.isImageAnimating());
    // The bar is empty at first because its first step comes only after the timer's first
    // interval.
    EXPECT_EQ(page.progressWidth(), 0);
    // Seen as the picture stops, not when the test next looks: on a busy machine
    // both of the page's timers may have fired by then.
    std::optional<bool> openedAtStop;
    // Empty until the picture stops, then holds whether the main window was open at that moment.
    // Only the first stop is recorded, and a picture that never stopped would leave it empty and
    // fail the comparison with false.
    ASSERT_NE(page.imageView()->movie(), nullptr);
    QObject::connect(page.imageView()->movie(), &QMovie::stateChanged, &page, [&](QMovie::MovieState state) {
        if (state == QMovie::NotRunning && !openedAtStop) openedAtStop = page.hasOpenedMainWindow();
    });

    // 8 steps of 32.5 points, one every 200 ms, then the timer stops.
    ASSERT_TRUE(waitUntil([&] { return !page.isProgressRunning(); }));
    // Eight steps of 200 ms make 1600 ms; the bound allows 100 ms less.
    EXPECT_GE(clock.elapsed(), 1500);
    // 8 times 32.5 is 260, and both the page's own figure and the width of the widget must agree.
    EXPECT_EQ(page.progressWidth(), 260);
    EXPECT_EQ(page.progressView()->width(), 260);

    for (const bool night : {false, true}) {
        KXThemeManager::themeManager().setIsNight(night);
        const QImage shot(
            testing_support::grabToPng(&page, night ? "KXLaunchPage-night" : "KXLaunchPage-day"));
        EXPECT_EQ(pixelAt(shot, &page, &page, QPoint(4, 4)), QColor(50, 50, 50));
        // Point 130 is the middle of the 260 point bar, so the colour read is that of the filled
        // bar.
        EXPECT_EQ(pixelAt(shot, &page, page.progressView(), QPoint(130, 4)), QColor(196, 196, 196));
    }
    KXThemeManager::themeManager().setIsNight(false);

    ASSERT_TRUE(waitUntil([&] { return !page.isImageAnimating(); }));
    // The picture stops between the end of the bar and the hand-over, hence a bound between 1500
    // and 3800.
    EXPECT_GE(clock.elapsed(), 3300);
    EXPECT_EQ(openedAtStop, std::optional<bool>(false)) << "the picture stops before the main window opens";
    ASSERT_TRUE(waitUntil([&] { return page.hasOpenedMainWindow(); }));
    EXPECT_GE(clock.elapsed(), 3800);
    EXPECT_TRUE(mainWindow.isVisible());
    EXPECT_EQ(AppDelegate::sharedAppDelegate()->showWindow(), &mainWindow);

    // Signed out: start-up data only; this page keeps the shop and the environment under their own names.
    EXPECT_TRUE(standin->requests("login").isEmpty());
    EXPECT_TRUE(standin->requests("getMyTag").isEmpty());
    UserDefaults& defaults = UserDefaults::standard();
    EXPECT_EQ(defaults.string("shop_url"), standin.server().baseUrl().chopped(4) + "web/shop");
    EXPECT_EQ(defaults.string("envMark"), "测试环境");
    EXPECT_EQ(defaults.string("member_rights"), standin.server().baseUrl().chopped(4) + "web/rights");
    for (const char* notKept : {"privacyper", "normal_shop_url"})
        EXPECT_FALSE(defaults.contains(QLatin1String(notKept))) << notKept;
}

TEST_F(LaunchPagesTest, ARejectedTokenSignsOutAndTheCloseButtonOpensTheMainWindowAtOnce) {
    ASSERT_TRUE(Keychain::shared().setValue(KXKeychainItem::token, StandinSignIn::kExpiredToken));
    KXLaunchViewController page;
    page.show();
    ASSERT_TRUE(waitUntil([&] { return !user.islogin(); })) << "the stored token is removed";
    // A refused sign-in does not open the main window by itself; that is left to the timer or the
    // button.
    EXPECT_FALSE(page.hasOpenedMainWindow());
    page.closeButton()->click();
    // Checked without waiting: the click must open the window before it returns, not through the
    // four second timer.
    EXPECT_TRUE(page.hasOpenedMainWindow());
    EXPECT_TRUE(mainWindow.isVisible());
}

}  // namespace
