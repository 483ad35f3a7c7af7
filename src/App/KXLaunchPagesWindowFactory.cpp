#include "App/KXLaunchPagesWindowFactory.h"

#include "App/AppDelegate.h"
#include "Home/HomeListView/KXCloudFonts.h"
#include "Home/HomeWindow/KXHomeWindow.h"
#include "Launch/KXLaunchAnimateViewController.h"
#include "Launch/KXLaunchWindowController.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

void centre(QWidget* window) {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
}

}  // namespace

KXLaunchPagesWindowFactory::KXLaunchPagesWindowFactory() {
    KXLaunchWindowController::setMainWindowOpener(
        []() -> QWidget* { return KXHomeWindow::openMainWindow(); });
}

QWidget* KXLaunchPagesWindowFactory::createLaunchWindow() {
    // The launch page stays a moment: the catalogue's first list is read
    // meanwhile, so the main window opens with its rows.
    KXCloudFonts::refreshInBackground();
    auto* launch = new KXLaunchWindow();
    centre(launch);
    // The launch window removes itself once its late answers are in; the shell
    // only moves on to the window it handed over to.
    QObject::connect(launch->page(), &KXLaunchAnimateViewController::handedOver,
                     AppDelegate::sharedAppDelegate(), [](QWidget* home) {
                         if (home) AppDelegate::sharedAppDelegate()->setShowWindow(home);
                     });
    return launch;
}
