#pragma once
// A plain view that paints a layer (background colour, rounded corners, a
// border). It keeps no event to itself: a press on it goes on to the views
// behind, so a click on a card in a table row reaches the table. KXBaseView
// adds the keeping of events on top of it.

#include <QWidget>

#include "Widgets/Base/KXLayer.h"

class KXLayerView : public QWidget {
    Q_OBJECT
  public:
    explicit KXLayerView(QWidget* parent = nullptr);

    // The painted background (colour and rounded corners).
    KXLayer& layer() { return m_layer; }
    const KXLayer& layer() const { return m_layer; }
    void setLayerBackgroundColor(const QColor& colour);
    QColor layerBackgroundColor() const { return m_layer.backgroundColor; }
    void setLayerCornerRadius(qreal radius);
    // A border inside the edge; width 0 removes it.
    void setLayerBorder(const QColor& colour, qreal width);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    KXLayer m_layer;
};
