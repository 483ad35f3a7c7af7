/*
 * Chooses a visible window to show messages over, preferring the active one.
 */
#include "Platform/UI/Windows/KeyWindow.h"

#include <QApplication>
#include <QWidget>

namespace {

bool isRealWindow(const QWidget* w) {
    if (!w || !w->isWindow() || !w->isVisible()) return false;
    // The whole type is compared, since popup and tool types also contain the Qt::Window bit.
    const Qt::WindowType type = w->windowType();
    return type == Qt::Window || type == Qt::Dialog;
}

}  // namespace

QWidget* keyWindow() {
    if (QWidget* active = QApplication::activeWindow(); isRealWindow(active)) return active;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (isRealWindow(w)) return w;
    }
    return nullptr;
}
