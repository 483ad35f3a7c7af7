#include "Platform/UI/Windows/KXMainWindowRegistry.h"

#include <QPointer>
#include <QWidget>

#include "Platform/UI/Windows/ContentView.h"

namespace {

QPointer<QWidget>& slot() {
    static QPointer<QWidget> window;  // cleared by itself when the window is destroyed
    return window;
}

}  // namespace

void KXMainWindowRegistry::setMainWindow(QWidget* window) {
    slot() = window;
}

QWidget* KXMainWindowRegistry::mainWindow() {
    return slot().data();
}

QWidget* KXMainWindowRegistry::contentView() {
    return contentViewOf(slot().data());
}
