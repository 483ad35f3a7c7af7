#pragma once
// The progress circle of a font row: an image that turns while a font is
// fetched. Turning repaints this small view only, never the row. Showing and
// hiding it is the owner's business. Main thread only.

#include <QLabel>
#include <QPointer>

class QVariantAnimation;

class KXListCellProgressView : public QWidget {
    Q_OBJECT
  public:
    explicit KXListCellProgressView(QWidget* parent = nullptr);
    static KXListCellProgressView* initWithFrame(const QRect& frame, QWidget* parent = nullptr);

    // A quarter turn every 0.2 s, for 1000 quarter turns at most.
    void startImageRotation();
    void stopAllAnimations();

    QLabel* circleImageView() const { return m_circle; }
    // The turning layer while the circle runs, else null.
    QWidget* rollLayer() const { return m_rollLayer; }
    bool isTurning() const;
    // Stored only.
    double progress() const { return m_progress; }
    void setProgress(double progress) { m_progress = progress; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QLabel* m_circle;
    QPointer<QWidget> m_rollLayer;
    double m_progress = 0;
};
