#include "Widgets/HomeList/KXImageSliderView.h"

#include <QPainter>

#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "Widgets/Slider/LADSlider.h"

namespace {

constexpr qreal kScale = 2;  // images are drawn at twice their size, sharp on any screen
constexpr int kKnob = 12;
constexpr int kBarHeight = 4;
constexpr int kBarImageWidth = 6;

QPixmap canvas(int w, int h) {
    QPixmap p(QSize(w, h) * kScale);
    p.setDevicePixelRatio(kScale);
    p.fill(Qt::transparent);
    return p;
}

QPixmap knobImage(const QColor& fill, const QColor& rim) {
    QPixmap p = canvas(kKnob, kKnob);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(rim, 1));
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(0.5, 0.5, kKnob - 1, kKnob - 1));
    return p;
}

// One end of the bar, rounded on the outer side; the slider stretches its inner
// column (the cap insets are set by LADSlider).
QPixmap barImage(const QColor& colour, bool leftEnd) {
    QPixmap p = canvas(kBarImageWidth, kBarHeight);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    const qreal r = kBarHeight / 2.0;
    painter.drawRoundedRect(QRectF(0, 0, kBarImageWidth, kBarHeight), r, r);
    // Square on the side that meets the other part under the knob.
    painter.drawRect(leftEnd ? QRectF(r, 0, kBarImageWidth - r, kBarHeight)
                             : QRectF(0, 0, kBarImageWidth - r, kBarHeight));
    return p;
}

}  // namespace

KXImageSliderView::KXImageSliderView(QWidget* parent)
    : QWidget(parent), m_slider(new LADSlider(Qt::Horizontal, this)) {
    resize(68, 20);
    m_slider->setDoubleRange(0, 1);
    m_slider->setDoubleValue(0.5);
    m_slider->setFocusPolicy(Qt::NoFocus);
    Layout::anchor(m_slider).left(0).right(0).height(20).centerY();
    connect(m_slider, &LADSlider::doubleValueChanged, this, [this] { changeValue(); });
    refreshLook();
}

void KXImageSliderView::changeValue() {
    if (KXImageSliderViewDelegate* d = delegate())
        d->sliderValueChange(static_cast<float>(m_slider->doubleValue()));
}

QColor KXImageSliderView::filledColour() {
    return KXThemeManager::themeManager().CustomTFText2();
}

QColor KXImageSliderView::trackColour() {
    return KXThemeManager::themeManager().myFontsResetBtnNorColor();
}

QColor KXImageSliderView::knobColour() {
    const KXThemeManager& theme = KXThemeManager::themeManager();
    // isNight() names the day look: white by day, the light text colour by night.
    return theme.isNight() ? theme.RightBGC() : theme.CustomTFText2();
}

QColor KXImageSliderView::knobRimColour() {
    return KXThemeManager::themeManager().myFontsEditTagBorderColor();
}

void KXImageSliderView::refreshLook() {
    m_slider->setKnobImage(knobImage(knobColour(), knobRimColour()));
    m_slider->setMinimumValueImage(KXCapImage{barImage(filledColour(), true), {}});
    m_slider->setMaximumValueImage(KXCapImage{barImage(trackColour(), false), {}});
}
