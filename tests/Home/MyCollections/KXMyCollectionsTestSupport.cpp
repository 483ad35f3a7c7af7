/*
 * Puts the shared sign-in state and the HUD into a known condition for tests and reads the HUD
 * back. signIn changes the keychain token and the user singleton together, so that the two agree.
 * The HUD helpers check that a HUD exists before they reach for the shared one.
 */
#include "KXMyCollectionsTestSupport.h"

#include "Platform/Keychain/Keychain.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Hud/MLHudAlert.h"

#include <QLabel>

namespace mycoll_test {

void signIn(bool in) {
    KXUserCenterConfig& user = KXUserCenterConfig::sharedKXUserCenterConfig();
    if (in)
        Keychain::shared().setValue(KXKeychainItem::token, "tok-mycoll");
    else
        Keychain::shared().remove(KXKeychainItem::token);
    user.setIslogin(in);
    user.setUid(in ? QStringLiteral("10086") : QString());
    user.setUserType(in ? KXUserCenterConfig::NoMembership : KXUserCenterConfig::NotLoggedIn);
}

QVariantMap tag(const QVariant& id, const QString& name, const QVariantList& fonts) {
    return {{"id", id}, {"tag_name", name}, {"collect_name", name}, {"fonts", fonts}};
}

int hudType() {
    // A HUD that exists but is not shown reads as -1, the same as none.
    return MLHudAlert::exists() && MLHudAlert::shared().isShown() ? MLHudAlert::shared().alertType() : -1;
}

QString hudText() {
    if (!MLHudAlert::exists() || !MLHudAlert::shared().isShown() || !MLHudAlert::shared().messageField())
        return {};
    return MLHudAlert::shared().messageField()->text();
}

void clearHud() {
    if (MLHudAlert::exists()) MLHudAlert::shared().dismiss();
}

}  // namespace mycoll_test
