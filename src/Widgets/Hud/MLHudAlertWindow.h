#pragma once
// The HUD's window: borderless, see-through outside its black rounded panel.

#include <QWidget>
#include <functional>

class MLHudAlertWindow : public QWidget {
    Q_OBJECT
  public:
    explicit MLHudAlertWindow(QWidget* parent = nullptr);

    float cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(float radius);

    // Called on a click on the window itself.
    std::function<void()> onMouseDown;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    float m_cornerRadius = 20;
};
