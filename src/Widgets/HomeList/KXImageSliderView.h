#pragma once
// The preview-size slider of the list bottom bar: a horizontal slider from 0 to
// 1 (starting at 0.5) that reports every change of its value to its delegate.
// It is drawn in the kit's look: a thin rounded bar, filled up to a round knob,
// in the colours of the look in force.

#include <QColor>
#include <QWidget>

#include "Widgets/Base/KXWeakDelegate.h"

class LADSlider;

class KXImageSliderViewDelegate {
  public:
    virtual ~KXImageSliderViewDelegate() = default;
    virtual void sliderValueChange(float value) = 0;
};

class KXImageSliderView : public QWidget {
    Q_OBJECT
  public:
    explicit KXImageSliderView(QWidget* parent = nullptr);

    KXImageSliderViewDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(KXImageSliderViewDelegate* delegate) { m_delegate = delegate; }
    LADSlider* slider() const { return m_slider; }

    // The slider's action.
    void changeValue();
    // Redraws the knob and bar images in the colours of the look in force.
    void refreshLook();

    // The colours of the look in force: the filled part, the rest of the bar,
    // the knob and its rim.
    static QColor filledColour();
    static QColor trackColour();
    static QColor knobColour();
    static QColor knobRimColour();

  private:
    LADSlider* m_slider;
    KXWeakDelegate<KXImageSliderViewDelegate> m_delegate;
};
