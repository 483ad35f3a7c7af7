#pragma once
// A thin progress bar of a font row. Setting the percent stretches its bar to
// the full width of the view's superview: the value itself does not size it.
// No row shows one. Main thread only.

#include <QPointer>
#include <QWidget>

class progressView : public QWidget {
    Q_OBJECT
  public:
    explicit progressView(QWidget* parent = nullptr);

    float percent() const { return m_percent; }
    void setPercent(float percent);
    // The bar; none unless given.
    QWidget* progressLayer() const { return m_progressLayer; }
    void setProgressLayer(QWidget* layer) { m_progressLayer = layer; }

  private:
    void setupUI() {}

    float m_percent = 0;
    QPointer<QWidget> m_progressLayer;
};
