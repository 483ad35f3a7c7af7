/*
 * Fills the settings store, keychain and in-memory stores that other code reads, from two sources:
 * the machine itself and answers the service has sent. Both start-up data entry points check the
 * answer and then go through storePayload, which splits one payload between the keychain, the
 * settings, the preset texts and an encrypted archive. The object-storage answer takes its own
 * path and has to decrypt before it is stored. Rejected answers are reported by a false return,
 * while absent machine values are either skipped or replaced by a fallback.
 */
#include "App/KXStartupData.h"

#include "Platform/Build/BuildIdentity.h"
#include "Platform/Config/AppConfig.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Json/Json.h"
#include "Platform/Keychain/Keychain.h"
#include "ServiceCore/DataCore/KXAESCrypt.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXFileManager.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "UserCenter/KXUserCenterConfig.h"

#include <QDateTime>

namespace {

// Start-up data payload field → settings key.
const std::pair<const char*, const char*> kStartupKeys[] = {
    {"weixin_login_url", "wechatloginUrl"},
    {"qq_login_url", "qqloginUrl"},
    {"register_agree_url", "register_agree_url"},
    {"privacyper", "privacyper"},
    {"member_server", "member_server"},
    {"server_time", "server_time"},
    {"shop_url", "normal_shop_url"},
    {"forget_pwd", "forget_pwd"},
    {"help_url", "help_url"},
    {"member_rights", "member_rights"},
    {"coll_list", "coll_list"},
    {"coll_share", "coll_share"},
    {"qq_group", "qq_group"},
    {"questionnaire", "questionnaire"},
    {"brand_license", "brand_license"},
    {"heartbeat_url", "heartbeat_url"},
    {"freefont_url", "freefont_url"},
    {"activate_url", "activate_url"},
    {"setup_url", "setup_url"},
    {"env", "envMark"},
};

// Matches by field name alone, so a new service field with "secret" anywhere in its name, in any
// case, is kept out of the archive without a change here.
bool isKeyMaterialField(const QString& name) {
    return name == KXKeychainItem::activate_secret_key ||
           name.contains(QLatin1String("secret"), Qt::CaseInsensitive);
}

}  // namespace

QString KXStartupData::runningVersion() {
    return BuildIdentity::version();
}

// On a first run the stored version is empty and so differs from the running one, which makes a
// fresh install take the same branch as an update.
void KXStartupData::getSystemInfo(const MachineInfo& machine) {
    UserDefaults& defaults = UserDefaults::standard();
    const QString version = runningVersion();
    if (defaults.string(KXDefaultsKey::appVersion) != version) {
        // A newly installed version shows the GBK and GB12345 fonts again.
        defaults.setValue(KXDefaultsKey::bigFontsSet, QStringLiteral("1"));
        defaults.setValue(KXDefaultsKey::GB12345Fonts, QStringLiteral("1"));
    }
    // Has to follow the comparison above: written earlier, the two versions would always match and
    // the font flags would never be set again.
    defaults.setValue(KXDefaultsKey::appVersion, version);
    defaults.setValue(KXDefaultsKey::SystemVersion, machine.systemVersion());
    const QString model = machine.productName();
    defaults.setValue(KXDefaultsKey::macType, model.isEmpty() ? KXDefaultsValue::unknownMac : model);
}

void KXStartupData::getMacAddress(const MachineInfo& machine) {
    UserDefaults& defaults = UserDefaults::standard();
    if (!defaults.string(KXDefaultsKey::macAddress).isEmpty()) return;
    // Six two-digit groups with five separators make 17 characters, as in "aa:bb:cc:dd:ee:ff";
    // anything longer is cut there.
    const QString address = machine.hardwareAddress().left(17);
    // Without one the transport makes up its own.
    if (!address.isEmpty()) defaults.setValue(KXDefaultsKey::macAddress, address);
}

// Works on a copy, so the caller's payload keeps its key material. erase() returns the following
// entry, which is why the iterator advances only when nothing was removed.
QVariantMap KXStartupData::archivablePayload(const QVariantMap& payload) {
    QVariantMap out = payload;
    for (auto it = out.begin(); it != out.end();) {
        if (isKeyMaterialField(it.key()))
            it = out.erase(it);
        else
            ++it;
    }
    return out;
}

// Reads the table backwards: "wechatloginUrl" gives "weixin_login_url". The match is exact and
// case-sensitive.
QString KXStartupData::fieldOfKey(const QString& key) {
    for (const auto& [field, settingsKey] : kStartupKeys)
        if (key == QLatin1String(settingsKey)) return QLatin1String(field);
    return {};
}

// Both checks come before the first write, so a refused answer leaves every store as it was. An
// answer without "errcode" is read as -1 and refused.
bool KXStartupData::applyStartupDataAnswer(const QVariantMap& answer) {
    if (Json::toInt(answer.value(QStringLiteral("errcode")), -1) != 0) return false;
    const QVariant data = answer.value(QStringLiteral("quorvel_data"));
    if (data.typeId() != QMetaType::QVariantMap) return false;
    FieldKeys fields;
    for (const auto& [field, key] : kStartupKeys) fields.append({QLatin1String(field), QLatin1String(key)});
    storePayload(data.toMap(), fields);
    return true;
}

bool KXStartupData::applyStartupDataFields(const QVariantMap& answer, const FieldKeys& fields) {
    const QVariant data = answer.value(QStringLiteral("quorvel_data"));
    if (data.typeId() != QMetaType::QVariantMap) return false;
    storePayload(data.toMap(), fields);
    return true;
}

void KXStartupData::storePayload(const QVariantMap& payload, const FieldKeys& fields) {
    const QVariant keys = payload.value(KXKeychainItem::activate_secret_key);
    // Anything but a map is ignored, so an answer without keys leaves the keychain entry from an
    // earlier one in place.
    if (keys.typeId() == QMetaType::QVariantMap)
        Keychain::shared().setValue(KXKeychainItem::activate_secret_key, keys);

    UserDefaults& defaults = UserDefaults::standard();
    // A field missing from the payload keeps its previous setting; one that is present overwrites
    // it, even with an empty text.
    for (const auto& [field, key] : fields)
        if (payload.contains(field)) defaults.setValue(key, payload.value(field));
    const QVariant presets = payload.value(QStringLiteral("custom_content"));
    if (presets.typeId() == QMetaType::QVariantList)
        KXGlobalDataBase::sharedKXGlobalDataBase().setCustomContentA(presets.toList());
    // The archive takes the whole payload, not just the requested fields: "help_url" is archived
    // even when the caller's list leaves it out.
    KXFileManager::sharedKXFileManager().writeEncryptDataWithDictionary(archivablePayload(payload),
                                                                        QStringLiteral("initData"));
}

void KXStartupData::setUPBegainTime() {
    KXGlobalDataBase::sharedKXGlobalDataBase().setAppStartTime(QDateTime::currentSecsSinceEpoch());
}

void KXStartupData::upinstallData() {
    UserDefaults& defaults = UserDefaults::standard();
    KXLogDebug(QStringLiteral("--------------渠道--%1").arg(defaults.string(KXDefaultsKey::typeFrom)));
    if (!defaults.contains(KXDefaultsKey::typeFrom))
        defaults.setValue(KXDefaultsKey::typeFrom, AppConfig::string(QStringLiteral("From")));
    // The flag is tested now, not when the timer fires, so a report once scheduled is sent even if
    // "install" gets stored within the 10 seconds.
    if (!defaults.contains(KXDefaultsKey::install)) {
        Dispatch::after(10000, [] {
            KXHTTPBUSINESS business;
            business.appFirstLunchSuceess({}, {});
        });
    }
    KXHTTPBUSINESS business;
    business.appFinishLunchSuceess({}, {});
}

bool KXStartupData::applyObjectStorageAnswer(const QVariantMap& answer) {
    const qint64 errcode = Json::toInt(answer.value(QStringLiteral("errcode")), -1);
    const QVariantMap payload = answer.value(QStringLiteral("quorvel_data")).toMap();
    if (errcode != 0) {
        // The answer may carry the key: only its code and message are logged.
        KXLogError(QStringLiteral("tag176出错,%1")
                       .arg(QStringLiteral("errcode %1, message %2")
                                .arg(errcode)
                                .arg(Json::toText(answer.value(QStringLiteral("message"))))));
        return false;
    }
    // The ciphertext and its key arrive in the same payload, which is why the answer itself must
    // stay out of the log.
    const std::optional<QString> plain =
        KXAESCrypt::AES128DecryptWithCiphertext(Json::toText(payload.value(QStringLiteral("oss_info"))),
                                                Json::toText(payload.value(QStringLiteral("secret_key"))));
    // A failed decryption yields an invalid QVariant, so the single type check below catches that
    // as well as text that is not a JSON object.
    const QVariant settings = plain ? KXHTTPBUSINESS::JsonStringToDictionary(*plain) : QVariant();
    if (settings.typeId() != QMetaType::QVariantMap) {
        KXLogError(QStringLiteral("tag176出错,%1")
                       .arg(QStringLiteral("the object-storage settings do not decrypt")));
        return false;
    }
    KXUserCenterConfig::sharedKXUserCenterConfig().setOSS_InfoD(settings.toMap());
    return true;
}

// Stores both values without separators, so "aa:bb:cc:dd:ee:ff" becomes "aabbccddeeff". An empty
// value leaves the stored one alone; otherwise it is replaced.
void KXStartupData::getSerialNumber(const MachineInfo& machine) {
    QString id = machine.machineId();
    id.remove('-');
    if (!id.isEmpty()) UserDefaults::standard().setValue(KXDefaultsKey::UIID, id);
    const QString mac = machine.hardwareAddress().remove(':');
    if (!mac.isEmpty()) UserDefaults::standard().setValue(KXDefaultsKey::macAddress, mac);
}

// Two digits per UTF-8 byte, not per character: "A1" gives "4131" and "é" gives "C3A9".
QString KXStartupData::hexStringFromString(const QString& text) {
    return QString::fromLatin1(text.toUtf8().toHex()).toUpper();
}
