#pragma once
// The two-choice sheet: a message, a sub-message, a cancelling and a confirming
// button, and a close button that only closes.

#include "Platform/Blocks.h"
#include "Widgets/Alerts/KXBaseAlertSheet.h"

class QLabel;

class KXBaseAlertChooseViewDelegate : public KXBaseviewDelegate {
  public:
    virtual void KXBaseAlertChooseViewSureBtnClick() {}
};

class KXBaseAlertChooseView : public KXBaseAlertSheet {
    Q_OBJECT
  public:
    KXBaseAlertChooseView(const QString& content, const QString& subContent, const QString& chooseBtn1Str,
                          const QString& chooseBtn2Str, QWidget* parent = nullptr);

    // Called with false by the first button, true by the second; not by the close button.
    BoolBlock isSureBlock;

    KXBaseAlertChooseViewDelegate* delegate() const { return m_chooseDelegate.get(); }
    void setDelegate(KXBaseAlertChooseViewDelegate* delegate);

    QLabel* contentLabel() const { return m_contentLabel; }
    QLabel* contentLabel2() const { return m_contentLabel2; }
    KXBaseButton* btn1() const { return m_btn1; }
    KXBaseButton* btn2() const { return m_btn2; }
    KXBaseButton* closeBtn() const { return m_closeButton; }
    KXBaseView* bgView() const { return card(); }

    void btn1Click();
    void sureBtnClick();
    void closeBtnClick();

  private:
    QLabel* m_contentLabel;
    QLabel* m_contentLabel2;
    KXBaseButton* m_btn1;
    KXBaseButton* m_btn2;
    KXWeakDelegate<KXBaseAlertChooseViewDelegate> m_chooseDelegate;
};
