/*
 * Draws a button from three parts: a layer with background and border, an image, and a title whose
 * look is held in m_style. The normal and selected settings are kept apart from that style, and
 * setSelected rebuilds it from them, so changes made to the style alone last only until the next
 * such rebuild. Hovering notifies the delegate and can swap the image for a while. Setters that
 * affect the size also call updateGeometry, because sizeHint measures the current title and image.
 */
#include "Widgets/Base/KXBaseButton.h"

#include <QApplication>
#include <QEnterEvent>
#include <QPainter>

#include "Platform/UI/Fonts/SystemFont.h"

namespace {

// With no target the button is its own context; otherwise the connection ends when the target is
// destroyed. The button has no parent, so the caller must place it in one or delete it.
KXBaseButton* makeButton(const QObject* target, std::function<void()> action) {
    auto* b = new KXBaseButton;
    if (action) {
        if (target)
            QObject::connect(b, &QAbstractButton::clicked, target, [action] { action(); });
        else
            QObject::connect(b, &QAbstractButton::clicked, b, [action] { action(); });
    }
    return b;
}

}  // namespace

KXBaseButton::KXBaseButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    m_style.truncateTail = true;
}

KXBaseButton::~KXBaseButton() = default;

KXBaseButton* KXBaseButton::buttonWithImage(const QPixmap& image, const QObject* target,
                                            std::function<void()> action) {
    KXBaseButton* b = makeButton(target, std::move(action));
    b->setImage(image);
    return b;
}

KXBaseButton* KXBaseButton::buttonWithTitle(const QString& title, const QObject* target,
                                            std::function<void()> action) {
    KXBaseButton* b = makeButton(target, std::move(action));
    b->setAlignment(Qt::AlignCenter);
    b->setTitle(title);
    return b;
}

KXBaseButton* KXBaseButton::buttonWithTitle(const QString& title, const QPixmap& image, const QObject* target,
                                            std::function<void()> action) {
    KXBaseButton* b = makeButton(target, std::move(action));
    b->setTitle(title);
    b->setImage(image);
    return b;
}

// The default is stored at first use, so later rebuilds of the style start from the same font.
QFont KXBaseButton::normalFont() {
    if (!m_normalFont) m_normalFont = systemFontOfSize(12);
    return *m_normalFont;
}

QColor KXBaseButton::normalColor() {
    if (!m_normalColor) m_normalColor = QColor::fromRgbF(0.4f, 0.4f, 0.4f, 1.0f);
    return *m_normalColor;
}

void KXBaseButton::setNormalFont(const QFont& font) {
    m_normalFont = font;
    // The title is rebuilt with exactly these two attributes.
    m_style = TitleStyle{normalColor(), font, std::nullopt, false};
    updateGeometry();
    update();
}

void KXBaseButton::setNormalColor(const QColor& colour) {
    m_normalColor = colour;
    m_style.colour = colour;
    // Returns the title to the normal font, undoing a size given through setTitleColor.
    m_style.font = normalFont();
    m_style.truncateTail = true;
    update();
}

// Touches the current style only: normalColor and normalFont keep their values, and deselecting
// brings them back.
void KXBaseButton::setTitleColor(const QColor& colour, double fontSize) {
    m_style.colour = colour;
    m_style.font = systemFontOfSize(fontSize);
    updateGeometry();
    update();
}

// Overrides setAlignment for the title for as long as the current style lasts.
void KXBaseButton::setKXBaseButtonAlignment(Qt::Alignment alignment) {
    m_style.alignment = alignment;
    update();
}

void KXBaseButton::setAlignment(Qt::Alignment alignment) {
    m_alignment = alignment;
    update();
}

void KXBaseButton::setSelected(bool selected) {
    m_selected = selected;
    if (selected) {
        if (m_selectedBgColor.isValid()) setLayerBackgroundColor(m_selectedBgColor);
        // The background may have changed already; only the title is left alone.
        if (!m_selectedColor.isValid()) return;  // the title keeps its attributes
        m_style =
            TitleStyle{m_selectedColor, m_selectedFont ? *m_selectedFont : normalFont(), std::nullopt, true};
    } else {
        // A fresh style without an alignment, so titleAlignment falls back to m_alignment.
        m_style = TitleStyle{normalColor(), normalFont(), std::nullopt, true};
        if (m_normalBgColor.isValid()) setLayerBackgroundColor(m_normalBgColor);
    }
    updateGeometry();
    update();
}

void KXBaseButton::setNormalBgColor(const QColor& colour) {
    m_normalBgColor = colour;
    setLayerBackgroundColor(colour);
}

void KXBaseButton::setSelectedBgColor(const QColor& colour) {
    m_selectedBgColor = colour;
    setLayerBackgroundColor(colour);
}

void KXBaseButton::setLayerBackgroundColor(const QColor& colour) {
    m_layer.backgroundColor = colour;
    update();
}

void KXBaseButton::setLayerCornerRadius(qreal radius) {
    m_layer.cornerRadius = radius;
    update();
}

void KXBaseButton::setImage(const QPixmap& image) {
    m_image = image;
    updateGeometry();
    update();
}

// Needs no new geometry, as sizeHint measures the main image only.
void KXBaseButton::setAlternateImage(const QPixmap& image) {
    m_alternateImage = image;
    update();
}

void KXBaseButton::setImageScaling(ImageScaling scaling) {
    m_scaling = scaling;
    update();
}

void KXBaseButton::setTitle(const QString& title) {
    setText(title);
    updateGeometry();
    update();
}

QColor KXBaseButton::titleColor() const {
    return m_style.colour.value_or(palette().color(QPalette::ButtonText));
}

QFont KXBaseButton::titleFont() const {
    return m_style.font.value_or(font());
}

Qt::Alignment KXBaseButton::titleAlignment() const {
    return m_style.alignment.value_or(m_alignment);
}

void KXBaseButton::mouseEntered(QEvent*) {
    if (KXBaseButtonDelegate* d = delegate()) d->kxbasebuttonMouseEntered(this);
    setCursor(Qt::PointingHandCursor);
    update();
    if (!m_selected && !m_hoverIMG.isNull()) {
        // Remembers the image shown at this moment, so leaving restores it even if it was changed
        // since the last hover. A selected button does not swap.
        m_normalBgIMG = m_image;
        setImage(m_hoverIMG);
    }
}

void KXBaseButton::mouseExited(QEvent*) {
    if (KXBaseButtonDelegate* d = delegate()) d->kxbasebuttonMouseExited(this);
    setCursor(Qt::ArrowCursor);
    update();
    if (!m_selected && !m_hoverIMG.isNull()) setImage(m_normalBgIMG);
}

void KXBaseButton::enterEvent(QEnterEvent* event) {
    mouseEntered(event);
}

void KXBaseButton::leaveEvent(QEvent* event) {
    mouseExited(event);
}

// A title 40 wide and 14 high beside a 16 by 16 image asks for 40 + 16 + 4 + 8 = 68 by 16 + 4 =
// 20. Image sizes are device-independent, so a 32-pixel image at ratio 2 counts as 16.
QSize KXBaseButton::sizeHint() const {
    const QFontMetrics fm(titleFont());
    int w = text().isEmpty() ? 0 : fm.horizontalAdvance(text());
    int h = text().isEmpty() ? 0 : fm.height();
    if (!m_image.isNull()) {
        const QSize is = m_image.deviceIndependentSize().toSize();
        w += is.width() + (text().isEmpty() ? 0 : 4);
        h = std::max(h, is.height());
    }
    return QSize(w + 8, h + 4);
}

void KXBaseButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bounds = rect();
    m_layer.paint(p, bounds);

    QPixmap img = m_image;
    // Depends on the pressed and checked states of QAbstractButton, not on setSelected.
    if ((isDown() || isChecked()) && !m_alternateImage.isNull()) img = m_alternateImage;
    const bool hasTitle = !text().isEmpty();

    QRectF imageRect;
    if (!img.isNull()) {
        QSizeF is = img.deviceIndependentSize();
        // Stretching to the full bounds is for a button without a title; beside a title the image
        // keeps its proportions.
        if (!hasTitle && m_scaling == ImageScaling::AxesIndependently) {
            imageRect = bounds;
        } else {
            // Images are shrunk to fit but never enlarged: 40 by 20 in a 20 by 20 button becomes
            // 20 by 10, placed 5 from the top. Without scaling an oversized image keeps its size.
            if (m_scaling != ImageScaling::None &&
                (is.width() > bounds.width() || is.height() > bounds.height()))
                is.scale(bounds.size(), Qt::KeepAspectRatio);
            imageRect = QRectF(QPointF(0, (bounds.height() - is.height()) / 2), is);
            if (!hasTitle) imageRect.moveLeft((bounds.width() - is.width()) / 2);
        }
    }

    QRectF textRect = bounds;
    if (hasTitle) {
        const QFont f = titleFont();
        const QFontMetricsF fm(f);
        QString shown = text();
        const qreal gap = imageRect.isNull() ? 0 : 4;
        // The image and gap are taken off first, so only the title gives way when space is short.
        const qreal avail = bounds.width() - imageRect.width() - gap;
        if (fm.horizontalAdvance(shown) > avail) shown = fm.elidedText(shown, Qt::ElideRight, avail);
        const qreal tw = fm.horizontalAdvance(shown);
        Qt::Alignment align = titleAlignment();
        if (!imageRect.isNull()) {
            // Image leading the title; the pair is placed as one.
            const qreal group = imageRect.width() + gap + tw;
            // In a button 100 wide, a 16-wide image and a 40-wide title form a group of 60:
            // centred, the image starts at 20 and the title at 40; aligned right, they start at 40
            // and 60.
            qreal x = (bounds.width() - group) / 2;
            if (align & Qt::AlignLeft) x = 0;
            if (align & Qt::AlignRight) x = bounds.width() - group;
            imageRect.moveLeft(x);
            textRect = QRectF(x + imageRect.width() + gap, 0, tw + 1, bounds.height());
            // The group is already in position, so aligning the text again would shift it.
            align = Qt::AlignLeft;
        }
        p.setFont(f);
        p.setPen(titleColor());
        // Only the horizontal part of the alignment is used; the title is always centred
        // vertically.
        p.drawText(textRect, int((align & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter), shown);
    }
    if (!img.isNull()) p.drawPixmap(imageRect, img, QRectF(img.rect()));
    // Painted last, so the image can't cover the border.
    m_layer.paintBorder(p, bounds);
}

void KXBaseButton::setLayerBorder(const QColor& colour, qreal width) {
    m_layer.borderColor = colour;
    m_layer.borderWidth = width;
    update();
}
