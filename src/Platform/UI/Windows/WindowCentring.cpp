/*
 * Places the window before showing it, so that it need not appear in one spot and jump to another.
 */
#include "Platform/UI/Windows/WindowCentring.h"

#include <QRect>
#include <QScreen>
#include <QWidget>

void showWindowCentred(QWidget* window, QScreen* screen) {
    if (screen) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    window->show();
    window->raise();
    window->activateWindow();
}
