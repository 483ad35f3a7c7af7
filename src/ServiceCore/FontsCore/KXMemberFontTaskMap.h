#pragma once
// The member-font gate: decides what a user who may not use a member font
// sees next (login window; trial offer, phone binding, membership agreement or
// offer to join; purchase window), remembers from where the user was led to
// the purchase window (the open-member code) and reports it when that window
// opens. The pages are reached through KXMemberGatePages. One per process;
// main thread only.

#include <QMutex>
#include <QString>
#include <QVariantMap>

// Posted with no payload when a signed-out user clicks a row's member mark;
// the main window answers with its sign-in or trial step.
inline const QString KXRecomDailviewOpenMemberNotification = QStringLiteral("kxrecomDailviewOpenMember");
// Posted with no payload after a claimed trial made the user a member.
inline const QString KXHomeOlduserBindPhoneNotification = QStringLiteral("homeOlduserBindPhone");

class KXMemberFontTaskMap {
  public:
    static KXMemberFontTaskMap& sharedKXMemberFontTaskMap();
    KXMemberFontTaskMap(const KXMemberFontTaskMap&) = delete;
    KXMemberFontTaskMap& operator=(const KXMemberFontTaskMap&) = delete;

    // The place the user was last led towards buying from; "1" until set.
    QString openMemberNum() const;
    void setOpenMemberNum(const QString& code);
    unsigned fromType() const { return 0; }

    // A click on a member font.
    void memberFontClick();
    // A click on a row's member mark.
    void memberFlagClick();
    // A banner or button offering membership.
    void listTitleViewOpenMember();
    // The login window of login type 1 (an open one is switched instead).
    void loginTask();
    // The purchase window, unless one is open; reports the code.
    void openMemberTask();
    // The offer to join, unless it is the topmost dialog already; sets the code "3".
    void showMemberJoinAlertView();
    // The user accepted the trial offer.
    void getTrialMemberTask();
    // The service's answer to the trial claim.
    void checkOldUserTrialActivityInfo(const QVariantMap& answer);
    // Signs in again with the stored token and announces the new membership.
    void updataMemerWithLogin();
    // Reports the open-member code to the service (answer ignored).
    void uploadOpenMemberLog();
    // True when the member-font store holds the font.
    bool CheckMemoryFontsWithFontID(int fontid) const;
    void checkActivityType() {}

  private:
    KXMemberFontTaskMap() = default;

    mutable QMutex m_mutex;
    QString m_openMemberNum = QStringLiteral("1");
};
