#pragma once
// What the team dialogs share: a cover of black at 60 % over the caller's page,
// a white card in its middle, two labels that take any number of lines and the
// button looks of the dialogs. Closing removes the dialog from its page.

#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXBaseView.h"

class QLabel;

class KXTeamAlertCard : public KXBaseView, public KXBaseButtonDelegate {
    Q_OBJECT
  public:
    KXBaseView* bgView() const { return m_bgView; }
    QLabel* contentLabel() const { return m_contentLabel; }
    QLabel* contentLabel2() const { return m_contentLabel2; }
    KXBaseButton* btn1() const { return m_btn1; }
    // Takes the dialog off its page.
    void close();

  protected:
    KXTeamAlertCard(const QString& content, const QString& subContent, int cardHeight, int labelsTop,
                    QWidget* parent);
    // A filled button (255, 217, 174) whose background darkens on hover.
    KXBaseButton* makeFilledButton(const QString& title, qreal radius);
    void kxbasebuttonMouseEntered(KXBaseButton* button) override;
    void kxbasebuttonMouseExited(KXBaseButton* button) override;

    KXBaseView* m_bgView = nullptr;
    QLabel* m_contentLabel = nullptr;
    QLabel* m_contentLabel2 = nullptr;
    KXBaseButton* m_btn1 = nullptr;
};
