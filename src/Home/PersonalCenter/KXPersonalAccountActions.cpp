/*
 * Serves the account pages from the stored user record, the keychain token and the page's business
 * object. No state is kept here: each request captures what its answer needs, and an answer counts
 * as granted only when its errcode is 0. Changes of the user are stored first and announced
 * through KXHomeNotification afterwards, both on refresh and on logout.
 */
#include "Home/PersonalCenter/KXPersonalAccountActions.h"

#include "Home/HomeGuide/KXHomeOverlay.h"
#include "Home/PersonalCenter/KXPersonalCenterMyView.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Json/Json.h"
#include "Platform/Keychain/Keychain.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "ServiceCore/NetCore/KXHomeNotification.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Alerts/KXBaseAlertChooseView.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <memory>

namespace KXPersonalAccountActions {

namespace {

KXUserCenterConfig& accountActionsUser() {
    return KXUserCenterConfig::sharedKXUserCenterConfig();
}

// An answer without an errcode gives -1 and is handled as refused.
int accountActionsErrcode(const QVariantMap& answer) {
    return Json::toInt(answer.value(QStringLiteral("errcode")), -1);
}

}  // namespace

QVariantMap cachedUserRecord() {
    return accountActionsUser().userinfo();
}

QString signedInAccount() {
    return Keychain::shared().string(KXKeychainItem::token);
}

void refreshWithToken(KXHTTPBUSINESS& business, std::function<void(const QVariantMap& record)> show,
                      std::function<void()> done) {
    // Shared, because the answer handler still reads the timer after this function has returned.
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    auto fallBack = [show, done] {
        if (done) done();
        const QVariantMap cached = cachedUserRecord();
        if (!cached.isEmpty()) show(cached);
    };
    // Noted before the request goes out; the answer handler compares it with the token of that
    // moment to spot a sign-out or a switch of account.
    const QString account = signedInAccount();
    business.LoginWithName(
        QString(""), QString(""),
        [show, done, fallBack, started, account](const QVariantMap& answer) {
            if (signedInAccount() != account) {
                if (done) done();
                return;
            }
            if (accountActionsErrcode(answer) != 0) return fallBack();
            if (done) done();
            auto& user = accountActionsUser();
            // Read before setUpUserconfigWithInfo replaces the user's data; read later, they would
            // show no change and nothing would be posted.
            const quint32 type = user.userType(), secondary = user.secondary_vip_type();
            const QVariantMap payload = answer.value(QStringLiteral("quorvel_data")).toMap();
            user.setUpUserconfigWithInfo(payload);
            show(payload);
            if (type != user.userType() || secondary != user.secondary_vip_type())
                KXHomeNotification::post(KXHomeNotification::loginMessagePayload(payload));
            KXLogDebug(QStringLiteral("account refresh took %1 ms").arg(started->elapsed()));
        },
        [fallBack](const KXHTTPError&) { fallBack(); });
}

void loadUnpaidBadge(KXHTTPBUSINESS& business, QLabel* badge) {
    if (UserDefaults::standard().string(KXDefaultsKey::my_orderClick).isEmpty()) {
        badge->hide();
        return;
    }
    badge->setStyleSheet(QStringLiteral("background: rgb(238, 84, 84); border-radius: 7px; color: white;"));
    // The plain badge pointer is held until the answer, so the badge must live as long as business
    // can still deliver one. A refusal or a failure leaves its text and visibility as they were.
    business.getUnpaidOriderSuceess(
        [badge](const QVariantMap& answer) {
            if (accountActionsErrcode(answer) != 0) return;
            const QVariant num =
                answer.value(QStringLiteral("quorvel_data")).toMap().value(QStringLiteral("num"));
            const qint64 count = Json::toInt(num, 0);
            // A num of 3 shows 3; 9999 clears the text but passes the test below, so the bare
            // badge stays visible; a missing num counts as 0 and hides it.
            badge->setText(count == 9999 ? QString() : num.toString());
            badge->setVisible(count > 0);
        },
        [](const KXHTTPError&) {});
}

void openOrders(KXHTTPBUSINESS& business, QLabel* badge, const QString& orderAddress) {
    KXNotificationCenter::defaultCenter().post(QStringLiteral("buyCartsGoToOrder"));
    // Hidden without waiting for the service: after a refusal or a failure no browser opens, yet
    // the badge stays hidden.
    if (badge) badge->hide();
    business.getMyOriderWithType(
        0,
        [orderAddress](const QVariantMap& answer) {
            if (accountActionsErrcode(answer) == 0) KXPersonalCenterMyView::openInBrowser(orderAddress);
        },
        [](const KXHTTPError&) {});
}

void confirmLogout(QWidget* page) {
    QWidget* host = page->parentWidget() ? page->parentWidget() : page;
    auto* alert = new KXBaseAlertChooseView(QStringLiteral("退出登录"), QStringLiteral("确认要退出登录吗"),
                                            QStringLiteral("取消"), QStringLiteral("确定"));
    alert->isSureBlock = [](bool sure) {
        if (!sure) return;
        // Removed before the post, so a listener already finds the user gone.
        accountActionsUser().removeUserInfo();
        KXHomeNotification::post(KXHomeNotification::loginOutPayload());
    };
    KXHomeOverlay::layOver(host, alert);
}

}  // namespace KXPersonalAccountActions
