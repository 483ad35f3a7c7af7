// The real program: it starts against the stand-in (offscreen and under
// Xvfb), reaches its first window, and quits cleanly on SIGTERM and from its
// menu, running the quit sequence; a second signal ends a quit that hangs; a
// second start hands its link to the first over the private socket and exits.

#include "App/KXDesktopEntry.h"
#include "Platform/Config/AppConfig.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Keychain/Keychain.h"
#include "Platform/Paths/KXPaths.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "standin/StandinServer.h"
#include "support/Atspi.h"
#include "support/RunningProgram.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// The X atom of the name, or none.
xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : XCB_ATOM_NONE;
    free(reply);
    return a;
}

using testing_support::RunningVelvo;
using testing_support::Xvfb;

// Closes windows as a window manager does when the user clicks their close
// button, over one connection: a test that asks again and again does not
// make and drop a connection to the server each time.
class WindowCloser {
  public:
    explicit WindowCloser(const QString& display)
        : c(xcb_connect(display.toLocal8Bit().constData(), nullptr)) {}
    ~WindowCloser() {
        if (c) xcb_disconnect(c);
    }
    WindowCloser(const WindowCloser&) = delete;
    WindowCloser& operator=(const WindowCloser&) = delete;

    // Asks every mapped top-level window to close; the number asked.
    int closeMapped();

  private:
    xcb_connection_t* c;
};

int WindowCloser::closeMapped() {
    if (!c || xcb_connection_has_error(c)) return 0;
    auto atom = [this](const char* name) { return internAtom(c, name); };
    const xcb_atom_t protocols = atom("WM_PROTOCOLS"), deleteWindow = atom("WM_DELETE_WINDOW");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    int asked = 0;
    if (xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr)) {
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            xcb_get_window_attributes_reply_t* attributes =
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
            const bool mapped = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            free(attributes);
            if (!mapped) continue;
            xcb_client_message_event_t event{};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = children[i];
            event.type = protocols;
            event.data.data32[0] = deleteWindow;
            event.data.data32[1] = XCB_CURRENT_TIME;
            xcb_send_event(c, 0, children[i], XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
            ++asked;
        }
        free(tree);
    }
    // A round trip: the server has handled the messages when this returns.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return asked;
}

// A window manager that maps the windows asked for until told to hold them:
// a window held is never on screen, so the program stays at the moment it
// asked for it for as long as the test likes.
class HoldingWindowManager {
  public:
    explicit HoldingWindowManager(const QString& display)
        : c(xcb_connect(display.toLocal8Bit().constData(), nullptr)) {
        if (!c || xcb_connection_has_error(c)) return;
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
        xcb_generic_error_t* error =
            xcb_request_check(c, xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &mask));
        running = !error;
        free(error);
    }
    ~HoldingWindowManager() {
        if (c) xcb_disconnect(c);
    }
    HoldingWindowManager(const HoldingWindowManager&) = delete;
    HoldingWindowManager& operator=(const HoldingWindowManager&) = delete;

    bool running = false;
    bool holding = false;
    QList<xcb_window_t> mapped, held;

    // Answers the requests come so far.
    void pump() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            switch (event->response_type & ~0x80) {
                case XCB_MAP_REQUEST: {
                    const xcb_window_t window = reinterpret_cast<xcb_map_request_event_t*>(event)->window;
                    if (holding) {
                        held << window;
                    } else {
                        xcb_map_window(c, window);
                        mapped << window;
                    }
                    break;
                }
                case XCB_CONFIGURE_REQUEST: {
                    const auto* r = reinterpret_cast<xcb_configure_request_event_t*>(event);
                    QList<uint32_t> values;
                    const uint16_t mask =
                        r->value_mask & ~(XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE);
                    if (mask & XCB_CONFIG_WINDOW_X) values << uint32_t(r->x);
                    if (mask & XCB_CONFIG_WINDOW_Y) values << uint32_t(r->y);
                    if (mask & XCB_CONFIG_WINDOW_WIDTH) values << r->width;
                    if (mask & XCB_CONFIG_WINDOW_HEIGHT) values << r->height;
                    if (mask & XCB_CONFIG_WINDOW_BORDER_WIDTH) values << r->border_width;
                    xcb_configure_window(c, r->window, mask, values.constData());
                    break;
                }
            }
            free(event);
        }
        xcb_flush(c);
    }
    QSize sizeOf(xcb_window_t window) {
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
        const QSize size = g ? QSize(g->width, g->height) : QSize();
        free(g);
        return size;
    }
    // Asks the window to close as the user's click on its close button does.
    void close(xcb_window_t window) {
        auto atom = [this](const char* name) { return internAtom(c, name); };
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom("WM_PROTOCOLS");
        event.data.data32[0] = atom("WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        xcb_flush(c);
    }

  private:
    xcb_connection_t* c;
    xcb_window_t root = 0;
};

// Holds back the stand-in's answers to a path until let through. The gate is
// shared with the stand-in's handler threads, which may still be waking in it
// when the test ends; at its end every answer held or still to come goes, so
// stopping the stand-in never waits out a hold.
class HeldAnswers {
  public:
    HeldAnswers(StandinServer& server, const QString& path, int holdMs) {
        server.setDefaultAnswer(path, [gate = m_gate, holdMs](const StandinRequest&) {
            gate->tryAcquire(1, holdMs);
            return StandinServer::envelope();
        });
    }
    ~HeldAnswers() { m_gate->release(kAll); }
    HeldAnswers(const HeldAnswers&) = delete;
    HeldAnswers& operator=(const HeldAnswers&) = delete;

    void letOneThrough() { m_gate->release(); }

  private:
    static constexpr int kAll = 100;
    std::shared_ptr<QSemaphore> m_gate = std::make_shared<QSemaphore>();
};

// The program against this test's stand-in.
class Velvo : public RunningVelvo {
  public:
    explicit Velvo(const StandinServer& server, const QProcessEnvironment& extra = {})
        : RunningVelvo(server.baseUrl(), extra) {}
};

class AppProcessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(QFileInfo(RunningVelvo::executable()).isExecutable())
            << RunningVelvo::executable().toStdString();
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
        EXPECT_EQ(standin->requests("brioDuration").size(), 1)
            << "the quit sequence ran\n"
            << velvo.process.readAllStandardError().right(4000).toStdString();
    }

    ScopedStandin standin;
};

TEST_F(AppProcessTest, OffscreenReachesTheFirstWindowAndQuitsOnSigterm) {
    QProcessEnvironment env;
    env.insert("QT_QPA_PLATFORM", "offscreen");
    startAndQuitOnSigterm(env);
}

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

// Assistive technology (and the end-to-end tests) reach the program's windows
// over the session's accessibility bus.
TEST_F(AppProcessTest, UnderXvfbItsWindowsShowOnTheAccessibilityBus) {
    Xvfb x;
    if (x.display.isEmpty()) GTEST_SKIP() << "no Xvfb";
    const auto bus = testing_support::Atspi::connect();
    if (!bus) GTEST_SKIP() << "no accessibility bus in this session";
    QProcessEnvironment env;
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", x.display);
    env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    Velvo velvo(standin.server(), env);
    velvo.start();
    ASSERT_TRUE(velvo.waitForFirstWindow());
    const auto app = bus->application(velvo.process.processId());
    ASSERT_TRUE(app) << "the program registers on the accessibility bus";
    const auto window = bus->waitFor(*app, "Velvo");
    ASSERT_TRUE(window) << bus->dump(*app).toStdString();
    const QRect where = bus->extents(*window);
    EXPECT_GT(where.width(), 0);
    EXPECT_TRUE(QRect(0, 0, 1024, 768).intersects(where)) << "on the screen";
}

TEST_F(AppProcessTest, ProgramsItStartsBlockNoSignal) {
    // The program registers its desktop entry with xdg-mime at start: this one
    // notes the signals blocked in it.
    QTemporaryDir bin;
    const QString noted = bin.filePath("blocked");
    QFile tool(bin.filePath("xdg-mime"));
    ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
    // Perl, not a shell: a shell clears the blocked set it inherits.
    const QByteArray file = QFile::encodeName(noted);
    tool.write(
        "#!/usr/bin/perl\nopen(my $in, '<', '/proc/self/status');\n"
        "my @blocked = grep { /^SigBlk/ } <$in>;\nopen(my $out, '>', '" +
        file + ".part');\nprint $out @blocked;\nclose($out);\nrename('" + file + ".part', '" + file +
        "');\n");
    tool.close();
    tool.setPermissions(tool.permissions() | QFile::ExeOwner);
    QProcessEnvironment env;
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("PATH", bin.path() + ":" + qEnvironmentVariable("PATH"));
    // An entry an earlier start of this test program wrote is not registered again.
    QFile::remove(KXDesktopEntry::userEntryPath());
    Velvo velvo(standin.server(), env);
    velvo.start();
    ASSERT_TRUE(velvo.waitForFirstWindow());
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(noted); }));
    QFile blocked(noted);
    ASSERT_TRUE(blocked.open(QIODevice::ReadOnly));
    EXPECT_EQ(blocked.readAll().simplified(), "SigBlk: 0000000000000000");

    // The program itself still ends cleanly on SIGTERM.
    velvo.process.terminate();
    ASSERT_TRUE(velvo.waitForExit());
    EXPECT_EQ(velvo.process.exitCode(), 0);
    EXPECT_EQ(standin->requests("brioDuration").size(), 1)
        << "the quit sequence ran\n"
        << velvo.process.readAllStandardError().right(4000).toStdString();
}

// A quit that does not finish (here: its usage-time report gets no answer)
// ends at a second signal, after the settings are written.
TEST_F(AppProcessTest, ASecondSignalEndsAQuitThatHasNotFinished) {
    UserDefaults::standard().setValue(KXDefaultsKey::uid, "10086");
    ASSERT_TRUE(UserDefaults::standard().synchronize());
    HeldAnswers report(standin.server(), "brioDuration", 60000);
    QProcessEnvironment env;
    env.insert("QT_QPA_PLATFORM", "offscreen");
    Velvo velvo(standin.server(), env);
    velvo.start();
    ASSERT_TRUE(velvo.waitForFirstWindow()) << velvo.process.readAllStandardError().toStdString();

    velvo.process.terminate();
    // The quit sequence signed the user out and now waits for the report.
    ASSERT_TRUE(waitUntil([&] { return !standin->requests("brioDuration").isEmpty(); }));
    velvo.process.terminate();
    const bool ended = velvo.waitForExit();
    report.letOneThrough();
    ASSERT_TRUE(ended);
    EXPECT_EQ(velvo.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(velvo.process.exitCode(), 128 + SIGTERM) << "ended by the second signal";
    UserDefaults::standard().reload();
    EXPECT_FALSE(UserDefaults::standard().contains(KXDefaultsKey::uid)) << "the sign-out was written";
}

// A quit that comes before the launch page has sent the stored token's login
// (here the service holds back the version answer the first window waits for)
// keeps the sign-in: the next start is still signed in.
TEST_F(AppProcessTest, AQuitBeforeTheLaunchSignsInKeepsTheStoredSignIn) {
    HeldAnswers version(standin.server(), "version", 30000);
    QProcessEnvironment env;
    env.insert("QT_QPA_PLATFORM", "offscreen");
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        ASSERT_TRUE(Keychain::shared().setValue(KXKeychainItem::token, "kept-token"));
        UserDefaults::standard().setValue(KXDefaultsKey::uid, "10086");
        ASSERT_TRUE(UserDefaults::standard().synchronize());
        const qsizetype versions = standin->requests("version").size();
        Velvo velvo(standin.server(), env);
        velvo.start();
        // The start-up runs its event loop: the first window waits for the version answer.
        ASSERT_TRUE(waitUntil([&] { return standin->requests("version").size() > versions; }));
        ::kill(pid_t(velvo.process.processId()), signal);
        const bool ended = velvo.waitForExit();
        version.letOneThrough();
        ASSERT_TRUE(ended);
        EXPECT_EQ(velvo.process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(velvo.process.exitCode(), 0);

        // Read afresh, as the next start reads them.
        Keychain stored(AppConfig::string("keychain_service", "velvo"));
        EXPECT_EQ(stored.string(KXKeychainItem::token), "kept-token");
        UserDefaults::standard().reload();
        EXPECT_EQ(UserDefaults::standard().string(KXDefaultsKey::uid), "10086");
    }
    Keychain::shared().remove(KXKeychainItem::token);
}

// Closing the program's windows early, each time a little later: the launch
// window, the main window as it takes over, the main window. A close ends the
// program; should it not, a window is still on screen and its own close ends
// it: the program never runs on with no window.
TEST_F(AppProcessTest, UnderXvfbClosingItsWindowsSoonAfterTheStartEndsIt) {
    Xvfb x;
    if (x.display.isEmpty()) GTEST_SKIP() << "no Xvfb";
    QProcessEnvironment env;
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", x.display);
    WindowCloser closer(x.display);
    for (const int afterFirstWindowMs : {-1, 0, 1400, 1500, 1600, 1700, 2000, 3000}) {
        SCOPED_TRACE(afterFirstWindowMs);
        Velvo velvo(standin.server(), env);
        velvo.start();
        if (afterFirstWindowMs < 0) {
            // As soon as a window is on screen.
            ASSERT_TRUE(waitUntil([&] { return closer.closeMapped() > 0; }, 30000))
                << "running: " << (velvo.process.state() == QProcess::Running) << " exit "
                << velvo.process.exitCode() << "\n"
                << velvo.readOutput().toStdString() << velvo.process.readAllStandardError().toStdString();
        } else {
            ASSERT_TRUE(velvo.waitForFirstWindow());
            testing_support::spin(afterFirstWindowMs);
            closer.closeMapped();
        }
        // It ends, or (closed before its main window came) shows a window to close again;
        // however slowly it ends, it is never left running with none.
        EXPECT_TRUE(waitUntil(
            [&] { return velvo.process.state() == QProcess::NotRunning || closer.closeMapped() > 0; },
            120000))
            << "running with no window on screen";
        EXPECT_TRUE(velvo.waitForExit()) << "the program outlived the close of its windows\n"
                                         << velvo.process.readAllStandardError().right(3000).toStdString();
        EXPECT_EQ(velvo.process.exitStatus(), QProcess::NormalExit);
    }
}

// The launch window closed at the moment the main window takes over (asked
// for, not yet on screen): the program ends, and the main window never shows.
TEST_F(AppProcessTest, UnderXvfbClosingTheLaunchWindowAsTheMainWindowTakesOverEndsTheProgram) {
    Xvfb x;
    if (x.display.isEmpty()) GTEST_SKIP() << "no Xvfb";
    HoldingWindowManager manager(x.display);
    ASSERT_TRUE(manager.running);
    QProcessEnvironment env;
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", x.display);
    Velvo velvo(standin.server(), env);
    velvo.start();
    xcb_window_t launch = 0;
    ASSERT_TRUE(waitUntil(
        [&] {
            manager.pump();
            for (const xcb_window_t w : manager.mapped)
                if (manager.sizeOf(w) == QSize(168, 168)) launch = w;
            return launch != 0;
        },
        30000))
        << "the launch window shows";
    // From now on every window asked for stays off the screen.
    manager.holding = true;
    ASSERT_TRUE(waitUntil([&] {
        manager.pump();
        return !manager.held.isEmpty();
    })) << "the main window is asked for";
    manager.close(launch);
    EXPECT_TRUE(waitUntil([&] {
        manager.pump();
        return velvo.process.state() == QProcess::NotRunning;
    })) << "the program outlived the close of its launch window";
    EXPECT_EQ(velvo.process.exitStatus(), QProcess::NormalExit);
}

// A signal while the program starts ends it, whenever it comes.
TEST_F(AppProcessTest, ASignalWhileStartingEndsTheProgram) {
    QProcessEnvironment env;
    env.insert("QT_QPA_PLATFORM", "offscreen");
    for (const int signal : {SIGTERM, SIGINT})
        for (const int afterMs : {0, 5, 20, 50, 100, 200, 400, 800}) {
            SCOPED_TRACE(QString("signal %1 after %2 ms").arg(signal).arg(afterMs).toStdString());
            Velvo velvo(standin.server(), env);
            // Started as from a terminal: a runner that started these tests in the background
            // passes SIGINT on ignored, and then one sent before the handlers are in is dropped.
            velvo.process.setChildProcessModifier([] {
                ::signal(SIGINT, SIG_DFL);
                ::signal(SIGTERM, SIG_DFL);
            });
            velvo.start();
            ASSERT_TRUE(velvo.process.waitForStarted());
            if (afterMs) QThread::msleep(afterMs);
            ::kill(pid_t(velvo.process.processId()), signal);
            EXPECT_TRUE(velvo.waitForExit()) << "the program outlived the signal";
        }
}

// A script that starts the program as a background job (`velvo &`) leaves
// SIGINT ignored in it. Once its handlers are in, SIGINT ends it all the same.
// (One sent before that, while the libraries load, the system drops unseen.)
TEST_F(AppProcessTest, ASigintTheLauncherIgnoresStillEndsTheProgram) {
    QProcessEnvironment env;
    env.insert("QT_QPA_PLATFORM", "offscreen");
    Velvo velvo(standin.server(), env);
    velvo.process.setChildProcessModifier([] { ::signal(SIGINT, SIG_IGN); });
    velvo.start();
    ASSERT_TRUE(velvo.process.waitForStarted());
    QFile status(QString("/proc/%1/status").arg(velvo.process.processId()));
    // The handler is in once the process catches SIGINT.
    auto caught = [&status] {
        if (!status.open(QIODevice::ReadOnly)) return false;
        const QList<QByteArray> lines = status.readAll().split('\n');
        status.close();
        for (const QByteArray& line : lines)
            if (line.startsWith("SigCgt:"))
                return (line.mid(7).trimmed().toULongLong(nullptr, 16) & (1ull << (SIGINT - 1))) != 0;
        return false;
    };
    ASSERT_TRUE(waitUntil(caught)) << "the program takes SIGINT over";
    ::kill(pid_t(velvo.process.processId()), SIGINT);
    ASSERT_TRUE(velvo.waitForExit()) << "the program outlived the signal";
    EXPECT_EQ(velvo.process.exitStatus(), QProcess::NormalExit);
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
    ASSERT_TRUE(second.waitForExit());
    EXPECT_EQ(second.process.exitCode(), 0);
    EXPECT_FALSE(second.output.contains("first window shown"));
    ASSERT_TRUE(waitUntil([&] { return standin->requests("OpenClient").size() == 1; }));
    EXPECT_EQ(standin->requests("OpenClient").at(0).form.value("parameter"), text) << "reported by the first";
    EXPECT_EQ(standin->requests("version").size(), 1) << "the second did not start up";

    // A second start without a link only brings the first to the front.
    Velvo third(standin.server(), env);
    third.start();
    ASSERT_TRUE(third.waitForExit());
    EXPECT_EQ(third.process.exitCode(), 0);
    EXPECT_EQ(first.process.state(), QProcess::Running);

    first.process.terminate();
    ASSERT_TRUE(first.waitForExit());
    EXPECT_EQ(first.process.exitCode(), 0);
}

// The pictures kept on disk turned into FIFOs (named as the pictures, and
// links to one outside the folder), fresh for years: the program that shows
// them is never stuck in them, and it still ends on SIGTERM.
TEST_F(AppProcessTest, PicturesKeptAsFifosNeitherStickTheProgramNorHoldItsQuit) {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "PNG"));
    auto served = std::make_shared<std::atomic<int>>(0);  // pictures, on the stand-in's threads
    standin->setDownloadOverride([png, served](const QString& name) -> std::optional<StandinDownload> {
        if (!name.startsWith(QLatin1String("img/"))) return std::nullopt;
        ++*served;
        StandinDownload d;
        d.contentType = "image/png";
        d.data = png;
        return d;
    });
    auto cleanUp = qScopeGuard([&] {
        standin->setDownloadOverride({});
        Keychain::shared().remove(KXKeychainItem::token);
    });
    // Signed in at the start: the window shows the user's avatar.
    auto signedIn = [] {
        ASSERT_TRUE(Keychain::shared().setValue(KXKeychainItem::token, "kept-token"));
        UserDefaults::standard().setValue(KXDefaultsKey::uid, "10086");
        ASSERT_TRUE(UserDefaults::standard().synchronize());
    };
    QProcessEnvironment env;
    env.insert("QT_QPA_PLATFORM", "offscreen");
    const QDir folder(KXPaths::cacheDir() + "/images");
    auto kept = [&folder] {
        static const QRegularExpression named(QStringLiteral("^[0-9a-f]{40}$"));
        QStringList names;
        for (const QString& name : folder.entryList(QDir::Files | QDir::System | QDir::Hidden))
            if (named.match(name).hasMatch()) names << name;
        return names;
    };
    QStringList pictures;
    {
        signedIn();
        Velvo velvo(standin.server(), env);
        velvo.start();
        ASSERT_TRUE(velvo.waitForFirstWindow());
        ASSERT_TRUE(waitUntil([&] { return !(pictures = kept()).isEmpty(); })) << "pictures kept on disk";
        velvo.process.terminate();
        ASSERT_TRUE(velvo.waitForExit());
    }
    QTemporaryDir outside;
    const QString outsideFifo = outside.filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(outsideFifo).constData(), 0600), 0);
    const struct timespec future[2] = {{0, UTIME_NOW}, {time_t(4102444800), 0}};  // 2100
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(outsideFifo).constData(), future, 0), 0);
    for (int i = 0; i < pictures.size(); ++i) {
        const QByteArray path = QFile::encodeName(folder.filePath(pictures[i]));
        ASSERT_TRUE(QFile::remove(folder.filePath(pictures[i])));
        if (i % 2 == 0) {
            ASSERT_EQ(::mkfifo(path.constData(), 0600), 0);
            ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), future, 0), 0);
        } else {
            ASSERT_EQ(::symlink(QFile::encodeName(outsideFifo).constData(), path.constData()), 0);
        }
    }
    auto removeFifos = qScopeGuard([&] {
        for (const QString& name : pictures)
            if (!QFileInfo(folder.filePath(name)).isFile()) QFile::remove(folder.filePath(name));
    });

    signedIn();
    Velvo velvo(standin.server(), env);
    velvo.start();
    ASSERT_TRUE(velvo.waitForFirstWindow());
    // The pictures are asked for again: each read is refused, or the picture is fetched anew.
    auto logged = [] {
        QByteArray all;
        const QDir logs(KXPaths::logsDir("velvo"));
        for (const QString& name : logs.entryList({"*.log"}, QDir::Files)) {
            QFile log(logs.filePath(name));
            if (log.open(QIODevice::ReadOnly)) all += log.readAll();
        }
        return all;
    };
    const int before = served->load();
    EXPECT_TRUE(
        waitUntil([&] { return logged().contains("not a regular file") || served->load() > before; }));
    velvo.process.terminate();
    ASSERT_TRUE(velvo.waitForExit()) << "the quit waited for a decode";
    EXPECT_EQ(velvo.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(velvo.process.exitCode(), 0);
    EXPECT_TRUE(QFileInfo(outsideFifo).exists()) << "what is outside the folder stays";
}

}  // namespace
