#pragma once
// The one-button sheet: a notice to acknowledge, with a close button unless hidden.

#include "Platform/Blocks.h"
#include "Widgets/Alerts/KXBaseAlertSheet.h"

class QLabel;

class KXBaseAlertCheckView : public KXBaseAlertSheet {
    Q_OBJECT
  public:
    KXBaseAlertCheckView(const QString& content, const QString& subContent, const QString& checkBtnStr,
                         bool isHideBackButton = false, QWidget* parent = nullptr);

    // Called with true when the notice is acknowledged.
    BoolBlock returnBlock;

    bool isHideBackButton() const { return m_isHideBackButton; }
    QLabel* contentLabel() const { return m_contentLabel; }
    QLabel* contentLabel2() const { return m_contentLabel2; }
    KXBaseButton* checkBtn() const { return m_checkBtn; }
    KXBaseButton* closeBtn() const { return m_closeButton; }
    KXBaseView* bgView() const { return card(); }

    void sureBtnClick();
    void closeBtnClick();

  private:
    QLabel* m_contentLabel;
    QLabel* m_contentLabel2;
    KXBaseButton* m_checkBtn;
    bool m_isHideBackButton;
};
