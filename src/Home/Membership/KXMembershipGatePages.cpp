/*
 * Carries out what the member-font gate asks of the interface. Windows go through
 * KXLoginWindowController and KXMembershipOpeners. The trial offer is added as a page of the main
 * window; the other dialogs are built here and laid over the widget dialogHost() picks, and are
 * dropped when there is none. topmostDialog() looks at that same host, so the gate can tell which
 * dialog is already up.
 */
#include "Home/Membership/KXMembershipGatePages.h"

#include "Home/HomeGuide/KXHomeOverlay.h"
#include "Home/HomeWindow/KXHomePageRegistry.h"
#include "Home/HomeWindow/KXHomeViewController.h"
#include "Home/Membership/KXBuyMemberWindowController.h"
#include "Home/Membership/KXMembershipAgreementView.h"
#include "Home/Membership/KXMembershipOpeners.h"
#include "Home/PersonalCenter/KXOpenTeamAndPersonalMemberAlert.h"
#include "Login/KXBlindPhoneView.h"
#include "Login/KXLoginViewController.h"
#include "Login/KXLoginWindowController.h"
#include "Login/KXNoPassAlertView.h"
#include "Platform/UI/Windows/ContentView.h"
#include "Platform/UI/Windows/KeyWindow.h"

const QString KXMembershipGatePages::joinOfferName = QStringLiteral("KXMemberJoinOffer");

namespace {

// Where the gate's dialogs go: the main window's content, else the key window's.
QWidget* dialogHost() {
    if (QWidget* home = KXMembershipOpeners::homeController()) return home;
    return contentViewOf(keyWindow());
}

}  // namespace

// Reuses a login window that is already open; false means there was none to switch and nothing was
// changed.
bool KXMembershipGatePages::switchOpenLoginPage(int loginType) {
    KXLoginWindowController* window = KXLoginWindowController::openLoginWindow();
    if (!window || !window->contentViewController()) return false;
    window->contentViewController()->setLoginType(loginType);
    return true;
}

void KXMembershipGatePages::openLoginWindow(int loginType) {
    KXLoginWindowController::showLoginWindow(loginType);
}

bool KXMembershipGatePages::isPurchasePageOpen() const {
    return KXBuyMemberWindowController::openWindow() != nullptr;
}

void KXMembershipGatePages::openPurchaseWindow(const QString& urlString) {
    // The gate reports the opening itself.
    KXMembershipOpeners::openPurchaseWindow(urlString, KXMembershipOpeners::OpeningLog::None);
}

// A missing host counts as no dialog, since topmostChild accepts null. The trial offer is known by
// its registry identifier and the join offer by its object name; another child on top gives Other.
KXMemberGatePages::Dialog KXMembershipGatePages::topmostDialog() const {
    QWidget* top = KXMembershipOpeners::topmostChild(dialogHost());
    if (!top) return Dialog::None;
    if (KXHomePageRegistry::identifierOf(top) == KXHomePageIdentifier::trialOffer) return Dialog::TrialOffer;
    if (top->objectName() == joinOfferName) return Dialog::JoinOffer;
    return Dialog::Other;
}

// The page is added through the main window's controller, so without one nothing is shown and
// accept is not called. An "accept" entry already in info is replaced in the copy.
void KXMembershipGatePages::showTrialOffer(const QVariantMap& info, VoidBlock accept) {
    KXHomeViewController* home = KXMembershipOpeners::homeController();
    if (!home) return;
    QVariantMap withAccept = info;
    withAccept.insert(QStringLiteral("accept"), QVariant::fromValue(accept));
    home->addPage(KXHomePageIdentifier::trialOffer, true, false, withAccept);
}

void KXMembershipGatePages::showJoinOffer(VoidBlock join) {
    QWidget* host = dialogHost();
    if (!host) return;
    auto* offer = new KXOpenTeamAndPersonalMemberAlert(
        QStringLiteral("开通会员服务"), QStringLiteral("立享会员字体商用授权"), QStringLiteral("立即加入"),
        QStringLiteral("personalMemberAlertImage"));
    // topmostDialog() knows the offer by this name; without it the offer would be reported as
    // Other.
    offer->setObjectName(joinOfferName);
    offer->returnBlock = [join](bool) {
        if (join) join();
    };
    KXHomeOverlay::layOver(host, offer);
}

void KXMembershipGatePages::showPhoneBinding() {
    QWidget* host = dialogHost();
    if (!host) return;
    KXHomeOverlay::layOver(host, new KXBlindPhoneView());
}

void KXMembershipGatePages::showAgreement(int viewType) {
    QWidget* host = dialogHost();
    if (!host) return;
    auto* agreement = new KXMembershipAgreementView();
    // Set before the dialog is shown, because the type decides which notifications its ending
    // posts and it starts out as 0.
    agreement->setViewType(viewType);
    KXHomeOverlay::layOver(host, agreement);
}

void KXMembershipGatePages::showRefusal(const QString& message) {
    QWidget* host = dialogHost();
    if (!host) return;
    auto* alert = new KXNoPassAlertView();
    alert->errorInfo(message);
    KXHomeOverlay::layOver(host, alert);
}
