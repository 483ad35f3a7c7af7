#include "Widgets/HomeList/KXImageSliderView.h"

#include "Platform/UI/Layout/Layout.h"
#include "Widgets/Slider/LADSlider.h"

KXImageSliderView::KXImageSliderView(QWidget* parent)
    : QWidget(parent), m_slider(new LADSlider(Qt::Horizontal, this)) {
    resize(68, 20);
    m_slider->setDoubleRange(0, 1);
    m_slider->setDoubleValue(0.5);
    m_slider->setFocusPolicy(Qt::NoFocus);
    Layout::anchor(m_slider).left(0).right(0).height(20).centerY();
    connect(m_slider, &LADSlider::doubleValueChanged, this, [this] { changeValue(); });
}

void KXImageSliderView::changeValue() {
    if (KXImageSliderViewDelegate* d = delegate())
        d->sliderValueChange(static_cast<float>(m_slider->doubleValue()));
}
