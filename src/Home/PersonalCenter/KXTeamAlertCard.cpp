/*
 * Lays out the cover, card and two labels that the team dialogs build on, and supplies their
 * filled button and its hover colours. A subclass passes the card height and label position to the
 * constructor, then adds its own buttons to m_bgView and stores the first in m_btn1. That pointer
 * stays null until then, and the hover handlers here react to that button alone.
 */
#include "Home/PersonalCenter/KXTeamAlertCard.h"

#include "Home/HomeGuide/KXHomeOverlay.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "Widgets/Base/KXLabel.h"

#include <QLabel>

namespace {
const QColor kCardFilled(255, 217, 174);
const QColor kCardFilledHover(255, 206, 150);
}  // namespace

KXTeamAlertCard::KXTeamAlertCard(const QString& content, const QString& subContent, int cardHeight,
                                 int labelsTop, QWidget* parent)
    : KXBaseView(parent) {
    setLayerBackgroundColor(QColor(0, 0, 0, 153));
    m_bgView = new KXBaseView(this);
    m_bgView->setObjectName(QStringLiteral("bgView"));
    m_bgView->setLayerBackgroundColor(Qt::white);
    m_bgView->setLayerCornerRadius(8);
    Layout::anchor(m_bgView).size(300, cardHeight).center();

    m_contentLabel = new KXLabel(content, m_bgView);
    m_contentLabel->setObjectName(QStringLiteral("contentLabel"));
    m_contentLabel->setWordWrap(true);
    m_contentLabel->setAlignment(Qt::AlignCenter);
    m_contentLabel->setFont(boldSystemFontOfSize(16));
    m_contentLabel->setStyleSheet(QStringLiteral("color: rgb(51, 51, 51);"));
    // Both label frames are fixed: with labelsTop 30 the first spans 30 to 74 and the second, 48
    // lower, 78 to 118. Wrapped text enlarges neither them nor the card.
    Layout::anchor(m_contentLabel).top(labelsTop).left(24).right(24).height(44);

    m_contentLabel2 = new KXLabel(subContent, m_bgView);
    m_contentLabel2->setObjectName(QStringLiteral("contentLabel2"));
    m_contentLabel2->setWordWrap(true);
    m_contentLabel2->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_contentLabel2->setFont(systemFontOfSize(13));
    m_contentLabel2->setStyleSheet(QStringLiteral("color: rgb(153, 153, 153);"));
    Layout::anchor(m_contentLabel2).top(labelsTop + 48).left(24).right(24).height(40);
}

// Name, position and click connection are left to the caller. The button reports its hover to this
// dialog, but a subclass with a filled button outside m_btn1 must override both hover handlers to
// colour it.
KXBaseButton* KXTeamAlertCard::makeFilledButton(const QString& title, qreal radius) {
    auto* button = new KXBaseButton(m_bgView);
    button->setTitle(title);
    button->setNormalBgColor(kCardFilled);
    button->setLayerCornerRadius(radius);
    button->setTitleColor(QColor(102, 51, 0), 14);
    button->setKXBaseButtonAlignment(Qt::AlignCenter);
    button->setDelegate(this);
    return button;
}

void KXTeamAlertCard::kxbasebuttonMouseEntered(KXBaseButton* button) {
    if (button == m_btn1) button->setLayerBackgroundColor(kCardFilledHover);
}

void KXTeamAlertCard::kxbasebuttonMouseExited(KXBaseButton* button) {
    if (button == m_btn1) button->setLayerBackgroundColor(kCardFilled);
}

void KXTeamAlertCard::close() {
    KXHomeOverlay::removeFromSuperview(this);
}
