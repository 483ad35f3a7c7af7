/*
 * Fills the area behind a popover's content with one colour, following the popover's outline where
 * there is one.
 */
#include "Widgets/Popover/MyPopoverBackgroundView.h"

#include <QPainter>
#include <QPainterPath>

#include "Platform/UI/Layout/Layout.h"
#include "Platform/UI/Popover/KXPopover.h"
#include "ServiceCore/DataCore/KXThemeManager.h"

MyPopoverBackgroundView::MyPopoverBackgroundView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QColor MyPopoverBackgroundView::fillColor() const {
    return KXThemeManager::themeManager().RightBGC();
}

// The outline is in the popover's coordinates; mapFrom gives the shift into this view's own.
void MyPopoverBackgroundView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fillColor());
    // In a popover only its outline is ours to fill; elsewhere the whole window.
    if (auto* popover = qobject_cast<KXPopover*>(window()))
        p.drawPath(popover->framePath().translated(mapFrom(popover, QPoint(0, 0))));
    else
        p.drawRect(rect());
}

// The parent is set first because the pinning refers to it. Lowering puts the fill under its
// siblings, and a child added to a visible window stays hidden until shown.
void MyPopoverBackgroundView::insertIntoWindow(QWidget* window, MyPopoverBackgroundView* background) {
    background->setParent(window);
    Layout::pinEdges(background);
    background->lower();
    background->show();
}
