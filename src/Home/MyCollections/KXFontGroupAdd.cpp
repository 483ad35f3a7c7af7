/*
 * Shows a popover around an empty widget, both made on demand. QPointer tracks the two, so one
 * that was destroyed elsewhere is made anew on the next use, and the destructor deletes the
 * popover or, when there is none, the widget.
 */
#include "Home/MyCollections/KXFontGroupAdd.h"

#include "Platform/UI/Popover/KXPopover.h"

#include <QWidget>

KXFontGroupAdd::KXFontGroupAdd(QObject* parent) : QObject(parent) {}

KXFontGroupAdd::~KXFontGroupAdd() {
    // Once shown, the view lives in the popover, which takes it along.
    if (m_popover)
        delete m_popover.data();
    else
        delete m_view.data();
}

QWidget* KXFontGroupAdd::view() {
    if (!m_view) m_view = new QWidget;
    return m_view;
}

void KXFontGroupAdd::makePopoverIfNeeded() {
    if (m_popover) return;
    m_popover = new KXPopover(view());
}

void KXFontGroupAdd::addfontsGroupWithSelectedTitle(const QString& title, QWidget* positioningView) {
    Q_UNUSED(title);
    makePopoverIfNeeded();
    const QRect bounds = positioningView ? positioningView->rect() : QRect();
    m_popover->showRelativeToRect(bounds, positioningView, Qt::TopEdge);
}
