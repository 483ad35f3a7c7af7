/*
 * Works out how long the signed-in user's membership still runs, and loads or unloads the fonts
 * that depend on it. The day count and both reminders go through leftSeconds, which reads the
 * stored user_expire text, so emptying that text in logOutMember leaves all three without an
 * expiry. The fonts themselves are registered and removed by the services object. Both network
 * answers are checked against the current user before they are used, because the user may have
 * signed out while the request was running.
 */
#include "UserCenter/KXUserMembership.h"

#include "Platform/Clock/Clock.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Fetch/DocumentFetch.h"
#include "Platform/Json/Json.h"
#include "Platform/Keychain/Keychain.h"
#include "ServiceCore/DataCore/KXAESCrypt.h"
#include "ServiceCore/DataCore/KXBase64.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/DataCore/KXStringUtils.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "ServiceCore/NetCore/KXServiceAnswer.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "UserCenter/KXUserCenterScheduler.h"

#include <QDate>
#include <QUrl>

namespace {

namespace Key = KXDefaultsKey;

constexpr qint64 kDaySecs = 86400;

std::shared_ptr<KXUserCenterServices> services() {
    return KXUserCenterServices::currentShared();
}

}  // namespace

// --- membership time ---

std::optional<qint64> KXUserMembership::getTimeStrWithString(const QString& date) {
    const QDate day = QDate::fromString(date.trimmed(), QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid()) return std::nullopt;
    // The 32 hours added here and the 8 added in getCrurrentTime belong together: their difference
    // of 24 hours puts the end at the close of the expiry day in local time. Neither result is a
    // true timestamp by itself, and changing one offset alone shifts every limit below.
    return day.startOfDay().toSecsSinceEpoch() + 115200;
}

qint64 KXUserMembership::getCrurrentTime() {
    return Clock::current().secsSinceEpoch() + 28800;
}

// Turns negative once the expiry day is over. With today as the expiry date and 18:00 on the
// clock, the result is 32 - (18 + 8) = 6 hours, or 21600.
std::optional<qint64> KXUserMembership::leftSeconds() const {
    const QString expire = UserDefaults::standard().string(Key::user_expire);
    if (expire.isEmpty()) return std::nullopt;
    const std::optional<qint64> end = getTimeStrWithString(expire);
    // An unreadable date counts as no expiry rather than one in 1970.
    if (!end) return std::nullopt;
    return *end - getCrurrentTime();
}

// Rounds a started day up but ignores a rest of less than a minute: 90000 seconds are 1 day and 1
// hour and give 2, while 86430 seconds give 1 and 59 seconds give 0.
int KXUserMembership::membershipRemainingDay() const {
    const std::optional<qint64> left = leftSeconds();
    if (!left) return -1;
    const qint64 s = *left;
    const qint64 days = s / kDaySecs;
    const qint64 hours = s / 3600 - 24 * days;
    const qint64 minutes = s / 60 - 60 * (s / 3600);
    return int(days + ((hours > 0 || minutes > 0) ? 1 : 0));
}

// Team types count here only if the secondary type is Member, unlike in isMemberRemindDay, which
// accepts whatever isMembership accepts.
bool KXUserMembership::isMemberLastDay() {
    const quint32 type = m_user.userType();
    if (type == KXUserRecord::NotLoggedIn) return false;
    if (type != KXUserRecord::Member && type != KXUserRecord::TrialMember &&
        m_user.secondary_vip_type() != KXUserRecord::Member)
        return false;
    const std::optional<qint64> left = leftSeconds();
    // The limit is 86399, so exactly 24 hours left is not yet the last day, while a negative rest
    // passes and returns true.
    if (!left || *left > kDaySecs - 1) return false;
    if (*left == 0) m_user.setEndMember(true);
    return true;
}

bool KXUserMembership::isMemberRemindDay() const {
    if (m_user.userType() == KXUserRecord::NotLoggedIn || !m_user.isMembership()) return false;
    const std::optional<qint64> left = leftSeconds();
    return left && *left < 5 * kDaySecs;
}

// Empties the stored expiry and type first, then the in-memory record. Unloading the fonts is left
// to a delayed task on the main thread, so it has not happened yet when this returns.
void KXUserMembership::logOutMember() {
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setValue(Key::user_expire, QString());
    defaults.setValue(Key::vip_type, QString());
    defaults.remove(Key::DisplayIsActivedFont);
    defaults.synchronize();
    m_user.endMembership();
    KXUserCenterScheduler::currentShared()->afterOnMain(2000, [] { services()->unLoadAllMemberFonts(); });
}

QVariant KXUserMembership::jsonstrToArrayWithStr(const QString& text) {
    if (text.isEmpty()) return {};
    QString error;
    const QVariant value = Json::parse(text.toUtf8(), &error);
    if (!value.isValid()) KXLogError(QStringLiteral("json解析失败：%1").arg(error));
    return value;
}

// --- web-font display flag ---

void KXUserMembership::getSettingViewShowWebFontStateWithNet() {
    if (!m_user.isLoggedInFlag()) return;
    const QVariantMap material = Keychain::shared().value(KXKeychainItem::activate_secret_key).toMap();
    const QString key = Json::toText(material.value(QStringLiteral("key")));
    const QString iv = Json::toText(material.value(QStringLiteral("iv")));
    // Without both the key and the iv no address can be built, and the stored flag stays as it
    // was; a failed AES step below sets it to "1" instead.
    if (key.isEmpty() || iv.isEmpty()) return;

    const QString user = m_user.uid();
    const std::optional<QByteArray> sealed =
        KXAESCrypt::AES128DecryptWith(user.toUtf8(), key.toUtf8(), iv.toUtf8());
    if (!sealed) {
        KXLogWarn(QStringLiteral("无法生成用户设置文件地址"));
        storeWebFontDisplayFlag(false, {});
        return;
    }
    // The file name is the AES result of the uid in base64, URL-encoded because base64 text may
    // contain +, / and =.
    const QString address = UserDefaults::standard().string(Key::setup_url) +
                            KXStringUtils::URLEncode(KXBase64::base64Encodings(*sealed)) +
                            QStringLiteral(".txt?tag=%1").arg(Random::current().bounded(100000));
    DocumentFetch::getText(QUrl(address), [this, user](bool ok, const QByteArray& body) {
        // An answer for a user who has signed out (or another who signed in) meanwhile is stale.
        if (!m_user.isLoggedInFlag() || m_user.uid() != user) return;
        storeWebFontDisplayFlag(ok, body);
    });
}

// The flag falls back to "1" when the file was not read or its text is not valid JSON. Valid JSON
// decides by its activate field alone, so an object without that field gives "0".
void KXUserMembership::storeWebFontDisplayFlag(bool read, const QByteArray& body) {
    QString flag = QStringLiteral("1");
    if (read) {
        const QVariant json = jsonstrToArrayWithStr(QString::fromUtf8(body));
        if (json.isValid()) {
            const bool on =
                Json::toText(json.toMap().value(QStringLiteral("activate"))) == QStringLiteral("1");
            flag = on ? QStringLiteral("1") : QStringLiteral("0");
        }
    }
    // The settings' writer thread saves it: the answer comes to the main thread after a sign-in.
    UserDefaults::standard().setValue(Key::DisplayIsActivedFont, flag);
}

bool KXUserMembership::settingViewShowWebFonts() const {
    return UserDefaults::standard().string(Key::DisplayIsActivedFont) == QStringLiteral("1");
}

// --- member and enterprise fonts ---

void KXUserMembership::GetEvipMemberFonts() {
    Dispatch::runOnMain([this] {
        // The count is taken before the request goes out. Comparing it, rather than the uid, also
        // rejects the answer when the same user has signed out and in again.
        const quint64 signOuts = m_user.signOuts();
        KXHTTPBUSINESS business;
        business.getEnterpriseFontsSuceess(
            [this, signOuts](const QVariantMap& answer) {
                // The fonts of a user who has signed out meanwhile are not registered.
                if (m_user.signOuts() != signOuts) return;
                if (KXServiceAnswer::isSuccess(answer)) processEvipMemberFontsWithDic(answer);
            },
            [](const KXHTTPError&) {});
    });
}

void KXUserMembership::processEvipMemberFontsWithDic(const QVariantMap& answer) {
    const QStringList memberList = services()->memoryMemberFontsList();
    if (memberList.isEmpty()) return;
    const QVariantMap data = answer.value(QStringLiteral("quorvel_data")).toMap();
    QStringList parts;
    // Both fields are merged into one comma list: "12,15" and "20" become "12,15,20". A blank
    // field is left out so that it adds no stray comma.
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

void KXUserMembership::addEvipMemberFonts(const KXUserCatalogueFont& font, const QStringList& memberList) {
    const QString id = QString::number(font.fontid);
    if (KXStringUtils::isBlankString(font.marketing) || !memberList.contains(id)) return;
    // The id is recorded before the font is loaded, so unloadEvipMemberFonts can already find it
    // while loading runs.
    m_user.addEvipMemberFont(id);
    services()->loadOtherFontWithPath(id);
}

// The membership is tested in loginMember when the delay is over, so one that ended in between
// loads nothing.
void KXUserMembership::checkShouldLoadMemberFonts() {
    KXUserCenterScheduler::currentShared()->afterOnMain(1500, [this] { loginMember(); });
}

void KXUserMembership::loginMember() {
    if (m_user.isMembership()) services()->loadAllMemberFonts();
}

// Ids are trimmed and empty parts dropped, so "12, 15,,20" yields 12, 15 and 20. The member list
// is read on the pool thread, when the task runs.
void KXUserMembership::loadMemberActiveFontsWithActiveStr(const QString& activeStr) {
    Dispatch::async(Dispatch::Priority::Background, [activeStr] {
        const QStringList memberList = services()->memoryMemberFontsList();
        for (const QString& id : activeStr.split(',', Qt::SkipEmptyParts))
            if (memberList.contains(id.trimmed())) services()->loadMemberFontWithPath(id.trimmed());
    });
}

void KXUserMembership::unloadMemberActiveFontsWithActiveStr(const QString& activeStr) {
    const QStringList memberList = services()->memoryMemberFontsList();
    for (const QString& id : activeStr.split(',', Qt::SkipEmptyParts))
        if (memberList.contains(id.trimmed())) services()->unLoadMemberFontWithPath(id.trimmed());
}

void KXUserMembership::unloadEvipMemberFonts() {
    if (services()->memoryMemberFontsList().isEmpty()) return;
    // The task works on a copy of the ids, so fonts recorded afterwards are not unloaded by it.
    // The record keeps its list.
    const QStringList ids = m_user.evipMemberFonts();
    Dispatch::async(Dispatch::Priority::Background, [ids] {
        for (const QString& id : ids) services()->unLoadMemberFontWithPath(id);
    });
}
