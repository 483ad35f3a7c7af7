// velvo: the program. A second start hands its link (darodivivur://…) to the
// running program and exits; the first runs the application shell.
//   velvo [darodivivur://…]

#include "App/AppDelegate.h"
#include "App/KXLaunchPagesWindowFactory.h"
#include "App/KXSingleInstance.h"
#include "App/KXURLHandover.h"
#include "Home/HomeWindow/KXHomeServicesSetup.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/DataCore/KXMLogManager.h"
#include "ServiceCore/DataUpdate/KXCatalogueDataUpdate.h"
#include "ServiceCore/Wiring/KXCoreServiceAdapters.h"
#include "Widgets/Hud/KXHudAlertPresenter.h"

#include <pthread.h>
#include <QApplication>
#include <QThreadPool>
#include <QTimer>
#include <csignal>
#include <cstdlib>
#include <thread>

namespace {

constexpr int kPoolWorkAtQuitMs = 3000;

// SIGTERM (a desktop logout), SIGINT and SIGHUP end the event loop, so the
// quit sequence runs as it does from the menu. The signals are taken by a
// waiting thread, not a handler; every thread started later inherits the mask.
void quitOnSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread([signals] {
        int signal = 0;
        sigwait(&signals, &signal);
        // Before the application object exists there is nothing to wind down.
        if (!QCoreApplication::instance()) std::_Exit(0);
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                  Qt::QueuedConnection);
    }).detach();
}

}  // namespace

int main(int argc, char** argv) {
    quitOnSignals();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velvo"));
    QApplication::setApplicationDisplayName(QStringLiteral("Velvo"));
    QApplication::setApplicationVersion(QStringLiteral(VELVO_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("velvo"));

    QString link;
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (KXURLHandover::isLink(arguments.at(i))) link = arguments.at(i);

    // Another program of this user runs: it takes the link (or comes to the front).
    if (KXSingleInstance::handOver(KXSingleInstance::defaultName(), link, 1000)) return 0;

    installCoreServiceAdapters();
    installKXHudAlertPresenter();
    installHomeWindowServices();

    AppDelegate delegate;
    delegate.setWindowFactory(std::make_shared<KXLaunchPagesWindowFactory>());
    delegate.setCatalogueDataSteps([] { KXCatalogueDataUpdate::shared().setUPINITData(); },
                                   [] { KXCatalogueDataUpdate::shared().updateAppData(); });
    delegate.setLaunchLink(link);
    delegate.applicationWillFinishLaunching();
    QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);
    const int rc = QApplication::exec();
    delegate.applicationWillTerminate();
    // The application object waits for the pool without a bound: work still
    // running after a few seconds is left behind.
    if (!QThreadPool::globalInstance()->waitForDone(kPoolWorkAtQuitMs)) {
        KXLogWarn(QStringLiteral("background work still running at quit: leaving without it"));
        KXMLogManager::sharedInstance().flush();
        std::_Exit(rc);
    }
    return rc;
}
