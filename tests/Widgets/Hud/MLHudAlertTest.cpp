/*
 * Raises one shared HUD through static calls over a small shown window, then reads its state back:
 * shown flag, parent window, message, icon and spinner. Dismissal delay and fade are static
 * settings, so the fixture sets them before each test, and a test that needs another delay sets it
 * before its own alert. Time passes either by waiting for a condition or by letting timers of a
 * given length run out, which keeps the results independent of machine speed. Tests on clicks use
 * a delay of a minute so that the timer can't be what closed the HUD.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "ServiceCore/NetCore/KXAlertPresenter.h"
#include "Widgets/Hud/KXHudAlertPresenter.h"
#include "Widgets/Hud/KXSpinnerView.h"
#include "Widgets/Hud/MLHudAlert.h"
#include "support/LaterMarkers.h"
#include "support/TestScreenshot.h"
#include "support/TestSupport.h"

namespace {

// Counts the presses that arrive at the page itself, so a test can tell a click that closed the
// HUD and was passed on from one that was swallowed.
class Page : public QWidget {
  public:
    int presses = 0;

  protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

class HudTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Set again for each test, because a longer delay such as 60000 from an earlier test would
        // otherwise still hold.
        MLHudAlert::setDismissDelayMs(150);
        MLHudAlert::setFadeMs(0);
        window.setGeometry(100, 100, 600, 400);
        window.show();
        // A fatal failure here makes gtest skip the test body, so no test clicks on or measures a
        // window that isn't up yet.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The presenter test names no window and expects the HUD over this one, so it has to be
        // the active window.
        QApplication::setActiveWindow(&window);
    }
    MLHudAlert& hud() { return MLHudAlert::shared(); }
    // The HUD's window becomes a child of this one, so a HUD still open over it at the end of a
    // test is destroyed with it.
    Page window;
};

}  // namespace

TEST_F(HudTest, ClosesAfterItsTimeAndASecondMessageRestartsIt) {
    MLHudAlert::alertWithWindow(&window, MLHudAlert::Success, "已保存");
    EXPECT_TRUE(hud().isShown());
    EXPECT_TRUE(hud().window()->isVisible());
    EXPECT_EQ(hud().window()->parentWidget(), &window);
    EXPECT_FALSE(hud().loadingIndicator()->isVisible());
    EXPECT_EQ(hud().messageField()->text(), "已保存");
    // Centred over its window.
    EXPECT_LE((hud().window()->frameGeometry().center() - window.frameGeometry().center()).manhattanLength(),
              2);

    // The second message keeps a longer time of its own: once the first's timer
    // would have fired, the HUD still shows however busy the machine.
    MLHudAlert::setDismissDelayMs(2000);
    MLHudAlert::alertWithWindow(&window, MLHudAlert::Success, "again");
    testing_support::timersStartedBeforeFired(150);
    EXPECT_TRUE(hud().isShown());
    // The flag and the window's visibility are waited for separately, so the test doesn't need
    // both to change at the same moment.
    EXPECT_TRUE(waitUntil([&] { return !hud().isShown(); }));
    EXPECT_TRUE(waitUntil([&] { return !hud().window()->isVisible(); }));
}

TEST_F(HudTest, AnOutsideClickClosesItAndStillReachesThePage) {
    MLHudAlert::setDismissDelayMs(60000);
    MLHudAlert::alertWithWindow(&window, MLHudAlert::Warning, "标签不能为空");
    // The HUD is centred over 600 x 400, so a point this close to the corner lies outside it.
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(hud().isShown());
    EXPECT_EQ(window.presses, 1);

    // A click on the HUD itself closes it too.
    MLHudAlert::alertWithWindow(&window, MLHudAlert::Error, "失败");
    QTest::mouseClick(hud().window(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(hud().isShown());
    // Still 1, as the second click landed on the HUD's own window and must not fall through to the
    // page.
    EXPECT_EQ(window.presses, 1);
}

TEST_F(HudTest, TheBusyKindStays) {
    MLHudAlert::alertWithWindow(&window, MLHudAlert::Busy, "加载中");
    EXPECT_TRUE(hud().loadingIndicator()->isVisible());
    EXPECT_TRUE(hud().loadingIndicator()->isAnimating());
    // Icon and spinner take turns: the busy kind hides the icon, and the next alert of another
    // kind has to swap them back.
    EXPECT_FALSE(hud().iconView()->isVisible());
    testing_support::timersStartedBeforeFired(150);  // the dismissal time of other kinds
    // Clicks outside and on the HUD both close the other kinds; here neither may, and only the
    // explicit dismissal below does.
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseClick(hud().window(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(hud().isShown());

    MLHudAlert::dismisWindow();
    EXPECT_FALSE(hud().isShown());
    // The next message shows its icon again.
    MLHudAlert::alertWithWindow(&window, 0, "");
    EXPECT_FALSE(hud().loadingIndicator()->isVisible());
    EXPECT_TRUE(hud().iconView()->isVisible());
}

TEST_F(HudTest, ABusyHudShownSoonAfterAMessageOutlivesThatMessagesTimerAndClickMonitor) {
    // The message's timer would fire during the busy HUD; a click would reach its monitor.
    const struct {
        const char* name;
        bool click;
    } cases[] = {{"timer", false}, {"outside click", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No dismissal comes between the two alerts, so whatever the first one set going is still
        // pending when the busy one takes over.
        MLHudAlert::alertWithWindow(&window, MLHudAlert::Success, "已保存");
        MLHudAlert::alertWithWindow(&window, MLHudAlert::Busy, "加载中");
        if (c.click) QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(10, 10));
        testing_support::timersStartedBeforeFired(150);  // the message's timer would have fired
        EXPECT_TRUE(hud().isShown());
        EXPECT_EQ(hud().alertType(), MLHudAlert::Busy);
        EXPECT_TRUE(hud().window()->isVisible());
        // The busy kind doesn't go away by itself, so it is closed before the next case begins.
        MLHudAlert::dismisWindow();
    }
}

TEST_F(HudTest, MovesToTheNextParentWindow) {
    QWidget other;
    // The first window's centre is near (400, 300) and this one's near (950, 200), so a HUD left
    // over the first would miss the check by hundreds of pixels.
    other.setGeometry(800, 100, 300, 200);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    MLHudAlert::alertWithWindow(&window, 1, "A");
    MLHudAlert::alertWithWindow(&other, 1, "B");
    EXPECT_EQ(hud().window()->parentWidget(), &other);
    EXPECT_LE((hud().window()->frameGeometry().center() - other.frameGeometry().center()).manhattanLength(),
              2);
}

TEST_F(HudTest, AWindowClosedWithItsHudShownTakesTheHudAlong) {
    MLHudAlert::setDismissDelayMs(60000);
    // One kind that closes by timer or click and one that stays, since both must go with their
    // window.
    for (const int type : {int(MLHudAlert::Warning), int(MLHudAlert::Busy)}) {
        SCOPED_TRACE(type);
        // Allocated with new because WA_DeleteOnClose deletes the window; an object on the stack
        // would be destroyed twice.
        auto* other = new QWidget;
        other->setAttribute(Qt::WA_DeleteOnClose);
        other->setGeometry(800, 100, 300, 200);
        other->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(other));
        MLHudAlert::alertWithWindow(other, type, "已保存");
        ASSERT_TRUE(hud().isShown());
        other->close();
        // Closing only posts the deletion. Without delivering it here the window, and the HUD
        // under it, would still exist when the checks run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(hud().isShown());
        // The HUD's window died as a child, so the accessors must give null instead of a stale
        // pointer, and the click and dismissal that follow must cope with that.
        EXPECT_EQ(hud().window(), nullptr);
        EXPECT_EQ(hud().messageField(), nullptr);
        // A click and a dismissal now find no window of the HUD's.
        QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(10, 10));
        MLHudAlert::dismisWindow();

        // Used again, over a window that lives.
        MLHudAlert::alertWithWindow(&window, MLHudAlert::Info, "again");
        EXPECT_TRUE(hud().isShown());
        EXPECT_EQ(hud().messageField()->text(), "again");
        EXPECT_EQ(hud().window()->parentWidget(), &window);
        EXPECT_TRUE(hud().window()->isVisible());
        MLHudAlert::dismisWindow();
    }
}

TEST_F(HudTest, ThePresenterShowsCoreMessagesOverTheKeyWindow) {
    installKXHudAlertPresenter();
    KXAlertPresenter::current().showHudAlert(1, "服务器繁忙");
    EXPECT_TRUE(hud().isShown());
    EXPECT_EQ(hud().alertType(), 1);
    EXPECT_EQ(hud().messageField()->text(), "服务器繁忙");
    EXPECT_EQ(hud().window()->parentWidget(), &window);
    // The installed presenter is static state, so it is replaced by null and doesn't stay in place
    // for later tests.
    KXAlertPresenter::install(nullptr);
}

TEST_F(HudTest, Screenshots) {
    MLHudAlert::setDismissDelayMs(60000);
    const struct {
        int type;
        const char* name;
        const char* text;
    } kinds[] = {{0, "info", "已复制到剪贴板"},
                 {1, "warning", "标签名不超过8个字"},
                 {2, "error", "网络连接失败，请稍后重试"},
                 {3, "success", "字体已激活"},
                 {4, "busy", "正在加载"}};
    for (const auto& k : kinds) {
        MLHudAlert::alertWithWindow(&window, k.type, QString::fromUtf8(k.text));
        QWidget* w = hud().window();
        const QImage shot = testing_support::screenshot(w, QStringLiteral("hud_%1").arg(k.name));
        ASSERT_FALSE(shot.isNull()) << k.name;
        // A black body with rounded (see-through) corners; the icon is drawn over it.
        EXPECT_TRUE(pixelIs(shot, QPoint(4, w->height() / 2), Qt::black)) << k.name;
        EXPECT_TRUE(pixelIs(shot, QPoint(w->width() - 5, w->height() / 2), Qt::black)) << k.name;
        EXPECT_TRUE(pixelIs(shot, QPoint(0, 0), Qt::transparent)) << k.name;
        // The busy kind hides its icon, which gives an empty rectangle here and skips the icon
        // check.
        const QRect icon(hud().iconView()->isVisible() ? hud().iconView()->geometry() : QRect());
        if (!icon.isEmpty()) {
            bool drawn = false;
            // Walks the icon's middle row and stops at the first pixel that isn't black within a
            // tolerance of 40; a row that stays black means no icon was drawn.
            for (int x = icon.left(); x <= icon.right() && !drawn; ++x)
                drawn = !pixelIs(shot, QPoint(x, icon.center().y()), Qt::black, 40);
            EXPECT_TRUE(drawn) << k.name << ": no icon";
        }
    }
}
