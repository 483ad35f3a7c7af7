#pragma once
// The QQ login page: the service's QQ login flow in a web view. After every
// finished load the view reads the page's sign-in data (KXPersonLoginData:
// only the service's own pages count, whatever address "qqloginUrl" names) and
// signs the user in with it, once.

#include <QPointer>
#include <QUrl>
#include <QWidget>

class QWebEngineView;
class QWebEngineProfile;

class KXLoginQQView : public QWidget {
    Q_OBJECT
  public:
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
