#pragma once
// Shows a slider in a transient popup at a view's top edge and reports its value.
// The value to show is one for the whole process, shared by every controller.

#include <QObject>
#include <QPointer>

#include "Widgets/Base/KXWeakDelegate.h"

class LADSlider;
class QWidget;

class KXCustomSliderPopoverControllerDelegate {
  public:
    virtual ~KXCustomSliderPopoverControllerDelegate() = default;
    virtual void sliderValueChange(float value) {}
};

class KXCustomSliderPopoverController : public QObject {
    Q_OBJECT
  public:
    // A positioning view with this tag makes the slider report while dragged.
    static constexpr int kContinuousTag = 100001;

    explicit KXCustomSliderPopoverController(QObject* parent = nullptr);
    ~KXCustomSliderPopoverController() override;

    void sliderValue(QWidget* positioningView, float value);

    KXCustomSliderPopoverControllerDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(KXCustomSliderPopoverControllerDelegate* delegate) { m_delegate = delegate; }
    QWidget* popover() const { return m_popover; }
    LADSlider* slider() const { return m_slider; }
    static double sharedValue();

    // The slider's action.
    void changeValue();

  private:
    void makePopoverIfNeeded();
    void setUPUI();

    QPointer<QWidget> m_popover;
    LADSlider* m_slider = nullptr;
    bool m_loaded = false;
    KXWeakDelegate<KXCustomSliderPopoverControllerDelegate> m_delegate;
};
