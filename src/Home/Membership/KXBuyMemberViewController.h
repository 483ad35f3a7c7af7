#pragma once
// The purchase page: a web view on the service's membership page with the
// script bridge the page talks through. The page calls
// window.webkit.messageHandlers.MacNativeMethod.postMessage(text); an injected
// shim hands the text to a world of the bridge's own, which the page's scripts
// cannot reach and which alone holds the web channel. Each document shown is
// given a token of its own once it has said, from that world, which address it
// is at; a message is heard only with the token of the document shown now,
// and only when that document is a page of the service (KXServicePages). A
// document going away (pagehide and after), a page that left for a service
// page, a frame inside a page: none of them is heard. Its answers: a purchase
// notice, "go to the member fonts", the agreement accepted, or a link for the
// user's browser. Main thread only.

#include <QPointer>
#include <QUrl>
#include <QVariant>
#include <QWidget>

class KXBaseButton;
class KXScriptMessageHandler;
class QWebChannel;
class QWebEngineProfile;
class QWebEngineView;

class KXBuyMemberViewController : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kWebWidth = 940;
    static constexpr int kWebHeight = 650;
    static constexpr int kStripHeight = 26;  // the back and close controls above the page
    static const QString handlerName;        // "MacNativeMethod"

    explicit KXBuyMemberViewController(const QString& urlString, QWidget* parent = nullptr);
    ~KXBuyMemberViewController() override;

    QString urlString() const { return m_urlString; }
    QWidget* maskView() const { return m_maskView; }
    void setMaskView(QWidget* mask) { m_maskView = mask; }
    // Null when the web engine cannot start: the view then shows that the page cannot open.
    QWebEngineView* webView() const { return m_webView; }
    KXBaseButton* backBtn() const { return m_backBtn; }
    KXBaseButton* closeBtn() const { return m_closeBtn; }

    // "<the engine's own user agent> Nimbra/<appVersion>".
    static QString userAgentFor(const QString& engineAgent, const QString& appVersion);
    // The bridge's reading of one message (name, body) from a trusted page.
    void didReceiveScriptMessage(const QString& name, const QVariant& body);

    void backBtnClick();
    // Closes the window; its closing ends the page (windowWillClose).
    void closeBtnClick();
    // However the window goes (the close control, the window manager, being
    // freed): checks for a purchase unless the page said it is done, drops the
    // bridge and removes the cover. Runs once.
    void windowWillClose();

  Q_SIGNALS:
    // Every message that reached the bridge; accepted is false when its page was refused.
    void scriptMessageReceived(const QUrl& pageUrl, bool accepted);

  private:
    void setUPUI();
    // Offers a fresh token to the document shown; its answer says who it is.
    void offerToken();
    void documentAnswered(quint64 offer, const QVariant& answer);
    void messageFromPage(const QString& token, const QVariant& body);
    void closeWindow();

    QString m_urlString;
    QPointer<QWidget> m_maskView;
    QWebEngineProfile* m_profile = nullptr;
    QWebEngineView* m_webView = nullptr;
    QWebChannel* m_channel = nullptr;
    KXScriptMessageHandler* m_handler = nullptr;
    KXBaseButton* m_backBtn = nullptr;
    KXBaseButton* m_closeBtn = nullptr;
    bool m_handlerRegistered = false;
    // The document shown now, as it answered the latest offer.
    struct ShownDocument {
        QUrl url;
        QString token;
        bool trusted = false;  // a page of the service
    } m_shown;
    QString m_refusedToken;  // of the last message refused
    quint64 m_offers = 0;
    quint64 m_answeredOffer = 0;
    bool m_closed = false;
    bool m_checkPurchaseOnClose = true;
};

// The object the bridge's world calls through the web channel: each message
// with the token of the document that sent it.
class KXScriptMessageHandler : public QObject {
    Q_OBJECT
  public:
    explicit KXScriptMessageHandler(QObject* parent = nullptr) : QObject(parent) {}
    Q_INVOKABLE void postMessage(const QString& token, const QVariant& body) {
        Q_EMIT messageReceived(token, body);
    }
  Q_SIGNALS:
    void messageReceived(const QString& token, const QVariant& body);
};
