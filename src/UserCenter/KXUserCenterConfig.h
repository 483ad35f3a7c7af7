#pragma once
// The signed-in user of this process: login token and user payload, user type
// and membership, the server-given addresses kept in the user defaults, the
// collections, tags and web-activated font lists held for the pages, and the
// scheduled refreshes that keep all of it current with the service.
//
// Called on the main thread unless noted; the getters are safe from any thread
// (catalogue queries read the user from their own threads) and hand out copies.

#include "Platform/Blocks.h"
#include "UserCenter/KXUserCenterServices.h"

#include "Platform/LockedProperty.h"

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <optional>

class KXHTTPBUSINESS;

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

class KXUserCenterConfig {
  public:
    // One bit value per kind of account.
    enum UserType : quint32 {
        NotLoggedIn = 1,
        NoMembership = 2,
        Member = 4,
        TrialMember = 8,
        Enterprise = 16,
        AdvertMaster = 32,
        AdvertSub = 64,
        GroupMaster = 128,
        GroupSub = 256,
    };

    static KXUserCenterConfig& sharedKXUserCenterConfig();
    KXUserCenterConfig(const KXUserCenterConfig&) = delete;
    KXUserCenterConfig& operator=(const KXUserCenterConfig&) = delete;

    // The type of a payload "vip_type" text: empty or absent is 2; nothing for
    // a text the program does not know.
    static std::optional<quint32> userTypeForText(const QVariant& text);

    // --- signing in and out ---
    // Applies the user payload of a login answer; anything but a dictionary is ignored.
    void setUpUserconfigWithInfo(const QVariant& info);
    // Signs the user out locally.
    void removeUserInfo();
    void initUserType(const QVariant& text);
    void initSecondaryType(const QVariant& text);
    void initTrialType(const QVariant& value);
    void initUserConfig() {}

    // A login token is stored.
    bool islogin() const;
    // The in-memory signed-in flag (set at sign-in, cleared at sign-out).
    void setIslogin(bool value);
    bool isLoggedInFlag() const;

    quint32 userType() const;
    void setUserType(quint32 value);
    quint32 secondary_vip_type() const;
    void setSecondary_vip_type(quint32 value);
    bool isMembership() const;

    // The last user payload; read from the automatic sign-in archive when none is in memory.
    QVariantMap userinfo();
    void setUserinfo(const QVariantMap& value);
    // The recommendation context; the first "show_list" group of bigTagInfo when none is set.
    QVariantMap recommendInfo() const;
    void setRecommendInfo(const QVariantMap& value);
    // Replaces both web lists at once, so a reader sees the old pair or the new one.
    void setWebFontLists(const QStringList& active, const QStringList& family);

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
    void checkPayMemberState();
    // Fetches the offers and the coupon count; block gets getnewwordInfo once, on the main thread.
    void updateNewWordInfo(DictBlock block);
    QVariantMap getnewwordInfo();
    QStringList freshLoginInfoKeys() const;
    int payCount() const;

    KX_LOCKED_PROPERTY(bool, isAutologin, setIsAutologin)
    KX_LOCKED_PROPERTY(bool, isRemPwd, setIsRemPwd)
    KX_LOCKED_PROPERTY(qint64, trial_type, setTrial_type)
    KX_LOCKED_PROPERTY(QString, uid, setUid)
    KX_LOCKED_PROPERTY(QString, userName, setUserName)
    KX_LOCKED_PROPERTY(QVariantMap, vipinfo, setVipinfo)
    KX_LOCKED_PROPERTY(QVariantMap, secondVipinfo, setSecondVipinfo)
    KX_LOCKED_PROPERTY(bool, is_agreement, setIs_agreement)
    KX_LOCKED_PROPERTY(bool, isRegisterTheMember, setIsRegisterTheMember)
    KX_LOCKED_PROPERTY(bool, isReceiveTheMember, setIsReceiveTheMember)
    KX_LOCKED_PROPERTY(bool, isShowReceiveMember, setIsShowReceiveMember)
    KX_LOCKED_PROPERTY(bool, isDisagreeAgreement, setIsDisagreeAgreement)
    KX_LOCKED_PROPERTY(bool, notShowTempMemberAlert, setNotShowTempMemberAlert)
    KX_LOCKED_PROPERTY(bool, isEndMember, setEndMember)
    KX_LOCKED_PROPERTY(bool, isRefreshWebFontList, setIsRefreshWebFontList)
    KX_LOCKED_PROPERTY(QStringList, webActiveFontList, setWebActiveFontList)
    KX_LOCKED_PROPERTY(QStringList, webFamilyFontList, setWebFamilyFontList)
    KX_LOCKED_PROPERTY(QStringList, evipMemberFonts, setEvipMemberFonts)
    KX_LOCKED_PROPERTY(QVariantList, myPraiseArray, setMyPraiseArray)
    KX_LOCKED_PROPERTY(QVariantList, groupsInfo, setGroupsInfo)
    KX_LOCKED_PROPERTY(QVariantList, followsArray, setFollowsArray)
    KX_LOCKED_PROPERTY(QVariantList, cloudFontsA, setCloudFontsA)
    KX_LOCKED_PROPERTY(QVariantList, selectedCloudFontA, setSelectedCloudFontA)
    KX_LOCKED_PROPERTY(QVariantList, alredyUploadCloudFontA, setAlredyUploadCloudFontA)
    KX_LOCKED_PROPERTY(QVariantMap, evipInfo, setEvipInfo)
    KX_LOCKED_PROPERTY(QVariantMap, origEvipfonts, setOrigEvipfonts)
    KX_LOCKED_PROPERTY(QVariantList, vipFilterTags, setVipFilterTags)
    KX_LOCKED_PROPERTY(QVariantList, myfontFilterTags, setMyfontFilterTags)
    KX_LOCKED_PROPERTY(QVariantMap, bigTagInfo, setBigTagInfo)
    KX_LOCKED_PROPERTY(QVariantMap, userTrialActivityInfo, setUserTrialActivityInfo)
    KX_LOCKED_PROPERTY(qint64, coupon_num, setCoupon_num)
    KX_LOCKED_PROPERTY(quint32, subMarkViewType, setSubMarkViewType)
    KX_LOCKED_PROPERTY(QVariantMap, OSS_InfoD, setOSS_InfoD)

  private:
    KXUserCenterConfig();
    ~KXUserCenterConfig();

    std::optional<qint64> leftSeconds() const;
    // Applies a refresh answer; true when the user type or the secondary type changed.
    bool applyRefreshedPayload(const QVariantMap& payload);
    void addEvipMemberFonts(const KXUserCatalogueFont& font, const QStringList& memberList);
    void storeWebFontDisplayFlag(bool read, const QByteArray& body);

    mutable QMutex m_mutex;
    bool m_loginFlag = false;
    quint32 m_userType = NotLoggedIn;
    quint32 m_secondary_vip_type = NotLoggedIn;
    QVariantMap m_userinfo;
    QVariantMap m_recommendInfo;
    QStringList m_freshLoginInfoKeys;
    int m_payCount = 0;
    std::unique_ptr<KXHTTPBUSINESS> m_httpsB;  // main thread only
};
