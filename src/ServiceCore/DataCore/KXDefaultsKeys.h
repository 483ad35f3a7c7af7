#pragma once
// The names of every value the program keeps in the user defaults and in the
// keychain, so that writers and readers agree. Values are texts unless noted;
// flags are "1" and "0". Writing an absent value removes a key (UserDefaults).

#include <QString>

namespace KXDefaultsKey {

// Machine and client identity, sent with every request.
inline const QString UIID = QStringLiteral("UIID");
inline const QString macAddress = QStringLiteral("macAddress");
inline const QString macType = QStringLiteral("macType");  // "Unknown Mac" when unreadable
inline const QString SystemVersion = QStringLiteral("SystemVersion");
inline const QString appVersion = QStringLiteral("appVersion");
inline const QString typeFrom = QStringLiteral("typeFrom");        // distribution channel, stored once
inline const QString dataVersion = QStringLiteral("dataVersion");  // local catalogue data version
inline const QString install = QStringLiteral("install");          // "yes" once the first launch was reported

// Signed-in user. Sign-out removes these except my_collect, collect_version,
// member_num and head.
inline const QString uid = QStringLiteral("uid");
inline const QString vip_type = QStringLiteral("vip_type");
inline const QString vip_url = QStringLiteral("vip_url");
inline const QString user_expire = QStringLiteral("user_expire");  // "YYYY-MM-dd"
inline const QString trial_type = QStringLiteral("trial_type");    // integer text
inline const QString telephone = QStringLiteral("telephone");
inline const QString vip_company = QStringLiteral("vip_company");
inline const QString member_company = QStringLiteral("member_company");
inline const QString my_shop_url = QStringLiteral("my_shop_url");  // payload "shop_url"
inline const QString my_collect = QStringLiteral("my_collect");
inline const QString vqk_login_url = QStringLiteral("vqk_login_url");
inline const QString vip_manage_url = QStringLiteral("vip_manage_url");
inline const QString my_heartbeat_url = QStringLiteral("my_heartbeat_url");  // payload "heartbeat_url"
inline const QString vqk_auth = QStringLiteral("vqk_auth");
inline const QString vqk_auth_manage = QStringLiteral("vqk_auth_manage");
inline const QString vqk_user_buy = QStringLiteral("vqk_user_buy");
inline const QString has_password = QStringLiteral("has_password");
inline const QString is_first = QStringLiteral("is_first");
inline const QString my_order = QStringLiteral("my_order");
inline const QString my_orderClick = QStringLiteral("my_orderClick");
inline const QString collect_version = QStringLiteral("collect_version");
inline const QString member_num = QStringLiteral("member_num");
inline const QString head = QStringLiteral("head");

// Service configuration from the start-up information (answer field in brackets
// where it differs).
inline const QString wechatloginUrl = QStringLiteral("wechatloginUrl");  // "weixin_login_url"
inline const QString qqloginUrl = QStringLiteral("qqloginUrl");          // "qq_login_url"
inline const QString register_agree_url = QStringLiteral("register_agree_url");
inline const QString privacyper = QStringLiteral("privacyper");
inline const QString forget_pwd = QStringLiteral("forget_pwd");
inline const QString member_server = QStringLiteral("member_server");
inline const QString member_rights = QStringLiteral("member_rights");
inline const QString normal_shop_url = QStringLiteral("normal_shop_url");  // "shop_url"
inline const QString help_url = QStringLiteral("help_url");
inline const QString coll_share = QStringLiteral("coll_share");
inline const QString qq_group = QStringLiteral("qq_group");
inline const QString questionnaire = QStringLiteral("questionnaire");
inline const QString brand_license = QStringLiteral("brand_license");
inline const QString freefont_url = QStringLiteral("freefont_url");
inline const QString activate_url = QStringLiteral("activate_url");
inline const QString setup_url = QStringLiteral("setup_url");
inline const QString envMark = QStringLiteral("envMark");  // "env"
inline const QString recommend_url = QStringLiteral("recommend_url");
inline const QString coll_list = QStringLiteral("coll_list");
inline const QString heartbeat_url = QStringLiteral("heartbeat_url");
inline const QString server_time = QStringLiteral("server_time");
inline const QString shop_url = QStringLiteral("shop_url");

// Settings and one-time hints.
inline const QString the = QStringLiteral("the");  // night theme
inline const QString sortingSelected = QStringLiteral("sortingSelected");
inline const QString DisplayIsActivedFont = QStringLiteral("DisplayIsActivedFont");
inline const QString bigFontsSet = QStringLiteral("bigFontsSet");    // GBK-encoded fonts in the lists
inline const QString GB12345Fonts = QStringLiteral("GB12345Fonts");  // GB12345-encoded fonts in the lists
inline const QString newMyfontSet = QStringLiteral("newMyfontSet");
inline const QString newMyfontEditSet = QStringLiteral("newMyfontEditSet");
inline const QString uploadFontSet = QStringLiteral("uploadFontSet");
inline const QString questionnaireIcon = QStringLiteral("questionnaireIcon");
inline const QString datemove =
    QStringLiteral("datemove");  // "YES" once the previous client's data was taken over
inline const QString sketch = QStringLiteral("sketch");  // "zh" or "en"

// Self-update.
inline const QString downLoadUrl = QStringLiteral("downLoadUrl");
inline const QString downLoadPackageString = QStringLiteral("downLoadPackageString");
inline const QString downLoadunzipPackageString = QStringLiteral("downLoadunzipPackageString");

// Identifier of a resumable object-storage upload of one file.
inline QString uploadResumeKey(const QString& bucket, const QString& objectKey, const QString& relativePath,
                               const QString& modificationDate) {
    return bucket + '-' + objectKey + '-' + relativePath + '-' + modificationDate;
}

}  // namespace KXDefaultsKey

namespace KXDefaultsValue {
inline const QString unknownMac = QStringLiteral("Unknown Mac");
inline const QString defaultSorting = QStringLiteral("默认排序");
inline const QString productionEnv = QStringLiteral("正式环境");
}  // namespace KXDefaultsValue

// Secrets: kept in the keychain, never in the defaults. Signed in means a
// "token" is stored.
namespace KXKeychainItem {
inline const QString token = QStringLiteral("token");
inline const QString activate_secret_key = QStringLiteral("activate_secret_key");  // {"key", "iv"}
inline const QString RegisterData = QStringLiteral("RegisterData");  // user payload of a registration
}  // namespace KXKeychainItem
