#pragma once
// The QQ login page: the service's QQ login flow in a web view. When a page of
// the flow ends signed in, its body carries the user's information as JSON in
// the attribute "PersonLoginData"; the view reads it after every finished load
// and signs the user in with it, once. Only a main-frame page of the service
// counts (KXServicePages: its web hosts over https, or the exact origin of the
// service address), whatever address "qqloginUrl" names; the attribute on any
// other page is ignored.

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
