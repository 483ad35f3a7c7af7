#pragma once
// Pages, dialogs and notices that an opener lays over its own area: pinned to
// the host's four edges and raised above its other children; closing one takes
// it out of its parent at once and frees it, so nothing of it remains.

class QWidget;

namespace KXHomeOverlay {

// Makes view a child of host covering it, on top, and shows it.
void layOver(QWidget* host, QWidget* view);
// Takes view out of its parent now and deletes it once its events are done.
void removeFromSuperview(QWidget* view);

}  // namespace KXHomeOverlay
