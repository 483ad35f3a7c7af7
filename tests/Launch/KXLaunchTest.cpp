// The launch page against the stand-in: automatic login with the stored token,
// the liked fonts and trial offers it loads, the hand-over to the main window
// after 1.5 s, and the sign-out of a rejected token.

#include "Launch/KXLaunchAnimateViewController.h"
#include "Launch/KXLaunchWindowController.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Keychain/Keychain.h"
#include "Platform/UI/Windows/KXMainWindowRegistry.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "standin/StandinServer.h"
#include "standin/StandinSignIn.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QSignalSpy>
#include <QWindow>

namespace {

// Pixels that are not fully clear.
int inkOf(const QImage& image) {
    int ink = 0;
    // The conversion gives every pixel an alpha value that qAlpha can read, whatever format the
    // grab came in. An image without pixels skips both loops and counts as 0.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) ink += qAlpha(argb.pixel(x, y)) > 0 ? 1 : 0;
    return ink;
}

// GoogleTest builds a new fixture for each test, but `user` refers to a process-wide singleton, so
// its state carries over unless a test or SetUp resets it. `standin` is declared first and is
// therefore destroyed last, after the main window.
class LaunchTest : public ::testing::Test {
  protected:
    // A failed assertion here skips the test body, while TearDown still runs.
    void SetUp() override {
        ASSERT_TRUE(standin.isRunning());
        user.removeUserInfo();  // tests of one process start signed out
        mainWindow.resize(900, 700);
        KXMainWindowRegistry::setMainWindow(&mainWindow);
    }
    // The registry was given the address of a fixture member, so it is cleared before that member
    // is destroyed.
    void TearDown() override { KXMainWindowRegistry::setMainWindow(nullptr); }

    ScopedStandin standin;
    QWidget mainWindow;
    KXUserCenterConfig& user = KXUserCenterConfig::sharedKXUserCenterConfig();
};

TEST_F(LaunchTest, AStoredTokenSignsInAndTheMainWindowTakesOver) {
    ASSERT_TRUE(Keychain::shared().setValue(KXKeychainItem::token, "tok-launch-1"));
    user.setMyPraiseArray({"7"});
    // Started before the window is shown, so the measured time covers the whole wait. The lower
    // bound of 1400 ms below leaves 100 ms of slack for timer granularity.
    QElapsedTimer clock;
    clock.start();
    KXLaunchWindow* launch = KXLaunchWindowController::showWindow();
    // The launch window is deleted during the test. The guarded pointer turns null at that moment,
    // where the plain one would dangle.
    QPointer<KXLaunchWindow> guard(launch);
    EXPECT_EQ(launch->size(), QSize(168, 168));
    EXPECT_TRUE(launch->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(launch->windowFlags() & Qt::WindowStaysOnTopHint);
    // The spy is connected only after showWindow() has returned, so this relies on the hand-over
    // being signalled later, from the event loop.
    QSignalSpy handedOver(launch->page(), &KXLaunchAnimateViewController::handedOver);

    ASSERT_TRUE(waitUntil([&] { return handedOver.count() == 1; }));
    EXPECT_GE(clock.elapsed(), 1400);
    EXPECT_EQ(handedOver.at(0).at(0).value<QWidget*>(), &mainWindow);
    EXPECT_TRUE(mainWindow.isVisible());
    ASSERT_TRUE(waitUntil([&] { return guard.isNull(); }))
        << "the launch window goes once its answers are in";

    const StandinRequest login = *standin->lastRequest("login");
    // Name and password are sent empty: the stored token alone identifies the user.
    EXPECT_EQ(login.form.value("name"), "");
    EXPECT_EQ(login.form.value("password"), "");
    EXPECT_EQ(login.form.value("token"), "tok-launch-1");
    EXPECT_TRUE(user.isAutologin());
    EXPECT_EQ(user.uid(), "10086");
    EXPECT_TRUE(user.isLoggedInFlag());
    // The expected address is the base URL with its last four characters replaced by "web/shop".
    EXPECT_EQ(UserDefaults::standard().string(KXDefaultsKey::my_shop_url),
              standin.server().baseUrl().chopped(4) + "web/shop");
    // Liked fonts are appended as texts, the earlier list kept.
    EXPECT_EQ(user.myPraiseArray(), (QVariantList{"7", "1001", "1003"}));
    const QVariantMap offers = user.userTrialActivityInfo();
    // QVariantMap keeps its keys sorted, so this comparison does not depend on the order in which
    // the offers arrive.
    EXPECT_EQ(offers.keys(), (QStringList{"font_new_coupon", "member_trial"}));
    EXPECT_EQ(offers.value("member_trial").toMap().value("day").toInt(), 7);
}

TEST_F(LaunchTest, WithoutATokenTheMainWindowOpensSignedOut) {
    // The token is removed explicitly because another test may have left one in the keychain.
    Keychain::shared().remove(KXKeychainItem::token);
    KXLaunchWindow* launch = KXLaunchWindowController::showWindow();
    QSignalSpy handedOver(launch->page(), &KXLaunchAnimateViewController::handedOver);
    ASSERT_TRUE(waitUntil([&] { return handedOver.count() == 1; }));
    EXPECT_TRUE(mainWindow.isVisible());
    EXPECT_TRUE(standin->requests("login").isEmpty());
    EXPECT_EQ(standin->requests("userTrialActivity").size(), 1) << "the trial offers are asked for anyway";
    EXPECT_FALSE(user.islogin());
}

TEST_F(LaunchTest, TheMainWindowOpensOnTimeEvenWithoutAnAnswer) {
    ASSERT_TRUE(Keychain::shared().setValue(KXKeychainItem::token, "tok-slow"));
    // The answer takes 2500 ms and the wait for the hand-over ends at 2200 ms, so the wait can
    // only succeed if the hand-over does not depend on the login answer.
    standin->scriptAnswer("login", StandinReply::delayed(2500));
    KXLaunchWindow* launch = KXLaunchWindowController::showWindow();
    QPointer<KXLaunchWindow> guard(launch);
    QSignalSpy handedOver(launch->page(), &KXLaunchAnimateViewController::handedOver);
    ASSERT_TRUE(waitUntil([&] { return handedOver.count() == 1; }, 2200));
    EXPECT_FALSE(user.isLoggedInFlag()) << "no answer yet";
    // The window is first only hidden. It is deleted later, once the delayed answer has been
    // handled, which the last wait checks.
    ASSERT_TRUE(waitUntil([&] { return !launch->isVisible(); }));
    // The late answer still signs the user in.
    ASSERT_TRUE(waitUntil([&] { return user.isLoggedInFlag(); }));
    ASSERT_TRUE(waitUntil([&] { return guard.isNull(); }));
}

// Notes, whenever the launch window or its page goes off the screen, whether
// the main window is on it by then.
class LeaveWatch : public QObject {
  public:
    explicit LeaveWatch(QWidget* mainWindow) : m_main(mainWindow) {}
    void watch(QWidget* w) { w->installEventFilter(this); }
    QList<bool> mainShownAtLeave;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // Exposure is recorded instead of isVisible(), because a widget counts as visible before
        // the window system shows it. Without a native window handle yet, the entry is false.
        if (event->type() == QEvent::Hide)
            mainShownAtLeave << (m_main->windowHandle() && m_main->windowHandle()->isExposed());
        // Returning false lets the event go on to the widget, so watching does not change how it
        // hides.
        return false;
    }

  private:
    QWidget* m_main;
};

TEST_F(LaunchTest, TheLaunchPageStaysUntilTheMainWindowIsOnScreen) {
    Keychain::shared().remove(KXKeychainItem::token);
    KXLaunchWindow* launch = KXLaunchWindowController::showWindow();
    QPointer<KXLaunchWindow> guard(launch);
    LeaveWatch watch(&mainWindow);
    // Window and page are both watched, since hiding either one takes the launch picture off the
    // screen.
    watch.watch(launch);
    watch.watch(launch->page());
    // The guard is tested first because the window may already have been deleted between two
    // polls.
    ASSERT_TRUE(waitUntil([&] { return !guard || !guard->isVisible(); }));
    // Without at least one recorded hide, the check for `false` below would pass on an empty list.
    ASSERT_FALSE(watch.mainShownAtLeave.isEmpty());
    EXPECT_FALSE(watch.mainShownAtLeave.contains(false)) << "a moment with no window of the program";
    EXPECT_TRUE(mainWindow.windowHandle()->isExposed());
    ASSERT_TRUE(waitUntil([&] { return guard.isNull(); }));
}

// The logo shrinks and is gone: when the main window takes over, the launch
// page draws nothing (no dot is left waiting for it).
TEST_F(LaunchTest, NoShrunkLogoIsLeftWhenTheMainWindowTakesOver) {
    Keychain::shared().remove(KXKeychainItem::token);
    KXLaunchWindow* launch = KXLaunchWindowController::showWindow();
    QPointer<KXLaunchWindow> guard(launch);
    KXLaunchAnimateViewController* page = launch->page();
    // Seen early, the logo is there.
    EXPECT_GT(inkOf(page->grab().toImage()), 0);
    // -1 means that the slot has not run yet. A real count is 0 or more, so the wait below can
    // tell "nothing drawn" from "not called".
    int inkAtHandOver = -1;
    // Emitter and receiver share a thread, so the lambda runs inside the emission and grabs the
    // page exactly as it looks at the hand-over. With the page as context, the connection ends
    // when the page is deleted.
    QObject::connect(page, &KXLaunchAnimateViewController::handedOver, page,
                     [&] { inkAtHandOver = inkOf(page->grab().toImage()); });
    ASSERT_TRUE(waitUntil([&] { return inkAtHandOver >= 0; }, 5000));
    EXPECT_EQ(inkAtHandOver, 0);
    ASSERT_TRUE(waitUntil([&] { return guard.isNull(); }));
}

TEST_F(LaunchTest, ARejectedTokenSignsTheUserOut) {
    ASSERT_TRUE(Keychain::shared().setValue(KXKeychainItem::token, StandinSignIn::kExpiredToken));
    KXLaunchWindow* launch = KXLaunchWindowController::showWindow();
    QSignalSpy handedOver(launch->page(), &KXLaunchAnimateViewController::handedOver);
    // The request is awaited first, so that the sign-out checked next is seen after the token was
    // really sent.
    ASSERT_TRUE(waitUntil([&] { return !standin->requests("login").isEmpty(); }));
    ASSERT_TRUE(waitUntil([&] { return !user.islogin(); })) << "the stored token is removed";
    ASSERT_TRUE(waitUntil([&] { return handedOver.count() == 1; }));
    EXPECT_TRUE(mainWindow.isVisible());
}

TEST_F(LaunchTest, TrialOffersAreKeyedByNameTheLaterWinning) {
    EXPECT_TRUE(KXLaunchAnimateViewController::trialOffersByName(QVariantList{}).isEmpty());
    // Three entries give two keys: the second "member_trial" replaces the first, so its day goes
    // from 3 to 7.
    const QVariantMap byName = KXLaunchAnimateViewController::trialOffersByName(QVariantList{
        QVariantMap{{"name", "member_trial"}, {"day", 3}},
        QVariantMap{{"name", "new_user"}, {"popup_register_url", "x"}},
        QVariantMap{{"name", "member_trial"}, {"day", 7}},
    });
    EXPECT_EQ(byName.size(), 2);
    EXPECT_EQ(byName.value("member_trial").toMap().value("day").toInt(), 7);

    // An empty list from the service clears the offers.
    user.setUserTrialActivityInfo({{"member_trial", QVariantMap{{"day", 1}}}});
    // The offer stored just before makes the wait for an empty map meaningful; without it the map
    // could be empty from the start.
    standin->scriptAnswer("userTrialActivity", StandinReply{.data = QVariantList{}});
    KXLaunchWindow* launch = KXLaunchWindowController::showWindow();
    QSignalSpy handedOver(launch->page(), &KXLaunchAnimateViewController::handedOver);
    ASSERT_TRUE(waitUntil([&] { return user.userTrialActivityInfo().isEmpty(); }));
    // The test stays until the hand-over, so the main window is still registered and alive when
    // the launch page needs it.
    ASSERT_TRUE(waitUntil([&] { return handedOver.count() == 1; }));
}

}  // namespace
