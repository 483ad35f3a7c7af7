#include "UPDateAPP/KXOutlineButton.h"

#include <QPainter>

KXOutlineButton::KXOutlineButton(QWidget* parent) : KXBaseButton(parent) {}

void KXOutlineButton::setBorder(const QColor& colour, qreal width) {
    m_borderColor = colour;
    m_borderWidth = width;
    update();
}

void KXOutlineButton::paintEvent(QPaintEvent* event) {
    KXBaseButton::paintEvent(event);
    if (m_borderWidth <= 0 || !m_borderColor.isValid()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(m_borderColor, m_borderWidth));
    p.setBrush(Qt::NoBrush);
    const qreal inset = m_borderWidth / 2;
    const qreal radius = layer().cornerRadius;
    p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), radius, radius);
}
