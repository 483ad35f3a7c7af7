#include "UserCenter/KXUserCenterConfig.h"

#include "Platform/Clock/Clock.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Fetch/DocumentFetch.h"
#include "Platform/Json/Json.h"
#include "Platform/Keychain/Keychain.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "ServiceCore/DataCore/KXAESCrypt.h"
#include "ServiceCore/DataCore/KXBase64.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXFileManager.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/DataCore/KXStringUtils.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "ServiceCore/NetCore/KXHomeNotification.h"
#include "UserCenter/KXUserCenterScheduler.h"

#include <QUrl>

namespace {

namespace Key = KXDefaultsKey;

const QString kUserInfoArchive = QStringLiteral("userInfo");
const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm");
constexpr qint64 kDaySecs = 86400;
constexpr int kPurchaseChecks = 6;
constexpr double kPurchaseCheckInterval = 20;
constexpr quint32 kNightlyRefreshMaxDelay = 14400;
constexpr quint32 kCatalogueCheckMaxDelay = 3600;

// User-defaults key and the payload field it is written from.
struct PayloadKey {
    const QString& key;
    const char* field;
};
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

bool isMembershipType(quint32 type) {
    return type == KXUserCenterConfig::Member || type == KXUserCenterConfig::TrialMember ||
           type == KXUserCenterConfig::GroupMaster || type == KXUserCenterConfig::GroupSub;
}

// A payload flag: true, a non-zero number, or a text such as "1", "YES" or "true".
bool truthy(const QVariant& v) {
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    const QString text = Json::toText(v).trimmed();
    if (text.isEmpty()) return false;
    const QChar first = text.at(0).toLower();
    return first == 'y' || first == 't' || Json::toInt(text) != 0;
}

QVariant payloadValue(const QVariantMap& payload, const char* field) {
    const QVariant v = payload.value(QString::fromLatin1(field));
    return Json::isNull(v) ? QVariant() : v;
}

QString nowText() {
    return Clock::current().now().toString(kDateTimeFormat);
}

void postNotification(const QString& name, const QVariantMap& userInfo = {}) {
    KXNotificationCenter::defaultCenter().post(name, userInfo);
}

qint64 errcodeOf(const QVariantMap& answer) {
    return Json::toInt(answer.value(QStringLiteral("errcode")), -1);
}

std::shared_ptr<KXUserCenterServices> services() {
    return KXUserCenterServices::currentShared();
}

std::shared_ptr<KXUserCenterScheduler> scheduler() {
    return KXUserCenterScheduler::currentShared();
}

// Runs fn on the main thread: at once when already there.
void onMain(Dispatch::Task fn) {
    if (Dispatch::isMainThread())
        fn();
    else
        Dispatch::onMain(std::move(fn));
}

}  // namespace

KXUserCenterConfig& KXUserCenterConfig::sharedKXUserCenterConfig() {
    static KXUserCenterConfig* config = new KXUserCenterConfig;  // lives as long as the process
    return *config;
}

KXUserCenterConfig::KXUserCenterConfig() = default;
KXUserCenterConfig::~KXUserCenterConfig() = default;

std::optional<quint32> KXUserCenterConfig::userTypeForText(const QVariant& text) {
    static const QHash<QString, quint32> types = {
        {QString(), NoMembership},
        {QStringLiteral("member"), Member},
        {QStringLiteral("member_trial"), TrialMember},
        {QStringLiteral("evip"), Enterprise},
        {QStringLiteral("advip_master"), AdvertMaster},
        {QStringLiteral("advip_sub"), AdvertSub},
        {QStringLiteral("group_member_master"), GroupMaster},
        {QStringLiteral("group_member_sub"), GroupSub},
    };
    const QString key = Json::toText(text);
    const auto it = types.find(key.isEmpty() ? QString() : key);
    if (it == types.end()) return std::nullopt;
    return *it;
}

// --- signing in and out ---

void KXUserCenterConfig::setUpUserconfigWithInfo(const QVariant& info) {
    if (info.typeId() != QMetaType::QVariantMap) return;
    const QVariantMap payload = info.toMap();

    initUserType(payload.value(QStringLiteral("vip_type")));
    initSecondaryType(payload.value(QStringLiteral("secondary_vip_type")));
    setUserinfo(payload);
    setCloudFontsA({});
    setIslogin(true);

    QString name;
    for (const char* field : {"nick_name", "uname", "email", "phone"}) {
        name = Json::toText(payload.value(QString::fromLatin1(field)));
        if (!name.isEmpty()) break;
    }
    setUserName(name);
    setUid(Json::toText(payload.value(QStringLiteral("uid"))));

    UserDefaults& defaults = UserDefaults::standard();
    for (const PayloadKey& entry : kPayloadKeys)
        defaults.setValue(entry.key, payloadValue(payload, entry.field));
    const QVariant company = payloadValue(payload, "member_company");
    defaults.setValue(Key::member_company, company.isValid() ? company : QVariant(QString()));
    defaults.synchronize();

    // A refresh answer without a token keeps the stored one: dropping it would sign the user out.
    const QString token = Json::toText(payload.value(QStringLiteral("token")));
    if (!token.isEmpty()) Keychain::shared().setValue(KXKeychainItem::token, token);

    if (isAutologin()) {
        QVariantMap archived = payload;
        archived.remove(QStringLiteral("token"));
        KXFileManager::sharedKXFileManager().writeEncryptDataWithDictionary(archived, kUserInfoArchive);
    }

    services()->reapplyTheme();
    scheduler()->afterOnMain(1000, [this] { checkShouldLoadMemberFonts(); });

    initTrialType(payload.value(QStringLiteral("trial_type")));
    setIs_agreement(truthy(payload.value(QStringLiteral("is_agreement"))));

    getSettingViewShowWebFontStateWithNet();
}

void KXUserCenterConfig::removeUserInfo() {
    setIslogin(false);
    {
        QMutexLocker lock(&m_mutex);
        m_userinfo.clear();
        m_trial_type = 0;
        m_coupon_num = 0;
        m_myPraiseArray.clear();
        m_evipInfo.clear();
        m_groupsInfo.clear();
        m_followsArray.clear();
        m_cloudFontsA.clear();
        m_vipFilterTags.clear();
        m_myfontFilterTags.clear();
        m_selectedCloudFontA.clear();
        m_alredyUploadCloudFontA.clear();
        m_userName.clear();
        m_uid.clear();
    }

    Keychain::shared().remove(KXKeychainItem::token);
    UserDefaults& defaults = UserDefaults::standard();
    for (const QString* key : kSignOutKeys) defaults.remove(*key);
    defaults.synchronize();

    getnewwordInfo();
    logOutMember();
    setUserType(NotLoggedIn);
    setSecondary_vip_type(NotLoggedIn);

    services()->reapplyTheme();
    KXFileManager::sharedKXFileManager().removeFileByPathkey(kUserInfoArchive);
    services()->removeJsDesignJsonfile();
}

void KXUserCenterConfig::initUserType(const QVariant& text) {
    const std::optional<quint32> type = userTypeForText(text);
    if (!type) return;
    setUserType(*type);
    setVipinfo(services()->vipInfoByViptype(Json::toText(text)));
    if (*type == Enterprise) GetEvipMemberFonts();
    KXLogInfo(QStringLiteral("设置用户信息成功"));
}

void KXUserCenterConfig::initSecondaryType(const QVariant& text) {
    const std::optional<quint32> type = userTypeForText(text);
    if (!type) return;
    setSecondary_vip_type(*type);
    setSecondVipinfo(services()->vipInfoByViptype(Json::toText(text)));
    if (*type == Enterprise) GetEvipMemberFonts();
}

void KXUserCenterConfig::initTrialType(const QVariant& value) {
    setTrial_type(Json::toInt(value, 0));
}

bool KXUserCenterConfig::islogin() const {
    return !Keychain::shared().string(KXKeychainItem::token).isEmpty();
}

void KXUserCenterConfig::setIslogin(bool value) {
    QMutexLocker lock(&m_mutex);
    m_loginFlag = value;
}

bool KXUserCenterConfig::isLoggedInFlag() const {
    QMutexLocker lock(&m_mutex);
    return m_loginFlag;
}

quint32 KXUserCenterConfig::userType() const {
    QMutexLocker lock(&m_mutex);
    return m_userType;
}

void KXUserCenterConfig::setUserType(quint32 value) {
    QMutexLocker lock(&m_mutex);
    m_userType = value;
}

quint32 KXUserCenterConfig::secondary_vip_type() const {
    QMutexLocker lock(&m_mutex);
    return m_secondary_vip_type;
}

void KXUserCenterConfig::setSecondary_vip_type(quint32 value) {
    QMutexLocker lock(&m_mutex);
    m_secondary_vip_type = value;
}

bool KXUserCenterConfig::isMembership() const {
    QMutexLocker lock(&m_mutex);
    return isMembershipType(m_userType) || isMembershipType(m_secondary_vip_type);
}

QVariantMap KXUserCenterConfig::userinfo() {
    {
        QMutexLocker lock(&m_mutex);
        if (!m_userinfo.isEmpty()) return m_userinfo;
    }
    const std::optional<QVariantMap> archived =
        KXFileManager::sharedKXFileManager().returnDecryptDataByPathKey(kUserInfoArchive);
    if (!archived) return {};
    QMutexLocker lock(&m_mutex);
    if (m_userinfo.isEmpty()) m_userinfo = *archived;
    return m_userinfo;
}

void KXUserCenterConfig::setUserinfo(const QVariantMap& value) {
    QMutexLocker lock(&m_mutex);
    m_userinfo = value;
}

QVariantMap KXUserCenterConfig::recommendInfo() const {
    QMutexLocker lock(&m_mutex);
    if (!m_recommendInfo.isEmpty()) return m_recommendInfo;
    const QVariantList groups = m_bigTagInfo.value(QStringLiteral("show_list")).toList();
    return groups.isEmpty() ? QVariantMap() : groups.first().toMap();
}

void KXUserCenterConfig::setRecommendInfo(const QVariantMap& value) {
    QMutexLocker lock(&m_mutex);
    m_recommendInfo = value;
}

void KXUserCenterConfig::setWebFontLists(const QStringList& active, const QStringList& family) {
    QMutexLocker lock(&m_mutex);
    m_webActiveFontList = active;
    m_webFamilyFontList = family;
}

// --- membership time ---

std::optional<qint64> KXUserCenterConfig::getTimeStrWithString(const QString& date) {
    const QDate day = QDate::fromString(date.trimmed(), QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid()) return std::nullopt;
    return day.startOfDay().toSecsSinceEpoch() + 115200;
}

qint64 KXUserCenterConfig::getCrurrentTime() {
    return Clock::current().secsSinceEpoch() + 28800;
}

std::optional<qint64> KXUserCenterConfig::leftSeconds() const {
    const QString expire = UserDefaults::standard().string(Key::user_expire);
    if (expire.isEmpty()) return std::nullopt;
    const std::optional<qint64> end = getTimeStrWithString(expire);
    // An unreadable date counts as no expiry rather than one in 1970.
    if (!end) return std::nullopt;
    return *end - getCrurrentTime();
}

int KXUserCenterConfig::membershipRemainingDay() const {
    const std::optional<qint64> left = leftSeconds();
    if (!left) return -1;
    const qint64 s = *left;
    const qint64 days = s / kDaySecs;
    const qint64 hours = s / 3600 - 24 * days;
    const qint64 minutes = s / 60 - 60 * (s / 3600);
    return int(days + ((hours > 0 || minutes > 0) ? 1 : 0));
}

bool KXUserCenterConfig::isMemberLastDay() {
    const quint32 type = userType();
    if (type == NotLoggedIn) return false;
    if (type != Member && type != TrialMember && secondary_vip_type() != Member) return false;
    const std::optional<qint64> left = leftSeconds();
    if (!left || *left > kDaySecs - 1) return false;
    if (*left == 0) setEndMember(true);
    return true;
}

bool KXUserCenterConfig::isMemberRemindDay() const {
    if (userType() == NotLoggedIn || !isMembership()) return false;
    const std::optional<qint64> left = leftSeconds();
    return left && *left < 5 * kDaySecs;
}

void KXUserCenterConfig::logOutMember() {
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setValue(Key::user_expire, QString());
    defaults.setValue(Key::vip_type, QString());
    defaults.remove(Key::DisplayIsActivedFont);
    defaults.synchronize();
    {
        QMutexLocker lock(&m_mutex);
        m_webActiveFontList.clear();
        m_webFamilyFontList.clear();
        if (m_secondary_vip_type == Member)
            m_secondary_vip_type = NoMembership;
        else
            m_userType = NoMembership;
        m_isRegisterTheMember = false;
        m_isReceiveTheMember = false;
        m_is_agreement = false;
        m_isShowReceiveMember = false;
        m_isDisagreeAgreement = false;
    }
    scheduler()->afterOnMain(2000, [] { services()->unLoadAllMemberFonts(); });
}

QVariant KXUserCenterConfig::jsonstrToArrayWithStr(const QString& text) {
    if (text.isEmpty()) return {};
    QString error;
    const QVariant value = Json::parse(text.toUtf8(), &error);
    if (!value.isValid()) KXLogError(QStringLiteral("json解析失败：%1").arg(error));
    return value;
}

// --- web-font display flag ---

void KXUserCenterConfig::getSettingViewShowWebFontStateWithNet() {
    if (!isLoggedInFlag()) return;
    const QVariantMap material = Keychain::shared().value(KXKeychainItem::activate_secret_key).toMap();
    const QString key = Json::toText(material.value(QStringLiteral("key")));
    const QString iv = Json::toText(material.value(QStringLiteral("iv")));
    if (key.isEmpty() || iv.isEmpty()) return;

    const QString user = uid();
    const std::optional<QByteArray> sealed =
        KXAESCrypt::AES128DecryptWith(user.toUtf8(), key.toUtf8(), iv.toUtf8());
    if (!sealed) {
        KXLogWarn(QStringLiteral("无法生成用户设置文件地址"));
        storeWebFontDisplayFlag(false, {});
        return;
    }
    const QString address = UserDefaults::standard().string(Key::setup_url) +
                            KXStringUtils::URLEncode(KXBase64::base64Encodings(*sealed)) +
                            QStringLiteral(".txt?tag=%1").arg(Random::current().bounded(100000));
    DocumentFetch::getText(QUrl(address), [this, user](bool ok, const QByteArray& body) {
        // An answer for a user who has signed out (or another who signed in) meanwhile is stale.
        if (!isLoggedInFlag() || uid() != user) return;
        storeWebFontDisplayFlag(ok, body);
    });
}

void KXUserCenterConfig::storeWebFontDisplayFlag(bool read, const QByteArray& body) {
    QString flag = QStringLiteral("1");
    if (read) {
        const QVariant json = jsonstrToArrayWithStr(QString::fromUtf8(body));
        if (json.isValid()) {
            const bool on =
                Json::toText(json.toMap().value(QStringLiteral("activate"))) == QStringLiteral("1");
            flag = on ? QStringLiteral("1") : QStringLiteral("0");
        }
    }
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setValue(Key::DisplayIsActivedFont, flag);
    defaults.synchronize();
}

bool KXUserCenterConfig::settingViewShowWebFonts() const {
    return UserDefaults::standard().string(Key::DisplayIsActivedFont) == QStringLiteral("1");
}

// --- member and enterprise fonts ---

void KXUserCenterConfig::GetEvipMemberFonts() {
    onMain([this] {
        KXHTTPBUSINESS business;
        business.getEnterpriseFontsSuceess(
            [this](const QVariantMap& answer) {
                if (errcodeOf(answer) == 0) processEvipMemberFontsWithDic(answer);
            },
            [](const KXHTTPError&) {});
    });
}

void KXUserCenterConfig::processEvipMemberFontsWithDic(const QVariantMap& answer) {
    const QStringList memberList = services()->memoryMemberFontsList();
    if (memberList.isEmpty()) return;
    const QVariantMap data = answer.value(QStringLiteral("quorvel_data")).toMap();
    QStringList parts;
    for (const char* field : {"font_ids", "unfont_ids"}) {
        const QVariant ids = data.value(QString::fromLatin1(field));
        if (!KXStringUtils::isBlankString(ids)) parts.append(Json::toText(ids));
    }
    const QString ids = parts.join(',');
    if (ids.isEmpty()) return;
    Dispatch::async(Dispatch::Priority::Background, [this, ids, memberList] {
        for (const KXUserCatalogueFont& font : services()->searchDataByword(ids))
            addEvipMemberFonts(font, memberList);
    });
}

void KXUserCenterConfig::addEvipMemberFonts(const KXUserCatalogueFont& font, const QStringList& memberList) {
    const QString id = QString::number(font.fontid);
    if (KXStringUtils::isBlankString(font.marketing) || !memberList.contains(id)) return;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_evipMemberFonts.contains(id)) m_evipMemberFonts.append(id);
    }
    services()->loadOtherFontWithPath(id);
}

void KXUserCenterConfig::checkShouldLoadMemberFonts() {
    scheduler()->afterOnMain(1500, [this] { loginMember(); });
}

void KXUserCenterConfig::loginMember() {
    if (isMembership()) services()->loadAllMemberFonts();
}

void KXUserCenterConfig::loadMemberActiveFontsWithActiveStr(const QString& activeStr) {
    Dispatch::async(Dispatch::Priority::Background, [activeStr] {
        const QStringList memberList = services()->memoryMemberFontsList();
        for (const QString& id : activeStr.split(',', Qt::SkipEmptyParts))
            if (memberList.contains(id.trimmed())) services()->loadMemberFontWithPath(id.trimmed());
    });
}

void KXUserCenterConfig::unloadMemberActiveFontsWithActiveStr(const QString& activeStr) {
    const QStringList memberList = services()->memoryMemberFontsList();
    for (const QString& id : activeStr.split(',', Qt::SkipEmptyParts))
        if (memberList.contains(id.trimmed())) services()->unLoadMemberFontWithPath(id.trimmed());
}

void KXUserCenterConfig::unloadEvipMemberFonts() {
    if (services()->memoryMemberFontsList().isEmpty()) return;
    const QStringList ids = evipMemberFonts();
    Dispatch::async(Dispatch::Priority::Background, [ids] {
        for (const QString& id : ids) services()->unLoadMemberFontWithPath(id);
    });
}

// --- scheduled refreshes ---

void KXUserCenterConfig::updateLoginInfo() {
    if (!islogin()) return;
    const QString now = nowText();
    const QString date = now.left(10);
    const QString time = now.mid(11, 5);
    const int minutes = time.left(2).toInt() * 60 + time.mid(3, 2).toInt();
    {
        QMutexLocker lock(&m_mutex);
        if (m_freshLoginInfoKeys.contains(date)) return;
        if (minutes < 0 || minutes > 90) return;
        m_freshLoginInfoKeys.append(date);
    }

    const quint32 delay = Random::current().bounded(kNightlyRefreshMaxDelay);
    KXLogDebug(QStringLiteral("*******************更新用户时间段符合 00：00---01：30 "
                              "，开启延时%1秒刷新用户信息任务，当前时间：%2*************")
                   .arg(delay)
                   .arg(now));
    scheduler()->execTask([this] { updateLoginInfoWithNet(); }, delay, 0, false,
                          KXUserCenterTimer::freshLoginInfo);
    const quint32 dbDelay = Random::current().bounded(kCatalogueCheckMaxDelay);
    scheduler()->execTask([this] { backGroundRefreshDB(); }, dbDelay, 0, false,
                          KXUserCenterTimer::backGroundRefreshDB);

    updateNewWordInfo(
        [](const QVariantMap&) { postNotification(KXUserCenterNotification::UpdateNewWordAtMidnight); });
}

bool KXUserCenterConfig::applyRefreshedPayload(const QVariantMap& payload) {
    const quint32 type = userType();
    const quint32 secondary = secondary_vip_type();
    setUpUserconfigWithInfo(payload);
    const bool changed = type != userType() || secondary != secondary_vip_type();
    if (changed) {
        setNotShowTempMemberAlert(true);
        KXHomeNotification::post(KXHomeNotification::loginMessagePayload(payload));
        KXLogDebug(
            QStringLiteral("*******************用户信息更新成功，用户状态改变回首页**********************"));
    }
    return changed;
}

void KXUserCenterConfig::updateLoginInfoWithNet() {
    KXLogDebug(QStringLiteral("*******************现在开始更新用户信息，当前时间：%1*********************")
                   .arg(nowText()));
    // The transport lives on the main thread; the timer that calls this does not.
    onMain([this] {
        KXHTTPBUSINESS business;
        business.LoginWithName(
            QString(), QString(),
            [this](const QVariantMap& answer) {
                if (errcodeOf(answer) != 0) return;
                const QVariantMap payload = answer.value(QStringLiteral("quorvel_data")).toMap();
                applyRefreshedPayload(payload);
                postNotification(KXUserCenterNotification::UpdateWebFontListAtMidnight);
                postNotification(KXUserCenterNotification::UpdateMembershipRemainingDaysRemind, payload);
                KXLogDebug(QStringLiteral("*******************用户信息更新成功，%1**********************")
                               .arg(QString::fromUtf8(Json::write(payload))));
            },
            [](const KXHTTPError&) {
                postNotification(KXUserCenterNotification::UpdateWebFontListAtMidnight);
                postNotification(KXUserCenterNotification::UpdateMembershipRemainingDaysRemind);
            });
    });
}

void KXUserCenterConfig::backGroundRefreshDB() {
    services()->setUPINITData();
}

void KXUserCenterConfig::updatePayMemberStateWithNet() {
    {
        QMutexLocker lock(&m_mutex);
        m_payCount = kPurchaseChecks;
    }
    scheduler()->execTask([this] { checkPayMemberState(); }, 0, kPurchaseCheckInterval, true,
                          KXUserCenterTimer::freshPayState);
}

void KXUserCenterConfig::checkPayMemberState() {
    {
        QMutexLocker lock(&m_mutex);
        if (m_payCount < 1) {
            lock.unlock();
            // The series is over: no reason to keep waking up every 20 seconds.
            scheduler()->cancelTask(KXUserCenterTimer::freshPayState);
            return;
        }
        --m_payCount;
    }
    onMain([this] {
        if (!m_httpsB) m_httpsB = std::make_unique<KXHTTPBUSINESS>();
        m_httpsB->LoginWithName(
            QString(), QString(),
            [this](const QVariantMap& answer) {
                if (errcodeOf(answer) != 0) return;
                const QVariantMap payload = answer.value(QStringLiteral("quorvel_data")).toMap();
                if (applyRefreshedPayload(payload)) {
                    {
                        QMutexLocker lock(&m_mutex);
                        m_payCount = 0;
                    }
                    postNotification(KXUserCenterNotification::UpdateWebFontListAtMidnight);
                }
                KXLogDebug(QStringLiteral("*******************用户信息更新成功，%1**********************")
                               .arg(QString::fromUtf8(Json::write(payload))));
            },
            [](const KXHTTPError&) {});
    });
}

void KXUserCenterConfig::updateNewWordInfo(DictBlock block) {
    if (!Dispatch::isMainThread()) {
        Dispatch::onMain([this, block = std::move(block)]() mutable { updateNewWordInfo(std::move(block)); });
        return;
    }
    // Outstanding answers; read and changed on the main thread only.
    auto outstanding = std::make_shared<int>(2);
    auto answered = [this, outstanding, block = std::move(block)] {
        if (--*outstanding == 0 && block) block(getnewwordInfo());
    };

    KXHTTPBUSINESS offers;
    offers.getUserTrialActivitySuceess(
        [this, answered](const QVariantMap& answer) {
            const QVariantList list = answer.value(QStringLiteral("quorvel_data")).toList();
            QVariantMap byName;
            if (errcodeOf(answer) == 0)
                for (const QVariant& offer : list)
                    byName.insert(Json::toText(offer.toMap().value("name")), offer);
            setUserTrialActivityInfo(byName);
            answered();
        },
        [answered](const KXHTTPError&) { answered(); });

    if (!islogin()) {
        answered();
        return;
    }
    KXHTTPBUSINESS extend;
    extend.getUsderExtendInfoSuceess(
        [this, answered](const QVariantMap& answer) {
            if (errcodeOf(answer) == 0)
                setCoupon_num(
                    Json::toInt(answer.value(QStringLiteral("quorvel_data")).toMap().value("coupon_num")));
            answered();
        },
        [answered](const KXHTTPError&) { answered(); });
}

QVariantMap KXUserCenterConfig::getnewwordInfo() {
    QMutexLocker lock(&m_mutex);
    m_subMarkViewType = 0;
    const QVariant coupon = m_userTrialActivityInfo.value(QStringLiteral("font_new_coupon"));
    if (coupon.isValid() && Json::toInt(coupon.toMap().value(QStringLiteral("day"))) != 0)
        m_subMarkViewType = 2;
    if (m_coupon_num != 0) m_subMarkViewType = 3;
    return {{QStringLiteral("type"), m_subMarkViewType}, {QStringLiteral("coupon_num"), m_coupon_num}};
}

QStringList KXUserCenterConfig::freshLoginInfoKeys() const {
    QMutexLocker lock(&m_mutex);
    return m_freshLoginInfoKeys;
}

int KXUserCenterConfig::payCount() const {
    QMutexLocker lock(&m_mutex);
    return m_payCount;
}
