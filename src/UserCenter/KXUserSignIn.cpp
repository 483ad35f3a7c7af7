/*
 * Applies a login payload in a fixed order: user types, user record, user defaults, keychain
 * token, then an archived copy of the payload when autologin is on. removeUserInfo walks the same
 * stores and empties them, after ending the refreshes whose late answers would fill them again.
 * Two tables drive the defaults: one pairs keys with payload fields, the other lists what sign-out
 * removes, so a new key that must not outlive the account belongs in both. The theme is reapplied
 * at the end of either path, once the types are settled.
 */
#include "UserCenter/KXUserSignIn.h"

#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Json/Json.h"
#include "Platform/Keychain/Keychain.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXFileManager.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "UserCenter/KXUserCenterScheduler.h"
#include "UserCenter/KXUserCenterServices.h"

namespace {

namespace Key = KXDefaultsKey;

// Names the archive both when it is written at sign-in and when it is deleted at sign-out.
const QString kSignInUserInfoArchive = QStringLiteral("userInfo");

// User-defaults key and the payload field it is written from.
struct PayloadKey {
    // Bound by reference, as kSignOutKeys binds by pointer: building the tables never reads the
    // key strings, so their order of construction does not matter.
    const QString& key;
    const char* field;
};
// Two keys differ from their field: my_shop_url is filled from "shop_url" and my_heartbeat_url
// from "heartbeat_url". member_company is written separately because its fallback differs.
const PayloadKey kPayloadKeys[] = {
    {Key::uid, "uid"},
    {Key::vip_type, "vip_type"},
    {Key::vip_url, "vip_url"},
    {Key::my_shop_url, "shop_url"},
    {Key::my_collect, "my_collect"},
    {Key::vip_company, "vip_company"},
    {Key::vqk_login_url, "vqk_login_url"},
    {Key::vip_manage_url, "vip_manage_url"},
    {Key::my_heartbeat_url, "heartbeat_url"},
    {Key::telephone, "telephone"},
    {Key::vqk_auth, "vqk_auth"},
    {Key::vqk_auth_manage, "vqk_auth_manage"},
    {Key::vqk_user_buy, "vqk_user_buy"},
    {Key::user_expire, "user_expire"},
    {Key::trial_type, "trial_type"},
    {Key::has_password, "has_password"},
    {Key::is_first, "is_first"},
    {Key::my_order, "my_order"},
};

// Removed at sign-out; "my_collect" and the keys other pages own stay.
const QString* const kSignOutKeys[] = {
    &Key::uid,           &Key::vip_url,        &Key::vip_type,       &Key::vip_company,
    &Key::my_shop_url,   &Key::my_orderClick,  &Key::vip_manage_url, &Key::my_heartbeat_url,
    &Key::vqk_login_url, &Key::telephone,      &Key::vqk_auth,       &Key::vqk_auth_manage,
    &Key::vqk_user_buy,  &Key::has_password,   &Key::trial_type,     &Key::user_expire,
    &Key::is_first,      &Key::member_company, &Key::my_order,
};

// A payload flag: true, a non-zero number, or a text such as "1", "YES" or "true".
bool truthy(const QVariant& v) {
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    const QString text = Json::toText(v).trimmed();
    if (text.isEmpty()) return false;
    const QChar first = text.at(0).toLower();
    // The first letter alone decides for words, in either case; other text counts only when it
    // reads as a non-zero number, so "2" is true and "0" is false.
    return first == 'y' || first == 't' || Json::toInt(text) != 0;
}

// An absent field and a JSON null both come back as an invalid QVariant, so callers have a single
// case to test.
QVariant payloadValue(const QVariantMap& payload, const char* field) {
    const QVariant v = payload.value(QString::fromLatin1(field));
    return Json::isNull(v) ? QVariant() : v;
}

std::shared_ptr<KXUserCenterServices> signInServices() {
    return KXUserCenterServices::currentShared();
}

}  // namespace

void KXUserSignIn::setUpUserconfigWithInfo(const QVariant& info) {
    if (info.typeId() != QMetaType::QVariantMap) return;
    const QVariantMap payload = info.toMap();

    // A missing or unknown type text leaves the previous type in place; it does not stop the rest
    // of the payload from being applied.
    initUserType(payload.value(QStringLiteral("vip_type")));
    initSecondaryType(payload.value(QStringLiteral("secondary_vip_type")));
    m_user.setUserinfo(payload);
    m_user.setCloudFontsA({});
    m_user.setIslogin(true);

    QString name;
    // The first non-empty field wins: with an empty nick_name and a uname of "li" the name is
    // "li". If all four are empty, the name is set to empty.
    for (const char* field : {"nick_name", "uname", "email", "phone"}) {
        name = Json::toText(payload.value(QString::fromLatin1(field)));
        if (!name.isEmpty()) break;
    }
    m_user.setUserName(name);
    m_user.setUid(Json::toText(payload.value(QStringLiteral("uid"))));

    UserDefaults& defaults = UserDefaults::standard();
    for (const PayloadKey& entry : kPayloadKeys)
        defaults.setValue(entry.key, payloadValue(payload, entry.field));
    const QVariant company = payloadValue(payload, "member_company");
    // An absent company is stored as an empty text, where the table's keys would be given an
    // invalid value.
    defaults.setValue(Key::member_company, company.isValid() ? company : QVariant(QString()));

    // A refresh answer without a token keeps the stored one: dropping it would sign the user out.
    const QString token = Json::toText(payload.value(QStringLiteral("token")));
    if (!token.isEmpty()) Keychain::shared().setValue(KXKeychainItem::token, token);

    if (m_user.isAutologin()) {
        // Works on a copy, so the token stays out of the file on disk while the payload read
        // further down is untouched.
        QVariantMap archived = payload;
        archived.remove(QStringLiteral("token"));
        KXFileManager::sharedKXFileManager().writeEncryptDataWithDictionary(archived, kSignInUserInfoArchive);
    }

    signInServices()->reapplyTheme();
    // The delayed call captures the config rather than this, so it does not depend on the sign-in
    // object still existing; the config must.
    KXUserCenterConfig* user = &m_user;
    KXUserCenterScheduler::currentShared()->afterOnMain(1000, [user] { user->checkShouldLoadMemberFonts(); });

    initTrialType(payload.value(QStringLiteral("trial_type")));
    m_user.setIs_agreement(truthy(payload.value(QStringLiteral("is_agreement"))));

    m_user.getSettingViewShowWebFontStateWithNet();
}

void KXUserSignIn::removeUserInfo() {
    // Comes first: an answer applied after the clearing below would bring the account back.
    m_user.endRefreshesOfAccount();
    m_user.clearSignedInUser();

    Keychain::shared().remove(KXKeychainItem::token);
    UserDefaults& defaults = UserDefaults::standard();
    for (const QString* key : kSignOutKeys) defaults.remove(*key);

    m_user.getnewwordInfo();
    m_user.logOutMember();
    m_user.setUserType(KXUserRecord::NotLoggedIn);
    m_user.setSecondary_vip_type(KXUserRecord::NotLoggedIn);

    signInServices()->reapplyTheme();
    // Not tied to isAutologin, so an archive written while autologin was on goes even if it has
    // since been turned off.
    KXFileManager::sharedKXFileManager().removeFileByPathkey(kSignInUserInfoArchive);
    signInServices()->removeJsDesignJsonfile();
}

// The type is set from the parsed text, but the vip info is looked up by the text itself. An
// enterprise type also requests the member fonts, as the secondary type does, so a payload with
// both makes two requests.
void KXUserSignIn::initUserType(const QVariant& text) {
    const std::optional<quint32> type = KXUserRecord::userTypeForText(text);
    if (!type) return;
    m_user.setUserType(*type);
    m_user.setVipinfo(signInServices()->vipInfoByViptype(Json::toText(text)));
    if (*type == KXUserRecord::Enterprise) m_user.GetEvipMemberFonts();
    KXLogInfo(QStringLiteral("设置用户信息成功"));
}

void KXUserSignIn::initSecondaryType(const QVariant& text) {
    const std::optional<quint32> type = KXUserRecord::userTypeForText(text);
    if (!type) return;
    m_user.setSecondary_vip_type(*type);
    m_user.setSecondVipinfo(signInServices()->vipInfoByViptype(Json::toText(text)));
    if (*type == KXUserRecord::Enterprise) m_user.GetEvipMemberFonts();
}

void KXUserSignIn::initTrialType(const QVariant& value) {
    m_user.setTrial_type(Json::toInt(value, 0));
}
