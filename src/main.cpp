// velvo: the program. A second start hands its link (darodivivur://…) to the
// running program and exits; the first runs the application shell.
//   velvo [darodivivur://…]

#include "App/AppDelegate.h"
#include "App/KXDesktopEntry.h"
#include "App/KXLaunchPagesWindowFactory.h"
#include "App/KXProcessEnd.h"
#include "App/KXQuitSignals.h"
#include "App/KXSingleInstance.h"
#include "App/KXURLHandover.h"
#include "Home/HomeWindow/KXHomeServicesSetup.h"
#include "Launch/KXLaunchSignIn.h"
#include "Platform/Build/BuildIdentity.h"
#include "Platform/FontServices/FontCacheWarmUp.h"
#include "Platform/Text/ToolkitTranslations.h"
#include "Platform/UI/Style/PlainToolTips.h"
#include "Platform/UI/Style/ScrollerStyle.h"
#include "ServiceCore/DataUpdate/KXCatalogueDataUpdate.h"
#include "ServiceCore/Wiring/KXCoreServiceAdapters.h"
#include "UPDateAPP/KXInstalledProgram.h"
#include "Widgets/Alerts/KXUnopenedNotice.h"
#include "Widgets/Hud/KXHudAlertPresenter.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char** argv) {
    KXQuitSignals::install();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velvo"));
    QApplication::setApplicationDisplayName(QStringLiteral("Velvo"));
    QApplication::setApplicationVersion(BuildIdentity::version());
    QGuiApplication::setDesktopFileName(QStringLiteral("velvo"));
    // The standard dialogs and menus speak the interface's language.
    if (!ToolkitTranslations::install()) qWarning("velvo: the toolkit's translations are missing");
    // The windows before the main window scroll with its scroll bars too.
    ScrollerStyle::install();
    // Every tip shows its text as typed, names from the service included.
    PlainToolTips::install();

    QString link;
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (KXURLHandover::isLink(arguments.at(i))) link = arguments.at(i);

    // Another program of this user runs: it takes the link (or comes to the front).
    if (KXSingleInstance::handOver(KXSingleInstance::defaultName(), link, 1000)) return 0;

    // Before anything draws text: new font files are read once, beside the main thread.
    // Not before the hand-over: a start that hands over ends while it would still run,
    // its toolkit gone under it.
    FontCacheWarmUp::start();

    // Links in a browser open the program that runs now, through the path that outlives an update.
    KXDesktopEntry::registerProgram(KXInstalledProgram().launcher());

    installCoreServiceAdapters();
    installKXHudAlertPresenter();
    KXUnopenedNotice::install();
    installHomeWindowServices();

    AppDelegate delegate;
    delegate.setWindowFactory(std::make_shared<KXLaunchPagesWindowFactory>());
    delegate.setCatalogueDataSteps([] { KXCatalogueDataUpdate::shared().setUPINITData(); },
                                   [] { KXCatalogueDataUpdate::shared().updateAppData(); });
    delegate.setLaunchLink(link);
    delegate.applicationWillFinishLaunching();
    // A quit from here on finds the stored sign-in kept for the next start.
    KXLaunchSignIn::keepStoredSignIn();
    QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);
    KXProcessEnd::running();
    const int rc = QApplication::exec();
    delegate.applicationWillTerminate();
    return KXProcessEnd::finish(rc, delegate.quitBound());
}
