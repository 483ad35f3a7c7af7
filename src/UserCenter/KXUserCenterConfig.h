#pragma once
// The signed-in user of this process, as one object for its callers: the user
// record (KXUserRecord: type, payload, the flags and lists the pages hold),
// with the operations of its three parts:
// - KXUserSignIn: applying a login payload and signing out;
// - KXUserMembership: membership days, the local end of a membership, the
//   web-font display flag, the member and enterprise fonts;
// - KXUserRefreshes: the nightly refresh, the purchase checks and the offers
//   and coupons behind the corner mark.
//
// Called on the main thread unless noted; the record's getters are safe from
// any thread and hand out copies.

#include "Platform/Blocks.h"
#include "UserCenter/KXUserCenterServices.h"
#include "UserCenter/KXUserRecord.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <optional>

class KXUserSignIn;
class KXUserMembership;
class KXUserRefreshes;

// Notifications the user record posts (no object).
namespace KXUserCenterNotification {
inline const QString UpdateWebFontListAtMidnight = QStringLiteral("UpdateWebFontListAtMidnight");
inline const QString UpdateMembershipRemainingDaysRemind =
    QStringLiteral("UpdateMembershipRemainingDaysRemind");
inline const QString UpdateNewWordAtMidnight = QStringLiteral("UpdateNewWordAtMidnight");
}  // namespace KXUserCenterNotification

// Its named timers.
namespace KXUserCenterTimer {
inline const QString freshLoginInfo = QStringLiteral("freshLoginInfo");
inline const QString backGroundRefreshDB = QStringLiteral("backGroundRefreshDB");
inline const QString freshPayState = QStringLiteral("freshPayState");
}  // namespace KXUserCenterTimer

class KXUserCenterConfig : public KXUserRecord {
  public:
    static KXUserCenterConfig& sharedKXUserCenterConfig();
    KXUserCenterConfig(const KXUserCenterConfig&) = delete;
    KXUserCenterConfig& operator=(const KXUserCenterConfig&) = delete;

    // --- signing in and out ---
    // Applies the user payload of a login answer; anything but a dictionary is ignored.
    void setUpUserconfigWithInfo(const QVariant& info);
    // Signs the user out locally.
    void removeUserInfo();
    void initUserType(const QVariant& text);
    void initSecondaryType(const QVariant& text);
    void initTrialType(const QVariant& value);
    void initUserConfig() {}

    // --- membership time ---
    // Whole days left of the membership ("user_expire"); -1 without an expiry date.
    int membershipRemainingDay() const;
    // Less than one day left (or over); sets endMember when it ends exactly now.
    bool isMemberLastDay();
    // Less than five days left.
    bool isMemberRemindDay() const;
    // Ends the membership locally.
    void logOutMember();

    // Seconds since 1970 of the start of a "yyyy-MM-dd" date (local time)
    // plus 32 hours; nothing for text that is no such date.
    static std::optional<qint64> getTimeStrWithString(const QString& date);
    // Seconds since 1970 now, plus eight hours.
    static qint64 getCrurrentTime();
    // The JSON value of a text; invalid when it does not parse (logged).
    static QVariant jsonstrToArrayWithStr(const QString& text);

    // --- web-font display flag, member and enterprise fonts ---
    // Refreshes "DisplayIsActivedFont" from the per-user settings file (asynchronous).
    void getSettingViewShowWebFontStateWithNet();
    bool settingViewShowWebFonts() const;
    void GetEvipMemberFonts();
    void processEvipMemberFontsWithDic(const QVariantMap& answer);
    void checkShouldLoadMemberFonts();
    void loginMember();
    void loadMemberActiveFontsWithActiveStr(const QString& activeStr);
    void unloadMemberActiveFontsWithActiveStr(const QString& activeStr);
    void unloadEvipMemberFonts();

    // --- scheduled refreshes ---
    // Schedules the nightly refreshes at the first call of a date between 00:00 and 01:30.
    void updateLoginInfo();
    void updateLoginInfoWithNet();
    void backGroundRefreshDB();
    // Six purchase checks, 20 seconds apart, stopping at the first that sees a new type.
    void updatePayMemberStateWithNet();
    // At sign-out: the purchase checks end and refreshes under way are not applied.
    void endRefreshesOfAccount();
    void checkPayMemberState();
    // Fetches the offers and the coupon count; block gets getnewwordInfo once, on the main thread.
    void updateNewWordInfo(DictBlock block);
    QVariantMap getnewwordInfo();
    QStringList freshLoginInfoKeys() const;
    int payCount() const;

  private:
    KXUserCenterConfig();
    ~KXUserCenterConfig();

    std::unique_ptr<KXUserSignIn> m_signIn;
    std::unique_ptr<KXUserMembership> m_membership;
    std::unique_ptr<KXUserRefreshes> m_refreshes;
};

// The signed-in user's record, as pages and services read it.
inline KXUserCenterConfig& user() {
    return KXUserCenterConfig::sharedKXUserCenterConfig();
}
