/*
 * Watches a root view's events and installs the matching background once it reaches a window.
 */
#include "Widgets/Popover/MyPopoverRootView.h"

#include <QEvent>

#include "Widgets/Popover/MyPopoverBackgroundView.h"

namespace {

// Both events may arrive for one opening; the repeat is harmless, since installBehind stops at an
// existing background.
bool movedToWindow(const QEvent* event) {
    return event->type() == QEvent::Show || event->type() == QEvent::ParentChange;
}

}  // namespace

bool MyPopoverRootView::event(QEvent* event) {
    if (movedToWindow(event)) MyPopoverBackgroundView::installBehind<MyPopoverBackgroundView>(this);
    return TableView::event(event);
}

bool MyPopoverRootView2::event(QEvent* event) {
    if (movedToWindow(event)) MyPopoverBackgroundView::installBehind<MyPopoverBackgroundView2>(this);
    return QWidget::event(event);
}
