/*
 * Puts one wide button on the shared card, and a click on it does nothing but close the notice.
 * Storing the button in m_btn1 is what gives it the hover colours, since the card's handlers
 * compare against that pointer.
 */
#include "Home/PersonalCenter/KXTeamMemberCannotManageAlert.h"

#include "Platform/UI/Layout/Layout.h"

KXTeamMemberCannotManageAlert::KXTeamMemberCannotManageAlert(const QString& content,
                                                             const QString& subContent,
                                                             const QString& chooseBtn1Str, QWidget* parent)
    : KXTeamAlertCard(content, subContent, 200, 30, parent) {
    setObjectName(QStringLiteral("KXTeamMemberCannotManageAlert"));
    m_btn1 = makeFilledButton(chooseBtn1Str, 5);
    m_btn1->setObjectName(QStringLiteral("btn1"));
    connect(m_btn1, &QAbstractButton::clicked, this, [this] { btn1Click(); });
    Layout::anchor(m_btn1).bottom(24).size(200, 36).centerX();
}

void KXTeamMemberCannotManageAlert::btn1Click() {
    close();
}
