#include "Platform/UI/Windows/KXMainWindowRegistry.h"

#include <QPointer>
#include <QWidget>

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/UI/Windows/ContentView.h"

namespace {

QPointer<QWidget>& slot() {
    static QPointer<QWidget> window;  // cleared by itself when the window is destroyed
    return window;
}

}  // namespace

void KXMainWindowRegistry::setMainWindow(QWidget* window) {
    Q_ASSERT(Dispatch::isMainThread());
    slot() = window;
}

QWidget* KXMainWindowRegistry::mainWindow() {
    Q_ASSERT(Dispatch::isMainThread());
    return slot().data();
}

QWidget* KXMainWindowRegistry::contentView() {
    Q_ASSERT(Dispatch::isMainThread());
    return contentViewOf(slot().data());
}
