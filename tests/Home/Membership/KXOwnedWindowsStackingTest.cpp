// The program's windows that stand above the main window, opened through the
// real main window on an X server with a window manager (openbox): a real click
// on the part of the main window that still shows focuses the main window but
// never brings it over the window that belongs to it.

#include "Home/HomeWindow/HomeWindowTestSupport.h"
#include "Home/HomeWindow/KXHomeWindow.h"
#include "Login/KXLoginWindowController.h"
#include "MembershipTestSupport.h"
#include "PurchaseWindowOverMainWindow.h"
#include "support/Atspi.h"
#include "support/ChildTest.h"
#include "support/RunningProgram.h"

#include <xcb/xcb.h>
#include <QDate>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <functional>
#include <memory>

namespace {

// Window properties of the X server named by DISPLAY, read over a connection of its own.
class XProperties {
  public:
    XProperties() : m_c(xcb_connect(nullptr, nullptr)) {}
    ~XProperties() { xcb_disconnect(m_c); }
    XProperties(const XProperties&) = delete;
    XProperties& operator=(const XProperties&) = delete;

    bool connected() const { return !xcb_connection_has_error(m_c); }
    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root; }
    // A property holding windows (WINDOW type), empty when unset.
    QList<xcb_window_t> windows(xcb_window_t window, const char* property) const {
        QList<xcb_window_t> out;
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, window, atom(property), XCB_ATOM_WINDOW, 0, 4096), nullptr);
        if (!reply) return out;
        const auto* values = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
        for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i) out << values[i];
        free(reply);
        return out;
    }
    // Managed windows, bottom to top, as the window manager stacks them.
    QList<xcb_window_t> stacking() const { return windows(root(), "_NET_CLIENT_LIST_STACKING"); }
    // Where the window's inside lies on the screen now, as the X server has it.
    QPoint onScreen(xcb_window_t window) const {
        xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
            m_c, xcb_translate_coordinates(m_c, window, root(), 0, 0), nullptr);
        const QPoint at = reply ? QPoint(reply->dst_x, reply->dst_y) : QPoint(-1, -1);
        free(reply);
        return at;
    }
    xcb_window_t active() const {
        const QList<xcb_window_t> a = windows(root(), "_NET_ACTIVE_WINDOW");
        return a.isEmpty() ? 0 : a.first();
    }

  private:
    xcb_atom_t atom(const char* name) const {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : XCB_ATOM_NONE;
        free(reply);
        return a;
    }
    xcb_connection_t* m_c;
};

// A window manager on the display while it lives.
class Openbox {
  public:
    explicit Openbox(const QString& display) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start("openbox", {"--sm-disable"});
    }
    ~Openbox() {
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) m_process.kill();
        m_process.waitForFinished();
    }
    Openbox(const Openbox&) = delete;
    Openbox& operator=(const Openbox&) = delete;
    // True once it manages the screen (it names itself on the root window).
    bool managing(const QString& display) {
        const QByteArray saved = qgetenv("DISPLAY");
        qputenv("DISPLAY", display.toLocal8Bit());
        const bool up = waitUntil([&] {
            XProperties x;
            return m_process.state() == QProcess::Running && x.connected() &&
                   !x.windows(x.root(), "_NET_SUPPORTING_WM_CHECK").isEmpty();
        });
        qputenv("DISPLAY", saved);
        return up;
    }

  private:
    QProcess m_process;
};

TEST(OwnedWindowsUnderAWindowManager, TheMainWindowNeverComesOverThem) {
    testing_support::Xvfb x("1280x1024x24");
    ASSERT_FALSE(x.display.isEmpty()) << "needs Xvfb";
    Openbox wm(x.display);
    ASSERT_TRUE(wm.managing(x.display)) << "needs openbox (scripts/install-deps)";
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", x.display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    child.setProcessEnvironment(env);
    testing_support::startAlone(child,
                                "OwnedWindowsStackingTest.DISABLED_AClickOnTheMainWindowLeavesThemAbove");
    testing_support::expectPassedAlone(child, 240000);
}

class OwnedWindowsStackingTest : public PurchaseWindowOverMainWindowTest {};

// Run by the test above, on its X server under openbox.
TEST_F(OwnedWindowsStackingTest, DISABLED_AClickOnTheMainWindowLeavesThemAbove) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    XProperties x;
    ASSERT_TRUE(x.connected());
    testing_support::XInput input(qEnvironmentVariable("DISPLAY"));
    ASSERT_TRUE(input.available()) << "needs xdotool";

    const struct {
        const char* name;
        std::function<QWidget*()> open;
    } windows[] = {
        {"the login window, from the avatar of a signed-out user",
         [&]() -> QWidget* {
             signOut();
             openMainWindow();
             home->avatarClick();
             return KXLoginWindowController::openLoginWindow();
         }},
        {"the purchase window, from the membership bar's 立即续费",
         [&]() -> QWidget* {
             UserDefaults::standard().setValue(KXDefaultsKey::user_expire,
                                               QDate::currentDate().addDays(2).toString("yyyy-MM-dd"));
             signIn(KXUserCenterConfig::Member);
             openMainWindow();
             KXHomeListView* list = home->rightListview();
             if (!waitUntil([list] { return list->otherTagBtnA().size() == 5; })) return nullptr;
             QTest::mouseClick(tagButton(list, "会员商用"), Qt::LeftButton);
             if (!list->renewBtn() || !list->renewBtn()->isVisible()) return nullptr;
             QTest::mouseClick(list->renewBtn(), Qt::LeftButton);
             return purchaseWindows().isEmpty() ? nullptr : purchaseWindows().first();
         }},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.name);
        QPointer<QWidget> owned = w.open();
        ASSERT_TRUE(owned);
        const auto main = xcb_window_t(window->winId());
        const auto above = xcb_window_t(owned->winId());
        // Both managed; the user is in the new window (a click in its corner).
        ASSERT_TRUE(waitUntil([&] {
            const QList<xcb_window_t> stack = x.stacking();
            return stack.contains(main) && stack.contains(above);
        }));
        // The clicks go where the program has its windows: on a busy machine it
        // hears late where the window manager put them, and of their frames.
        ASSERT_TRUE(waitUntil([&] {
            return x.onScreen(above) == owned->geometry().topLeft() &&
                   x.onScreen(main) == window->geometry().topLeft() &&
                   window->frameGeometry().top() < window->geometry().top();
        })) << "the program's window places differ from the screen's";
        input.click(owned->geometry().topLeft() + QPoint(6, 6));
        ASSERT_TRUE(waitUntil([&] { return x.active() == above; })) << "active " << x.active();
        EXPECT_EQ(x.windows(above, "WM_TRANSIENT_FOR"), QList<xcb_window_t>{main});

        // A click on the main window's title bar where the window does not cover it.
        const QRect frame = window->frameGeometry();
        const QRect covered = owned->frameGeometry().adjusted(-8, -8, 8, 8);
        const int y = (frame.top() + window->geometry().top()) / 2;
        QPoint at;
        for (int px = frame.left() + 60; px < frame.right() - 60 && at.isNull(); px += 20)
            if (!covered.contains(px, y)) at = QPoint(px, y);
        ASSERT_FALSE(at.isNull()) << "no uncovered strip of the main window";
        input.click(at);
        // The window manager raised what it raises before it says the main window is active.
        ASSERT_TRUE(waitUntil([&] { return x.active() == main; }));
        const QList<xcb_window_t> stack = x.stacking();
        EXPECT_GT(stack.indexOf(above), stack.indexOf(main)) << "the main window came over it";

        owned->close();
        closePurchaseWindows();
        delete window;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace
