#include "support/TestPointer.h"

#include <QApplication>
#include <QCursor>
#include <QHelpEvent>
#include <QLabel>
#include <QWheelEvent>
#include <QWidget>

namespace testing_support {

namespace {

QLabel* shownToolTip() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("qtooltip_label") && w->isVisible())
            return qobject_cast<QLabel*>(w);
    return nullptr;
}

}  // namespace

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

QLabel* toolTipUnderPointer(const QPoint& global) {
    // A tip still shown (it lingers a moment after the pointer left) is not the one the pointer finds.
    while (QLabel* shown = shownToolTip()) shown->close();
    QCursor::setPos(global);
    QWidget* under = QApplication::widgetAt(global);
    if (!under) return nullptr;
    // The application hands it on to the parents by itself, a sent event too.
    QHelpEvent help(QEvent::ToolTip, under->mapFromGlobal(global), global);
    QApplication::sendEvent(under, &help);
    return shownToolTip();
}

}  // namespace testing_support
