/*
 * Fills the base class's card with a picture across the top, one filled button near the bottom and
 * a close control in the corner. Both controls end in close(), but only the filled button runs
 * returnBlock, so a caller hears nothing from the block when the offer is dismissed.
 */
#include "Home/PersonalCenter/KXOpenTeamAndPersonalMemberAlert.h"

#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXImages.h"

#include <QLabel>

KXOpenTeamAndPersonalMemberAlert::KXOpenTeamAndPersonalMemberAlert(const QString& content,
                                                                   const QString& subContent,
                                                                   const QString& chooseBtn1Str,
                                                                   const QString& mainImageName,
                                                                   QWidget* parent)
    : KXTeamAlertCard(content, subContent, 330, 150, parent), m_imageName(mainImageName) {
    setObjectName(QStringLiteral("KXOpenTeamAndPersonalMemberAlert"));
    m_bgView->setLayerCornerRadius(4);

    m_centerImageView = new KXLabel(m_bgView);
    m_centerImageView->setObjectName(QStringLiteral("centerImageView"));
    m_centerImageView->setAlignment(Qt::AlignCenter);
    m_centerImageView->setPixmap(KXImages::pixmap(mainImageName, {300, 130}));
    Layout::anchor(m_centerImageView).top(0).left(0).right(0).height(130);

    m_btn1 = makeFilledButton(chooseBtn1Str, 4);
    m_btn1->setObjectName(QStringLiteral("btn1"));
    connect(m_btn1, &QAbstractButton::clicked, this, [this] { btn1Click(); });
    Layout::anchor(m_btn1).bottom(24).size(200, 36).centerX();

    // Must be created after the picture: later siblings stack on top in Qt, and a picture made
    // later would cover this control and take its clicks.
    m_closeBtn = new KXBaseButton(m_bgView);
    m_closeBtn->setObjectName(QStringLiteral("closeBtn"));
    m_closeBtn->setTitle(QStringLiteral("✕"));
    m_closeBtn->setNormalFont(systemFontOfSize(14));
    m_closeBtn->setNormalColor(QColor(255, 255, 255));
    connect(m_closeBtn, &QAbstractButton::clicked, this, [this] { cloesBtnClick(); });
    Layout::anchor(m_closeBtn).top(8).right(8).size(22, 22);
}

void KXOpenTeamAndPersonalMemberAlert::btn1Click() {
    // The block may be unset, since setting it is left to the caller. It runs before close(), so
    // the card is still open during the call.
    if (returnBlock) returnBlock(true);
    close();
}

void KXOpenTeamAndPersonalMemberAlert::cloesBtnClick() {
    close();
}
