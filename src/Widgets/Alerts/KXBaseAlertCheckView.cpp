/*
 * Builds a card with a heading, a grey sub-text and one confirming button on top of the shared
 * sheet. Confirming calls returnBlock and then removes the sheet; closing removes it silently.
 */
#include "Widgets/Alerts/KXBaseAlertCheckView.h"

#include <QLabel>

#include "Platform/UI/Fonts/SystemFont.h"

KXBaseAlertCheckView::KXBaseAlertCheckView(const QString& content, const QString& subContent,
                                           const QString& checkBtnStr, bool isHideBackButton, QWidget* parent)
    : KXBaseAlertSheet(0.3, kCardSize, parent), m_isHideBackButton(isHideBackButton) {
    m_contentLabel = addCardLabel(40, 26, boldSystemFontOfSize(16), QColor(0x33, 0x33, 0x33));
    m_contentLabel2 = addCardLabel(72, 48, systemFontOfSize(13), QColor(0x99, 0x99, 0x99));
    m_contentLabel->setText(content);
    m_contentLabel2->setText(subContent);

    // With a card 200 high the centre lies 100 - 28 - 18 = 54 below the card's centre; half of the
    // button's 36 is 18, which leaves 28 beneath it.
    m_checkBtn =
        addButton(QSize(160, 36), QPoint(0, kCardSize.height() / 2 - 28 - 18), [this] { sureBtnClick(); });
    m_checkBtn->setObjectName(QStringLiteral("checkBtn"));
    styleButton(m_checkBtn, checkBtnStr, confirmTitleColor(), confirmNormalColor(), confirmHoverColor());
    addCloseButton([this] { closeBtnClick(); });
    // Without it the notice can only be acknowledged.
    if (isHideBackButton) m_closeButton->hide();
}

void KXBaseAlertCheckView::sureBtnClick() {
    // Runs while the sheet is still on screen.
    if (returnBlock) returnBlock(true);
    removeFromSuperview();
}

void KXBaseAlertCheckView::closeBtnClick() {
    removeFromSuperview();
}
