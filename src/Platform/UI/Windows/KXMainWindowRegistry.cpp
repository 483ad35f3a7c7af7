/*
 * Keeps one pointer to the main window that does not own it, replaced by setMainWindow and read by
 * both getters. Once the window is destroyed they give null, as contentViewOf passes null through.
 */
#include "Platform/UI/Windows/KXMainWindowRegistry.h"

#include <QPointer>
#include <QWidget>

#include "Platform/Dispatch/MainThread.h"
#include "Platform/UI/Windows/ContentView.h"

namespace {

QPointer<QWidget>& slot() {
    static QPointer<QWidget> window;  // cleared by itself when the window is destroyed
    return window;
}

}  // namespace

void KXMainWindowRegistry::setMainWindow(QWidget* window) {
    KX_ASSERT_MAIN_THREAD();
    slot() = window;
}

QWidget* KXMainWindowRegistry::mainWindow() {
    KX_ASSERT_MAIN_THREAD();
    return slot().data();
}

QWidget* KXMainWindowRegistry::contentView() {
    KX_ASSERT_MAIN_THREAD();
    return contentViewOf(slot().data());
}
