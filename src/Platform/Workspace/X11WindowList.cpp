/*
 * Connects to the X server, reads the window manager's lists from the root window, then each
 * listed window's own properties, and disconnects on return. The property readers turn a missing
 * atom, a failed reply or an unexpected format into an empty result, so a window closed between
 * the listing and its query is no error. Each request waits for its reply before the next is sent,
 * so the time taken grows with the number of windows.
 */
#include "Platform/Workspace/X11WindowList.h"

#include <xcb/xcb.h>
#include <QFile>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// xcb_connect() returns an object even when connecting failed, and that one needs xcb_disconnect()
// too.
struct ConnectionCloser {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using Connection = std::unique_ptr<xcb_connection_t, ConnectionCloser>;

// xcb allocates replies with malloc, so they are released with free and not delete.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&free)>;

// The 1 asks for existing atoms only: a name nobody has interned gives XCB_ATOM_NONE instead of a
// new atom.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    Reply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(strlen(name)), name), nullptr), &free);
    return r ? r->atom : XCB_ATOM_NONE;
}

// The 32-bit values of a window property; empty when it is missing.
std::vector<uint32_t> cardinals(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type) {
    if (property == XCB_ATOM_NONE) return {};
    // The length is asked for in 32-bit units, so at most 4096 values are read and later ones are
    // left out.
    Reply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, type, 0, 4096), nullptr), &free);
    if (!r || r->format != 32) return {};
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(r.get()));
    // Here the length is in bytes: 12 bytes are three values.
    return std::vector<uint32_t>(values, values + xcb_get_property_value_length(r.get()) / 4);
}

QString wmClass(xcb_connection_t* c, xcb_window_t w) {
    Reply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256),
                               nullptr),
        &free);
    if (!r || r->format != 8) return {};
    // Two NUL-terminated texts: instance, then class.
    const QByteArray value(static_cast<const char*>(xcb_get_property_value(r.get())),
                           xcb_get_property_value_length(r.get()));
    // "inkscape", NUL, "Inkscape", NUL splits into three parts, the last one empty; the second is
    // the class.
    const QList<QByteArray> parts = value.split('\0');
    return parts.size() > 1 ? QString::fromLocal8Bit(parts.at(1)) : QString();
}

}  // namespace

QString X11WindowList::processName(qint64 pid) {
    if (pid <= 0) return {};
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly)) return {};
    return QString::fromLocal8Bit(comm.readAll()).trimmed();
}

QStringList X11WindowList::ownerNamesFrontToBack() {
    QStringList names;
    for (const DesktopWindow& w : windowsFrontToBack()) names << w.ownerName;
    return names;
}

QList<DesktopWindow> X11WindowList::windowsFrontToBack() {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return {};
    Connection c(xcb_connect(nullptr, nullptr));
    if (!c || xcb_connection_has_error(c.get())) return {};
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c.get())).data;
    if (!screen) return {};
    const xcb_window_t root = screen->root;

    const xcb_atom_t active = atom(c.get(), "_NET_ACTIVE_WINDOW");
    const xcb_atom_t stacking = atom(c.get(), "_NET_CLIENT_LIST_STACKING");
    const xcb_atom_t pidAtom = atom(c.get(), "_NET_WM_PID");
    const xcb_atom_t state = atom(c.get(), "_NET_WM_STATE");
    const xcb_atom_t hidden = atom(c.get(), "_NET_WM_STATE_HIDDEN");

    std::vector<uint32_t> order;
    const auto activeWindow = cardinals(c.get(), root, active, XCB_ATOM_WINDOW);
    if (!activeWindow.empty() && activeWindow.front() != XCB_WINDOW_NONE)
        order.push_back(activeWindow.front());
    const auto stack = cardinals(c.get(), root, stacking, XCB_ATOM_WINDOW);  // bottom to top
    // The active window is normally in the stack as well and must not be listed twice. With 7
    // active and a stack of 5, 7, 9 the order becomes 7, 9, 5.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if (order.empty() || *it != order.front()) order.push_back(*it);

    QList<DesktopWindow> windows;
    for (const uint32_t w : order) {
        const auto states = cardinals(c.get(), w, state, XCB_ATOM_ATOM);
        if (hidden != XCB_ATOM_NONE && std::find(states.begin(), states.end(), hidden) != states.end())
            continue;
        const auto pid = cardinals(c.get(), w, pidAtom, XCB_ATOM_CARDINAL);
        DesktopWindow window;
        window.pid = pid.empty() ? 0 : qint64(pid.front());
        window.windowClass = wmClass(c.get(), w);
        window.ownerName = processName(window.pid);
        // This also covers a window whose process has ended or whose name cannot be read.
        if (window.ownerName.isEmpty()) window.ownerName = window.windowClass;
        if (!window.ownerName.isEmpty()) windows << window;
    }
    return windows;
}
