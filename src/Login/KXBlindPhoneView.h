#pragma once
// Binds a phone number to the signed-in account with an SMS code. Callers lay
// it over a window's content and pin its edges there; it dims what it covers
// and keeps mouse events inside it to itself. With the trial offer for existing
// users it shows the offer's picture and, once bound, hands over to the
// membership agreement.

#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXBaseView.h"

class QLabel;
class QLineEdit;
class QPushButton;

class KXBlindPhoneView : public KXBaseView, public KXBaseButtonDelegate {
    Q_OBJECT
  public:
    static const QString bindUpdateNotification;  // "BindPhoneAndDisagreeAgreementUpdateView"

    explicit KXBlindPhoneView(QWidget* parent = nullptr);

    QWidget* bgView() const { return m_bgView; }
    QLabel* blindTitleLabel() const { return m_blindTitleLabel; }
    QLabel* activityImgV() const { return m_activityImgV; }
    QLineEdit* phoneTF() const { return m_phoneTF; }
    QLineEdit* verificationCodeLabel() const { return m_codeTF; }
    QPushButton* verificationBtn() const { return m_verificationBtn; }
    KXBaseButton* blindBtn() const { return m_blindBtn; }

    void setUPUI();
    void sendPhoneCode();
    void registerBtnClick();
    void closeBtnClick();

    void kxbasebuttonMouseEntered(KXBaseButton* button) override;
    void kxbasebuttonMouseExited(KXBaseButton* button) override;

  private:
    void phoneBound(const QString& phone);

    KXBaseView* m_bgView = nullptr;
    QLabel* m_blindTitleLabel = nullptr;
    QLabel* m_activityImgV = nullptr;
    QLineEdit* m_phoneTF = nullptr;
    QLineEdit* m_codeTF = nullptr;
    QPushButton* m_verificationBtn = nullptr;
    KXBaseButton* m_blindBtn = nullptr;
};
