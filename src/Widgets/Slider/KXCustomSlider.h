#pragma once
// A white panel holding one image slider; it reports the slider's value.

#include <QWidget>

#include "Widgets/Base/KXWeakDelegate.h"

class LADSlider;

class KXCustomSliderDelegate {
  public:
    virtual ~KXCustomSliderDelegate() = default;
    virtual void sliderValueChange(float value) {}
};

class KXCustomSlider : public QWidget {
    Q_OBJECT
  public:
    explicit KXCustomSlider(QWidget* parent = nullptr);

    KXCustomSliderDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(KXCustomSliderDelegate* delegate) { m_delegate = delegate; }
    LADSlider* cuslider() const { return m_cuslider; }

    // The slider's action.
    void test1();

  private:
    LADSlider* m_cuslider;
    KXWeakDelegate<KXCustomSliderDelegate> m_delegate;
};
