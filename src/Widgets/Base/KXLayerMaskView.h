#pragma once
// A translucent black cover that blocks a window's content (or a page) while
// something else is in charge; as a base view it swallows the clicks meant for
// what lies under it. The opener pins it to the covered view's edges.

#include "Widgets/Base/KXBaseView.h"

class KXLayerMaskView : public KXBaseView {
    Q_OBJECT
  public:
    explicit KXLayerMaskView(QWidget* parent = nullptr);
};
