/*
 * Turns a list of words into buttons and positions them with KXSearchWordLayout, once after
 * creation and again on every resize. Words, buttons and frames are matched by index. The cell is
 * also each button's delegate, so hovering swaps the background colour, while clicks go through
 * btnClick() to block.
 */
#include "Home/Search/KXHomeSearchHistoryCell.h"

#include "ServiceCore/DataCore/KXThemeManager.h"

#include <QFontMetricsF>
#include <QGuiApplication>

KXHomeSearchHistoryCell::KXHomeSearchHistoryCell(QWidget* parent) : QWidget(parent) {}

// Measures at size 12 although the buttons draw at 11, so the layout works with slightly wider
// text than is shown.
double KXHomeSearchHistoryCell::textWidth(const QString& word) {
    QFont font = QGuiApplication::font();
    font.setPointSizeF(12);
    return QFontMetricsF(font).horizontalAdvance(word);
}

void KXHomeSearchHistoryCell::setArray(const QStringList& words) {
    m_array = words;
    for (const QString& word : words) {
        auto* button = new KXBaseButton(this);
        button->setTitle(word);
        QFont font = button->font();
        font.setPointSizeF(11);
        button->setNormalFont(font);
        button->setNormalColor(theme().searchViewBtnTitleColor());
        button->setTitleColor(theme().searchViewBtnTitleColor(), 11);
        button->setLayerCornerRadius(2);
        button->setLayerBackgroundColor(theme().searchViewBtnNormalColor());
        button->setDelegate(this);
        connect(button, &QAbstractButton::clicked, this, [this, button] { btnClick(button); });
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        button->show();
        m_btnA << button;
    }
    layoutButtons();
}

void KXHomeSearchHistoryCell::layoutButtons() {
    const std::vector<QRectF> frames = KXSearchWordLayout::layout(m_array, width(), &textWidth);
    // Stops at the shorter list, so a button without a frame keeps its old geometry.
    for (int i = 0; i < m_btnA.size() && size_t(i) < frames.size(); ++i)
        m_btnA[i]->setGeometry(frames[size_t(i)].toRect());
}

void KXHomeSearchHistoryCell::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Frames depend on the cell's width, so they are computed again from the stored words.
    layoutButtons();
}

void KXHomeSearchHistoryCell::btnClick(KXBaseButton* button) {
    // The word is read back from the button's title, so the title has to stay the plain word.
    if (block && button) block(button->title());
}

void KXHomeSearchHistoryCell::kxbasebuttonMouseEntered(KXBaseButton* button) {
    button->setLayerBackgroundColor(theme().searchViewBtnHoverColor());
}

void KXHomeSearchHistoryCell::kxbasebuttonMouseExited(KXBaseButton* button) {
    button->setLayerBackgroundColor(theme().searchViewBtnNormalColor());
}
