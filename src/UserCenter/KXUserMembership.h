#pragma once
// The membership of the signed-in user: the days left and the reminders, the
// local end of a membership, the web-font display flag, and the member and
// enterprise fonts registered for the login session. Main thread unless noted.

#include "UserCenter/KXUserCenterServices.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <optional>

class KXUserCenterConfig;

class KXUserMembership {
  public:
    explicit KXUserMembership(KXUserCenterConfig& user) : m_user(user) {}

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

    // Refreshes "DisplayIsActivedFont" from the per-user settings file (asynchronous).
    void getSettingViewShowWebFontStateWithNet();
    bool settingViewShowWebFonts() const;

    void GetEvipMemberFonts();
    void processEvipMemberFontsWithDic(const QVariantMap& answer);
    void checkShouldLoadMemberFonts();
    void loginMember();
    // Registers the cached member fonts of the comma list, on a pool thread.
    void loadMemberActiveFontsWithActiveStr(const QString& activeStr);
    void unloadMemberActiveFontsWithActiveStr(const QString& activeStr);
    void unloadEvipMemberFonts();

  private:
    std::optional<qint64> leftSeconds() const;
    void addEvipMemberFonts(const KXUserCatalogueFont& font, const QStringList& memberList);
    void storeWebFontDisplayFlag(bool read, const QByteArray& body);

    KXUserCenterConfig& m_user;
};
