/*
 * Checks the names and the order in which X11WindowList reports window owners, on a throwaway Xvfb
 * server. The server object must come first: it sets DISPLAY, through which the test's own
 * connection finds the server. Over that connection the test writes the windows and the root
 * lists, waits until the server has handled them, and only then asks X11WindowList.
 */
#include "Platform/Workspace/X11WindowList.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <cstdlib>
#include <cstring>

namespace {

// A private X server on which the test plays the window manager: it sets the
// EWMH lists on the root window the way a manager would.
class PrivateXServer {
  public:
    PrivateXServer() {
        const QString xvfb = QStandardPaths::findExecutable("Xvfb");
        if (xvfb.isEmpty()) return;
        for (int n = 90 + QCoreApplication::applicationPid() % 50; n < 200 && !m_ok; ++n) {
            if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) ||
                QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
                continue;
            m_display = QStringLiteral(":%1").arg(n);
            m_server.start(xvfb, {m_display, "-nolisten", "tcp", "-screen", "0", "320x240x24"});
            if (!m_server.waitForStarted(5000)) return;
            // The wait also ends when the server exits, so its state is checked once more. If it
            // did exit, m_ok stays false and the loop goes on to the next display number.
            m_ok = waitUntil(
                       [&] {
                           return QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) ||
                                  m_server.state() != QProcess::Running;
                       },
                       10000) &&
                   m_server.state() == QProcess::Running;
        }
        if (m_ok) setenv("DISPLAY", m_display.toUtf8().constData(), 1);
    }
    ~PrivateXServer() {
        unsetenv("DISPLAY");
        m_server.terminate();
        m_server.waitForFinished(5000);
    }
    bool ok() const { return m_ok; }

  private:
    QProcess m_server;
    QString m_display;
    bool m_ok = false;
};

// The 0 lets the server create an atom it does not know yet. The reply is the caller's to free,
// and a failed request gives XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
    free(r);
    return a;
}

TEST(X11WindowList, OwnersOfTheActiveWindowThenTheStackFromTheTop) {
    PrivateXServer server;
    if (!server.ok()) GTEST_SKIP() << "no Xvfb";
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;

    const auto window = [&](const QByteArray& wmClass) {
        const xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            wmClass.size(), wmClass.constData());
        return w;
    };
    // WM_CLASS holds two strings, each ended by a zero byte. Without an explicit length QByteArray
    // would stop at the first zero and lose the class name the test expects.
    const xcb_window_t sketch = window(QByteArray("sketch\0Sketch\0", 14));
    const xcb_window_t word = window(QByteArray("word\0Microsoft Word\0", 20));
    const xcb_window_t hidden = window(QByteArray("keynote\0Keynote 讲演\0", 22));
    const xcb_window_t own = window(QByteArray("x\0NotUsed\0", 10));
    const uint32_t pid = uint32_t(QCoreApplication::applicationPid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, own, atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1,
                        &pid);
    const xcb_atom_t hiddenState = atom(c, "_NET_WM_STATE_HIDDEN");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, hidden, atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 1,
                        &hiddenState);

    // This should give word first, as the active window, then from the top sketch, word not
    // repeated, hidden left out for its state, and own under its process name instead of NotUsed.
    const uint32_t stack[] = {own, hidden, word, sketch};  // bottom to top
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, atom(c, "_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW,
                        32, 4, stack);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, atom(c, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32, 1,
                        &word);
    xcb_flush(c);
    // A flush only sends. The server handles the requests of one connection in order, so this
    // reply shows the earlier ones are done before X11WindowList, which is not given this
    // connection, looks.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // the server has it all

    const QString self = X11WindowList::processName(pid);
    ASSERT_FALSE(self.isEmpty());
    EXPECT_EQ(X11WindowList::ownerNamesFrontToBack(), QStringList({"Microsoft Word", "Sketch", self}));
    xcb_disconnect(c);
}

}  // namespace
