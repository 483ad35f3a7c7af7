#pragma once
// What the process knows of the signed-in user: the type and membership kind,
// the last user payload, the flags and lists the pages set and read. Plain
// state with no behaviour beyond reading the automatic sign-in archive; the
// sign-in, membership and refresh classes change it. Every accessor is safe
// from any thread (catalogue queries read the user from their own threads)
// and hands out copies.

#include "Platform/LockedProperty.h"

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

class KXUserRecord {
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

    KXUserRecord(const KXUserRecord&) = delete;
    KXUserRecord& operator=(const KXUserRecord&) = delete;

    // The type of a payload "vip_type" text: empty or absent is 2; nothing for
    // a text the program does not know.
    static std::optional<quint32> userTypeForText(const QVariant& text);
    // Personal, trial and team memberships; enterprise and advertising accounts are none.
    static bool isMembershipType(quint32 type);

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

  protected:
    KXUserRecord() = default;
    ~KXUserRecord() = default;

  private:
    friend class KXUserSignIn;
    friend class KXUserMembership;
    friend class KXUserRefreshes;

    // Sign-out: the in-memory user, its lists and the signed-in flag, in one step.
    void clearSignedInUser();
    // Ends the membership kind: the secondary type when that was the membership,
    // else the own type, goes to "no membership"; the offer flags and web lists are cleared.
    void endMembership();
    // Adds an enterprise font id once (registrations run on a pool thread).
    void addEvipMemberFont(const QString& id);
    // How many sign-outs the process has seen: an answer to a request sent
    // before the last one belongs to a user who is gone.
    quint64 signOuts() const;

    bool m_loginFlag = false;
    quint64 m_signOuts = 0;
    quint32 m_userType = NotLoggedIn;
    quint32 m_secondary_vip_type = NotLoggedIn;
    QVariantMap m_userinfo;
    QVariantMap m_recommendInfo;
    mutable QMutex m_mutex;
};
