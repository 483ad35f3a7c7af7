/*
 * Builds the two-button confirmation on the shared card and turns each click into one answer
 * followed by close(). Declining reaches only isSureBlock, with false; confirming passes true to
 * isSureBlock and then calls the delegate if one is set. Hover arrives through the button
 * delegate, which is set here for the first button and by makeFilledButton for the second.
 */
#include "Home/PersonalCenter/KXQuitTeamMemberAlertView.h"

#include "Platform/UI/Layout/Layout.h"
#include "UPDateAPP/KXOutlineButton.h"

namespace {
const QColor kBorder(255, 211, 162);
const QColor kBorderHover(235, 173, 102);
// The same colour makeFilledButton gives the second button, so the end of a hover restores its
// starting look.
const QColor kFilled(255, 217, 174);
const QColor kFilledHover(255, 206, 150);
}  // namespace

KXQuitTeamMemberAlertView::KXQuitTeamMemberAlertView(const QString& content, const QString& subContent,
                                                     const QString& chooseBtn1Str,
                                                     const QString& chooseBtn2Str, QWidget* parent)
    : KXTeamAlertCard(content, subContent, 200, 30, parent) {
    setObjectName(QStringLiteral("KXQuitTeamMemberAlertView"));
    auto* outlined = new KXOutlineButton(m_bgView);
    m_btn1 = outlined;
    m_btn1->setObjectName(QStringLiteral("btn1"));
    m_btn1->setTitle(chooseBtn1Str);
    m_btn1->setNormalBgColor(Qt::transparent);
    outlined->setBorder(kBorder, 1.5);
    m_btn1->setLayerCornerRadius(5);
    m_btn1->setTitleColor(QColor(102, 51, 0), 14);
    m_btn1->setKXBaseButtonAlignment(Qt::AlignCenter);
    m_btn1->setDelegate(this);
    connect(m_btn1, &QAbstractButton::clicked, this, [this] { btn1Click(); });
    // The centres lie 66 either side of the card's middle, so the 116-wide buttons leave 16
    // between them and 26 to each edge of the 300-wide card.
    Layout::anchor(m_btn1).bottom(24).size(116, 36).centerX(-66);

    m_btn2 = makeFilledButton(chooseBtn2Str, 5);
    m_btn2->setObjectName(QStringLiteral("btn2"));
    m_btn2->setKXBaseButtonAlignment(Qt::AlignCenter);
    connect(m_btn2, &QAbstractButton::clicked, this, [this] { sureBtnClick(); });
    Layout::anchor(m_btn2).bottom(24).size(116, 36).centerX(66);
}

void KXQuitTeamMemberAlertView::btn1Click() {
    if (isSureBlock) isSureBlock(false);
    close();
}

void KXQuitTeamMemberAlertView::sureBtnClick() {
    if (isSureBlock) isSureBlock(true);
    if (auto* delegate = viewDelegate()) delegate->kxQuitTeamMemberAlertViewSureBtnClick();
    close();
}

// Replaces the card's handler, which would fill the first button instead of recolouring its
// border. The cast holds because the constructor puts a KXOutlineButton in m_btn1.
void KXQuitTeamMemberAlertView::kxbasebuttonMouseEntered(KXBaseButton* button) {
    if (button == m_btn1) {
        static_cast<KXOutlineButton*>(m_btn1)->setBorder(kBorderHover, 1.5);
    } else if (button == m_btn2) {
        m_btn2->setLayerBackgroundColor(kFilledHover);
    }
}

void KXQuitTeamMemberAlertView::kxbasebuttonMouseExited(KXBaseButton* button) {
    if (button == m_btn1) {
        static_cast<KXOutlineButton*>(m_btn1)->setBorder(kBorder, 1.5);
    } else if (button == m_btn2) {
        m_btn2->setLayerBackgroundColor(kFilled);
    }
}
