#pragma once
// A progress view that only keeps its percent; nothing draws or makes one.

#include <QWidget>

class KXProgressView : public QWidget {
    Q_OBJECT
  public:
    using QWidget::QWidget;

    float percent() const { return m_percent; }
    void setPercent(float percent) { m_percent = percent; }

  private:
    float m_percent = 0;
};
