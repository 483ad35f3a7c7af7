#pragma once
// The one-button notice (a team member cannot manage its team); the button closes it.

#include "Home/PersonalCenter/KXTeamAlertCard.h"

class KXTeamMemberCannotManageAlert : public KXTeamAlertCard {
    Q_OBJECT
  public:
    KXTeamMemberCannotManageAlert(const QString& content, const QString& subContent,
                                  const QString& chooseBtn1Str, QWidget* parent = nullptr);
    void btn1Click();
};
