/*
 * Finds the widget that overlays should cover; a main window without a central widget counts as
 * its own content, and null gives null.
 */
#include "Platform/UI/Windows/ContentView.h"

#include <QMainWindow>

QWidget* contentViewOf(QWidget* window) {
    if (!window) return nullptr;
    if (auto* main = qobject_cast<QMainWindow*>(window)) {
        if (QWidget* central = main->centralWidget()) return central;
    }
    return window;
}
