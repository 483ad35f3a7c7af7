#pragma once
// The two-button confirmation of the team actions (leaving a team): the first
// button declines, the second confirms; both close the dialog. The block hears
// either answer; the delegate hears a confirmation.

#include "Home/PersonalCenter/KXTeamAlertCard.h"
#include "Platform/Blocks.h"

class KXQuitTeamMemberAlertViewDelegate : public KXBaseviewDelegate {
  public:
    virtual void kxQuitTeamMemberAlertViewSureBtnClick() {}
};

class KXQuitTeamMemberAlertView : public KXTeamAlertCard {
    Q_OBJECT
  public:
    KXQuitTeamMemberAlertView(const QString& content, const QString& subContent, const QString& chooseBtn1Str,
                              const QString& chooseBtn2Str, QWidget* parent = nullptr);

    BoolBlock isSureBlock;
    KXQuitTeamMemberAlertViewDelegate* viewDelegate() const { return m_viewDelegate.get(); }
    void setViewDelegate(KXQuitTeamMemberAlertViewDelegate* delegate) { m_viewDelegate = delegate; }

    KXBaseButton* btn2() const { return m_btn2; }
    void btn1Click();
    void sureBtnClick();

    void kxbasebuttonMouseEntered(KXBaseButton* button) override;
    void kxbasebuttonMouseExited(KXBaseButton* button) override;

  private:
    KXBaseButton* m_btn2 = nullptr;
    KXWeakDelegate<KXQuitTeamMemberAlertViewDelegate> m_viewDelegate;
};
