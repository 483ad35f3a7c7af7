#include "Platform/UI/Windows/WindowBackground.h"

#include <QColor>
#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

namespace WindowBackground {

void setBeforeFirstFrame(QWidget* window, const QColor& colour) {
    if (!window || QGuiApplication::platformName() != QLatin1String("xcb")) return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return;
    const auto id = xcb_window_t(window->winId());
    // A true-colour pixel; an alpha byte only matters on a 32-bit visual, which wants it opaque.
    const uint32_t pixel = 0xff000000u | (colour.rgb() & 0xffffffu);
    xcb_change_window_attributes(x11->connection(), id, XCB_CW_BACK_PIXEL, &pixel);
    xcb_flush(x11->connection());
}

}  // namespace WindowBackground
