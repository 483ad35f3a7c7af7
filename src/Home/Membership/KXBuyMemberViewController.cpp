#include "Home/Membership/KXBuyMemberViewController.h"

#include "App/KXWebEngineStart.h"
#include "Home/HomeWindow/KXHomeWindowHooks.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/NetCore/KXServicePages.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Images/KXImages.h"

#include <QCoreApplication>
#include <QFile>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

const QString KXBuyMemberViewController::handlerName = QStringLiteral("MacNativeMethod");

namespace {

// The page the purchase view shows: script panels answer at once, and a link
// that asks for a new window opens in this page.
class KXBuyMemberPage : public QWebEnginePage {
  public:
    using Showing = std::function<void(const QUrl&)>;

    // showing is told the address of each page about to be shown or shown.
    KXBuyMemberPage(QWebEngineProfile* profile, Showing showing, QObject* parent)
        : QWebEnginePage(profile, parent), m_showing(std::move(showing)) {
        // A navigation that did not go ahead leaves the page it was on.
        connect(this, &QWebEnginePage::urlChanged, this, [this] { m_showing(url()); });
        connect(this, &QWebEnginePage::loadFinished, this, [this] { m_showing(url()); });
    }

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        if (isMainFrame) m_showing(url);
        return true;
    }
    void javaScriptAlert(const QUrl&, const QString&) override {}
    bool javaScriptConfirm(const QUrl&, const QString&) override { return true; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString* result) override {
        if (result) *result = QString("");
        return true;
    }
    QWebEnginePage* createWindow(WebWindowType) override { return this; }

  private:
    Showing m_showing;
};

// window.webkit.messageHandlers.<name>.postMessage over the web channel; messages
// sent before the channel is up wait in a queue.
QString bridgeScript(const QString& name) {
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QString script;
    if (file.open(QIODevice::ReadOnly)) script = QString::fromUtf8(file.readAll());
    script += QStringLiteral(R"JS(
(function() {
    var name = '%1';
    var target = null, queue = [];
    if (typeof qt === 'undefined' || !qt.webChannelTransport) return;
    new QWebChannel(qt.webChannelTransport, function(channel) {
        target = channel.objects[name];
        while (target && queue.length) target.postMessage(queue.shift());
    });
    window.webkit = window.webkit || {};
    window.webkit.messageHandlers = window.webkit.messageHandlers || {};
    window.webkit.messageHandlers[name] = {
        postMessage: function(body) { if (target) target.postMessage(body); else queue.push(body); }
    };
})();
)JS")
                  .arg(name);
    return script;
}

}  // namespace

KXBuyMemberViewController::KXBuyMemberViewController(const QString& urlString, QWidget* parent)
    : QWidget(parent), m_urlString(urlString) {
    setObjectName(QStringLiteral("KXBuyMemberViewController"));
    setUPUI();
}

KXBuyMemberViewController::~KXBuyMemberViewController() {
    KXLogDebug(QStringLiteral("purchase view released"));
    windowWillClose();
    // The page must go before its profile.
    delete m_webView;
    m_webView = nullptr;
}

QString KXBuyMemberViewController::userAgentFor(const QString& engineAgent, const QString& appVersion) {
    return engineAgent + QStringLiteral(" Nimbra/%1").arg(appVersion);
}

void KXBuyMemberViewController::setUPUI() {
    resize(kWebWidth, kWebHeight + kStripHeight);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    m_backBtn = new KXBaseButton(this);
    m_backBtn->setObjectName(QStringLiteral("backBtn"));
    m_backBtn->setAccessibleName(QStringLiteral("返回"));
    m_backBtn->setImage(KXImages::pixmap(QStringLiteral("FamilyFontBackButton"), {18, 18}));
    connect(m_backBtn, &QAbstractButton::clicked, this, [this] { backBtnClick(); });
    Layout::anchor(m_backBtn).left(8).top(4).size(18, 18);

    m_closeBtn = new KXBaseButton(this);
    m_closeBtn->setObjectName(QStringLiteral("closeBtn"));
    m_closeBtn->setTitle(QStringLiteral("✕"));
    m_closeBtn->setNormalFont(systemFontOfSize(14));
    m_closeBtn->setNormalColor(QColor(153, 153, 153));
    connect(m_closeBtn, &QAbstractButton::clicked, this, [this] { closeBtnClick(); });
    Layout::anchor(m_closeBtn).right(8).top(3).size(20, 20);

    if (!KXWebEngineStart::ready()) {
        KXWebEngineStart::showFailure(this, QMargins(0, kStripHeight, 0, 0));
        return;
    }
    // Its own off-the-record profile: the purchase flow keeps nothing on disk.
    m_profile = new QWebEngineProfile(this);
    m_profile->setHttpUserAgent(
        userAgentFor(m_profile->httpUserAgent(), UserDefaults::standard().string(KXDefaultsKey::appVersion)));
    QWebEngineScript shim;
    shim.setName(QStringLiteral("velvo-message-handlers"));
    shim.setSourceCode(bridgeScript(handlerName));
    shim.setInjectionPoint(QWebEngineScript::DocumentCreation);
    shim.setWorldId(QWebEngineScript::MainWorld);
    shim.setRunsOnSubFrames(false);
    m_profile->scripts()->insert(shim);

    m_webView = new QWebEngineView(this);
    auto* page = new KXBuyMemberPage(
        m_profile, [this](const QUrl& url) { publishBridgeFor(url); }, m_webView);
    page->setBackgroundColor(Qt::red);  // seen until the page draws
    m_webView->setPage(page);
    m_handler = new KXScriptMessageHandler(this);
    connect(m_handler, &KXScriptMessageHandler::messageReceived, this,
            [this](const QVariant& body) { messageFromPage(body); });
    m_channel = new QWebChannel(this);
    page->setWebChannel(m_channel, QWebEngineScript::MainWorld);
    connect(page, &QWebEnginePage::loadStarted, this, [] {
        KXLogInfo(QStringLiteral("-------%1").arg(QLatin1String("didStartProvisionalNavigation")));
    });
    m_webView->setGeometry(0, kStripHeight, kWebWidth, kWebHeight);
    Layout::anchor(m_webView).left(0).right(0).bottom(0).top(kStripHeight);
    KXWebEngineStart::watch(m_webView);

    const QUrl url(m_urlString);
    if (url.isValid() && !m_urlString.isEmpty()) m_webView->load(url);
}

void KXBuyMemberViewController::publishBridgeFor(const QUrl& url) {
    // The bridge is listed to a page only while a page of the service is about
    // to be shown or shown: a page's client lists it once, when its document is
    // made, and a navigation that does not go ahead leaves the page it was on.
    const bool wanted = KXServicePages::isServicePage(url);
    if (!m_channel || wanted == m_handlerRegistered) return;
    if (wanted)
        m_channel->registerObject(handlerName, m_handler);
    else
        m_channel->deregisterObject(m_handler);
    m_handlerRegistered = wanted;
}

void KXBuyMemberViewController::messageFromPage(const QVariant& body) {
    // The channel serves the main frame only; the page it shows now must be the service's.
    const QUrl pageUrl = m_webView ? m_webView->page()->url() : QUrl();
    const bool accepted = m_handlerRegistered && KXServicePages::isServicePage(pageUrl);
    if (!accepted)
        KXLogWarn(
            QStringLiteral("purchase page message ignored from %1")
                .arg(pageUrl.toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)));
    Q_EMIT scriptMessageReceived(pageUrl, accepted);
    if (accepted) didReceiveScriptMessage(handlerName, body);
}

void KXBuyMemberViewController::didReceiveScriptMessage(const QString& name, const QVariant& body) {
    if (name != handlerName || body.typeId() != QMetaType::QString) return;
    QString text = body.toString();
    if (text.size() <= 4) return;
    auto& center = KXNotificationCenter::defaultCenter();
    if (text == QLatin1String("MemberPayed")) {
        KXLogInfo(QStringLiteral("-----购买会员成功-------"));
        center.post(QStringLiteral("BuyMemberToMemberPayed"));
    } else if (text == QLatin1String("GoMemberPage")) {
        KXLogInfo(QStringLiteral("-----购买会员成功，去会员页-------"));
        center.post(QStringLiteral("BuyMemberGoMemberPage"));
        // Gone for good, so that the next opening is not blocked by a hidden window.
        m_checkPurchaseOnClose = false;
        closeWindow();
    } else if (text == QLatin1String("AgreeMemberAgreement")) {
        KXLogInfo(QStringLiteral("-----标记同意协议------"));
        KXUserCenterConfig::sharedKXUserCenterConfig().setIs_agreement(true);
    } else {
        text.remove(QStringLiteral("url:"));
        const QUrl url(text, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || url.host().isEmpty() ||
            (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
            KXLogWarn(QStringLiteral("purchase page link refused: not an http or https address"));
            return;
        }
        auto& hooks = KXHomeWindowHooks::shared();
        if (hooks.openURL) hooks.openURL(url);
    }
}

void KXBuyMemberViewController::backBtnClick() {
    if (m_webView) m_webView->back();
}

void KXBuyMemberViewController::closeBtnClick() {
    closeWindow();
}

void KXBuyMemberViewController::windowWillClose() {
    if (m_closed) return;
    m_closed = true;
    if (m_checkPurchaseOnClose && !QCoreApplication::closingDown())
        KXUserCenterConfig::sharedKXUserCenterConfig().updatePayMemberStateWithNet();
    if (m_handlerRegistered) {
        m_channel->deregisterObject(m_handler);
        m_handlerRegistered = false;
    }
    if (m_maskView) {
        m_maskView->hide();
        m_maskView->setParent(nullptr);
        m_maskView->deleteLater();
    }
}

void KXBuyMemberViewController::closeWindow() {
    QWidget* window = this->window();
    if (!window || window == this) {
        windowWillClose();
        hide();
        deleteLater();
        return;
    }
    // The window's close event ends the page and frees the window.
    window->close();
}
