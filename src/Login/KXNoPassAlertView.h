#pragma once
// A dimming overlay with one message and a confirm button: the service's
// message when a claim of the trial membership is refused. Callers lay it over
// a view and pin its edges there; mouse events inside it stay with it.

#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXBaseView.h"

class QLabel;

class KXNoPassAlertView : public KXBaseView {
    Q_OBJECT
  public:
    static const QString defaultMessage;

    explicit KXNoPassAlertView(QWidget* parent = nullptr);

    // Shows text; a null or empty text keeps the default message.
    void errorInfo(const QString& text);

    QWidget* bgView() const { return m_bgView; }
    QLabel* titleLabel() const { return m_titleLabel; }
    KXBaseButton* confirmBtn() const { return m_confirmBtn; }

    void setUPUI();
    void confirmBtnClick();
    void closeBtnClick();

  private:
    KXBaseView* m_bgView = nullptr;
    QLabel* m_titleLabel = nullptr;
    KXBaseButton* m_confirmBtn = nullptr;
};
