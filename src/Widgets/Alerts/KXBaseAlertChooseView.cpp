/*
 * Builds a question card with two buttons side by side and reports the answer in two ways. Both
 * buttons call isSureBlock, with false or true, but only the confirming one also tells the
 * delegate. The close button reports nothing, so an opener can't take its silence for a refusal.
 */
#include "Widgets/Alerts/KXBaseAlertChooseView.h"

#include <QLabel>

#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"

namespace {

// Offsets of the buttons' centres from the card's centre.
constexpr int kButtonRowY = 200 / 2 - 28 - 18;

}  // namespace

KXBaseAlertChooseView::KXBaseAlertChooseView(const QString& content, const QString& subContent,
                                             const QString& chooseBtn1Str, const QString& chooseBtn2Str,
                                             QWidget* parent)
    : KXBaseAlertSheet(0.3, kCardSize, parent) {
    m_contentLabel = addCardLabel(40, 26, boldSystemFontOfSize(16), QColor(0x33, 0x33, 0x33));
    m_contentLabel2 = addCardLabel(72, 48, systemFontOfSize(13), QColor(0x99, 0x99, 0x99));
    m_contentLabel->setText(content);
    m_contentLabel2->setText(subContent);
    // Without a second line the question may wrap into the room it leaves.
    if (subContent.isEmpty()) Layout::anchor(m_contentLabel).left(30).right(30).top(40).height(80);

    // Centres 75 either side of the middle with a width of 130 put the buttons at -140 to -10 and
    // 10 to 140, a gap of 20.
    m_btn1 = addButton(QSize(130, 36), QPoint(-75, kButtonRowY), [this] { btn1Click(); });
    m_btn1->setObjectName(QStringLiteral("btn1"));
    styleButton(m_btn1, chooseBtn1Str, QColor(136, 136, 136), secondaryNormalColor(), secondaryHoverColor());
    m_btn2 = addButton(QSize(130, 36), QPoint(75, kButtonRowY), [this] { sureBtnClick(); });
    m_btn2->setObjectName(QStringLiteral("btn2"));
    styleButton(m_btn2, chooseBtn2Str, confirmTitleColor(), confirmNormalColor(), confirmHoverColor());
    addCloseButton([this] { closeBtnClick(); });
}

// Kept twice: the typed weak copy serves delegate() and the confirm call, and the base class gets
// the same object for its own use.
void KXBaseAlertChooseView::setDelegate(KXBaseAlertChooseViewDelegate* delegate) {
    m_chooseDelegate = delegate;
    KXBaseView::setDelegate(delegate);
}

void KXBaseAlertChooseView::btn1Click() {
    if (isSureBlock) isSureBlock(false);
    removeFromSuperview();
}

void KXBaseAlertChooseView::sureBtnClick() {
    // The block answers before the delegate, and the sheet goes last.
    if (isSureBlock) isSureBlock(true);
    if (KXBaseAlertChooseViewDelegate* d = delegate()) d->KXBaseAlertChooseViewSureBtnClick();
    removeFromSuperview();
}

void KXBaseAlertChooseView::closeBtnClick() {
    removeFromSuperview();
}
