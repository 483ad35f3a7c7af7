/*
 * Signs the user in again with what the shared user configuration holds, and writes the outcome
 * back to it. loginWithStoredToken() checks the login state, turns automatic sign-in on, sends the
 * request and reports through ended once the answer is stored. A sign-out notification takes the
 * opposite path and clears the stored user.
 */
#include "Launch/KXLaunchSignIn.h"

#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Json/Json.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "ServiceCore/NetCore/KXHomeNotification.h"
#include "UserCenter/KXUserCenterConfig.h"

void KXLaunchSignIn::observeSignOut(const QObject* context) {
    KXNotificationCenter::defaultCenter().addObserver(
        KXHomeNotification::name, context, [](const KXNotification& n) {
            // Only the presence of the key counts, not its value; other posts under this name are
            // ignored.
            if (n.userInfo.contains(KXHomeNotification::loginOutKey))
                KXUserCenterConfig::sharedKXUserCenterConfig().removeUserInfo();
        });
}

void KXLaunchSignIn::keepStoredSignIn() {
    KXUserCenterConfig& user = KXUserCenterConfig::sharedKXUserCenterConfig();
    // Without a signed-in user the flag is left alone, not set to false.
    if (user.islogin()) user.setIsAutologin(true);
}

bool KXLaunchSignIn::loginWithStoredToken(const QObject* context, KXHTTPBUSINESS& business,
                                          std::function<void(bool)> ended) {
    KXUserCenterConfig& user = KXUserCenterConfig::sharedKXUserCenterConfig();
    // When this returns false, ended is never called, so a caller that counts open requests must
    // not count this one.
    if (!user.islogin()) return false;
    user.setIsAutologin(true);
    KXGlobalDataBase::sharedKXGlobalDataBase().setError_tag(QStringLiteral("初始化登录"));
    // The stored token travels with the common parameters.
    // Empty, not null: a null text would leave the keys out of the request.
    business.LoginWithName(
        QStringLiteral(""), QStringLiteral(""),
        Dispatch::bound(context,
                        [ended](const QVariantMap& answer) {
                            // A missing errcode reads as -1, so it ends as a failed login and
                            // nothing is stored.
                            const bool ok = Json::toInt(answer.value(QStringLiteral("errcode")), -1) == 0;
                            if (ok) {
                                const QVariant payload = answer.value(QStringLiteral("quorvel_data"));
                                KXUserCenterConfig::sharedKXUserCenterConfig().setUpUserconfigWithInfo(
                                    payload);
                                UserDefaults& defaults = UserDefaults::standard();
                                defaults.setValue(KXDefaultsKey::my_shop_url,
                                                  payload.toMap().value(QStringLiteral("shop_url")));
                            }
                            // Called after the storing, so the callback already sees the new
                            // configuration. The function may be empty, as callers can pass {}.
                            if (ended) ended(ok);
                        }),
        Dispatch::bound(context, [ended](const KXHTTPError&) {
            if (ended) ended(false);
        }));
    // True means the request was sent, not that the login succeeded.
    return true;
}
