#pragma once
// The fill of the yellow progress bars (update window, migration overlay): a
// horizontal gradient from (255, 242, 85) to (255, 173, 43) with stops at 0.1
// and 0.2, laid out over the whole track whatever part of it the fill covers,
// in a rounded rectangle. The fill is a child of its track, which clips it.

#include <QWidget>

class KXUpdateGradientView : public QWidget {
    Q_OBJECT
  public:
    explicit KXUpdateGradientView(QWidget* track);
    qreal cornerRadius() const { return m_radius; }
    void setCornerRadius(qreal radius);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    qreal m_radius = 5;
};

// A track (RGB (243, 243, 243), corner radius 5) with its gradient fill, whose
// width is set in points (fullWidth is the whole bar; wider fills are clipped).
class KXUpdateProgressTrack : public QWidget {
    Q_OBJECT
  public:
    explicit KXUpdateProgressTrack(QWidget* parent = nullptr);
    KXUpdateGradientView* fill() const { return m_fill; }
    int fillWidth() const { return m_fillWidth; }
    void setFillWidth(int width);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    KXUpdateGradientView* m_fill;
    int m_fillWidth = 0;
};
