/*
 * Paints a label's pixmap scaled to the widget, centred and clipped to rounded corners, or a plain
 * colour in its place. The setters only store a value and ask for a repaint.
 */
#include "Home/HomeGuide/KXRoundedImageView.h"

#include <QPainter>
#include <QPainterPath>

KXRoundedImageView::KXRoundedImageView(QWidget* parent) : QLabel(parent) {}

void KXRoundedImageView::setCornerRadius(qreal radius) {
    m_cornerRadius = radius;
    update();
}

void KXRoundedImageView::setFills(bool fills) {
    m_fills = fills;
    update();
}

void KXRoundedImageView::setPlaceholderColor(const QColor& colour) {
    m_placeholder = colour;
    update();
}

void KXRoundedImageView::paintEvent(QPaintEvent*) {
    const QPixmap picture = pixmap();
    if (picture.isNull() && !m_placeholder.isValid()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bounds = rect();
    if (m_cornerRadius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(bounds, m_cornerRadius, m_cornerRadius);
        p.setClipPath(clip);
    }
    if (picture.isNull()) {
        p.fillRect(bounds, m_placeholder);
        return;
    }
    const QSizeF source = picture.deviceIndependentSize();
    if (source.isEmpty()) return;
    // A 300 by 200 picture in a 270 by 360 view becomes 540 by 360 when filling, losing 135 on
    // each side, and 270 by 180 when fitting.
    const QSizeF drawn =
        source.scaled(bounds.size(), m_fills ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    const QRectF target(bounds.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn);
    // The target is in logical units but the source rectangle is in the pixmap's own pixels, so
    // high-density pictures are drawn whole.
    p.drawPixmap(target, picture, QRectF(QPointF(0, 0), picture.size()));
}
