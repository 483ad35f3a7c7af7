/*
 * Runs the WeChat code and status requests for the login pages through one shared object. Each
 * request raises m_underWay when sent and lowers it through leave() when it succeeds or fails. A
 * status check that meets a request under way is parked in m_waiting, and leave() sends it once
 * the count is back at 0. The budget is set from outside through setBudget; here it is only read,
 * and set to 0 on a confirmed sign-in.
 */
#include "Login/KXWechatLoginPoll.h"

#include "Login/KXLoginViewController.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Json/Json.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "ServiceCore/NetCore/KXHomeNotification.h"
#include "UserCenter/KXUserCenterConfig.h"

KXWechatLoginPoll& KXWechatLoginPoll::shared() {
    static KXWechatLoginPoll* poll = new KXWechatLoginPoll();  // lives as long as the process
    return *poll;
}

// Defined here, where KXHTTPBUSINESS is a complete type, because the unique_ptr member needs that
// to delete it.
KXWechatLoginPoll::KXWechatLoginPoll() = default;
KXWechatLoginPoll::~KXWechatLoginPoll() = default;

KXHTTPBUSINESS& KXWechatLoginPoll::business() {
    if (!m_business) m_business = std::make_unique<KXHTTPBUSINESS>();
    return *m_business;
}

void KXWechatLoginPoll::requestCode(KXLoginViewController* page, quint64 requestId) {
    QPointer<KXLoginViewController> target(page);
    // Each increment needs exactly one leave(), so both callbacks call it; a missed one would hold
    // back status checks for good.
    ++m_underWay;
    business().getWeChatCodeSuceess(
        Dispatch::bound(this,
                        [this, target, requestId](const QVariantMap& answer) {
                            leave();
                            if (Json::toInt(answer.value(QStringLiteral("errcode")), -1) != 0) return;
                            if (target)
                                target->applyCode(requestId,
                                                  answer.value(QStringLiteral("quorvel_data")).toMap());
                        }),
        Dispatch::bound(this, [this](const KXHTTPError&) { leave(); }));
}

void KXWechatLoginPoll::requestStatus(KXLoginViewController* page) {
    if (m_underWay > 0) {
        // Only the latest page is kept: three checks during one request end in a single status
        // request, for the page that asked last.
        m_waiting = page;
        return;
    }
    sendStatus(page);
}

// The page must not be null. Its ticket is read when the request is sent, so a parked check uses
// the ticket the page has by then.
void KXWechatLoginPoll::sendStatus(KXLoginViewController* page) {
    QPointer<KXLoginViewController> target(page);
    KXLogDebug(QStringLiteral("--------登录"));
    ++m_underWay;
    ++m_statusSent;
    business().loginWithWeChatTicket(
        page->ticket(),
        Dispatch::bound(this,
                        [this, target](const QVariantMap& answer) {
                            const bool confirmed =
                                Json::toInt(answer.value(QStringLiteral("errcode")), -1) == 0;
                            // Polling ended meanwhile (confirmed, expired, switched, closed): too late.
                            if (confirmed && m_budget > 0) {
                                // The budget and the waiting check are cleared before anything is
                                // posted, so handlers already find polling stopped and leave()
                                // below sends nothing more.
                                m_budget = 0;
                                m_waiting = nullptr;
                                const QVariantMap data = answer.value(QStringLiteral("quorvel_data")).toMap();
                                KXHomeNotification::post(KXHomeNotification::loginMessagePayload(
                                    data.value(QStringLiteral("userinfo")).toMap()));
                                KXUserCenterConfig::sharedKXUserCenterConfig().setIsAutologin(true);
                                // The sign-in above counts even if the page has been closed
                                // meanwhile; only its own notice is skipped.
                                if (target) target->signedIn();
                            }
                            leave();
                        }),
        Dispatch::bound(this, [this](const KXHTTPError&) { leave(); }));
}

void KXWechatLoginPoll::leave() {
    if (m_underWay > 0) --m_underWay;
    // With a code and a status request under way the count is 2; the first answer lowers it to 1
    // and returns here, the second reaches 0 and lets the waiting check go.
    if (m_underWay > 0 || !m_waiting) return;
    QPointer<KXLoginViewController> waiting = m_waiting;
    m_waiting = nullptr;
    // A check parked before polling stopped is dropped here.
    if (m_budget > 0 && waiting) sendStatus(waiting);
}
