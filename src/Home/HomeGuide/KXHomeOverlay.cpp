#include "Home/HomeGuide/KXHomeOverlay.h"

#include "Platform/UI/Layout/Layout.h"

#include <QWidget>

namespace KXHomeOverlay {

void layOver(QWidget* host, QWidget* view) {
    if (!host || !view) return;
    view->setParent(host);
    Layout::pinEdges(view);
    view->setGeometry(host->rect());
    view->raise();
    view->show();
}

void removeFromSuperview(QWidget* view) {
    if (!view) return;
    view->hide();
    Layout::release(view);
    // A click handler of the view may still be on the stack: free it later.
    view->setParent(nullptr);
    view->deleteLater();
}

}  // namespace KXHomeOverlay
