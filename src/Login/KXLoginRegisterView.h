#pragma once
// Registration with a phone number, an SMS code and a password, laid over the
// account view or (kind 4) over the whole login view. With a trial offer for new
// users it shows the offer's picture and, after registering, hands the new user
// to the membership agreement (which claims the trial and signs in).

#include "Widgets/Base/KXBaseButton.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class KXLoginAgreementRow;

class KXLoginRegisterView : public QWidget, public KXBaseButtonDelegate {
    Q_OBJECT
  public:
    static constexpr int kCodeSeconds = 60;
    static const QString resendTitle;  // "重新发送"

    explicit KXLoginRegisterView(int loginType = 0, QWidget* parent = nullptr);

    int loginType() const { return m_loginType; }
    void setLoginType(int loginType);
    // Whole days of trial membership offered to a new user (0: no offer).
    static int offeredTrialDays();

    QLineEdit* phoneTF() const { return m_phoneTF; }
    QLineEdit* verificationCodeLabel() const { return m_codeTF; }
    QLineEdit* pwdTF() const { return m_pwdTF; }
    QLabel* pwdbgLabel() const { return m_pwdbgLabel; }
    QPushButton* verificationBtn() const { return m_verificationBtn; }
    QCheckBox* checkBtn() const;
    KXBaseButton* registerBtn() const { return m_registerBtn; }
    KXBaseButton* loginBtn() const { return m_loginBtn; }
    QLabel* activityImgV() const { return m_activityImgV; }
    QLabel* normaltitleLabel() const { return m_normaltitleLabel; }
    QLabel* membersTitleLabel() const { return m_membersTitleLabel; }

    void setUPUI();
    void sendPhoneCode();
    void registerBtnClick();
    void controlTextDidChange();
    void loginBtnClick();
    // Handler for the new-user agreement page's "agreementClick" (the view does
    // not observe it): ticks the box as the payload's "isAgree" says and, when
    // agreed, registers at once with the fields as typed, without the checks
    // of the register button.
    void agreementCheck(const QVariantMap& userInfo);

    void kxbasebuttonMouseEntered(KXBaseButton* button) override;
    void kxbasebuttonMouseExited(KXBaseButton* button) override;

  private:
    void registered(const QVariantMap& payload);

    int m_loginType = 0;
    QLineEdit* m_phoneTF = nullptr;
    QLineEdit* m_codeTF = nullptr;
    QLineEdit* m_pwdTF = nullptr;
    QLabel* m_pwdbgLabel = nullptr;
    QPushButton* m_verificationBtn = nullptr;
    KXLoginAgreementRow* m_agreement = nullptr;
    KXBaseButton* m_registerBtn = nullptr;
    KXBaseButton* m_loginBtn = nullptr;
    QLabel* m_activityImgV = nullptr;
    QLabel* m_normaltitleLabel = nullptr;
    QLabel* m_membersTitleLabel = nullptr;
};
