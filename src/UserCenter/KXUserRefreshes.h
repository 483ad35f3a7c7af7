#pragma once
// The refreshes that keep the signed-in user current with the service: the
// nightly refresh of the user payload and of the catalogue data, the purchase
// checks after the purchase window closed, and the offers and coupons that
// decide the lists' corner mark. Timers fire on a background thread; requests
// are sent and answers applied on the main thread.

#include "Platform/Blocks.h"
#include "ServiceCore/NetCore/KXHTTPREQUEST.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>

class KXHTTPBUSINESS;
class KXUserCenterConfig;

class KXUserRefreshes {
  public:
    explicit KXUserRefreshes(KXUserCenterConfig& user);
    ~KXUserRefreshes();

    // Schedules the nightly refreshes at the first call of a date between 00:00 and 01:30.
    void updateLoginInfo();
    void updateLoginInfoWithNet();
    void backGroundRefreshDB();
    // Six purchase checks, 20 seconds apart, stopping at the first that sees a new type.
    void updatePayMemberStateWithNet();
    void checkPayMemberState();
    // At sign-out: the purchase checks end, and the answers of refreshes still
    // under way are dropped (applied, they would sign the account back in).
    void endRefreshesOfAccount();
    // Fetches the offers and the coupon count; block gets getnewwordInfo once, on the main thread.
    void updateNewWordInfo(DictBlock block);
    QVariantMap getnewwordInfo();
    QStringList freshLoginInfoKeys() const;
    int payCount() const;

  private:
    // A login with the stored token; the answer's payload goes to applied when it is a success.
    void reloginWithToken(KXHTTPBUSINESS& business, std::function<void(const QVariantMap& payload)> applied,
                          KXHTTPFailBlock failed);
    // Applies a refresh answer; true when the user type or the secondary type changed.
    bool applyRefreshedPayload(const QVariantMap& payload);
    // The context the refresh answers of the signed-in account are bound to; gone at sign-out.
    const QObject* account();

    KXUserCenterConfig& m_user;
    mutable QMutex m_mutex;
    QStringList m_freshLoginInfoKeys;
    int m_payCount = 0;
    quint64 m_accountNumber = 0;               // counts the sign-outs
    std::unique_ptr<KXHTTPBUSINESS> m_httpsB;  // main thread only
    std::unique_ptr<QObject> m_account;        // main thread only
};
