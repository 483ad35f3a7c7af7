#include "support/TestPointer.h"

#include <QApplication>
#include <QCursor>
#include <QWheelEvent>
#include <QWidget>

namespace testing_support {

QWidget* wheelUnderPointer(const QPoint& global, int angleY) {
    QCursor::setPos(global);
    QWidget* under = QApplication::widgetAt(global);
    if (!under) return nullptr;
    // The application hands a wheel of the window system to the widget under the
    // pointer and, while it is not accepted, on to its parents up to the window
    // (one sent by a program goes to its receiver only): done here the same way.
    for (QWidget* w = under; w; w = w->parentWidget()) {
        QWheelEvent event(w->mapFromGlobal(QPointF(global)), QPointF(global), QPoint(), QPoint(0, angleY),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        if (QApplication::sendEvent(w, &event) && event.isAccepted()) break;
        if (w->isWindow() || w->testAttribute(Qt::WA_NoMousePropagation)) break;
    }
    return under;
}

}  // namespace testing_support
