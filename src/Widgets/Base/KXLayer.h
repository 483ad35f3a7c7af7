#pragma once
// What a view paints in place of a backing layer: a background colour (alpha
// honoured) with rounded corners under its content, and a border inside the edge
// over it. It also keeps a layer's geometry: the point anchorPoint (unit
// coordinates of its bounds) lies at position in the parent, so frame() follows
// from the three. Painting uses the view's own rectangle; the geometry serves
// code that places the layer about a point.

#include <QColor>
#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

struct KXLayer {
    QColor backgroundColor;  // invalid: nothing painted
    qreal cornerRadius = 0;
    QColor borderColor;  // invalid: no border
    qreal borderWidth = 0;

    QSizeF bounds{0, 0};
    QPointF anchorPoint;  // (0, 0), a view layer's own: position is the frame's origin
    QPointF position;

    QRectF frame() const {
        return {position.x() - anchorPoint.x() * bounds.width(),
                position.y() - anchorPoint.y() * bounds.height(), bounds.width(), bounds.height()};
    }

    // Sets the anchor point (the frame moves about the unchanged position), then
    // puts the position at the far corner of that frame, in single precision.
    // From (0, 0), the centre (0.5, 0.5) thus ends where the layer stood.
    void setAnchorPoint(const QPointF& point) {
        anchorPoint = point;
        const QRectF moved = frame();
        position =
            QPointF(double(float(moved.x() + moved.width())), double(float(moved.y() + moved.height())));
    }

    bool hasBorder() const { return borderWidth > 0 && borderColor.isValid() && borderColor.alpha() > 0; }

    void paint(QPainter& p, const QRectF& bounds) const {
        if (!backgroundColor.isValid() || backgroundColor.alpha() == 0) return;
        p.save();
        p.setRenderHint(QPainter::Antialiasing, cornerRadius > 0);
        p.setPen(Qt::NoPen);
        p.setBrush(backgroundColor);
        if (cornerRadius > 0)
            p.drawRoundedRect(bounds, cornerRadius, cornerRadius);
        else
            p.drawRect(bounds);
        p.restore();
    }

    // The border goes over the view's own content, inside its bounds.
    void paintBorder(QPainter& p, const QRectF& bounds) const {
        if (!hasBorder()) return;
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(borderColor, borderWidth));
        p.setBrush(Qt::NoBrush);
        const qreal inset = borderWidth / 2;
        p.drawRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), cornerRadius, cornerRadius);
        p.restore();
    }
};
