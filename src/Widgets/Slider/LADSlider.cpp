/*
 * Maps a double range onto an integer QSlider and paints it from the images held by its cell. The
 * integer position is the only stored value; doubles are computed from it and the range. Setters
 * pass images to the cell and ask for a repaint, and painting takes the knob and groove places
 * from the widget style.
 */
#include "Widgets/Slider/LADSlider.h"

#include <QPainter>
#include <QStyleOptionSlider>

#include "Platform/UI/Geometry/ViewGeometry.h"

namespace {

// The resolution: over the default range of 0 to 1, neighbouring positions lie 0.001 apart.
constexpr int kSteps = 1000;

}  // namespace

LADSlider::LADSlider(Qt::Orientation orientation, QWidget* parent)
    : QSlider(orientation, parent), m_cell(std::make_unique<LADSliderCell>()) {
    setRange(0, kSteps);
    connect(this, &QSlider::valueChanged, this, [this] { Q_EMIT doubleValueChanged(doubleValue()); });
}

LADSlider::LADSlider(std::unique_ptr<LADSliderCell> cell) : LADSlider(Qt::Horizontal, nullptr) {
    m_cell = std::move(cell);
}

LADSlider::~LADSlider() = default;

LADSlider* LADSlider::initWithKnobImage(const QPixmap& knobImage) {
    auto cell = LADSliderCell::initWithKnobImage(knobImage);
    return cell ? new LADSlider(std::move(cell)) : nullptr;
}

LADSlider* LADSlider::initWithKnobImage(const QPixmap& knobImage, const QPixmap& minimumValueImage,
                                        const QPixmap& maximumValueImage) {
    // These images go to the cell without the insets that setMinimumValueImage and
    // setMaximumValueImage would work out.
    auto cell = LADSliderCell::initWithKnobImage(knobImage, KXCapImage{minimumValueImage, {}},
                                                 KXCapImage{maximumValueImage, {}});
    return cell ? new LADSlider(std::move(cell)) : nullptr;
}

void LADSlider::setKnobImage(const QPixmap& image) {
    m_cell->setKnobImage(image);
    update();
}

// For a 10 wide image e is 9: on a horizontal slider the minimum side stretches only its last
// column and the maximum side only its first, the ones next to the knob. The orientation is read
// here once, so set it before the images.
KXCapImage LADSlider::prepared(const KXCapImage& image, bool minimumSide) const {
    if (image.isNull() || image.hasCapInsets()) return image;
    // Everything but the last column stays fixed; e comes from the unturned image.
    const int e = qRound(image.image.deviceIndependentSize().width()) - 1;
    if (orientation() == Qt::Vertical) {
        const QMargins insets = minimumSide ? QMargins(0, 0, 0, e) : QMargins(0, e, 0, 0);
        return KXCapImage{imageRotated(image.image, 90), insets};
    }
    const QMargins insets = minimumSide ? QMargins(e, 0, 0, 0) : QMargins(0, 0, e, 0);
    return KXCapImage{image.image, insets};
}

void LADSlider::setMinimumValueImage(const KXCapImage& image) {
    m_cell->setMinimumValueImage(prepared(image, true));
    update();
}

void LADSlider::setMaximumValueImage(const KXCapImage& image) {
    m_cell->setMaximumValueImage(prepared(image, false));
    update();
}

void LADSlider::setDoubleRange(double minimum, double maximum) {
    // Read before the bounds change, since the same position means another value afterwards. Going
    // from 0..1 to 0..10 at 0.5 moves the position from 500 to 50.
    const double v = doubleValue();
    m_min = minimum;
    m_max = maximum;
    setDoubleValue(v);
}

double LADSlider::doubleValue() const {
    // The max keeps an empty integer range from dividing by zero. With a range of 0 to 10,
    // position 250 reads as 2.5.
    return m_min + (m_max - m_min) * (value() - minimum()) / double(std::max(1, maximum() - minimum()));
}

void LADSlider::setDoubleValue(double v) {
    // An empty or reversed range puts the slider at its minimum; this also keeps clamp within its
    // precondition. Values are rounded to a position, so 0.1234 in 0..1 reads back as 0.123.
    const double t = m_max > m_min ? (std::clamp(v, m_min, m_max) - m_min) / (m_max - m_min) : 0;
    setValue(minimum() + qRound(t * (maximum() - minimum())));
}

void LADSlider::paintEvent(QPaintEvent* event) {
    if (!m_cell->drawsKnob()) {
        QSlider::paintEvent(event);
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    // Taking the places from the style keeps the images where QSlider itself expects the handle
    // for the mouse.
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
    // The knob's place first, so the bar parts meet under the knob of this paint.
    m_cell->setCurrentKnobRect(m_cell->knobImageRect(handle));
    if (m_cell->drawsBar()) {
        m_cell->drawBar(p, groove, orientation() == Qt::Vertical);
    } else {
        QStyleOptionSlider bar = opt;
        // Only the groove is requested, or the style would also draw its own handle beneath the
        // knob image.
        bar.subControls = QStyle::SC_SliderGroove;
        style()->drawComplexControl(QStyle::CC_Slider, &bar, &p, this);
    }
    m_cell->drawKnob(p, handle);
}
