#pragma once
// An image that turns about its centre: one turn of `radiansPerRun` every
// `runMs`, repeated `repeats` times, then it rests where the last run ended.
// The turn is an animation, not a timer of the page; the turned image is
// drawn ahead (KXTurnedImage).

#include "Widgets/Images/KXTurnedImage.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QVariantAnimation;

class KXSpinningImageView : public QWidget {
    Q_OBJECT
  public:
    explicit KXSpinningImageView(QWidget* parent = nullptr);
    ~KXSpinningImageView() override;

    void setImage(const QPixmap& image);
    QPixmap image() const { return m_image.image(); }
    // Starts (again) from the current angle.
    void startSpin(double radiansPerRun, int runMs, int repeats);
    void stopSpin();
    bool isSpinning() const;
    double angle() const { return m_angle; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    KXTurnedImage m_image{this};
    double m_angle = 0;
    double m_base = 0;
    QPointer<QVariantAnimation> m_spin;
};
