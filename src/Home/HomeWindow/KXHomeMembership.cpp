/*
 * Turns one snapshot of the user into what the window shows: image names, notice contents and
 * yes-or-no answers. current() reads the user centre and the defaults once, and the decisions then
 * work on that copy alone, so they agree with one another even if the user changes meanwhile.
 * Offers rest on the activity map, whose records are looked up by key and count as offered when
 * their day is not 0.
 */
#include "Home/HomeWindow/KXHomeMembership.h"

#include "Platform/Defaults/UserDefaults.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "UserCenter/KXUserCenterConfig.h"

namespace {

bool membershipIsTeam(quint32 type) {
    return type == 128 || type == 256;
}

// A missing key, or a value that is not a map, gives an empty record, so day() reads 0 and picture
// lookups come out empty.
QVariantMap membershipRecord(const QVariantMap& activity, const QString& key) {
    return activity.value(key).toMap();
}

}  // namespace

KXMembershipSnapshot KXMembershipSnapshot::current() {
    KXUserCenterConfig& user = KXUserCenterConfig::sharedKXUserCenterConfig();
    KXMembershipSnapshot s;
    s.userType = user.userType();
    s.secondaryType = user.secondary_vip_type();
    s.signedIn = user.islogin();
    // The trial state is stored as text; text that is not a number becomes 0.
    s.trialType = UserDefaults::standard().string(KXDefaultsKey::trial_type).toLongLong();
    s.activity = user.userTrialActivityInfo();
    s.hasActivity = !s.activity.isEmpty();
    s.isRegisterTheMember = user.isRegisterTheMember();
    s.isReceiveTheMember = user.isReceiveTheMember();
    return s;
}

qint64 KXHomeMembership::day(const QVariantMap& activity, const QString& key) {
    return membershipRecord(activity, key).value(QStringLiteral("day")).toLongLong();
}

bool KXHomeMembership::showsMark(quint32 userType) {
    return userType != 1 && userType != 2;
}

QString KXHomeMembership::markImage(quint32 userType) {
    // Types are compared whole, not bit by bit: 12, which is 4 and 8 together, matches no case and
    // gets the empty name.
    switch (userType) {
        case 16:
        case 32:
        case 64:
            return QStringLiteral("companySighType");
        case 4:
        case 8:
            return QStringLiteral("personalMemberSighType");
        case 128:
        case 256:
            return QStringLiteral("teamMemberSignType");
        default:
            return {};
    }
}

bool KXHomeMembership::seesOffers(quint32 t) {
    return t == 1 || t == 2 || t == 4 || t == 8 || membershipIsTeam(t);
}

bool KXHomeMembership::notEligible(const KXMembershipSnapshot& s) {
    if (!s.hasActivity || !s.signedIn || membershipIsTeam(s.userType) || membershipIsTeam(s.secondaryType))
        return false;
    // Registration decides before receipt: trial state 3 gives the notice when isRegisterTheMember
    // is set, but not when only isReceiveTheMember is; state 4 gives it for either.
    if (s.isRegisterTheMember) return s.trialType == 3 || s.trialType == 4 || s.trialType == 5;
    return s.isReceiveTheMember && s.trialType == 4;
}

// showReceive is set to true or left alone, never reset, so the caller must start it at false.
QString KXHomeMembership::offerImage(const KXMembershipSnapshot& s, const QStringList& claimRecords,
                                     bool* showReceive) {
    if (!s.hasActivity || !seesOffers(s.userType)) return {};
    QString image;
    const bool trialUsed = s.trialType == 3 || s.trialType == 4 || s.trialType == 5 || s.trialType == 9;
    const auto claimable = [&] {
        for (const QString& key : claimRecords)
            if (day(s.activity, key) != 0) return true;
        return false;
    };
    if (s.signedIn && !trialUsed && claimable()) {
        if (showReceive) *showReceive = true;
        image = QStringLiteral("homeReceiveMember");
    }
    // This case needs a visitor and the one above a signed-in user, so they never compete for
    // image.
    if (s.activity.contains(QStringLiteral("nav_memer_trial")) && !s.signedIn &&
        day(s.activity, QStringLiteral("nav_memer_trial")) != 0)
        image = QStringLiteral("homeRegisterHaveGift");
    return image;
}

QString KXHomeMembership::giftButtonImage(const KXMembershipSnapshot& s, bool* showReceive) {
    return offerImage(s, {QStringLiteral("new_user")}, showReceive);
}

// Unlike the gift button this also counts old_user: a signed-in user who sees offers, has an
// unused trial and is offered 7 days under old_user alone gets homeReceiveMember here but no gift
// button.
QString KXHomeMembership::trialOfferImage(const KXMembershipSnapshot& s, bool* showReceive) {
    return offerImage(s, {QStringLiteral("new_user"), QStringLiteral("old_user")}, showReceive);
}

QVariantMap KXHomeMembership::trialOfferInfo(const KXMembershipSnapshot& s) {
    if (s.signedIn)
        return {{QStringLiteral("alertImg"),
                 membershipRecord(s.activity, QStringLiteral("old_user")).value("popup_url")},
                {QStringLiteral("title"), QString()},
                {QStringLiteral("subTitle"), QString()}};
    return {{QStringLiteral("alertImg"),
             membershipRecord(s.activity, QStringLiteral("new_user")).value("popup_url")},
            {QStringLiteral("title"), QStringLiteral("立即注册")},
            {QStringLiteral("subTitle"), QString()}};
}

// A state other than 1, 2, 3 or 5, such as 4, has no record, and validUntilInfo() then returns an
// empty map.
QString KXHomeMembership::validUntilRecord(qint64 trialType) {
    if (trialType == 1 || trialType == 5) return QStringLiteral("new_user");
    if (trialType == 2 || trialType == 3) return QStringLiteral("old_user");
    return {};
}

QVariantMap KXHomeMembership::validUntilInfo(const KXMembershipSnapshot& s, const QString& expiry) {
    const quint32 t = s.userType;
    if (t != 1 && t != 2 && t != 4 && t != 8) return {};
    const QString key = validUntilRecord(s.trialType);
    if (key.isEmpty()) return {};
    const QString picture =
        membershipRecord(s.activity, key).value(QStringLiteral("popup_result_url")).toString();
    if (picture.isEmpty()) return {};
    return {{QStringLiteral("alertImg"), picture}, {QStringLiteral("showText"), expiry}};
}

// Being signed in is not asked for: a visitor of type 1 passes too when the coupon record has
// days.
bool KXHomeMembership::showsCoupon(const KXMembershipSnapshot& s) {
    return s.hasActivity && seesOffers(s.userType) && day(s.activity, QStringLiteral("user_new_coupon")) != 0;
}
