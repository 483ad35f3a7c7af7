#include "Home/Membership/KXBuyMemberViewController.h"

#include "App/KXWebEngineStart.h"
#include "Home/HomeWindow/KXHomeWindowHooks.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "Platform/Workspace/Workspace.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/NetCore/KXServicePages.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Images/KXImages.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QRandomGenerator>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <algorithm>
#include <utility>

const QString KXBuyMemberViewController::handlerName = QStringLiteral("MacNativeMethod");

namespace {

// The DOM event that carries a message from the page's world to the bridge's.
const QString kMessageEvent = QStringLiteral("velvo-native-message");
// The bridge's object in its own world.
const QString kBridgeObject = QStringLiteral("velvoBridge");

// The page the purchase view shows: script panels answer at once, and a link
// that asks for a new window opens in this page.
class KXBuyMemberPage : public QWebEnginePage {
  public:
    using QWebEnginePage::QWebEnginePage;

  protected:
    void javaScriptAlert(const QUrl&, const QString&) override {}
    bool javaScriptConfirm(const QUrl&, const QString&) override { return true; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString* result) override {
        if (result) *result = QString("");
        return true;
    }
    QWebEnginePage* createWindow(WebWindowType) override { return this; }
};

QWebEngineScript documentScript(const QString& name, const QString& source, quint32 world) {
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(world);
    script.setRunsOnSubFrames(false);
    return script;
}

// In the page's world: window.webkit.messageHandlers.<name>.postMessage hands
// each body to the bridge's world as a DOM event. The page's scripts never
// see the web channel itself.
QString pageScript(const QString& name) {
    return QStringLiteral(R"JS(
(function() {
    var eventName = '%2';
    window.webkit = window.webkit || {};
    window.webkit.messageHandlers = window.webkit.messageHandlers || {};
    window.webkit.messageHandlers['%1'] = {
        postMessage: function(body) { document.dispatchEvent(new CustomEvent(eventName, {detail: body})); }
    };
})();
)JS")
        .arg(name, kMessageEvent);
}

// In the bridge's own world: the web channel, and the token this document was
// given. The program offers a token to the document shown; the document keeps
// the first one it is offered and answers with its own address, and sends
// nothing until the program has taken that answer (open). What a document
// posts as it goes away (pagehide and after) goes without its token.
QString bridgeScript(const QString& name) {
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QString script;
    if (file.open(QIODevice::ReadOnly)) script = QString::fromUtf8(file.readAll());
    script += QStringLiteral(R"JS(
(function() {
    var name = '%1', eventName = '%2';
    var target = null, connecting = false, token = '', open = false, queue = [];
    function send() {
        while (target && open && queue.length) target.postMessage(token, queue.shift());
    }
    function connect() {
        if (connecting || typeof qt === 'undefined' || !qt.webChannelTransport) return;
        connecting = true;
        new QWebChannel(qt.webChannelTransport, function(channel) {
            target = channel.objects[name] || null;
            send();
        });
    }
    document.addEventListener(eventName, function(event) {
        if (queue.length < 100) queue.push(event.detail);
        send();
    });
    window.addEventListener('pagehide', function() { token = ''; open = true; send(); }, true);
    window['%3'] = {
        offer: function(t) {
            if (!token) { token = t; open = false; }
            return [location.href, token];
        },
        open: function(t) {
            if (t !== token) return;
            open = true;
            connect();
            send();
        }
    };
    connect();
})();
)JS")
                  .arg(name, kMessageEvent, kBridgeObject);
    return script;
}

// 128 random bits as 32 lower-case hexadecimal digits.
QString newToken() {
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof(words)).toHex());
}

bool isToken(const QString& text) {
    return text.size() == 32 && std::all_of(text.begin(), text.end(),
                                            [](QChar c) { return c.isDigit() || (c >= 'a' && c <= 'f'); });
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
    // The page's scripts talk to the program only through the shim; the
    // channel lives in a world of its own.
    m_profile->scripts()->insert(documentScript(QStringLiteral("velvo-message-handlers"),
                                                pageScript(handlerName), QWebEngineScript::MainWorld));
    m_profile->scripts()->insert(documentScript(QStringLiteral("velvo-bridge"), bridgeScript(handlerName),
                                                QWebEngineScript::ApplicationWorld));

    m_webView = new QWebEngineView(this);
    auto* page = new KXBuyMemberPage(m_profile, m_webView);
    page->setBackgroundColor(Qt::red);  // seen until the page draws
    m_webView->setPage(page);
    m_handler = new KXScriptMessageHandler(this);
    connect(m_handler, &KXScriptMessageHandler::messageReceived, this,
            [this](const QString& token, const QVariant& body) { messageFromPage(token, body); });
    m_channel = new QWebChannel(this);
    m_channel->registerObject(handlerName, m_handler);
    m_handlerRegistered = true;
    page->setWebChannel(m_channel, QWebEngineScript::ApplicationWorld);
    // Each new document, and each change of address, asks the document shown who it is.
    connect(page, &QWebEnginePage::urlChanged, this, [this] { offerToken(); });
    connect(page, &QWebEnginePage::loadFinished, this, [this] { offerToken(); });
    connect(page, &QWebEnginePage::loadStarted, this, [] {
        KXLogInfo(QStringLiteral("-------%1").arg(QLatin1String("didStartProvisionalNavigation")));
    });
    m_webView->setGeometry(0, kStripHeight, kWebWidth, kWebHeight);
    Layout::anchor(m_webView).left(0).right(0).bottom(0).top(kStripHeight);
    KXWebEngineStart::watch(m_webView);

    const QUrl url(m_urlString);
    if (url.isValid() && !m_urlString.isEmpty()) m_webView->load(url);
}

void KXBuyMemberViewController::offerToken() {
    if (!m_webView || m_closed) return;
    const quint64 offer = ++m_offers;
    QPointer<KXBuyMemberViewController> self(this);
    m_webView->page()->runJavaScript(
        QStringLiteral("window.%1 ? %1.offer('%2') : null").arg(kBridgeObject, newToken()),
        QWebEngineScript::ApplicationWorld, [self, offer](const QVariant& answer) {
            if (self) self->documentAnswered(offer, answer);
        });
}

void KXBuyMemberViewController::documentAnswered(quint64 offer, const QVariant& answer) {
    // A late answer to an earlier offer came from a document shown before.
    if (offer <= m_answeredOffer || m_closed) return;
    m_answeredOffer = offer;
    // The document's own address, read in the bridge's world where the page
    // cannot change what it says; no answer leaves no document trusted.
    const QVariantList parts = answer.toList();
    m_shown = {};
    if (parts.size() != 2 || !isToken(parts.at(1).toString())) return;
    m_shown.url = QUrl(parts.at(0).toString());
    m_shown.token = parts.at(1).toString();
    m_shown.trusted = KXServicePages::isServicePage(m_shown.url);
    m_webView->page()->runJavaScript(
        QStringLiteral("window.%1 && %1.open('%2')").arg(kBridgeObject, m_shown.token),
        QWebEngineScript::ApplicationWorld);
}

void KXBuyMemberViewController::messageFromPage(const QString& token, const QVariant& body) {
    // Heard only from the service's document shown now: it alone holds this token.
    const bool accepted = !m_closed && m_shown.trusted && token == m_shown.token;
    const QUrl pageUrl = accepted ? m_shown.url : (m_webView ? m_webView->page()->url() : QUrl());
    // Said once for each document refused, however much it posts.
    if (!accepted && std::exchange(m_refusedToken, token) != token)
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
            Workspace::reportRefused(text);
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
    m_shown = {};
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
