#pragma once
// A KXBaseButton with a border line drawn inside its rounded background (the
// bordered buttons of the update prompt and the settings pages).

#include "Widgets/Base/KXBaseButton.h"

class KXOutlineButton : public KXBaseButton {
    Q_OBJECT
  public:
    explicit KXOutlineButton(QWidget* parent = nullptr);
    void setBorder(const QColor& colour, qreal width);
    QColor borderColor() const { return m_borderColor; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor m_borderColor;
    qreal m_borderWidth = 0;
};
