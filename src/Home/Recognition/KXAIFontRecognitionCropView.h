#pragma once
// The crop overlay over the picture of the recognition window: everything
// outside the crop rectangle is dimmed, eight square handles sit on its
// corners and edge centres. A drag inside the rectangle moves it, a drag on a
// handle resizes it, a drag anywhere else is reported to the delegate as a
// scroll offset (the window scrolls the picture). The gesture's kind is fixed
// at the press. The geometry lives in KXCropModel (bottom-left coordinates);
// this widget converts the pointer and the drawing.

#include "Home/Recognition/KXCropModel.h"
#include "Widgets/Base/KXWeakDelegate.h"

#include <QWidget>

class KXAIFontRecognitionCropViewDelegate {
  public:
    virtual ~KXAIFontRecognitionCropViewDelegate() = default;
    // The pointer moved by (x, y) on the dimmed area; y grows upwards.
    virtual void cropDarggedOffset(double x, double y) {}
};

class KXAIFontRecognitionCropView : public QWidget {
    Q_OBJECT
  public:
    explicit KXAIFontRecognitionCropView(QWidget* parent = nullptr);

    KXAIFontRecognitionCropViewDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(KXAIFontRecognitionCropViewDelegate* delegate) { m_delegate = delegate; }

    // The crop rectangle in the overlay's top-left coordinates.
    QRectF cropRect() const;
    void setCropRectFrame(const QRectF& topLeftFrame);
    const KXCropModel& model() const { return m_model; }
    // The handle code of the gesture in progress (-1 none or moving).
    int cornerType() const { return m_cornertype; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    enum class Gesture { None, Move, Resize, Scroll };
    QPointF unflipped(const QPointF& p) const;

    KXCropModel m_model;
    KXWeakDelegate<KXAIFontRecognitionCropViewDelegate> m_delegate;
    Gesture m_gesture = Gesture::None;
    int m_cornertype = KXCropModel::None;
    QPointF m_lastDragLocation;
};
