/*
 * Keeps the in-memory state of the signed-in user behind one mutex and hands out copies of it.
 * Sign-out and the end of a membership each change their group of fields under a single lock, so
 * no reader holding the lock sees half of such a change. The mutex is not recursive, so a method
 * that holds it must work on the fields directly instead of calling another locking accessor. The
 * stored login token and the archived user payload come from outside the object.
 */
#include "UserCenter/KXUserRecord.h"

#include "Platform/Json/Json.h"
#include "Platform/Keychain/Keychain.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXFileManager.h"

#include <QHash>

namespace {
const QString kUserInfoArchive = QStringLiteral("userInfo");
}  // namespace

std::optional<quint32> KXUserRecord::userTypeForText(const QVariant& text) {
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

bool KXUserRecord::isMembershipType(quint32 type) {
    return type == Member || type == TrialMember || type == GroupMaster || type == GroupSub;
}

// Depends on the keychain alone and can differ from isLoggedInFlag: clearSignedInUser drops the
// flag but does not touch the token.
bool KXUserRecord::islogin() const {
    return !Keychain::shared().string(KXKeychainItem::token).isEmpty();
}

void KXUserRecord::setIslogin(bool value) {
    QMutexLocker lock(&m_mutex);
    m_loginFlag = value;
}

bool KXUserRecord::isLoggedInFlag() const {
    QMutexLocker lock(&m_mutex);
    return m_loginFlag;
}

quint32 KXUserRecord::userType() const {
    QMutexLocker lock(&m_mutex);
    return m_userType;
}

void KXUserRecord::setUserType(quint32 value) {
    QMutexLocker lock(&m_mutex);
    m_userType = value;
}

quint32 KXUserRecord::secondary_vip_type() const {
    QMutexLocker lock(&m_mutex);
    return m_secondary_vip_type;
}

void KXUserRecord::setSecondary_vip_type(quint32 value) {
    QMutexLocker lock(&m_mutex);
    m_secondary_vip_type = value;
}

bool KXUserRecord::isMembership() const {
    QMutexLocker lock(&m_mutex);
    // Either type is enough: an Enterprise account whose secondary type is Member counts as a
    // membership.
    return isMembershipType(m_userType) || isMembershipType(m_secondary_vip_type);
}

QVariantMap KXUserRecord::userinfo() {
    {
        QMutexLocker lock(&m_mutex);
        if (!m_userinfo.isEmpty()) return m_userinfo;
    }
    // The archive is read without the lock, so other threads do not wait for it. A payload set
    // meanwhile wins, which is why emptiness is tested again below. A failed read stores nothing,
    // and the next call tries again.
    const std::optional<QVariantMap> archived =
        KXFileManager::sharedKXFileManager().returnDecryptDataByPathKey(kUserInfoArchive);
    if (!archived) return {};
    QMutexLocker lock(&m_mutex);
    if (m_userinfo.isEmpty()) m_userinfo = *archived;
    return m_userinfo;
}

void KXUserRecord::setUserinfo(const QVariantMap& value) {
    QMutexLocker lock(&m_mutex);
    m_userinfo = value;
}

QVariantMap KXUserRecord::recommendInfo() const {
    QMutexLocker lock(&m_mutex);
    if (!m_recommendInfo.isEmpty()) return m_recommendInfo;
    const QVariantList groups = m_bigTagInfo.value(QStringLiteral("show_list")).toList();
    return groups.isEmpty() ? QVariantMap() : groups.first().toMap();
}

void KXUserRecord::setRecommendInfo(const QVariantMap& value) {
    QMutexLocker lock(&m_mutex);
    m_recommendInfo = value;
}

void KXUserRecord::setWebFontLists(const QStringList& active, const QStringList& family) {
    QMutexLocker lock(&m_mutex);
    m_webActiveFontList = active;
    m_webFamilyFontList = family;
}

// The account types and the enterprise font ids keep their values here. The sign-out count goes up
// under the same lock, so whoever sees the new count also finds the user cleared.
void KXUserRecord::clearSignedInUser() {
    QMutexLocker lock(&m_mutex);
    m_loginFlag = false;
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
    ++m_signOuts;
}

quint64 KXUserRecord::signOuts() const {
    QMutexLocker lock(&m_mutex);
    return m_signOuts;
}

void KXUserRecord::endMembership() {
    QMutexLocker lock(&m_mutex);
    m_webActiveFontList.clear();
    m_webFamilyFontList.clear();
    // With Enterprise as the own type and Member as the secondary one, only the secondary becomes
    // NoMembership and the enterprise account stays.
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

void KXUserRecord::addEvipMemberFont(const QString& id) {
    // Test and append share one lock, so two threads cannot both add the same id.
    QMutexLocker lock(&m_mutex);
    if (!m_evipMemberFonts.contains(id)) m_evipMemberFonts.append(id);
}
