/*
 * Draws a progress bar as a grey rounded track with a gradient child on top. The track remembers
 * the requested width and lays the fill out again on each resize, since its height may change
 * after the width was set. A negative width counts as 0, while one beyond the track is kept and
 * clipped.
 */
#include "UPDateAPP/KXUpdateGradientView.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

KXUpdateGradientView::KXUpdateGradientView(QWidget* track) : QWidget(track) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void KXUpdateGradientView::setCornerRadius(qreal radius) {
    m_radius = radius;
    update();
}

void KXUpdateGradientView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient spans the track, so a short fill shows its left colours only.
    const qreal span = parentWidget() ? parentWidget()->width() : width();
    QLinearGradient gradient(QPointF(0, height() / 2.0), QPointF(span, height() / 2.0));
    // On a track 600 wide the colours blend between 60 and 120; beyond 120 the fill keeps the
    // second colour.
    gradient.setColorAt(0.1, QColor(255, 242, 85));
    gradient.setColorAt(0.2, QColor(255, 173, 43));
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    p.fillPath(path, gradient);
}

KXUpdateProgressTrack::KXUpdateProgressTrack(QWidget* parent) : QWidget(parent) {
    m_fill = new KXUpdateGradientView(this);
    m_fill->setGeometry(0, 0, 0, height());
}

void KXUpdateProgressTrack::setFillWidth(int width) {
    m_fillWidth = qMax(0, width);
    m_fill->setGeometry(0, 0, m_fillWidth, height());
}

void KXUpdateProgressTrack::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(243, 243, 243));
    p.drawRoundedRect(QRectF(rect()), 5, 5);
}

void KXUpdateProgressTrack::resizeEvent(QResizeEvent*) {
    m_fill->setGeometry(0, 0, m_fillWidth, height());
}
