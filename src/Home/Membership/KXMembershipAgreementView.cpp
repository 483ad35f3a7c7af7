/*
 * Lays a card with the service's agreement over a dimmed page and turns the user's answer into
 * requests and notifications. The constructor builds the card and starts a count-down that keeps
 * the agree button disabled until it ends. Agreeing claims the trial and, if that succeeds, signs
 * in again; the view type decides which notifications go out. Disagreeing or a failed claim goes
 * through getMemberFaild, a failed sign-in through networkErrorToast. All these endings lead to
 * removeOverlay, which acts once.
 */
#include "Home/Membership/KXMembershipAgreementView.h"

#include "App/KXWebEngineStart.h"
#include "Home/HomeGuide/KXHomeOverlay.h"
#include "Home/HomeWindow/KXHomeViewController.h"
#include "Home/Membership/KXMembershipOpeners.h"
#include "Login/KXNoPassAlertView.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Dispatch/DispatchTimer.h"
#include "Platform/Json/Json.h"
#include "Platform/Keychain/Keychain.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "ServiceCore/NetCore/KXHomeNotification.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Toast/KXToast.h"

#include <QLabel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

const QString KXMembershipAgreementView::disagreeToast = QStringLiteral("未同意协议无法领取会员权益");
const QString KXMembershipAgreementView::networkToast = QStringLiteral("网络不好，请稍后再试");

namespace {

int& countDownIntervalMs() {
    static int ms = 1000;
    return ms;
}

const QColor kActive(255, 224, 43);
const QColor kActiveHover(255, 216, 32);
const QColor kCounting(237, 237, 237);

// An answer with no usable errcode reads as -1 and so counts as a failure, since the callers take
// 0 alone as success.
int errcodeOf(const QVariantMap& answer) {
    return Json::toInt(answer.value(QStringLiteral("errcode")), -1);
}

}  // namespace

void KXMembershipAgreementView::setCountDownIntervalMs(int ms) {
    countDownIntervalMs() = ms;
}

KXMembershipAgreementView::KXMembershipAgreementView(QWidget* parent)
    : KXBaseView(parent), m_business(std::make_unique<KXHTTPBUSINESS>(this)) {
    setObjectName(QStringLiteral("KXMembershipAgreementView"));
    setUPUI();
    startWithTime(5, QStringLiteral("同意(5s)"), QStringLiteral("同意"), kActive, kCounting);
}

KXMembershipAgreementView::~KXMembershipAgreementView() {
    if (m_timer) m_timer->cancel();
    // m_bgView owns the view and would otherwise delete it only in the base destructors, where the
    // order against m_profile depends on the child list. The pointer is null when the engine did
    // not start, which delete accepts.
    delete m_webView;  // the page goes before its profile
    m_webView = nullptr;
}

void KXMembershipAgreementView::setUPUI() {
    setLayerBackgroundColor(QColor(0, 0, 0, 178));  // black at 70 %

    m_bgView = new KXBaseView(this);
    m_bgView->setObjectName(QStringLiteral("bgView"));
    m_bgView->setLayerBackgroundColor(Qt::white);
    m_bgView->setLayerCornerRadius(4);
    Layout::anchor(m_bgView).top(kCardTop).left(20).right(20).height(440);

    auto* title = new KXLabel(QStringLiteral("会员服务协议"), m_bgView);
    title->setObjectName(QStringLiteral("titleLabel"));
    title->setFont(boldSystemFontOfSize(16));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("color: rgb(51, 51, 51);"));
    Layout::anchor(title).top(16).left(20).right(20).height(22);

    // The service's agreement page; it gets no bridge to the program.
    if (KXWebEngineStart::ready()) {
        // A profile built with just a parent is off the record, so the page leaves no cookies or
        // cache on disk. The page is a child of the view and goes when the view is deleted.
        m_profile = new QWebEngineProfile(this);
        m_webView = new QWebEngineView(m_bgView);
        m_webView->setPage(new QWebEnginePage(m_profile, m_webView));
        Layout::anchor(m_webView).left(25).right(25).top(50).bottom(95);
        KXWebEngineStart::watch(m_webView);
        const QString address = UserDefaults::standard().string(KXDefaultsKey::member_server);
        const QUrl url(address);
        if (!address.isEmpty() && url.isValid()) m_webView->load(url);
    } else {
        // The message gets the margins the web view would have, so the rest of the card stays the
        // same.
        KXWebEngineStart::showFailure(m_bgView, QMargins(25, 50, 25, 95));
    }

    m_disagreeBtn = new KXBaseButton(m_bgView);
    m_disagreeBtn->setObjectName(QStringLiteral("disagreeBtn"));
    m_disagreeBtn->setTitle(QStringLiteral("不同意"));
    m_disagreeBtn->setNormalBgColor(QColor(250, 250, 250));
    m_disagreeBtn->setLayerCornerRadius(3);
    m_disagreeBtn->setTitleColor(QColor(180, 180, 180), 13);
    m_disagreeBtn->setKXBaseButtonAlignment(Qt::AlignCenter);
    m_disagreeBtn->setDelegate(this);
    connect(m_disagreeBtn, &QAbstractButton::clicked, this, [this] { disagreeBtnclick(); });
    // The button centres lie 70 to either side of the middle; at a width of 120 they span -130 to
    // -10 and 10 to 130, which leaves a gap of 20.
    Layout::anchor(m_disagreeBtn).bottom(30).size(120, 36).centerX(-70);

    m_sureBtn = new KXBaseButton(m_bgView);
    m_sureBtn->setObjectName(QStringLiteral("sureBtn"));
    m_sureBtn->setLayerCornerRadius(3);
    m_sureBtn->setDelegate(this);
    connect(m_sureBtn, &QAbstractButton::clicked, this, [this] { sureBtnClick(); });
    Layout::anchor(m_sureBtn).bottom(30).size(120, 36).centerX(70);
    setSureActive(false);
}

void KXMembershipAgreementView::setSureActive(bool active) {
    if (active) {
        m_sureBtn->setNormalBgColor(kActive);
        m_sureBtn->setTitleColor(QColor(68, 68, 68), 14);
    } else {
        m_sureBtn->setNormalBgColor(kCounting);
        m_sureBtn->setTitleColor(QColor(0, 8, 136), 14);
    }
    m_sureBtn->setKXBaseButtonAlignment(Qt::AlignCenter);
}

// time must be at least 1: countDownTick ignores a count of 0 or less, so the button would stay
// disabled. A restart cancels the earlier timer, or both would count m_remaining down.
void KXMembershipAgreementView::startWithTime(int time, const QString& title, const QString& countDownTitle,
                                              const QColor&, const QColor&) {
    if (m_timer) m_timer->cancel();
    m_remaining = time;
    m_countDownTitle = countDownTitle;
    m_sureBtn->setTitle(title);
    m_sureBtn->setEnabled(false);
    m_timer =
        Dispatch::DispatchTimer::start(this, 0, countDownIntervalMs(), true, [this] { countDownTick(); });
}

// From 5, the immediate firing shows 4, the next three show 3, 2 and 1, and the fifth finds 1 and
// activates the button: five firings with four intervals between them, so four seconds at the
// default 1000 ms.
void KXMembershipAgreementView::countDownTick() {
    if (m_remaining == 1) {
        if (m_timer) m_timer->cancel();
        m_remaining = 0;
        m_sureBtn->setTitle(m_countDownTitle);
        setSureActive(true);
        m_sureBtn->setEnabled(true);
        return;
    }
    if (m_remaining <= 0) return;
    --m_remaining;
    m_sureBtn->setTitle(QStringLiteral("同意(%1s)").arg(m_remaining));
    setSureActive(false);
    m_sureBtn->setEnabled(false);
}

void KXMembershipAgreementView::kxbasebuttonMouseEntered(KXBaseButton* button) {
    // During the count-down or a running request the button is disabled and keeps its colour under
    // the mouse.
    if (button == m_sureBtn && m_sureBtn->isEnabled()) m_sureBtn->setLayerBackgroundColor(kActiveHover);
    if (button == m_disagreeBtn) m_disagreeBtn->setTitleColor(QColor(102, 102, 102), 13);
}

void KXMembershipAgreementView::kxbasebuttonMouseExited(KXBaseButton* button) {
    if (button == m_sureBtn && m_sureBtn->isEnabled()) m_sureBtn->setLayerBackgroundColor(kActive);
    if (button == m_disagreeBtn) m_disagreeBtn->setTitleColor(QColor(180, 180, 180), 13);
}

void KXMembershipAgreementView::sureBtnClick() {
    if (!m_sureBtn->isEnabled()) return;
    m_sureBtn->setEnabled(false);
    getMemberRequest();
}

// Sends two requests in a row: the claim and, from its success handler, the sign-in. A claim the
// service refuses shows the service's message and ends in getMemberFaild; a claim whose request
// fails ends there without a message.
void KXMembershipAgreementView::getMemberRequest() {
    m_sureBtn->setEnabled(false);
    m_business->getOldUserTrialActivitySuceess(
        [this](const QVariantMap& answer) {
            if (errcodeOf(answer) != 0) {
                if (QWidget* host = parentWidget()) {
                    // The alert is laid on the host, not on this view, so it stays when
                    // getMemberFaild removes the overlay.
                    auto* alert = new KXNoPassAlertView(host);
                    alert->errorInfo(answer.value(QStringLiteral("message")).toString());
                    KXHomeOverlay::layOver(host, alert);
                }
                getMemberFaild();
                return;
            }
            m_business->LoginWithName(
                QString(""), QString(""),
                [this](const QVariantMap& login) {
                    // The claim has gone through by now, so a failed sign-in does not use
                    // getMemberFaild, which would post the notifications of a refusal.
                    if (errcodeOf(login) != 0) return networkErrorToast();
                    const QVariantMap payload = login.value(QStringLiteral("quorvel_data")).toMap();
                    KXHomeNotification::post(KXHomeNotification::newUserPayload(payload));
                    if (m_viewType == 0 || m_viewType == 2)
                        KXNotificationCenter::defaultCenter().post(QStringLiteral("homeOlduserBindPhone"),
                                                                   payload);
                    m_sureBtn->setEnabled(true);
                    removeOverlay();
                },
                [this](const KXHTTPError&) { networkErrorToast(); });
        },
        [this](const KXHTTPError&) { getMemberFaild(); });
}

// Shared by disagreeing and a failed claim. Type 1 goes on with the registration data kept in the
// keychain and records the refusal, type 0 posts its own notification, and type 2 only closes.
void KXMembershipAgreementView::getMemberFaild() {
    m_sureBtn->setEnabled(true);
    if (m_viewType == 1) {
        const QVariantMap registerData = Keychain::shared().value(KXKeychainItem::RegisterData).toMap();
        KXHomeNotification::post(KXHomeNotification::loginMessagePayload(registerData));
        KXUserCenterConfig::sharedKXUserCenterConfig().setIsDisagreeAgreement(true);
    } else if (m_viewType == 0) {
        KXNotificationCenter::defaultCenter().post(QStringLiteral("BindPhoneAndDisagreeAgreementUpdateView"));
    }
    removeOverlay();
}

void KXMembershipAgreementView::disagreeBtnclick() {
    getMemberFaild();
    toast(disagreeToast);
}

void KXMembershipAgreementView::networkErrorToast() {
    m_sureBtn->setEnabled(true);
    removeOverlay();
    toast(networkToast);
}

void KXMembershipAgreementView::toast(const QString& text) {
    // Without a main window the toast goes on what the overlay lay on. m_host is set by
    // removeOverlay, so that has to run first; it turns null if the widget is destroyed, and then
    // no toast is shown.
    QWidget* view = KXMembershipOpeners::homeController();
    if (!view) view = m_host;
    if (view) KXToast::showKXToastTitle(text, 1, view);
}

void KXMembershipAgreementView::removeOverlay() {
    // More than one ending can arrive, such as a disagree click while a request runs. Only the
    // first gets past here, so m_host keeps the parent read before the removal.
    if (m_ended) return;
    m_ended = true;
    m_host = parentWidget();
    if (m_timer) m_timer->cancel();
    KXHomeOverlay::removeFromSuperview(this);
}
