/*
 * Keeps one of two checkable buttons chosen and words the count line to match. A click goes to
 * topicBtnClick, which restyles both buttons, moves m_seletedBth, rewrites the count line and then
 * tells the delegate which side is now chosen. The number itself comes in through setShowNum,
 * while m_seletedBth decides its wording, so the choice has to be current before the text is
 * built.
 */
#include "Home/Search/KXSearchResultTopView.h"

#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXImages.h"

#include <QLabel>
#include <QPainter>

// m_seletedBth is initialised from m_fontsBtn, so it must stay declared after it in the class:
// members are built in declaration order.
KXSearchResultTopView::KXSearchResultTopView(QWidget* parent)
    : QWidget(parent),
      m_titleLabel(new KXLabel(this)),
      m_fontsBtn(new KXBaseButton(this)),
      m_colleBtn(new KXBaseButton(this)),
      m_seletedBth(m_fontsBtn) {
    m_fontsBtn->setObjectName(QString::fromLatin1(kFontsIdentifier));
    m_colleBtn->setObjectName(QString::fromLatin1(kCollectionsIdentifier));
    m_fontsBtn->setTitle(QStringLiteral("字体"));
    m_colleBtn->setTitle(QStringLiteral("合集"));
    for (KXBaseButton* b : {m_fontsBtn, m_colleBtn}) {
        b->setSelectedColor(theme().searchResultTopSelectedColor());
        b->setNormalColor(theme().searchResultTopNormalColor());
        QFont f = b->font();
        f.setPointSizeF(14);
        b->setNormalFont(f);
        f.setBold(true);
        b->setSelectedFont(f);
        b->setCheckable(true);
        connect(b, &QAbstractButton::clicked, this, [this, b] { topicBtnClick(b); });
    }
    m_fontsBtn->setAlternateImage(KXImages::pixmap(theme().fontsSelcted()));
    m_colleBtn->setAlternateImage(KXImages::pixmap(theme().collectionSelctedStr()));
    styleButton(m_fontsBtn, true);
    styleButton(m_colleBtn, false);

    QFont small = m_titleLabel->font();
    small.setPointSizeF(11);
    m_titleLabel->setFont(small);
    QPalette p = m_titleLabel->palette();
    p.setColor(QPalette::WindowText, theme().searchResultTopNormalColor());
    m_titleLabel->setPalette(p);

    Layout::anchor(m_fontsBtn).left(6).top(6).size(70, 26);
    Layout::anchor(m_colleBtn).left(82).top(6).size(70, 26);
    Layout::anchor(m_titleLabel).left(12).right(10).top(36).height(18);
    setShowNum(0);
}

// setChecked emits no clicked signal, so restyling from topicBtnClick does not call it again.
void KXSearchResultTopView::styleButton(KXBaseButton* button, bool chosen) {
    button->setChecked(chosen);
    button->setSelected(chosen);
    button->setTitleColor(
        chosen ? theme().searchResultTopSelectedColor() : theme().searchResultTopNormalColor(), 14);
}

void KXSearchResultTopView::setShowNum(qint64 n) {
    m_showNum = n;
    const QString format =
        isFontsSide() ? QStringLiteral("搜索到相关字体%1款~") : QStringLiteral("搜索到相关合集%1款~");
    m_titleLabel->setText(format.arg(n));
}

void KXSearchResultTopView::topicBtnClick(KXBaseButton* button) {
    if (!button) return;
    if (button == m_seletedBth) {
        // Qt has already unchecked this checkable button by the time clicked arrives, so it is
        // checked again here.
        styleButton(button, true);  // a click on the chosen button does nothing
        return;
    }
    styleButton(m_seletedBth, false);
    styleButton(button, true);
    m_seletedBth = button;
    // Same number, new wording: a 12 counted for fonts reads as 12 collections until setShowNum
    // brings that side's own count.
    setShowNum(m_showNum);
    if (auto* d = delegate())
        d->KXSearchResultTopViewFontsBtnClick(button->objectName() == QString::fromLatin1(kFontsIdentifier));
}

void KXSearchResultTopView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), theme().RightBGC());
}
