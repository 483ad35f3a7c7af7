#pragma once
// The community group dialog: the QR code picture of the service's user group
// (its address in the defaults key "qq_group") on a white panel over a light
// veil. Both buttons close it; nothing is kept.

#include <QVariantMap>
#include <QWidget>

class KXBaseButton;
class KXRoundedImageView;

class KXDiversionGroupView : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* kPlaceholderImage = "feedBackByQQ";

    explicit KXDiversionGroupView(QWidget* parent = nullptr);

    // A new dialog laid over host's whole area.
    static KXDiversionGroupView* showOver(QWidget* host);
    // After a login: a new user's first login ("is_first" non-zero in the
    // login payload) whose "nav_memer_trial" trial entry has "day" 0.
    static bool shouldShowAfterLogin(const QVariantMap& trialActivityInfo, const QVariantMap& loginPayload);

    QWidget* centerBgView() const { return m_centerBgView; }
    KXRoundedImageView* QQERCodeImgView() const { return m_QQERCodeImgView; }
    KXBaseButton* sureBtnView() const { return m_sureBtn; }
    KXBaseButton* cancelBtnView() const { return m_cancelBtn; }

    void sureBtn();
    void cancelBtn();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    void setUpUI();
    void loadPicture();

    QWidget* m_centerBgView = nullptr;
    KXRoundedImageView* m_QQERCodeImgView = nullptr;
    KXBaseButton* m_sureBtn = nullptr;
    KXBaseButton* m_cancelBtn = nullptr;
};
