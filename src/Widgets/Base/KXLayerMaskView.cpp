/*
 * Covers its area in black at alpha 179 of 255.
 */
#include "Widgets/Base/KXLayerMaskView.h"

KXLayerMaskView::KXLayerMaskView(QWidget* parent) : KXBaseView(parent) {
    setLayerBackgroundColor(QColor(0, 0, 0, qRound(0.7 * 255)));
}
