/*
 * Runs the QR sign-in as two loosely coupled streams. loadWechatCode asks the shared poll for a
 * code, whose answer arrives in applyCode, while a timed chain of checkLoginState steps spends the
 * shared budget and asks for the ticket's status. Two counters tell current answers and timers
 * from outdated ones, and a budget of 0 is how the other sign-in pages, hiding and destruction
 * stop the chain. The web-page variant is separate: scripts read the code picture or sign-in data
 * from a page, and each answer is checked again on the main thread because the page or the view
 * may have changed meanwhile.
 */
#include "Login/KXLoginViewController.h"

#include "App/KXWebEngineStart.h"
#include "Login/KXLoginAgreementRow.h"
#include "Login/KXLoginLinks.h"
#include "Login/KXLoginPhoneMailView.h"
#include "Login/KXLoginQQView.h"
#include "Login/KXLoginRegisterView.h"
#include "Login/KXLoginScheduler.h"
#include "Login/KXLoginWindowController.h"
#include "Login/KXPersonLoginData.h"
#include "Login/KXWechatLoginPoll.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/UI/ImageLoader/ImageLoader.h"
#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/NetCore/KXServicePages.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Hud/MLHudAlert.h"
#include "Widgets/Images/KXImages.h"
#include "Widgets/Images/KXShownPicture.h"

#include <QCheckBox>
#include <QHideEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <utility>

const QString KXLoginViewController::backWechatNotification = QStringLiteral("KXLoginViewbackWechat");
// Without such an element the expression throws and the callback receives no string; that ends as
// an empty src, for which codeImageAddress gives no picture.
const QString KXLoginViewController::codeImageScript =
    QStringLiteral("document.getElementsByClassName('lightBorder')[0].getAttribute('src')");

namespace {

const QString kQrNormalTitle = QStringLiteral("微信扫码登录\n享万款好字一键试用");
const QString kQrMembersTitle = QStringLiteral("微信扫码登录并成为会员\n即可获得该字体商用授权");
const QString kQrBecomeMemberTitle = QStringLiteral("微信扫码登录并成为会员\n享会员商用授权");
const QString kQrFreeCommercialTitle = QStringLiteral("微信扫码登录\n即可获得该字体免费商用授权");
const QString kAgreementFirst = QStringLiteral("请先勾选同意协议内容");

// Tells of the main frame's server redirects.
class KXRedirectReportingPage : public QWebEnginePage {
  public:
    KXRedirectReportingPage(QWebEngineProfile* profile, QObject* parent, std::function<void()> redirected)
        : QWebEnginePage(profile, parent), m_redirected(std::move(redirected)) {}

  protected:
    // The report goes out while the redirect is still being decided, before the new page exists,
    // which is why the receiver looks at the page only after a delay.
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        if (type == NavigationTypeRedirect && isMainFrame && m_redirected) m_redirected();
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    }

  private:
    std::function<void()> m_redirected;
};

// Both delays count from the redirect, so the second look comes 750 ms after the first and can
// find an image element the page added in between.
constexpr int kCodeFirstLookMs = 250;
constexpr int kCodeSecondLookMs = 1000;

}  // namespace

KXLoginViewController::KXLoginViewController(int loginType, QWidget* parent)
    : QWidget(parent), m_loginType(loginType) {
    // The views must exist first: applyLoginType writes to the labels made here.
    setUpViews();
    KXNotificationCenter::defaultCenter().addObserver(
        backWechatNotification, this, [this](const KXNotification&) { KXLoginViewbackWechat(); });
    KXWechatLoginPoll::shared().setBudget(KXWechatLoginPoll::kFreshBudget);
    applyLoginType();
    if (m_loginType == 4) {
        // Direct children are listed in stacking order, so the last one is on top; registration is
        // added only if it is not there already. It needs no show() because a child made before
        // its parent is shown appears with it. Kind 4 asks for no code here, so no chain runs
        // until a later loadWechatCode.
        const QList<QWidget*> topmost = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        if (topmost.isEmpty() || !qobject_cast<KXLoginRegisterView*>(topmost.last())) {
            auto* reg = new KXLoginRegisterView(m_loginType, this);
            Layout::pinEdges(reg);
            reg->setGeometry(rect());
            reg->raise();
        }
    } else {
        loadWechatCode();
    }
}

KXLoginViewController::~KXLoginViewController() {
    KXWechatLoginPoll::shared().setBudget(0);
    KXNotificationCenter::defaultCenter().removeObserver(this);
    // The page must go before its profile. Its pending script answers are
    // delivered as it goes: they must find no view.
    delete std::exchange(m_webView, nullptr);
}

void KXLoginViewController::loadWebview() {
    if (m_webView || !KXWebEngineStart::ready()) return;
    // Its own configuration: nothing of this flow is kept on disk.
    m_webProfile = new QWebEngineProfile(this);
    // Made without a parent, so the destructor has to delete it; the profile is a child of this
    // view and is destroyed later, by the QObject base.
    m_webView = new QWebEngineView();
    m_webView->resize(kWebWidth, kWebHeight);
    QPointer<KXLoginViewController> self(this);
    auto* page = new KXRedirectReportingPage(m_webProfile, m_webView, [self] {
        Dispatch::runOnMain(self, [self] {
            if (self) self->webViewDidReceiveServerRedirect();
        });
    });
    page->setBackgroundColor(Qt::red);
    m_webView->setPage(page);
    connect(m_webView, &QWebEngineView::loadFinished, this, [this] { webViewDidFinishNavigation(); });
    const QUrl address = KXLoginLinks::serviceAddress(KXDefaultsKey::wechatloginUrl);
    if (!address.isEmpty()) m_webView->load(address);
}

// Example: on a page at /a/login?x=1, src "img/c.png?k=2" resolves to /a/img/c.png, and the result
// is the page's scheme, host and port with /a/img/c.png?k=2. A src that names another host
// contributes only its path and query.
QUrl KXLoginViewController::codeImageAddress(const QUrl& pageUrl, const QString& src) {
    if (src.isEmpty() || !KXServicePages::isServicePage(pageUrl)) return {};
    // Only the path is taken: the picture comes from the page's own host.
    const QUrl named = pageUrl.resolved(QUrl(src));
    QUrl image = pageUrl.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveFragment | QUrl::RemoveQuery);
    image.setPath(named.path());
    image.setQuery(named.query());
    return image;
}

void KXLoginViewController::webViewDidReceiveServerRedirect() {
    if (!m_webView) return;
    auto look = [this] {
        if (!m_webView) return;
        // Noted before the script starts, so that the answer can be matched to the page it was
        // asked of.
        const QUrl pageUrl = m_webView->page()->url();
        QPointer<KXLoginViewController> self(this);
        m_webView->page()->runJavaScript(codeImageScript, [self, pageUrl](const QVariant& result) {
            Dispatch::runOnMain(self, [self, pageUrl, result] {
                if (!self || !self->m_webView) return;
                // The page may have moved on while the script ran: its answer no longer counts.
                const bool samePage = self->m_webView->page()->url() == pageUrl;
                // An answer from a page since left, or one that is not a string, becomes an empty
                // src. The shown picture then stays as it is, but webCodeChecked is still emitted,
                // with an empty address.
                const QString src =
                    samePage && result.typeId() == QMetaType::QString ? result.toString() : QString();
                const QUrl image = codeImageAddress(pageUrl, src);
                if (!image.isEmpty())
                    KXShownPicture::load(self->m_imgView, image, QSize(kCodeSize, kCodeSize));
                Q_EMIT self->webCodeChecked(pageUrl, image);
            });
        });
    };
    Dispatch::after(this, kCodeFirstLookMs, look);
    Dispatch::after(this, kCodeSecondLookMs, look);
}

void KXLoginViewController::webViewDidFinishNavigation() {
    if (!m_webView || m_webSignedIn) return;
    const QUrl pageUrl = m_webView->page()->url();
    QPointer<KXLoginViewController> self(this);
    m_webView->page()->runJavaScript(KXPersonLoginData::script, [self, pageUrl](const QVariant& result) {
        Dispatch::runOnMain(self, [self, pageUrl, result] {
            if (!self || !self->m_webView) return;
            // The page may have moved on while the script ran: judge the page it ran in.
            const bool samePage = self->m_webView->page()->url() == pageUrl;
            // The flag is tested again because two loads can finish before the first script
            // answers. The order of the && terms matters: signIn acts on the data, so it must run
            // only after the other two tests have passed.
            const bool signedIn = !self->m_webSignedIn && samePage &&
                                  KXPersonLoginData::signIn(pageUrl, result, QStringLiteral("WeChat"));
            if (signedIn) self->m_webSignedIn = true;
            Q_EMIT self->webPageChecked(pageUrl, signedIn);
            // A slot of webPageChecked may have destroyed the view; self is then null and
            // orderOutWindowOf returns at once.
            if (signedIn) KXLoginWindowController::orderOutWindowOf(self);
        });
    });
}

void KXLoginViewController::setUpViews() {
    resize(KXLoginWindowController::kWidth, KXLoginWindowController::kHeight);
    m_bgView = new QWidget(this);
    m_bgView->setAutoFillBackground(true);
    QPalette pal = m_bgView->palette();
    pal.setColor(QPalette::Window, Qt::white);
    m_bgView->setPalette(pal);
    Layout::pinEdges(m_bgView);

    const KXLoginStyle::FormHead head = KXLoginStyle::formHead(m_bgView);
    m_normalTitleLabel = head.title;
    m_activityBgView = head.offerBox;
    m_membersTitleLabel = head.offerTitle;

    m_imgView = new KXLabel(m_bgView);
    m_imgView->setAlignment(Qt::AlignCenter);
    m_imgView->setScaledContents(true);
    m_imgView->setStyleSheet(QStringLiteral("background: white; border: 1px solid rgb(238,238,238);"));
    // The label has no click signal of its own here; eventFilter picks the mouse release on the
    // expired code out of its events.
    m_imgView->installEventFilter(this);
    Layout::anchor(m_imgView).centerX().top(116).size(kCodeSize, kCodeSize);

    auto* hint = new KXLabel(QStringLiteral("打开微信扫一扫，扫码登录"), m_bgView);
    hint->setAlignment(Qt::AlignCenter);
    hint->setStyleSheet(QStringLiteral("color: rgb(153,153,153); font-size: 12px;"));
    // The hint starts 12 below the code: 116 + 200 + 12 = 328, and ends at 346, above the
    // agreement row at 370.
    Layout::anchor(hint).left(30).right(30).top(116 + kCodeSize + 12).height(18);

    m_agreement = new KXLoginAgreementRow(m_bgView);
    Layout::anchor(m_agreement).left(20).right(20).top(370).height(22);
    // clicked, unlike toggled, is not emitted when code sets the box, so the warning answers only
    // the user's own clicks.
    connect(m_agreement->agreementSelectedBtn(), &QCheckBox::clicked, this,
            [this] { checkAgreementBtnClick(); });

    auto* other = new KXLabel(QStringLiteral("其他登录方式"), m_bgView);
    other->setAlignment(Qt::AlignCenter);
    other->setStyleSheet(QStringLiteral("color: rgb(187,187,187); font-size: 12px;"));
    Layout::anchor(other).left(30).right(30).top(428).height(18);

    m_phoneBtn = KXLoginStyle::textButton(QStringLiteral("账号密码登录"), m_bgView);
    Layout::anchor(m_phoneBtn).centerX(-70).top(456).size(110, 28);
    connect(m_phoneBtn, &QAbstractButton::clicked, this, [this] { phoneLogin(); });
    m_qqBtn = KXLoginStyle::textButton(QStringLiteral("QQ登录"), m_bgView);
    Layout::anchor(m_qqBtn).centerX(70).top(456).size(110, 28);
    connect(m_qqBtn, &QAbstractButton::clicked, this, [this] { qqLogin(); });
}

// Changes the titles only: switching to kind 4 here does not open registration, which the
// constructor alone does.
void KXLoginViewController::setLoginType(int loginType) {
    m_loginType = loginType;
    applyLoginType();
}

void KXLoginViewController::applyLoginType() {
    // Both texts are reset first because some kinds replace one of them; otherwise going from kind
    // 3 to kind 0 would keep the free commercial title. The plain title and the offer box exclude
    // each other in every case.
    m_normalTitleLabel->setText(kQrNormalTitle);
    m_membersTitleLabel->setText(kQrMembersTitle);
    switch (m_loginType) {
        case 1:
            m_normalTitleLabel->hide();
            m_activityBgView->show();
            break;
        case 2:
        case 4:
            m_normalTitleLabel->hide();
            m_activityBgView->show();
            m_membersTitleLabel->setText(kQrBecomeMemberTitle);
            break;
        case 3:
            m_normalTitleLabel->show();
            m_normalTitleLabel->setText(kQrFreeCommercialTitle);
            m_activityBgView->hide();
            break;
        default:
            m_normalTitleLabel->show();
            m_activityBgView->hide();
            break;
    }
}

void KXLoginViewController::loadWechatCode() {
    m_expired = false;
    // The number is raised before the request so that even an immediate answer matches it.
    // Example: a second call 2 s after the first makes request 2 and chain 2; a late answer 1 is
    // dropped in applyCode, and the first timer, firing at 3 s, ends in checkLoginState.
    const quint64 id = ++m_codeRequests;
    KXWechatLoginPoll::shared().requestCode(this, id);
    // A new code starts the one chain of checks; a chain of an earlier code ends at its next step.
    const quint64 chain = ++m_pollChain;
    KXLoginScheduler::current().after(this, kFirstCheckMs, [this, chain] { checkLoginState(chain); });
}

void KXLoginViewController::applyCode(quint64 requestId, const QVariantMap& data) {
    if (requestId != m_codeRequests) return;  // an older code request
    m_ticket = data.value(QStringLiteral("ticket")).toString();
    m_tmpImg = data.value(QStringLiteral("url")).toString();
    // An answer that arrives after expiry is stored, but the expired picture stays until a click
    // asks for a new code.
    if (!m_expired) showCodeImage();
}

void KXLoginViewController::checkLoginState(quint64 chain) {
    if (chain != m_pollChain) return;
    KXGlobalDataBase& global = KXGlobalDataBase::sharedKXGlobalDataBase();
    global.setCurrentModule(QStringLiteral("二维码轮询异常"));
    global.setError_tag(QStringLiteral("微信二维码"));

    KXWechatLoginPoll& poll = KXWechatLoginPoll::shared();
    // A budget of n gives n - 1 status requests. With 3, the steps at 3 s and 4 s each send one
    // and leave 2 and then 1; the step at 5 s finds 1, sets 0 and shows the expired picture. A
    // budget already at 0 means someone stopped polling, so the chain ends without that picture.
    const int b = poll.budget();
    if (b <= 0) return;
    poll.setBudget(b - 1);
    if (b == 1) {
        wechatCodeTimeOut();
        showNamedImage(QStringLiteral("wechatCodeTimeOut"));
        return;
    }
    // The next step is scheduled without waiting for the status answer, so a slow or failed
    // request does not break the chain.
    KXLoginScheduler::current().after(this, kCheckIntervalMs, [this, chain] { checkLoginState(chain); });
    poll.requestStatus(this);
}

void KXLoginViewController::wechatCodeTimeOut() {
    m_expired = true;
    m_imgView->setCursor(Qt::PointingHandCursor);
}

void KXLoginViewController::expiredCodeClicked() {
    if (!m_expired) return;
    m_imgView->unsetCursor();
    // The expired chain ran the budget down to 0; without a refill the new code's first check
    // would stop at once. loadWechatCode also clears m_expired, so the second release of a double
    // click does nothing.
    KXWechatLoginPoll::shared().setBudget(KXWechatLoginPoll::kFreshBudget);
    loadWechatCode();
}

bool KXLoginViewController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_imgView && event->type() == QEvent::MouseButtonRelease && m_expired) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            expiredCodeClicked();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// clicked arrives after the box has changed, so isTicked is the new state. Unticking covers the
// code with a notice; neither branch touches the budget, so status checks go on.
void KXLoginViewController::checkAgreementBtnClick() {
    if (m_agreement->isTicked()) {
        if (!m_expired) showCodeImage();
        return;
    }
    MLHudAlert::alertWithWindow(window(), MLHudAlert::Warning, kAgreementFirst);
    showNamedImage(QStringLiteral("loginwechatNoagree"));
}

void KXLoginViewController::showCodeImage() {
    m_shownImageName.clear();
    // With no address yet the current picture stays; applyCode calls again once the address is
    // there.
    if (m_tmpImg.isEmpty()) return;
    KXShownPicture::load(m_imgView, QUrl(m_tmpImg), QSize(kCodeSize, kCodeSize));
}

void KXLoginViewController::showNamedImage(const QString& name) {
    // A code picture still loading for this label would otherwise arrive later and replace the
    // named one.
    ImageLoader::sharedLoader().cancel(m_imgView);
    m_shownImageName = name;
    m_imgView->setPixmap(KXImages::pixmap(name, QSize(kCodeSize, kCodeSize)));
}

void KXLoginViewController::phoneLogin() {
    // Ends the chain at its next step; KXLoginViewbackWechat starts a new one with a fresh budget
    // and a new code.
    KXWechatLoginPoll::shared().setBudget(0);
    auto* view = new KXLoginPhoneMailView(m_loginType, this);
    Layout::pinEdges(view);
    view->setGeometry(rect());
    view->raise();
    view->show();
}

void KXLoginViewController::qqLogin() {
    KXWechatLoginPoll::shared().setBudget(0);
    auto* qq = new KXLoginQQView(this);
    // The page gets its full 830 x 630 at once and is clipped by the smaller window until
    // growForQQ has enlarged it.
    qq->setGeometry(0, 0, KXLoginWindowController::kQQWidth, KXLoginWindowController::kQQHeight);
    qq->raise();
    qq->show();
    QWidget* win = window();
    // win can be captured as a plain pointer because growForQQ ties the callback to that window:
    // it does not run once the window is destroyed.
    KXLoginWindowController::growForQQ(win, [win] {
        if (auto* login = qobject_cast<KXLoginWindowController*>(win)) login->center();
    });
}

void KXLoginViewController::KXLoginViewbackWechat() {
    KXWechatLoginPoll::shared().setBudget(KXWechatLoginPoll::kFreshBudget);
    loadWechatCode();
}

void KXLoginViewController::signedIn() {
    KXLoginWindowController::orderOutWindowOf(this);
}

// Both ways out of the window lead here: closeEvent hides this view directly, orderOutWindowOf
// hides the window around it, and Qt reports either as a non-spontaneous hide.
void KXLoginViewController::hideEvent(QHideEvent* event) {
    // Leaving the view (the window ordered out or closed) ends polling; a
    // minimised window keeps it.
    if (!event->spontaneous()) KXWechatLoginPoll::shared().setBudget(0);
    QWidget::hideEvent(event);
}
