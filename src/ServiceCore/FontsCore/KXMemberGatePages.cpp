/*
 * Stands in while the interface has installed no pages. The queries answer that nothing is open,
 * so the gate goes on to its opening calls, and those only log which page is absent. Callbacks
 * handed over are dropped without being run, so an offer leads no further.
 */
#include "ServiceCore/FontsCore/KXMemberGatePages.h"

#include "ServiceCore/DataCore/KXMLog.h"

namespace {

void notShown(const char* what) {
    KXLogWarn(QStringLiteral("member gate: no page installed for %1").arg(QLatin1String(what)));
}

}  // namespace

// False makes loginTask() go on to openLoginWindow(), which logs the warning.
bool KXMemberGatePages::switchOpenLoginPage(int) {
    return false;
}

void KXMemberGatePages::openLoginWindow(int) {
    notShown("the login window");
}

bool KXMemberGatePages::isPurchasePageOpen() const {
    return false;
}

void KXMemberGatePages::openPurchaseWindow(const QString&) {
    notShown("the purchase window");
}

KXMemberGatePages::Dialog KXMemberGatePages::topmostDialog() const {
    return Dialog::None;
}

void KXMemberGatePages::showTrialOffer(const QVariantMap&, VoidBlock) {
    notShown("the trial offer");
}

void KXMemberGatePages::showJoinOffer(VoidBlock) {
    notShown("the offer to join");
}

void KXMemberGatePages::showPhoneBinding() {
    notShown("the phone binding");
}

void KXMemberGatePages::showAgreement(int) {
    notShown("the membership agreement");
}

void KXMemberGatePages::showRefusal(const QString&) {
    notShown("the refusal message");
}
