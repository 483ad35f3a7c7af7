#pragma once
// A KXBaseButton with a border line drawn inside its rounded background (the
// bordered buttons of the update prompt and the settings pages).

#include "Widgets/Base/KXBaseButton.h"

class KXOutlineButton : public KXBaseButton {
    Q_OBJECT
  public:
    explicit KXOutlineButton(QWidget* parent = nullptr);
    void setBorder(const QColor& colour, qreal width) { setLayerBorder(colour, width); }
    QColor borderColor() const { return layer().borderColor; }
};
