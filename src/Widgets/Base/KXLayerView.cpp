/*
 * The setters store a value in the layer and schedule a repaint; a change made through layer()
 * needs its own update().
 */
#include "Widgets/Base/KXLayerView.h"

#include <QPainter>

KXLayerView::KXLayerView(QWidget* parent) : QWidget(parent) {}

void KXLayerView::setLayerBackgroundColor(const QColor& colour) {
    m_layer.backgroundColor = colour;
    update();
}

void KXLayerView::setLayerCornerRadius(qreal radius) {
    m_layer.cornerRadius = radius;
    update();
}

void KXLayerView::setLayerBorder(const QColor& colour, qreal width) {
    m_layer.borderColor = colour;
    m_layer.borderWidth = width;
    update();
}

// The border is painted second, so the background cannot cover it.
void KXLayerView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    m_layer.paint(p, rect());
    m_layer.paintBorder(p, rect());
}
