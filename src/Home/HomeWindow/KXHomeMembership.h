#pragma once
// What the navigation shows for the signed-in user's membership and the
// service's current offers: the mark on the avatar, the gift button, the trial
// offer, the valid-until notice, the coupon button and the not-eligible
// notice. Pure decisions over one snapshot of the user; the controller acts
// on them.

#include <QString>
#include <QStringList>
#include <QVariantMap>

struct KXMembershipSnapshot {
    quint32 userType = 1;       // bit values of KXUserRecord::UserType
    quint32 secondaryType = 1;  // secondary membership kind
    bool signedIn = false;
    qint64 trialType = 0;  // the user's trial state ("trial_type")
    QVariantMap activity;  // userTrialActivityInfo; empty: the service sent none
    bool hasActivity = false;
    bool isRegisterTheMember = false;
    bool isReceiveTheMember = false;

    // The current user of the process.
    static KXMembershipSnapshot current();
};

class KXHomeMembership {
  public:
    // The mark on the avatar: hidden for types 1 and 2; otherwise its image,
    // or an empty name for a type without one (the previous image stays).
    static bool showsMark(quint32 userType);
    static QString markImage(quint32 userType);

    // The types that see offers: 1, 2, 4, 8, 128, 256.
    static bool seesOffers(quint32 userType);

    // The not-eligible notice after claiming or registering for the trial.
    static bool notEligible(const KXMembershipSnapshot& s);
    // The gift button's image; empty: no button. showReceive is set when the
    // receive prompt is due.
    static QString giftButtonImage(const KXMembershipSnapshot& s, bool* showReceive = nullptr);
    // The trial offer's image name (empty: no offer) and its information.
    static QString trialOfferImage(const KXMembershipSnapshot& s, bool* showReceive = nullptr);
    static QVariantMap trialOfferInfo(const KXMembershipSnapshot& s);
    // The promotion record the valid-until notice shows ("new_user", "old_user"
    // or empty), and the notice's information (empty: the notice stays bare).
    static QString validUntilRecord(qint64 trialType);
    static QVariantMap validUntilInfo(const KXMembershipSnapshot& s, const QString& expiry);
    // The coupon button is shown.
    static bool showsCoupon(const KXMembershipSnapshot& s);

    // The value of activity[key]["day"] as an integer (0 when absent).
    static qint64 day(const QVariantMap& activity, const QString& key);

  private:
    // The claim image for a signed-in user whose trial is unused while one of
    // claimRecords offers days; the register image for a visitor offered days.
    static QString offerImage(const KXMembershipSnapshot& s, const QStringList& claimRecords,
                              bool* showReceive);
};
