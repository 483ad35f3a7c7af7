#include "Home/Collections/KXCollectionServices.h"

#include "Login/KXLoginWindowController.h"
#include "Platform/Workspace/Workspace.h"
#include "ServiceCore/DataCore/KXMLog.h"

#include <QUrl>

namespace {

KXCollectionServices* g_current = nullptr;

void notYet(const char* what) {
    KXLogInfo(QStringLiteral("%1 is not available in this build").arg(QLatin1String(what)));
}

}  // namespace

KXCollectionServices& KXCollectionServices::current() {
    static KXCollectionServices builtIn;
    return g_current ? *g_current : builtIn;
}

void KXCollectionServices::setCurrent(KXCollectionServices* services) {
    g_current = services;
}

void KXCollectionServices::showSearchPage(QWidget*, int, const KXFontEntryList&) {
    notYet("the search page");
}

void KXCollectionServices::showFontGroupAdd(QWidget*, int, int, std::function<void(int)>) {
    notYet("the add-to-folders pop-over");
}

void KXCollectionServices::showFontDetail(QWidget*, const KXFontBaseModelPtr&) {
    notYet("the font detail page");
}

void KXCollectionServices::showFontGroupCreate(QWidget*, const QString&, const QVariant&, Completion) {
    notYet("the folder dialog");
}

void KXCollectionServices::showDeleteGroup(QWidget*, const QVariant&, Completion) {
    notYet("the delete dialog");
}

void KXCollectionServices::showShareCollection(QWidget*, const QVariant&) {
    notYet("the share dialog");
}

void KXCollectionServices::showLoginWindow() {
    if (KXLoginWindowController* open = KXLoginWindowController::openLoginWindow();
        open && open->isVisible()) {
        open->raise();
        open->center();
        return;
    }
    KXLoginWindowController::showLoginWindow(0);
}

bool KXCollectionServices::isWebAddress(const QString& address) {
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

void KXCollectionServices::openURL(const QString& address) {
    // Addresses come from the service: only web pages open.
    if (!isWebAddress(address)) return;
    Workspace::openURL(QUrl(address.trimmed()));
}
