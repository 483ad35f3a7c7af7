/*
 * Creates and centres the launch window, and later swaps it for the main window.
 * changeToMainWindow() gets that window from the installed opener or the registry, registers it
 * with the application delegate and only then hides the one that is leaving. A close that comes
 * from the desktop is passed on to the page instead.
 */
#include "Launch/KXLaunchWindowController.h"

#include "App/AppDelegate.h"
#include "Launch/KXLaunchAnimateViewController.h"
#include "Platform/UI/Windows/KXMainWindowRegistry.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

namespace {
// A function-local static is built on first use, so an opener can be installed at any point of the
// start-up.
KXLaunchWindowController::MainWindowOpener& opener() {
    static KXLaunchWindowController::MainWindowOpener fn;
    return fn;
}
}  // namespace

KXLaunchWindow::KXLaunchWindow() : QWidget(nullptr) {
    // Above normal, floating and modal-panel windows; no frame, see-through.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setFixedSize(kSize, kSize);
    m_page = new KXLaunchAnimateViewController(this);
    m_page->setGeometry(rect());
}

void KXLaunchWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // From the desktop (the user), not the page's own leaving.
    if (event->spontaneous()) m_page->closedByUser();
}

KXLaunchWindow* KXLaunchWindowController::showWindow() {
    auto* window = new KXLaunchWindow();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = window->frameGeometry();
        // Centred in the available area, which leaves out task bars and docks.
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    window->show();
    return window;
}

void KXLaunchWindowController::setMainWindowOpener(MainWindowOpener fn) {
    opener() = std::move(fn);
}

QWidget* KXLaunchWindowController::openMainWindow() {
    // An installed opener decides alone: if it returns null, the registry is not tried.
    if (opener()) return opener()();
    QWidget* home = KXMainWindowRegistry::mainWindow();
    if (!home) return nullptr;
    home->show();
    home->raise();
    home->activateWindow();
    return home;
}

QWidget* KXLaunchWindowController::changeToMainWindow(QWidget* leaving) {
    QWidget* home = openMainWindow();
    if (home) AppDelegate::sharedAppDelegate()->setShowWindow(home);
    // Hidden, not closed, so closeEvent() does not run. This happens even when no main window was
    // found, but not when both are the same window.
    if (leaving && leaving != home) leaving->hide();
    return home;
}
