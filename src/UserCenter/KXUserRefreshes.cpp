/*
 * Keeps the signed-in user's data current by logging in again with the stored token, once a night
 * and in a short series after a purchase, and collects the offer and coupon data behind the
 * new-word mark. Both kinds of login go through reloginWithToken, and their payloads through
 * applyRefreshedPayload, which reports whether the account type changed. Timers only start the
 * work; requests are sent from the main thread. The mutex guards the refreshed dates, the count of
 * checks left and the account number, while the transport objects are used without it and so
 * belong to the main thread.
 */
#include "UserCenter/KXUserRefreshes.h"

#include "Platform/Clock/Clock.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Json/Json.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "ServiceCore/NetCore/KXHomeNotification.h"
#include "ServiceCore/NetCore/KXServiceAnswer.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "UserCenter/KXUserCenterScheduler.h"
#include "UserCenter/KXUserCenterServices.h"

#include <QMutexLocker>

namespace {

const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm");
// With a check every 20 seconds and the first one at once, the series covers about 100 seconds.
// The seventh wake-up finds the count at 0 and cancels the timer.
constexpr int kPurchaseChecks = 6;
constexpr double kPurchaseCheckInterval = 20;
constexpr quint32 kNightlyRefreshMaxDelay = 14400;
constexpr quint32 kCatalogueCheckMaxDelay = 3600;

QString nowText() {
    return Clock::current().now().toString(kDateTimeFormat);
}

void postNotification(const QString& name, const QVariantMap& userInfo = {}) {
    KXNotificationCenter::defaultCenter().post(name, userInfo);
}

std::shared_ptr<KXUserCenterScheduler> scheduler() {
    return KXUserCenterScheduler::currentShared();
}

QString payloadText(const QVariantMap& payload) {
    return QString::fromUtf8(Json::write(payload));
}

}  // namespace

KXUserRefreshes::KXUserRefreshes(KXUserCenterConfig& user) : m_user(user) {}
KXUserRefreshes::~KXUserRefreshes() = default;

void KXUserRefreshes::updateLoginInfo() {
    if (!m_user.islogin()) return;
    const QString now = nowText();
    const QString date = now.left(10);
    const QString time = now.mid(11, 5);
    // Minutes since midnight, taken from the fixed-width text: "00:42" gives 42 and "01:30" gives
    // 90, the last minute accepted below.
    const int minutes = time.left(2).toInt() * 60 + time.mid(3, 2).toInt();
    {
        QMutexLocker lock(&m_mutex);
        // Test and append happen under one lock, so two calls in the same night cannot both start
        // the tasks. The date is recorded only inside the time window, so a call at 02:00 does not
        // use up the day.
        if (m_freshLoginInfoKeys.contains(date)) return;
        if (minutes < 0 || minutes > 90) return;
        m_freshLoginInfoKeys.append(date);
    }

    // A random delay below four hours spreads the logins of many clients. Counted from 01:30 at
    // the latest, the refresh is due before 05:30.
    const quint32 delay = Random::current().bounded(kNightlyRefreshMaxDelay);
    KXLogDebug(QStringLiteral("*******************更新用户时间段符合 00：00---01：30 "
                              "，开启延时%1秒刷新用户信息任务，当前时间：%2*************")
                   .arg(delay)
                   .arg(now));
    scheduler()->execTask([this] { updateLoginInfoWithNet(); }, delay, 0, false,
                          KXUserCenterTimer::freshLoginInfo);
    const quint32 dbDelay = Random::current().bounded(kCatalogueCheckMaxDelay);
    scheduler()->execTask([this] { backGroundRefreshDB(); }, dbDelay, 0, false,
                          KXUserCenterTimer::backGroundRefreshDB);

    updateNewWordInfo(
        [](const QVariantMap&) { postNotification(KXUserCenterNotification::UpdateNewWordAtMidnight); });
}

void KXUserRefreshes::reloginWithToken(KXHTTPBUSINESS& business,
                                       std::function<void(const QVariantMap&)> applied,
                                       KXHTTPFailBlock failed) {
    // Both keys go as the empty text: a null text counts as nil and would leave them out,
    // and the service reads a login without them as no login with the token at all.
    const QString empty = QStringLiteral("");
    business.LoginWithName(
        empty, empty,
        [applied = std::move(applied)](const QVariantMap& answer) {
            // An answer that arrives but reports no success calls neither applied nor failed, so
            // callers must not count on one of the two running.
            if (KXServiceAnswer::isSuccess(answer))
                applied(answer.value(QStringLiteral("quorvel_data")).toMap());
        },
        std::move(failed));
}

bool KXUserRefreshes::applyRefreshedPayload(const QVariantMap& payload) {
    // Both types must be read before the payload is applied, since setUpUserconfigWithInfo may
    // change them and the comparison needs the old values.
    const quint32 type = m_user.userType();
    const quint32 secondary = m_user.secondary_vip_type();
    m_user.setUpUserconfigWithInfo(payload);
    const bool changed = type != m_user.userType() || secondary != m_user.secondary_vip_type();
    if (changed) {
        m_user.setNotShowTempMemberAlert(true);
        KXHomeNotification::post(KXHomeNotification::loginMessagePayload(payload));
        KXLogDebug(
            QStringLiteral("*******************用户信息更新成功，用户状态改变回首页**********************"));
    }
    return changed;
}

void KXUserRefreshes::updateLoginInfoWithNet() {
    KXLogDebug(QStringLiteral("*******************现在开始更新用户信息，当前时间：%1*********************")
                   .arg(nowText()));
    // The transport lives on the main thread; the timer that calls this does not.
    Dispatch::runOnMain([this] {
        KXHTTPBUSINESS business(account());
        reloginWithToken(
            business,
            [this](const QVariantMap& payload) {
                applyRefreshedPayload(payload);
                postNotification(KXUserCenterNotification::UpdateWebFontListAtMidnight);
                postNotification(KXUserCenterNotification::UpdateMembershipRemainingDaysRemind, payload);
                KXLogDebug(QStringLiteral("*******************用户信息更新成功，%1**********************")
                               .arg(payloadText(payload)));
            },
            [](const KXHTTPError&) {
                // Listeners are told after a failure too, but the reminder then carries an empty
                // map, so they must cope without a payload.
                postNotification(KXUserCenterNotification::UpdateWebFontListAtMidnight);
                postNotification(KXUserCenterNotification::UpdateMembershipRemainingDaysRemind);
            });
    });
}

void KXUserRefreshes::backGroundRefreshDB() {
    KXUserCenterServices::currentShared()->setUPINITData();
}

// The count is set before the timer starts, because the first check is due at once and would
// cancel the series if it found 0. Another purchase during a series puts the count back to 6.
void KXUserRefreshes::updatePayMemberStateWithNet() {
    {
        QMutexLocker lock(&m_mutex);
        m_payCount = kPurchaseChecks;
    }
    scheduler()->execTask([this] { checkPayMemberState(); }, 0, kPurchaseCheckInterval, true,
                          KXUserCenterTimer::freshPayState);
}

void KXUserRefreshes::checkPayMemberState() {
    quint64 signedIn = 0;
    {
        QMutexLocker lock(&m_mutex);
        if (m_payCount < 1) {
            // The lock is released first so that the scheduler is not called with the mutex held.
            lock.unlock();
            // The series is over: no reason to keep waking up every 20 seconds.
            scheduler()->cancelTask(KXUserCenterTimer::freshPayState);
            return;
        }
        // Counted down before the request is sent, so a failed login uses up a check as well. The
        // account number is read under the same lock for the comparison on the main thread.
        --m_payCount;
        signedIn = m_accountNumber;
    }
    Dispatch::runOnMain([this, signedIn] {
        {
            // A check that reaches the main thread after a sign-out is the signed-out account's.
            QMutexLocker lock(&m_mutex);
            if (signedIn != m_accountNumber) return;
        }
        if (!m_httpsB) m_httpsB = std::make_unique<KXHTTPBUSINESS>(account());
        reloginWithToken(
            *m_httpsB,
            [this](const QVariantMap& payload) {
                if (applyRefreshedPayload(payload)) {
                    {
                        QMutexLocker lock(&m_mutex);
                        // A changed type means the purchase has arrived; with the count at 0 the
                        // next wake-up cancels the timer instead of logging in again.
                        m_payCount = 0;
                    }
                    postNotification(KXUserCenterNotification::UpdateWebFontListAtMidnight);
                }
                KXLogDebug(QStringLiteral("*******************用户信息更新成功，%1**********************")
                               .arg(payloadText(payload)));
            },
            [](const KXHTTPError&) {});
    });
}

// Must run on the main thread, where checkPayMemberState creates and uses m_httpsB. The account
// number goes up first, so a check already waiting for the main thread gives up; then the timer is
// stopped and the transport objects are dropped. The next call of account() creates a new object.
void KXUserRefreshes::endRefreshesOfAccount() {
    {
        QMutexLocker lock(&m_mutex);
        m_payCount = 0;
        ++m_accountNumber;
    }
    scheduler()->cancelTask(KXUserCenterTimer::freshPayState);
    m_httpsB.reset();
    m_account.reset();
}

const QObject* KXUserRefreshes::account() {
    if (!m_account) m_account = std::make_unique<QObject>();
    return m_account.get();
}

// Runs two requests side by side and calls the block once, when both have been answered, whether
// they succeeded or failed. The copies of answered share one counter, which needs no lock because
// everything here stays on the main thread. Without a block, getnewwordInfo is not called either,
// and the mark type stays as it was.
void KXUserRefreshes::updateNewWordInfo(DictBlock block) {
    if (!Dispatch::isMainThread()) {
        Dispatch::onMain([this, block = std::move(block)]() mutable { updateNewWordInfo(std::move(block)); });
        return;
    }
    // Outstanding answers; read and changed on the main thread only.
    auto outstanding = std::make_shared<int>(2);
    auto answered = [this, outstanding, block = std::move(block)] {
        if (--*outstanding == 0 && block) block(getnewwordInfo());
    };

    KXHTTPBUSINESS offers;
    offers.getUserTrialActivitySuceess(
        [this, answered](const QVariantMap& answer) {
            QVariantMap byName;
            if (KXServiceAnswer::isSuccess(answer))
                for (const QVariant& offer : answer.value(QStringLiteral("quorvel_data")).toList())
                    byName.insert(Json::toText(offer.toMap().value(QStringLiteral("name"))), offer);
            // An answer without success stores an empty map and so removes earlier offers, whereas
            // a failed request leaves them in place.
            m_user.setUserTrialActivityInfo(byName);
            answered();
        },
        [answered](const KXHTTPError&) { answered(); });

    if (!m_user.islogin()) {
        // Without a login the second request is not sent, so its share of the counter is settled
        // here; otherwise the block would never run.
        answered();
        return;
    }
    KXHTTPBUSINESS extend;
    extend.getUsderExtendInfoSuceess(
        [this, answered](const QVariantMap& answer) {
            if (KXServiceAnswer::isSuccess(answer))
                m_user.setCoupon_num(Json::toInt(answer.value(QStringLiteral("quorvel_data"))
                                                     .toMap()
                                                     .value(QStringLiteral("coupon_num"))));
            answered();
        },
        [answered](const KXHTTPError&) { answered(); });
}

// Coupons take precedence over the offer: a font_new_coupon offer with day 3 and no coupons gives
// type 2, the same offer with 2 coupons gives type 3, and neither gives 0. The type is also stored
// in the user record.
QVariantMap KXUserRefreshes::getnewwordInfo() {
    quint32 type = 0;
    const QVariant coupon = m_user.userTrialActivityInfo().value(QStringLiteral("font_new_coupon"));
    if (coupon.isValid() && Json::toInt(coupon.toMap().value(QStringLiteral("day"))) != 0) type = 2;
    const qint64 coupons = m_user.coupon_num();
    if (coupons != 0) type = 3;
    m_user.setSubMarkViewType(type);
    return {{QStringLiteral("type"), type}, {QStringLiteral("coupon_num"), coupons}};
}

QStringList KXUserRefreshes::freshLoginInfoKeys() const {
    QMutexLocker lock(&m_mutex);
    return m_freshLoginInfoKeys;
}

int KXUserRefreshes::payCount() const {
    QMutexLocker lock(&m_mutex);
    return m_payCount;
}
