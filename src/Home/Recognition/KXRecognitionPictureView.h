#pragma once
// The picture area of the recognition window: the picture scaled down to fit
// (never enlarged) and centred, magnified 1 to 5 times, scrolled within the
// magnified picture view, and turned a quarter counter-clockwise per rotation
// step about the view's centre. What it shows is what KXRecognitionCut cuts.

#include "Home/Recognition/KXRecognitionCut.h"

#include <QImage>
#include <QWidget>

class KXRecognitionPictureView : public QWidget {
    Q_OBJECT
  public:
    static constexpr double kMinMagnification = 1;
    static constexpr double kMaxMagnification = 5;

    explicit KXRecognitionPictureView(QWidget* parent = nullptr);

    QImage image() const { return m_image; }
    void setImage(const QImage& image);

    double magnification() const { return m_magnification; }
    // Clamped to 1 to 5; the centre of what is shown stays.
    void setMagnification(double magnification);
    QPointF scrollOffset() const { return m_scroll; }
    // Scrolled to the offset, kept within the magnified picture view.
    void scrollTo(const QPointF& offset);
    int rotationNumber() const { return m_rotationNumber; }
    void setRotationNumber(int quarterTurns);

    // The cut's input for a crop rectangle in this view's coordinates.
    KXRecognitionCutInput cutInput(const QRectF& crop) const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QImage m_image;
    double m_magnification = 1;
    QPointF m_scroll;
    int m_rotationNumber = 0;
};
