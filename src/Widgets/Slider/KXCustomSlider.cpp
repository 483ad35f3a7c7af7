/*
 * Lays out one slider in a white panel and passes each value change to the delegate, if set.
 */
#include "Widgets/Slider/KXCustomSlider.h"

#include "Platform/UI/Layout/Layout.h"
#include "Widgets/Slider/LADSlider.h"

KXCustomSlider::KXCustomSlider(QWidget* parent) : QWidget(parent) {
    // A QWidget subclass paints its style sheet background only with this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("KXCustomSlider { background: #FFFFFF; }"));
    m_cuslider = new LADSlider(Qt::Horizontal, this);
    Layout::anchor(m_cuslider).left(12).right(12).height(24).centerY();
    connect(m_cuslider, &QSlider::valueChanged, this, [this] { test1(); });
}

void KXCustomSlider::test1() {
    if (KXCustomSliderDelegate* d = delegate())
        d->sliderValueChange(static_cast<float>(m_cuslider->doubleValue()));
}
