#include "Platform/UI/Windows/OwnedWindow.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

namespace OwnedWindow {

void announceOwnerAgain(QWindow* window) {
    if (!window || QGuiApplication::platformName() != QLatin1String("xcb")) return;
    QWindow* owner = window->transientParent();
    if (!owner || !window->handle() || !owner->handle()) return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return;
    const auto ownerId = xcb_window_t(owner->winId());
    // The same value written again: the change itself is what the window manager reads.
    xcb_change_property(x11->connection(), XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()),
                        XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &ownerId);
    xcb_flush(x11->connection());
}

}  // namespace OwnedWindow
