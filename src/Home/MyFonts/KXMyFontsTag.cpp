/*
 * Draws a clickable chip with a title, an optional icon, a border and a corner mark for the
 * selected state. State 0 is off and other values are on. The setters store the colours, and
 * setState() picks the set that fits, falling back to the normal one where no highlight was given.
 * A click flips the state and then runs the action. initUI() does the layout and runs again after
 * a change of title, icon or size.
 */
#include "Home/MyFonts/KXMyFontsTag.h"

#include "Platform/UI/Fonts/SystemFont.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXImages.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

const QString KXMyFontsTag::kCreateTitle = QStringLiteral("创建标签");

namespace {
// The text of the create-tag chip, whatever colour it is given.
const QColor kCreateText(51, 51, 51);
}  // namespace

KXMyFontsTag::KXMyFontsTag(const QString& title, Action action, QWidget* parent)
    : KXBaseView(parent), m_title(title), m_action(std::move(action)) {
    setGeometry(0, 0, 100, 30);
    m_titleLabel = new KXLabel(this);
    m_titleLabel->setFont(systemFontOfSize(12));
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_titleLabel->setText(title);
    setToolTip(title);
    // Called directly because a widget that is not yet shown gets its resize event only when it is
    // shown.
    initUI();
}

KXMyFontsTag::KXMyFontsTag(const QString& title, const QString& imageStr, Action action, QWidget* parent)
    : KXMyFontsTag(title, std::move(action), parent) {
    // The delegated constructor has already laid the chip out without an icon; this lays it out
    // anew if the picture exists.
    setImageStr(imageStr);
}

void KXMyFontsTag::initUI() {
    const int h = height();
    if (m_imageView) {
        // The create chip has its icon at 12 and its text at 28, other chips at 10 and 24. In a
        // chip 30 high the icon's top is 18 / 2 + 1 = 10.
        const int iconLeft = isCreateChip() ? 12 : 10;
        m_imageView->setGeometry(iconLeft, (h - 12) / 2 + 1, 12, 12);
        const int labelLeft = isCreateChip() ? 0 : iconLeft + 12 + 2;
        m_titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_titleLabel->setGeometry(isCreateChip() ? iconLeft + 12 + 4 : labelLeft, 0, 70, h);
    } else {
        m_titleLabel->setAlignment(Qt::AlignCenter);
        m_titleLabel->setGeometry((width() - 80) / 2, 0, 80, h);
    }
    // One line, cut at the end.
    const QFontMetrics metrics(m_titleLabel->font());
    // Cut from m_title, never from the label's own text, so a wider chip can show more of the
    // title again. The tool tip keeps the full title.
    m_titleLabel->setText(metrics.elidedText(m_title, Qt::ElideRight, m_titleLabel->width()));
    if (m_selectedImageView) m_selectedImageView->move(width() - 11, 0);
}

void KXMyFontsTag::setTitle(const QString& title) {
    if (m_title.isEmpty()) return;
    m_title = title;
    setToolTip(title);
    initUI();
}

void KXMyFontsTag::setImageStr(const QString& name) {
    // The name is kept even when there is no such picture; the chip then stays with the icon it
    // had, or with none.
    m_imageStr = name;
    if (!KXImages::contains(name)) return;
    if (!m_imageView) {
        m_imageView = new KXLabel(this);
        m_imageView->setScaledContents(true);
        m_imageView->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    m_imageView->setPixmap(KXImages::pixmap(name, QSize(12, 12)));
    initUI();
}

void KXMyFontsTag::setTextColour(const QColor& colour) {
    QPalette palette = m_titleLabel->palette();
    palette.setColor(QPalette::WindowText, colour);
    m_titleLabel->setPalette(palette);
}

void KXMyFontsTag::setTitleNormalColor(const QColor& colour) {
    // The create chip ignores the given colour and keeps its fixed text colour.
    m_titleNormal = isCreateChip() ? kCreateText : colour;
    setTextColour(m_titleNormal);
}

void KXMyFontsTag::setBackgroundNormalColor(const QColor& colour) {
    m_backgroundNormal = colour;
    setLayerBackgroundColor(colour);
}

void KXMyFontsTag::setCornerRadius(double radius) {
    setLayerCornerRadius(radius);
}

void KXMyFontsTag::setBorderWidth(double width) {
    m_borderWidth = width;
    m_borderColour = borderNormalColor();
    update();
}

void KXMyFontsTag::setState(int state) {
    m_state = state;
    // The create chip remembers its state but never changes its look for it.
    if (isCreateChip()) return;
    const bool on = state != 0;
    // The corner mark is made the first time the chip is switched on and afterwards only shown or
    // hidden.
    if (on && !m_selectedImageView) {
        m_selectedImageView = new KXLabel(this);
        m_selectedImageView->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_selectedImageView->setScaledContents(true);
        m_selectedImageView->setPixmap(KXImages::pixmap(QStringLiteral("tagSelectedcorner"), QSize(11, 11)));
        m_selectedImageView->setGeometry(width() - 11, 0, 11, 11);
    }
    if (m_selectedImageView) m_selectedImageView->setVisible(on);
    if (!on) {
        setTextColour(m_titleNormal);
        setLayerBackgroundColor(m_backgroundNormal);
        m_borderColour = borderNormalColor();
    } else {
        // An invalid QColor stands for a highlight that was not set, and the normal colour is used
        // instead. The background and the border follow the same rule.
        setTextColour(m_titleAlternate.isValid() ? m_titleAlternate : m_titleNormal);
        setLayerBackgroundColor(m_backgroundHighlight.isValid() ? m_backgroundHighlight : m_backgroundNormal);
        m_borderColour = m_borderHighlight.isValid() ? m_borderHighlight : borderNormalColor();
    }
    if (m_imageView) {
        // The alternate icon needs both the on state and a name; otherwise the normal icon comes
        // back.
        const QString name = on && !m_alternateImageStr.isEmpty() ? m_alternateImageStr : m_imageStr;
        if (KXImages::contains(name)) m_imageView->setPixmap(KXImages::pixmap(name, QSize(12, 12)));
    }
    update();
}

void KXMyFontsTag::click() {
    // Flipped before the action runs, so the action sees the new state on the chip it is handed.
    setState(m_state == 0 ? 1 : 0);
    if (m_action) m_action(this);
}

void KXMyFontsTag::mouseEntered() {
    // Hover colours only a chip that is off, so the highlight of a selected one is not
    // overwritten.
    if (m_state == 0 && m_hoverBg.isValid()) setLayerBackgroundColor(m_hoverBg);
}

void KXMyFontsTag::mouseExited() {
    if (m_state == 0) setLayerBackgroundColor(m_backgroundNormal);
}

void KXMyFontsTag::mousePressEvent(QMouseEvent* event) {
    // The chip acts on the press, not on the release. Other buttons get the base class's handling.
    if (event->button() != Qt::LeftButton) return KXBaseView::mousePressEvent(event);
    event->accept();
    click();
}

void KXMyFontsTag::enterEvent(QEnterEvent*) {
    mouseEntered();
}

void KXMyFontsTag::leaveEvent(QEvent*) {
    mouseExited();
}

void KXMyFontsTag::paintEvent(QPaintEvent* event) {
    KXBaseView::paintEvent(event);
    if (m_borderWidth <= 0 || !m_borderColour.isValid() || m_borderColour.alpha() == 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(m_borderColour);
    pen.setWidthF(m_borderWidth);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // The pen is centred on its path, so half the width is taken off each side: a border of 2
    // moves in by 1 and is not clipped at the chip's edge.
    const qreal inset = m_borderWidth / 2;
    const qreal r = layer().cornerRadius;
    p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), r, r);
}

void KXMyFontsTag::resizeEvent(QResizeEvent* event) {
    KXBaseView::resizeEvent(event);
    // Also brings the corner mark back to the right edge, at x = 89 for a width of 100.
    initUI();
}
