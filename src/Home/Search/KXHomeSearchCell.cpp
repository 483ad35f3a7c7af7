/*
 * Shows a title in a read-only, frameless text field and makes the cell that field's delegate. The
 * field's click, enter and exit calls thus arrive here, where they run Block or switch the text
 * colour.
 */
#include "Home/Search/KXHomeSearchCell.h"

#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/DataCore/KXThemeManager.h"

namespace {
const QColor kNormalText(180, 180, 180);
}

KXHomeSearchCell::KXHomeSearchCell(QWidget* parent)
    : QWidget(parent), m_titleLabel(new KXBaseTextField(this)) {
    m_titleLabel->setEditable(false);
    m_titleLabel->setFrame(false);
    QFont font = m_titleLabel->font();
    font.setPointSizeF(12);
    m_titleLabel->setFont(font);
    m_titleLabel->setTextColor(kNormalText);
    m_titleLabel->setStyleSheet(QStringLiteral("background: transparent;"));
    // Shown until setTitle() is called; title() stays empty meanwhile, because m_title is not set
    // here.
    m_titleLabel->setText(QStringLiteral("疾风知劲草"));
    m_titleLabel->setDelegate(this);
    Layout::anchor(m_titleLabel).left(10).right(5).height(20).centerY();
}

void KXHomeSearchCell::setTitle(const QString& title) {
    m_title = title;
    m_titleLabel->setText(title);
    // Brings the start of a title wider than the field into view.
    m_titleLabel->setCursorPosition(0);
}

void KXHomeSearchCell::KXBaseTextFieldMouseClick(KXBaseTextField*) {
    if (Block) Block(true);
}

void KXHomeSearchCell::KXBaseTextFieldMousEnter(KXBaseTextField*) {
    m_titleLabel->setTextColor(KXThemeManager::themeManager().searchViewListTFHoverColor());
}

void KXHomeSearchCell::KXBaseTextFieldMouseExited(KXBaseTextField*) {
    m_titleLabel->setTextColor(kNormalText);
}
