#pragma once
// The one-button offer with a picture (open a personal or a team membership):
// its button answers the block with true and closes; the close control only closes.

#include "Home/PersonalCenter/KXTeamAlertCard.h"
#include "Platform/Blocks.h"

class KXOpenTeamAndPersonalMemberAlert : public KXTeamAlertCard {
    Q_OBJECT
  public:
    KXOpenTeamAndPersonalMemberAlert(const QString& content, const QString& subContent,
                                     const QString& chooseBtn1Str, const QString& mainImageName,
                                     QWidget* parent = nullptr);

    BoolBlock returnBlock;
    QLabel* centerImageView() const { return m_centerImageView; }
    QString imageName() const { return m_imageName; }
    KXBaseButton* closeBtn() const { return m_closeBtn; }
    void btn1Click();
    void cloesBtnClick();

  private:
    QLabel* m_centerImageView = nullptr;
    KXBaseButton* m_closeBtn = nullptr;
    QString m_imageName;
};
