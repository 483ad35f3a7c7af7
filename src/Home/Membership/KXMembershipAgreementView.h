#pragma once
// The membership agreement over the current page before a trial membership is
// claimed: the service's agreement page, a disagree button, and an agree button
// that becomes active after a four-second count-down. Agreeing claims the trial
// and signs in again with the stored token; every ending removes the overlay.
// viewType says who opened it: 0 phone binding, 1 registration, 2 a trial
// offer. Main thread only.

#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXBaseView.h"

#include <QPointer>
#include <memory>

class KXHTTPBUSINESS;
class QWebEngineProfile;
class QWebEngineView;
namespace Dispatch {
class DispatchTimer;
}

class KXMembershipAgreementView : public KXBaseView, public KXBaseButtonDelegate {
    Q_OBJECT
  public:
    static constexpr int kCardTop = 172;
    static const QString disagreeToast;  // "未同意协议无法领取会员权益"
    static const QString networkToast;   // "网络不好，请稍后再试"

    explicit KXMembershipAgreementView(QWidget* parent = nullptr);
    ~KXMembershipAgreementView() override;

    int viewType() const { return m_viewType; }
    void setViewType(int type) { m_viewType = type; }

    void sureBtnClick();
    void disagreeBtnclick();
    void getMemberRequest();
    void getMemberFaild();
    void networkErrorToast();
    // Counts from time down; only time and countDownTitle matter (the colours are fixed).
    void startWithTime(int time, const QString& title, const QString& countDownTitle, const QColor& mainColor,
                       const QColor& countColor);
    // One firing of the count-down (the timer calls it every second, the first at once).
    void countDownTick();
    // The count-down's period; tests shorten it.
    static void setCountDownIntervalMs(int ms);

    void kxbasebuttonMouseEntered(KXBaseButton* button) override;
    void kxbasebuttonMouseExited(KXBaseButton* button) override;

    KXBaseButton* sureBtn() const { return m_sureBtn; }
    KXBaseButton* disagreeBtn() const { return m_disagreeBtn; }
    KXBaseView* bgView() const { return m_bgView; }
    QWebEngineView* webView() const { return m_webView; }
    int remainingCount() const { return m_remaining; }

  private:
    void setUPUI();
    void setSureActive(bool active);
    void removeOverlay();
    void toast(const QString& text);

    int m_viewType = 0;
    KXBaseButton* m_sureBtn = nullptr;
    KXBaseButton* m_disagreeBtn = nullptr;
    KXBaseView* m_bgView = nullptr;
    QWebEngineProfile* m_profile = nullptr;
    QWebEngineView* m_webView = nullptr;
    std::shared_ptr<Dispatch::DispatchTimer> m_timer;
    int m_remaining = 0;
    QString m_countDownTitle;
    bool m_ended = false;
    QPointer<QWidget> m_host;  // what the overlay lay on, for the toast after it is gone
    std::unique_ptr<KXHTTPBUSINESS> m_business;
};
