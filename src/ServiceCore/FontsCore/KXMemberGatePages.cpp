#include "ServiceCore/FontsCore/KXMemberGatePages.h"

#include "ServiceCore/DataCore/KXMLog.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

QMutex& mutex() {
    static QMutex m;
    return m;
}

std::shared_ptr<KXMemberGatePages>& installed() {
    static std::shared_ptr<KXMemberGatePages> pages = std::make_shared<KXMemberGatePages>();
    return pages;
}

void notShown(const char* what) {
    KXLogWarn(QStringLiteral("member gate: no page installed for %1").arg(QLatin1String(what)));
}

}  // namespace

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

std::shared_ptr<KXMemberGatePages> KXMemberGatePages::current() {
    QMutexLocker lock(&mutex());
    return installed();
}

void KXMemberGatePages::setCurrent(std::shared_ptr<KXMemberGatePages> pages) {
    QMutexLocker lock(&mutex());
    installed() = pages ? std::move(pages) : std::make_shared<KXMemberGatePages>();
}
