#pragma once
// The QQ login page: the service's QQ login flow in a web view. When a page of
// the flow ends signed in, its body carries the user's information as JSON in
// the attribute "PersonLoginData"; the view reads it after every finished load
// and signs the user in with it, once. Only a main-frame page from the host of
// "qqloginUrl" counts, over https (or plain http on the loopback host, where the
// local stand-in serves it); the attribute on any other page is ignored.

#include <QPointer>
#include <QUrl>
#include <QWidget>

class QWebEngineView;
class QWebEngineProfile;

class KXLoginQQView : public QWidget {
    Q_OBJECT
  public:
    static const QString personLoginDataScript;

    explicit KXLoginQQView(QWidget* parent = nullptr);
    ~KXLoginQQView() override;

    QWebEngineView* webView() const { return m_webView; }
    // The address under "qqloginUrl" that the view loaded (empty: none).
    QUrl loginUrl() const { return m_loginUrl; }
    // Whether a page at url may sign the user in.
    bool isTrustedPage(const QUrl& url) const;
    bool hasSignedIn() const { return m_signedIn; }

    void setUPUI();

  Q_SIGNALS:
    // A finished load was looked at (tests wait for it).
    void pageChecked(const QUrl& url, bool signedIn);

  private:
    void pageLoaded(bool ok);
    void takeLoginData(const QUrl& pageUrl, const QVariant& result);

    QWebEngineProfile* m_profile = nullptr;
    QWebEngineView* m_webView = nullptr;
    QUrl m_loginUrl;
    bool m_signedIn = false;
};
