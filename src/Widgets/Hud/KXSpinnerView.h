#pragma once
// A small busy indicator: an arc that turns while animating.

#include <QTimer>
#include <QWidget>

class KXSpinnerView : public QWidget {
    Q_OBJECT
  public:
    explicit KXSpinnerView(QWidget* parent = nullptr);

    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return m_timer.isActive(); }
    void setColor(const QColor& colour);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QTimer m_timer;
    int m_angle = 0;
    QColor m_colour = Qt::white;
};
