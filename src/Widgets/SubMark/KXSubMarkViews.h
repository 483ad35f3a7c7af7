#pragma once
// The small animated banner in the bottom-right corner of the main window that
// advertises the service's new-word offers: the free-trial activity (kind 2) or
// the free-licence coupons the user holds (kind 3, with a tip of their number
// while the pointer is over it). A click opens the matching page of the
// service's web site, or asks for a login first. One instance serves the process.

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXBaseView.h"
#include "Widgets/SubMark/KXSubMarkSource.h"

#include <QLabel>

class KXSubMarkViews : public QObject, public KXBaseButtonDelegate {
    Q_OBJECT
  public:
    static constexpr QSize kCouponSize{113, 59};
    static constexpr QSize kActivitySize{76, 70};
    static constexpr int kCouponKind = 3;
    static constexpr int kActivityKind = 2;

    static KXSubMarkViews* sharedKXSubMarkViews();
    ~KXSubMarkViews() override;

    // The user state and service notice the banner works with.
    void setSource(std::shared_ptr<KXSubMarkSource> source);

    // Takes the coupon count, then hands over the banner (placed in the main window when it has no parent
    // yet).
    void getNewWordActivtyView(const std::function<void(KXBaseView*)>& block);
    KXBaseView* getNewWordActivtyView() const { return m_latestWordActivityView; }
    // Re-applies the picture, badge and size of the current kind and drops the tip.
    void refreshBgImage();
    void hiddenNewWordActivtyView();

    // The banner and the tip, made and placed on demand.
    KXBaseView* latestWordActivityView();
    KXBaseView* latestWordActivityTipView();
    // The tip if it exists, without making it.
    KXBaseView* existingTipView() const { return m_latestWordActivityTipView; }

    int coupon_num() const { return m_coupon_num; }
    // The name of the picture the banner shows now.
    QString pictureName() const { return m_pictureName; }
    KXBaseButton* badge() const { return m_badge; }
    KXBaseButton* clickButton() const { return m_click; }
    QLabel* tipLabel() const { return m_tipLabel; }

    void kxbasebuttonMouseEntered(KXBaseButton* button) override;
    void kxbasebuttonMouseExited(KXBaseButton* button) override;
    void latestWordActivityViewClick();

  private:
    KXSubMarkViews();
    int kind() const;
    void showPicture(const QString& name);
    QSize sizeOfKind() const;

    QPointer<KXBaseView> m_latestWordActivityView;
    QPointer<KXBaseView> m_latestWordActivityTipView;
    QPointer<QLabel> m_picture;
    QPointer<KXBaseButton> m_click;
    QPointer<KXBaseButton> m_badge;
    QPointer<QLabel> m_tipLabel;
    QString m_pictureName;
    std::shared_ptr<KXSubMarkSource> m_source;
    int m_coupon_num = 0;
};
