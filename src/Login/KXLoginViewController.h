#pragma once
// The login view: the WeChat QR code with its poll, the titles of the login
// kind, the agreement row, and the switches to account and password, to the QQ
// page and (kind 4) to registration. The poll state is shared by every login
// view (KXWechatLoginPoll); this view schedules its status checks, one a
// second from 3 s after a code was asked for, until the budget runs out.
//
// Login kinds: 0 default; 1 member fonts; 2 becoming a member; 3 free
// commercial fonts; 4 the trial-membership offer (registration at once).

#include "Widgets/Base/KXBaseButton.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QWebEngineProfile;
class QWebEngineView;
class KXLoginAgreementRow;

class KXLoginViewController : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kFirstCheckMs = 3000;
    static constexpr int kCheckIntervalMs = 1000;
    static constexpr int kCodeSize = 200;
    static const QString backWechatNotification;  // "KXLoginViewbackWechat"

    explicit KXLoginViewController(int loginType = 0, QWidget* parent = nullptr);
    ~KXLoginViewController() override;

    int loginType() const { return m_loginType; }
    // A new kind while shown: the titles follow it.
    void setLoginType(int loginType);
    QString ticket() const { return m_ticket; }
    QString tmpImg() const { return m_tmpImg; }
    QLabel* imgView() const { return m_imgView; }
    QWidget* bgView() const { return m_bgView; }
    QWidget* activityBgView() const { return m_activityBgView; }
    QLabel* normalTitleLabel() const { return m_normalTitleLabel; }
    QLabel* membersTitleLabel() const { return m_membersTitleLabel; }
    KXLoginAgreementRow* agreementRow() const { return m_agreement; }
    KXBaseButton* phoneLoginBtn() const { return m_phoneBtn; }
    KXBaseButton* qqLoginBtn() const { return m_qqBtn; }
    // The expired image is on show and a click on it loads a new code.
    bool isCodeExpired() const { return m_expired; }
    // The name of the picture shown in place of the code ("wechatCodeTimeOut",
    // "loginwechatNoagree"), or empty while the code itself is shown.
    QString shownImageName() const { return m_shownImageName; }

    // The web-page variant of the QR login (nothing opens it): a web view of
    // its own, not shown, on the page under "wechatloginUrl". After each server
    // redirect of the page the code's picture is taken from it into imgView
    // (0.25 s and 1 s later); after each finished load the page may sign the
    // user in (KXPersonLoginData). Only the service's own pages are heard.
    void loadWebview();
    QWebEngineView* webView() const { return m_webView; }
    static constexpr int kWebWidth = 830;
    static constexpr int kWebHeight = 630;
    static const QString codeImageScript;
    // The address of the code picture a page names with src: that path on the
    // page's own host; empty for a page that is not the service's.
    static QUrl codeImageAddress(const QUrl& pageUrl, const QString& src);
    void webViewDidReceiveServerRedirect();
    void webViewDidFinishNavigation();

    void loadWechatCode();
    // One step of the status checks of the code that started chain.
    void checkLoginState(quint64 chain);
    void wechatCodeTimeOut();
    void checkAgreementBtnClick();
    void phoneLogin();
    void qqLogin();
    void KXLoginViewbackWechat();
    // A click on the expired code.
    void expiredCodeClicked();

    // From the poll: the answer of code request requestId; a confirmed ticket.
    void applyCode(quint64 requestId, const QVariantMap& data);
    void signedIn();

  Q_SIGNALS:
    // The web page was looked at for the code's picture (its address, empty
    // when none was taken) or for sign-in data (tests wait for these).
    void webCodeChecked(const QUrl& pageUrl, const QUrl& imageUrl);
    void webPageChecked(const QUrl& pageUrl, bool signedIn);

  protected:
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void setUpViews();
    void applyLoginType();
    void showCodeImage();
    void showNamedImage(const QString& name);

    int m_loginType = 0;
    QString m_ticket;
    QString m_tmpImg;
    bool m_expired = false;
    QString m_shownImageName;
    quint64 m_codeRequests = 0;
    quint64 m_pollChain = 0;

    QWidget* m_bgView = nullptr;
    QLabel* m_imgView = nullptr;
    QWidget* m_activityBgView = nullptr;
    QLabel* m_normalTitleLabel = nullptr;
    QLabel* m_membersTitleLabel = nullptr;
    KXLoginAgreementRow* m_agreement = nullptr;
    KXBaseButton* m_phoneBtn = nullptr;
    KXBaseButton* m_qqBtn = nullptr;
    QWebEngineProfile* m_webProfile = nullptr;
    QWebEngineView* m_webView = nullptr;
    bool m_webSignedIn = false;
};
