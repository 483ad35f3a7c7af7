#include "Widgets/Base/KXBaseView.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QWheelEvent>

KXBaseView::KXBaseView(QWidget* parent) : KXLayerView(parent) {}

void KXBaseView::mousePressEvent(QMouseEvent* event) {
    event->accept();  // never reaches the views behind
    KXBaseviewDelegate* d = delegate();
    if (!d) return;
    switch (event->button()) {
        case Qt::LeftButton:
            d->KXBaseviewmouseDown(event, this);
            break;
        case Qt::RightButton:
            d->KXBaseviewrightMouseDown(event);
            break;
        default:
            d->KXBaseviewotherMouseDown(event);
            break;
    }
}

void KXBaseView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

void KXBaseView::mouseMoveEvent(QMouseEvent* event) {
    event->accept();  // drags end here
}

void KXBaseView::wheelEvent(QWheelEvent* event) {
    // Ignored events travel on to the parent, and so to an enclosing scroll area.
    if (m_allowScroll)
        event->ignore();
    else
        event->accept();
}

void KXBaseView::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();  // a right click is reported, not turned into a menu behind us
}

void KXBaseView::enterEvent(QEnterEvent* event) {
    if (KXBaseviewDelegate* d = delegate()) d->KXBaseviewmouseEntered(event, this);
}

void KXBaseView::leaveEvent(QEvent* event) {
    if (KXBaseviewDelegate* d = delegate()) d->KXBaseviewmouseExited(event, this);
}
