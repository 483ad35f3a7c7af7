/*
 * Advances an angle by 30 degrees every 60 ms while the timer runs, a full turn in 720 ms, and
 * paints it as a 100-degree arc over a faint ring.
 */
#include "Widgets/Hud/KXSpinnerView.h"

#include <QPainter>

KXSpinnerView::KXSpinnerView(QWidget* parent) : QWidget(parent) {
    m_timer.setInterval(60);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void KXSpinnerView::startAnimation() {
    m_timer.start();
}

void KXSpinnerView::stopAnimation() {
    m_timer.stop();
}

void KXSpinnerView::setColor(const QColor& colour) {
    m_colour = colour;
    update();
}

void KXSpinnerView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The margin leaves room for the 3-pixel pen, half of which falls outside r: a 32-pixel widget
    // gets a 28-pixel ring.
    const qreal side = std::min(width(), height()) - 4;
    const QRectF r((width() - side) / 2, (height() - side) / 2, side, side);
    QColor faint = m_colour;
    faint.setAlphaF(0.25f);
    p.setPen(QPen(faint, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawEllipse(r);
    p.setPen(QPen(m_colour, 3, Qt::SolidLine, Qt::RoundCap));
    // Angles count anticlockwise in sixteenths of a degree; the minus sign turns the arc
    // clockwise.
    p.drawArc(r, -m_angle * 16, 100 * 16);
}
