/*
 * Builds a column of buttons from a list of titles and reports clicks through a callback. The
 * factories refuse an empty list, and the constructor sizes the view and creates one button per
 * entry. A click finds its index by looking the button's title up in the stored list. Hiding is an
 * animation of the geometry towards the triangle point.
 */
#include "Widgets/Popover/KXCustomPopoverView.h"

#include "Widgets/Base/KXBaseButton.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPropertyAnimation>

namespace {
constexpr int kRowHeight = 20;
}

KXCustomPopoverView* KXCustomPopoverView::initWithItems(const QStringList& items, double width,
                                                        const QPointF& trianglePoint, Action action) {
    if (items.isEmpty()) return nullptr;
    return new KXCustomPopoverView(items, width, trianglePoint, std::move(action));
}

KXCustomPopoverView* KXCustomPopoverView::popWithDataArray(const QStringList& items, double width,
                                                           const QPointF& trianglePoint, Action action) {
    KXCustomPopoverView* view = initWithItems(items, width, trianglePoint, std::move(action));
    if (view) view->show();
    return view;
}

KXCustomPopoverView::KXCustomPopoverView(const QStringList& items, double width, const QPointF& trianglePoint,
                                         Action action)
    : m_tableData(items), m_trianglePoint(trianglePoint), m_width(width), m_action(std::move(action)) {
    // The height follows the list: three entries at width 160 give a view of 160 by 60, with
    // buttons at y 0, 20 and 40.
    setGeometry(0, 0, int(width), kRowHeight * int(items.size()));
    for (int i = 0; i < items.size(); ++i) {
        KXBaseButton* button = KXBaseButton::buttonWithTitle(items.at(i), this, {});
        QObject::connect(button, &KXBaseButton::clicked, this, [this, button] { itemsClick(button); });
        button->setParent(this);
        button->setGeometry(0, kRowHeight * i, int(width), kRowHeight);
        button->setLayerBackgroundColor(Qt::white);
    }
}

void KXCustomPopoverView::show() {
    // A widget without a parent would open as a window of its own, so showing waits until the view
    // has been placed in one.
    if (parentWidget()) QWidget::show();
}

void KXCustomPopoverView::hide() {
    // No start value is set, so the animation begins at the geometry the view has when it starts.
    // As a child of the view it cannot outlive it.
    auto* animation = new QPropertyAnimation(this, "geometry", this);
    animation->setDuration(500);
    QEasingCurve easeIn(QEasingCurve::BezierSpline);
    easeIn.addCubicBezierSegment(QPointF(0.42, 0), QPointF(1, 1), QPointF(1, 1));
    animation->setEasingCurve(easeIn);
    animation->setEndValue(QRect(m_trianglePoint.toPoint(), QSize(0, 0)));
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void KXCustomPopoverView::itemsClick(KXBaseButton* button) {
    const qsizetype index = m_tableData.indexOf(button->title());
    // A title missing from the list gives -1, which must be caught before the cast to unsigned; an
    // empty callback would throw if called.
    if (index >= 0 && m_action) m_action(unsigned(index));
}

QPolygonF KXCustomPopoverView::triangle() const {
    // At width 160 the left corner is 80 - 35 = 45, the apex 55 and the right corner 65.
    const double left = m_width * 0.5 - 35;
    return QPolygonF({QPointF(left, 10), QPointF(left + 10, 0), QPointF(left + 20, 10)});
}

void KXCustomPopoverView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPolygon(triangle());
}
