// The program's windows that stand above the main window, opened through the
// real main window on an X server with a window manager (openbox): a real click
// on the part of the main window that still shows focuses the main window but
// never brings it over the window that belongs to it. And the main window's
// dark column, which moves the window only when dragged.

#include "App/AppDelegate.h"
#include "Home/HomeWindow/HomeWindowTestSupport.h"
#include "Home/HomeWindow/KXHomeServicesSetup.h"
#include "Home/HomeWindow/KXHomeWindow.h"
#include "Home/MyCollections/KXPublishFavorites.h"
#include "Home/MyFonts/KXMyFontsView.h"
#include "Home/Preferences/KXAppSettingViewController.h"
#include "Home/Preferences/KXSettingUpadateView.h"
#include "Home/Recognition/KXAIFontRecognitionView.h"
#include "Home/Recognition/KXAIFontRecognitionViewController.h"
#include "Home/Upload/KXFontUploadWindowController.h"
#include "Login/KXLoginQQView.h"
#include "Login/KXLoginViewController.h"
#include "Login/KXLoginWindowController.h"
#include "Login/KXRegisterAgreementWC.h"
#include "MembershipTestSupport.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "PurchaseWindowOverMainWindow.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "UPDateAPP/KXOutlineButton.h"
#include "UPDateAPP/KXUPDateAPPView.h"
#include "UPDateAPP/KXUPDateCenterWC.h"
#include "Widgets/Alerts/KXBaseAlertChooseView.h"
#include "Widgets/Base/KXBaseButton.h"
#include "standin/StandinPackages.h"
#include "standin/StandinSignIn.h"
#include "support/Atspi.h"
#include "support/ChildTest.h"
#include "support/RunningProgram.h"

#include <xcb/xcb.h>
#include <QDate>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTest>
#include <QWebEngineView>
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

// Runs the child test alone on an X server of its own under openbox.
void runUnderOpenbox(const char* childTest) {
    testing_support::Xvfb x("1280x1024x24");
    ASSERT_FALSE(x.display.isEmpty()) << "needs Xvfb";
    Openbox wm(x.display);
    ASSERT_TRUE(wm.managing(x.display)) << "needs openbox (scripts/install-deps)";
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", x.display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    child.setProcessEnvironment(env);
    testing_support::startAlone(child, childTest);
    testing_support::expectPassedAlone(child, 240000);
}

TEST(OwnedWindowsUnderAWindowManager, TheMainWindowNeverComesOverThem) {
    runUnderOpenbox("OwnedWindowsStackingTest.DISABLED_AClickOnTheMainWindowLeavesThemAbove");
}

TEST(MainWindowUnderAWindowManager, ATapOnTheNavigationColumnMovesNothingAndADragMovesTheWindow) {
    runUnderOpenbox("OwnedWindowsStackingTest.DISABLED_TheNavigationColumnMovesTheWindowOnlyWhenDragged");
}

class OwnedWindowsStackingTest : public PurchaseWindowOverMainWindowTest {
  protected:
    void TearDown() override {
        KXHomeWindowHooks::shared().upDateAppNoti = {};
        KXHomeWindowHooks::shared().showAppUpdateWindow = {};
        AppDelegate::sharedAppDelegate()->setShowWindow(nullptr);
        PurchaseWindowOverMainWindowTest::TearDown();
    }
    // The main window's page of that entry, as the user opens it.
    template <class Page>
    Page* openEntry(const QString& identifier) {
        home->tabViewTouched(home->entry(identifier));
        return qobject_cast<Page*>(home->topmostView());
    }
    // A window nothing in the program opens yet, shown as any of its windows
    // is while the main window is open.
    template <class Window>
    QWidget* showUnopened() {
        openMainWindow();
        auto* w = new Window();
        w->show();
        return w;
    }
};

// A sign with black letters on its left half: a picture the recognition takes.
QString writeSign() {
    QImage image(800, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.fillRect(100, 120, 300, 160, Qt::black);
    p.end();
    const QString path = testing_support::testHome() + "/stacking-sign.png";
    return image.save(path, "PNG") ? path : QString();
}

// Run by the test above, on its X server under openbox.
TEST_F(OwnedWindowsStackingTest, DISABLED_AClickOnTheMainWindowLeavesThemAbove) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    // Web pages drawn as the program draws them (through OpenGL, not the tests'
    // software drawing): a window a page is put into then gets a new native window.
    qunsetenv("QT_QUICK_BACKEND");
    XProperties x;
    ASSERT_TRUE(x.connected());
    testing_support::XInput input(qEnvironmentVariable("DISPLAY"));
    ASSERT_TRUE(input.available()) << "needs xdotool";

    // Says which step of an opening found nothing.
    auto missing = [](const char* what) -> QWidget* {
        ADD_FAILURE() << "no " << what;
        return nullptr;
    };
    const struct {
        const char* name;
        std::function<QWidget*()> open;
    } windows[] = {
        {"the upload window, from My fonts' sync button and 查看记录",
         [&]() -> QWidget* {
             UserDefaults::standard().remove(
                 KXDefaultsKey::user_expire);  // no notice of its end over the page
             signIn(KXUserCenterConfig::Member);
             standin->setDefaultAnswer("uploadingList",
                                       StandinServer::envelope(QVariantMap{{"fonts", QVariantList{}}}));
             standin->setDefaultAnswer(
                 "myUpFonts",
                 StandinServer::envelope(QVariantMap{
                     {"fonts", QVariantList{QVariantMap{{"fontid", 101}, {"fontname", "宋体"}}}}}));
             openMainWindow();
             auto* page = openEntry<KXMyFontsView>(KXHomePageIdentifier::myFonts);
             if (!page) return missing("the My fonts page");
             if (!waitUntil([&] { return page->uploadBtn()->isVisible(); }))
                 return missing("its sync button");
             QTest::mouseClick(page->uploadBtn(), Qt::LeftButton);
             KXBaseAlertChooseView* ask = nullptr;
             if (!waitUntil([&] { return (ask = window->findChild<KXBaseAlertChooseView*>("syncDialog")); }))
                 return missing("the question after the sync button");
             QTest::mouseClick(ask->btn2(), Qt::LeftButton);  // 查看记录
             return KXFontUploadWindowController::existingWindow();
         }},
        {"the recognition window, from a picture given to the recognition tab",
         [&]() -> QWidget* {
             signIn(KXUserCenterConfig::Member);
             openMainWindow();
             auto* page = openEntry<KXAIFontRecognitionView>(KXHomePageIdentifier::recognition);
             if (!page) return missing("the recognition tab");
             const QString sign = writeSign();
             if (sign.isEmpty()) return missing("picture written");
             page->imageFileWithPathArray({sign});
             if (!waitUntil([] { return KXAIFontWindowController::openWindow() != nullptr; }))
                 return missing("window for the picture");
             return KXAIFontWindowController::openWindow();
         }},
        // The settings' 检查更新 hides the main window while the update window
        // is open; the new-version notice's 立即更新 (a page nothing opens
        // yet) has the main window open it over itself.
        {"the update window, on the new-version notice's 立即更新",
         [&]() -> QWidget* {
             // A slow package: the window stays at its download while the test runs.
             const QString url = StandinPackages::publish(standin.server(), "velvo_9.0.0_amd64.deb",
                                                          QByteArray(400000, 'd'), 40000);
             KXGlobalDataBase::sharedKXGlobalDataBase().setVersionInfoDic(
                 {{"version", "9.0.0"}, {"download", url}});
             KXGlobalDataBase::sharedKXGlobalDataBase().setSwitch_type(0);
             UserDefaults::standard().setValue(KXDefaultsKey::downLoadUrl, url);
             UserDefaults::standard().remove(KXDefaultsKey::downLoadPackageString);
             installHomeWindowServices();
             openMainWindow();
             KXNotificationCenter::defaultCenter().post(
                 KXUpdateAppNotification, nullptr, QVariantMap{{"version", "9.0.0"}, {"content", "notes"}});
             QPointer<KXUPDateCenterWC> update;
             if (!waitUntil([&] {
                     for (QWidget* w : QApplication::topLevelWidgets())
                         if (auto* u = qobject_cast<KXUPDateCenterWC*>(w); u && u->isVisible()) update = u;
                     return update != nullptr;
                 }))
                 return missing("update window");
             return update;
         }},
        // The settings' 检查更新 hides the main window while the update window
        // opens; a second start of the program brings it back. The window
        // manager forgot whose the update window was while the main window was away.
        {"the update window, from the settings' 检查更新, the main window brought back by a second start",
         [&]() -> QWidget* {
             const QString url = StandinPackages::publish(standin.server(), "velvo_9.0.1_amd64.deb",
                                                          QByteArray(400000, 'd'), 40000);
             standin->setDefaultAnswer("version", StandinServer::envelope(QVariantMap{{"version", "9.0.1"},
                                                                                      {"content", "notes"},
                                                                                      {"switch_type", 0},
                                                                                      {"upgrade_url", url},
                                                                                      {"download", url}}));
             installHomeWindowServices();
             openMainWindow();
             // As the launch hands the window over and listens for later starts.
             AppDelegate::sharedAppDelegate()->setShowWindow(window);
             AppDelegate::sharedAppDelegate()->addWebBrowserMonitor();
             const auto main = xcb_window_t(window->winId());
             if (!waitUntil([&] { return x.stacking().contains(main); }))
                 return missing("the main window managed");
             auto* page = openEntry<KXSettingUpadateView>(KXHomePageIdentifier::settings);
             if (!page) return missing("the settings page");
             page->checkUpdateBtn()->click();
             QPointer<KXUPDateCenterWC> update;
             if (!waitUntil([&] {
                     for (QWidget* w : QApplication::topLevelWidgets())
                         if (auto* u = qobject_cast<KXUPDateCenterWC*>(w); u && u->isVisible()) update = u;
                     return update && !window->isVisible();
                 }))
                 return missing("update window in the main window's place");
             // The window manager has the update window and no longer the main window.
             if (!waitUntil([&] {
                     const QList<xcb_window_t> stack = x.stacking();
                     return update && stack.contains(xcb_window_t(update->winId())) && !stack.contains(main);
                 }))
                 return missing("update window managed alone");
             testing_support::RunningVelvo second(standin->baseUrl());
             second.start();
             if (!second.waitForExit() || second.process.exitStatus() != QProcess::NormalExit ||
                 second.process.exitCode() != 0) {
                 ADD_FAILURE() << "the second start: running "
                               << (second.process.state() != QProcess::NotRunning) << ", crashed "
                               << (second.process.exitStatus() != QProcess::NormalExit) << ", exit code "
                               << second.process.exitCode() << "\n"
                               << second.process.readAllStandardError().right(2000).toStdString();
                 return missing("second start handing over");
             }
             if (!waitUntil([&] { return window->isVisible() && x.stacking().contains(main); }))
                 return missing("main window back");
             return update;
         }},
        // Nothing in the program opens these three yet.
        {"the settings window", [&] { return showUnopened<KXAppSettingWindowController>(); }},
        {"the agreement window", [&] { return showUnopened<KXRegisterAgreementWC>(); }},
        {"the publish-favourites window",
         [&] { return showUnopened<KXPublishFavoritesWindowsController>(); }},
        {"the login window, from the avatar of a signed-out user",
         [&]() -> QWidget* {
             signOut();
             openMainWindow();
             home->avatarClick();
             return KXLoginWindowController::openLoginWindow();
         }},
        {"the login window, after 「QQ登录」 put its web page into it",
         [&]() -> QWidget* {
             signOut();
             UserDefaults::standard().setValue(
                 KXDefaultsKey::qqloginUrl,
                 StandinSignIn::pageUrl(standin.server(), StandinSignIn::kQQLoginPage));
             openMainWindow();
             home->avatarClick();
             KXLoginWindowController* login = KXLoginWindowController::openLoginWindow();
             // Shown and managed first: the page then comes into a window on screen.
             if (!login || !waitUntil([&] { return x.stacking().contains(xcb_window_t(login->winId())); }))
                 return nullptr;
             KXBaseButton* qq = login->contentViewController()->qqLoginBtn();
             if (!qq || !qq->isVisible()) return nullptr;
             QTest::mouseClick(qq, Qt::LeftButton, {}, qq->rect().center());
             auto* page = login->findChild<KXLoginQQView*>();
             if (!page || !page->webView()) return nullptr;
             // Its page drawn: the window has the native window it keeps.
             bool loaded = false;
             QObject::connect(page->webView(), &QWebEngineView::loadFinished, page, [&] { loaded = true; });
             if (!waitUntil([&] { return loaded; }, 30000)) return nullptr;
             return login;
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
        // Read anew: a window a web page is put into gets a new native window.
        auto above = [&] { return owned ? xcb_window_t(owned->winId()) : xcb_window_t(0); };
        // Both managed; the user is in the new window (a click in its corner).
        ASSERT_TRUE(waitUntil([&] {
            const QList<xcb_window_t> stack = x.stacking();
            return stack.contains(main) && stack.contains(above());
        }));
        EXPECT_EQ(x.windows(above(), "WM_TRANSIENT_FOR"), QList<xcb_window_t>{main});
        // The clicks go where the program has its windows: on a busy machine it
        // hears late where the window manager put them, and of their frames.
        ASSERT_TRUE(waitUntil([&] {
            return x.onScreen(above()) == owned->geometry().topLeft() &&
                   x.onScreen(main) == window->geometry().topLeft() &&
                   window->frameGeometry().top() < window->geometry().top();
        })) << "the program's window places differ from the screen's";
        input.click(owned->geometry().topLeft() + QPoint(6, 6));
        ASSERT_TRUE(waitUntil([&] { return x.active() == above(); })) << "active " << x.active();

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
        EXPECT_GT(stack.indexOf(above()), stack.indexOf(main)) << "the main window came over it";

        owned->close();
        delete owned.data();
        closePurchaseWindows();
        delete window;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Counts the mouse events of a kind a widget is given (a double click's second press is a press).
class MouseEvents : public QObject {
  public:
    MouseEvents(QWidget* watched, QEvent::Type type) : m_type(type) { watched->installEventFilter(this); }
    int count = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        const bool press = m_type == QEvent::MouseButtonPress && event->type() == QEvent::MouseButtonDblClick;
        if (event->type() == m_type || press) ++count;
        return false;
    }

  private:
    QEvent::Type m_type;
};

// Run by the test above, on its X server under openbox. A click with no time
// between press and release (a touchpad's tap) on an empty part of the dark
// column leaves the window where it is: the next click reaches the control
// under the pointer. A drag with the button held moves the window.
TEST_F(OwnedWindowsStackingTest, DISABLED_TheNavigationColumnMovesTheWindowOnlyWhenDragged) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    XProperties x;
    ASSERT_TRUE(x.connected());
    testing_support::XInput input(qEnvironmentVariable("DISPLAY"));
    ASSERT_TRUE(input.available()) << "needs xdotool";
    openMainWindow();
    const auto main = xcb_window_t(window->winId());
    ASSERT_TRUE(waitUntil([&] { return x.active() == main; }));
    // A point of the column with nothing laid on it.
    QWidget* column = home->leftMenu();
    QPoint tapAt;
    for (int y = column->height() / 2; y < column->height() - 5 && tapAt.isNull(); y += 10)
        for (int px = 10; px < column->width() - 10 && tapAt.isNull(); px += 10)
            if (QApplication::widgetAt(column->mapToGlobal(QPoint(px, y))) == column)
                tapAt = column->mapToGlobal(QPoint(px, y));
    ASSERT_FALSE(tapAt.isNull());
    // Where the window manager has the window.
    auto placed = [&] { return input.run({"getwindowgeometry", QString::number(window->winId())}); };
    const QString before = placed();
    QWidget* settings = home->entry(KXHomePageIdentifier::settings);
    ASSERT_TRUE(settings);
    const QPoint settingsAt = settings->mapToGlobal(settings->rect().center());
    auto arg = [](int v) { return QString::number(v); };

    MouseEvents released(column, QEvent::MouseButtonRelease);
    MouseEvents pressed(settings, QEvent::MouseButtonPress);
    input.run({"mousemove", arg(tapAt.x()), arg(tapAt.y()), "click", "1"});
    // The program has had the tap (a move it started is asked of the window manager by now).
    ASSERT_TRUE(waitUntil([&] { return released.count > 0; }));
    // The next click goes to the settings entry, where the window left it.
    input.click(settingsAt);
    ASSERT_TRUE(waitUntil([&] { return pressed.count > 0; }))
        << "the click after the tap did not reach the entry";
    EXPECT_EQ(placed(), before);

    // Pressed, and moved past the drag distance: the window follows the pointer.
    input.run({"mousemove", arg(tapAt.x()), arg(tapAt.y()), "mousedown", "1", "mousemove",
               arg(tapAt.x() + 30), arg(tapAt.y() + 20)});
    const bool moved = waitUntil([&] {
        input.run({"mousemove_relative", "--", "4", "3"});
        return placed() != before;
    });
    input.run({"mouseup", "1"});
    EXPECT_TRUE(moved) << "a drag on the column did not move the window";
}

}  // namespace
