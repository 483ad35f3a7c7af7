#pragma once
// The popup offering the membership trial (or the new-user gift): a picture
// from the service, a take-offer button, an outlined membership button, the
// agreement link and a close button, over a dimmed backdrop. What happens
// after the offer is taken is the owner's (trialMemberBlock, and
// gotTempMemberBlock in place of the owner's delegate call); the popup records
// the origin code "5" and the register or receive flag, then removes itself.
// Main thread only.

#include "Platform/Blocks.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXBaseView.h"

#include <QVariantMap>

class QLabel;

class KXSelectMemberAlertView : public KXBaseView, public KXBaseButtonDelegate {
    Q_OBJECT
  public:
    static constexpr const char* kRegisterTitle = "立即注册";

    explicit KXSelectMemberAlertView(QWidget* parent = nullptr);

    // {"alertImg": picture address, "title": take-offer title ("" keeps the default)}.
    void setInfo(const QVariantMap& info);
    QVariantMap info() const { return m_info; }
    QString getNowBtnTitle() const { return m_getNowBtnTitle; }

    VoidBlock trialMemberBlock;
    VoidBlock gotTempMemberBlock;  // the owner's answer to a taken offer

    void GotNowBtnClick();
    void closeBtnClick();
    // Opens the membership purchase window in place of the offer.
    void openMemberBtnClick();
    // Opens the membership agreement ("member_server") in the browser.
    void seeAgreementBtnClick();

    QLabel* bgImageV() const { return m_bgImageV; }
    KXBaseButton* GetNowBtn() const { return m_getNowBtn; }
    KXBaseButton* OpenMemberBtn() const { return m_openMemberBtn; }
    KXBaseButton* seeAgreementBtn() const { return m_seeAgreementBtn; }
    KXBaseButton* closeBtn() const { return m_closeBtn; }

    void kxbasebuttonMouseEntered(KXBaseButton* button) override;
    void kxbasebuttonMouseExited(KXBaseButton* button) override;

  private:
    void setupUI();
    void styleGetNow();
    void dismiss();

    QVariantMap m_info;
    QString m_getNowBtnTitle;
    KXBaseView* m_card = nullptr;
    QLabel* m_bgImageV = nullptr;
    KXBaseButton* m_getNowBtn = nullptr;
    KXBaseButton* m_openMemberBtn = nullptr;
    KXBaseButton* m_seeAgreementBtn = nullptr;
    KXBaseButton* m_closeBtn = nullptr;
};
