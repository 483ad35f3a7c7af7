/*
 * Draws one table row as a filled ground with a single title label over it. titleLabel() makes the
 * label, and setTitle() and setSelected() reach it through that method. A change of selection
 * swaps text colour and ground together and leaves the fill itself to the next paint.
 */
#include "Home/HomeWindow/KXHomeGroupCell.h"

#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "Widgets/Base/KXLabel.h"

#include <QLabel>
#include <QPainter>

namespace {

// A one-line label that cuts its text at the tail with an ellipsis when it is
// too long; text() keeps the whole title.
class KXTailLabel : public KXLabel {
  public:
    using KXLabel::KXLabel;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(font());
        p.setPen(palette().color(QPalette::WindowText));
        const QRect area = contentsRect();
        // The text is cut at each paint to the width of that moment, so a resized row shows more
        // or less of the title without another setTitle().
        p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
    }
};

void setCellTextColour(QLabel* label, const QColor& colour) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

}  // namespace

KXHomeGroupCell::KXHomeGroupCell(QWidget* parent) : QWidget(parent) {
    titleLabel();
}

QLabel* KXHomeGroupCell::titleLabel() {
    if (!m_titleLabel) {
        m_titleLabel = new KXTailLabel(QStringLiteral("疾风知劲草"), this);
        m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
        m_titleLabel->setFont(systemFontOfSize(12));
        m_titleLabel->setAutoFillBackground(false);
        m_titleLabel->setTextInteractionFlags(Qt::NoTextInteraction);
        // Presses on the title fall through to the row beneath it.
        m_titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        setCellTextColour(m_titleLabel, m_selected ? kSelectedTitleColour : kTitleColour);
        layOutLabel();
    }
    return m_titleLabel;
}

// Reads m_titleLabel directly, so the label must exist: titleLabel() assigns it before calling
// here, and setSelected() goes through titleLabel() first.
void KXHomeGroupCell::layOutLabel() {
    Layout::anchor(m_titleLabel)
        .left(kLeftInset)
        .right(kRightInset)
        .centerY()
        .height(m_titleLabel->sizeHint().height());
}

void KXHomeGroupCell::setTitle(const QString& title) {
    m_title = title;
    titleLabel()->setText(title);
}

void KXHomeGroupCell::setSelected(bool selected) {
    m_selected = selected;
    setCellTextColour(titleLabel(), selected ? kSelectedTitleColour : kTitleColour);
    m_background = selected ? kSelectedBackground : kBackground;
    layOutLabel();
    update();
}

void KXHomeGroupCell::paintEvent(QPaintEvent*) {
    // The selected colour has alpha 51 of 255, so it blends with whatever lies behind the row;
    // kBackground is not painted under it.
    QPainter(this).fillRect(rect(), m_background);
}
