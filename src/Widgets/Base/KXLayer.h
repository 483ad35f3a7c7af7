#pragma once
// What a view paints under its content in place of a backing layer: a background
// colour (alpha honoured) with rounded corners.

#include <QColor>
#include <QPainter>
#include <QRectF>

struct KXLayer {
    QColor backgroundColor;  // invalid: nothing painted
    qreal cornerRadius = 0;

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
};
