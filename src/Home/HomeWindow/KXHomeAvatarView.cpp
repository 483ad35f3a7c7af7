/*
 * Paints a label's pixmap through an elliptical clip and strokes an optional ring along the edge.
 * The ring setters store their value and ask for a repaint, and paintEvent replaces the label's
 * own drawing.
 */
#include "Home/HomeWindow/KXHomeAvatarView.h"

#include "Widgets/Images/KXImages.h"

#include <QPainter>
#include <QPainterPath>

KXHomeAvatarView::KXHomeAvatarView(QWidget* parent) : QLabel(parent) {
    setScaledContents(true);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("头像"));
}

void KXHomeAvatarView::setBorderWidth(double width) {
    m_borderWidth = width;
    update();
}

void KXHomeAvatarView::setBorderColor(const QColor& colour) {
    m_borderColor = colour;
    update();
}

void KXHomeAvatarView::setImageNamed(const QString& name) {
    setPixmap(KXImages::pixmap(name, QSize(72, 72)));
    m_imageName = name;
}

void KXHomeAvatarView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bounds = QRectF(rect());
    QPainterPath circle;
    circle.addEllipse(bounds);
    p.setClipPath(circle);
    const QPixmap image = pixmap();
    // The source rectangle is in pixels: a 144-pixel image at ratio 2 has a logical size of 72,
    // and 72 times 2 gives 144 back.
    if (!image.isNull())
        p.drawPixmap(bounds, image,
                     QRectF(QPointF(0, 0), image.deviceIndependentSize() * image.devicePixelRatio()));
    p.setClipping(false);
    if (m_borderWidth >= 0.5 && m_borderColor.isValid()) {
        QPen pen(m_borderColor, m_borderWidth);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // A pen is centred on its path, so a ring 4 wide is drawn 2 inside the bounds to keep its
        // outer half visible.
        const double inset = m_borderWidth / 2;
        p.drawEllipse(bounds.adjusted(inset, inset, -inset, -inset));
    }
}
