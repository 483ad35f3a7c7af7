/*
 * Leads a user from a click towards membership, picking each next page from the sign-in state, the
 * stored trial settings and the service's answers. A click on a font goes to login, the trial
 * offer or the offer to join. Accepting the trial runs through the phone and agreement checks to
 * the claim, then to a new login whose answer is broadcast. Buying goes through openMemberTask(),
 * which reports the stored code as it opens the page, so a caller with its own code must set it
 * first.
 */
#include "ServiceCore/FontsCore/KXMemberFontTaskMap.h"

#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Dispatch/MainThread.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/FontsCore/KXMemberFontsCore.h"
#include "ServiceCore/FontsCore/KXMemberGatePages.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "ServiceCore/NetCore/KXHomeNotification.h"
#include "UserCenter/KXUserCenterConfig.h"

#include <QMutexLocker>

namespace {

// Held for the call, so pages installed meanwhile never pull the object away.
std::shared_ptr<KXMemberGatePages> pages() {
    return KXMemberGatePages::current();
}


}  // namespace

// Created on the first call, which C++ makes thread-safe for a local static. It is never deleted,
// so the callbacks below may capture this without keeping anything alive.
KXMemberFontTaskMap& KXMemberFontTaskMap::sharedKXMemberFontTaskMap() {
    static KXMemberFontTaskMap* map = new KXMemberFontTaskMap();  // lives as long as the process
    return *map;
}

QString KXMemberFontTaskMap::openMemberNum() const {
    QMutexLocker lock(&m_mutex);
    return m_openMemberNum;
}

void KXMemberFontTaskMap::setOpenMemberNum(const QString& code) {
    QMutexLocker lock(&m_mutex);
    m_openMemberNum = code;
}

void KXMemberFontTaskMap::memberFontClick() {
    KX_ASSERT_MAIN_THREAD();
    if (!user().islogin()) return loginTask();
    const QVariantMap trial = user().userTrialActivityInfo();
    if (trial.isEmpty()) return showMemberJoinAlertView();
    // Both settings must fit for the trial offer. With trial_type 2 and a new_user day of 7 it is
    // shown; with type 3, or with day missing (toInt() then gives 0), the user gets the offer to
    // join.
    const qint64 trialType = UserDefaults::standard().integer(KXDefaultsKey::trial_type);
    const int days = trial.value(QStringLiteral("new_user")).toMap().value(QStringLiteral("day")).toInt();
    if ((trialType != 1 && trialType != 2) || days == 0) return showMemberJoinAlertView();
    // A repeated click must not lay a second trial offer over the first.
    if (pages()->topmostDialog() == KXMemberGatePages::Dialog::TrialOffer) return;
    const QVariantMap info{
        {QStringLiteral("alertImg"),
         trial.value(QStringLiteral("old_user")).toMap().value(QStringLiteral("click_font_url"))},
        {QStringLiteral("title"), QString("")},
        {QStringLiteral("subTitle"), QString("")}};
    pages()->showTrialOffer(info, [this] { getTrialMemberTask(); });
}

void KXMemberFontTaskMap::memberFlagClick() {
    KX_ASSERT_MAIN_THREAD();
    if (!user().islogin()) {
        KXNotificationCenter::defaultCenter().post(KXRecomDailviewOpenMemberNotification);
        return;
    }
    // Set before openMemberTask(), whose report reads the code at once.
    setOpenMemberNum(QStringLiteral("2"));
    openMemberTask();
}

// Sets no code of its own, so the report carries the one set last, or "1" if none was.
void KXMemberFontTaskMap::listTitleViewOpenMember() {
    KX_ASSERT_MAIN_THREAD();
    if (user().islogin())
        openMemberTask();
    else
        loginTask();
}

void KXMemberFontTaskMap::loginTask() {
    KX_ASSERT_MAIN_THREAD();
    // An open login page is reused; only when there is none does a new window follow.
    if (pages()->switchOpenLoginPage(1)) return;
    pages()->openLoginWindow(1);
}

void KXMemberFontTaskMap::openMemberTask() {
    KX_ASSERT_MAIN_THREAD();
    // Returning here skips the report too, so it is sent once for each window opened and not for
    // each click.
    if (pages()->isPurchasePageOpen()) return;
    pages()->openPurchaseWindow(UserDefaults::standard().string(KXDefaultsKey::vqk_user_buy));
    uploadOpenMemberLog();
}

void KXMemberFontTaskMap::showMemberJoinAlertView() {
    KX_ASSERT_MAIN_THREAD();
    // Set even when the offer is already on top, because its button leads to openMemberTask() and
    // must then report "3".
    setOpenMemberNum(QStringLiteral("3"));
    if (pages()->topmostDialog() == KXMemberGatePages::Dialog::JoinOffer) return;
    pages()->showJoinOffer([this] { openMemberTask(); });
}

void KXMemberFontTaskMap::getTrialMemberTask() {
    KX_ASSERT_MAIN_THREAD();
    // The claim is sent only with a phone number stored and the agreement given; otherwise the
    // missing step's page opens and this call ends. The agreement page claims the trial itself.
    if (UserDefaults::standard().string(KXDefaultsKey::telephone).isEmpty())
        return pages()->showPhoneBinding();
    if (!user().is_agreement()) return pages()->showAgreement(2);
    KXHTTPBUSINESS().getOldUserTrialActivitySuceess(
        [this](const QVariantMap& answer) { checkOldUserTrialActivityInfo(answer); },
        [](const KXHTTPError&) {});
}

void KXMemberFontTaskMap::checkOldUserTrialActivityInfo(const QVariantMap& answer) {
    // A missing errcode reads as 0 and so counts as success; any other number stops before the new
    // login.
    if (answer.value(QStringLiteral("errcode")).toInt() != 0)
        return pages()->showRefusal(answer.value(QStringLiteral("message")).toString());
    updataMemerWithLogin();
}

void KXMemberFontTaskMap::updataMemerWithLogin() {
    KXHTTPBUSINESS().LoginWithName(
        QString(""), QString(""),
        [](const QVariantMap& answer) {
            if (answer.value(QStringLiteral("errcode")).toInt() != 0) return;
            // The new user data goes out before the notice without payload that announces the
            // membership.
            KXHomeNotification::post(
                KXHomeNotification::newUserPayload(answer.value(QStringLiteral("quorvel_data")).toMap()));
            KXNotificationCenter::defaultCenter().post(KXHomeOlduserBindPhoneNotification);
        },
        [](const KXHTTPError&) {});
}

void KXMemberFontTaskMap::uploadOpenMemberLog() {
    KXHTTPBUSINESS().postChangeFontTimeTotalTime(
        QString(), QString(), QVariantMap{{QStringLiteral("open_member"), openMemberNum()}}, 5,
        [](const QVariantMap&) {}, [](const KXHTTPError&) {});
}

// Looks for the file itself, so an id that is merely listed gives false.
bool KXMemberFontTaskMap::CheckMemoryFontsWithFontID(int fontid) const {
    return KXMemberFontsCore().isMemberFontExistsAtPathWithFontid(fontid);
}
