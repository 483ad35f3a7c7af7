#pragma once
// Account and password login, laid over the login view. It remembers the
// account (KXRememberedAccount) on request and couples the two boxes: automatic
// sign-in is never on without the remembered account. The boxes show the state
// in force: opening the view switches automatic sign-in on, so both start ticked.

#include "Widgets/Base/KXBaseButton.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class KXLoginAgreementRow;

class KXLoginPhoneMailView : public QWidget, public KXBaseButtonDelegate {
    Q_OBJECT
  public:
    explicit KXLoginPhoneMailView(int loginType = 0, QWidget* parent = nullptr);

    int loginType() const { return m_loginType; }
    void setLoginType(int loginType);

    QLineEdit* phoneNum() const { return m_phoneNum; }
    QLineEdit* pwdTF() const { return m_pwdTF; }
    KXBaseButton* loginBtn() const { return m_loginBtn; }
    QCheckBox* rememberBtn() const { return m_rememberBtn; }
    QCheckBox* autoLoginBtn() const { return m_autoLoginBtn; }
    KXLoginAgreementRow* agreementRow() const { return m_agreement; }
    QLabel* titleLabel() const { return m_titleLabel; }
    QWidget* activityBgView() const { return m_activityBgView; }
    QLabel* membersTitleLabel() const { return m_membersTitleLabel; }

    void setUPUI();
    void login();
    void cheackAgreementBtnClick();
    void rememberBtnClick();
    void autoLoginBtnClick();
    void forgetPwd();
    void registerC();
    void wechatClick();
    void qq();

    void kxbasebuttonMouseEntered(KXBaseButton* button) override;
    void kxbasebuttonMouseExited(KXBaseButton* button) override;

  private:
    int m_loginType = 0;
    QLineEdit* m_phoneNum = nullptr;
    QLineEdit* m_pwdTF = nullptr;
    KXBaseButton* m_loginBtn = nullptr;
    QCheckBox* m_rememberBtn = nullptr;
    QCheckBox* m_autoLoginBtn = nullptr;
    KXLoginAgreementRow* m_agreement = nullptr;
    QLabel* m_titleLabel = nullptr;
    QWidget* m_activityBgView = nullptr;
    QLabel* m_membersTitleLabel = nullptr;
};
