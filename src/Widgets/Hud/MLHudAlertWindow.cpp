/*
 * Paints a rounded panel on a frameless, translucent tool window that declines focus, and hands
 * each mouse press to onMouseDown if it is set.
 */
#include "Widgets/Hud/MLHudAlertWindow.h"

#include <QMouseEvent>
#include <QPainter>

MLHudAlertWindow::MLHudAlertWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);  // the user keeps typing where they were
    setObjectName(QStringLiteral("MLHudAlertWindow"));
}

void MLHudAlertWindow::setCornerRadius(float radius) {
    m_cornerRadius = radius;
    update();
}

void MLHudAlertWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Painted opaque: MLHudAlert makes the panel see-through by setting the opacity of the whole
    // window, 0.86 when fully shown.
    p.setBrush(Qt::black);
    p.drawRoundedRect(rect(), m_cornerRadius, m_cornerRadius);
}

void MLHudAlertWindow::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (onMouseDown) onMouseDown();
}
