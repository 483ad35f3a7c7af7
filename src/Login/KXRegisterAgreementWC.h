#pragma once
// The new-user agreement page: the user agreement in a window of its own, an
// agree button that unlocks after 5 seconds and claims the trial membership,
// and a decline button. The opener lays a covering view (maskView) over what
// the page is shown for; the page removes it once the user has answered. The
// opener owns the window. Its content is KXRegisterAgreementVC.

#include <QPointer>
#include <QWidget>

class KXBaseButton;
class QWebEngineProfile;
class QWebEngineView;

class KXRegisterAgreementVC : public QWidget {
    Q_OBJECT
  public:
    static const QString agreementClickNotification;  // "agreementClick"
    static constexpr int kCountDownSeconds = 5;

    explicit KXRegisterAgreementVC(QWidget* maskView, QWidget* parent = nullptr);
    ~KXRegisterAgreementVC() override;

    QWidget* maskView() const { return m_maskView; }
    QWidget* bgView() const { return m_bgView; }
    QWebEngineView* webView() const { return m_webView; }
    KXBaseButton* sureBtn() const { return m_sureBtn; }
    KXBaseButton* disagreeBtn() const { return m_disagreeBtn; }

    void setUPUI();
    void sureBtnClick();
    void disagreeBtnclick();

  protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void removeMask();

    QPointer<QWidget> m_maskView;
    QWidget* m_bgView = nullptr;
    QWebEngineProfile* m_profile = nullptr;
    QWebEngineView* m_webView = nullptr;
    KXBaseButton* m_sureBtn = nullptr;
    KXBaseButton* m_disagreeBtn = nullptr;
};

class KXRegisterAgreementWC : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 700;

    explicit KXRegisterAgreementWC(QWidget* parent = nullptr);

    QWidget* maskView() const { return m_maskView; }
    // Takes effect only before the window is first shown.
    void setMaskView(QWidget* maskView) { m_maskView = maskView; }
    KXRegisterAgreementVC* contentViewController() const { return m_content.data(); }

    void windowDidLoad();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QPointer<QWidget> m_maskView;
    QPointer<KXRegisterAgreementVC> m_content;
};
