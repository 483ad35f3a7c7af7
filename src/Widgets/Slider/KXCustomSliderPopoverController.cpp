/*
 * Opens a slider in a popup centred above a view and forwards its changes to a delegate. The popup
 * and slider are made on demand and reused for later openings; the stored value is loaded into
 * each new slider once, without reporting it.
 */
#include "Widgets/Slider/KXCustomSliderPopoverController.h"

#include <QWidget>

#include "Platform/UI/Geometry/ViewGeometry.h"
#include "Platform/UI/Layout/Layout.h"
#include "Widgets/Slider/LADSlider.h"

namespace {

double g_value = 0;  // shared by all controllers
constexpr QSize kPopoverSize(200, 44);

}  // namespace

KXCustomSliderPopoverController::KXCustomSliderPopoverController(QObject* parent) : QObject(parent) {}

KXCustomSliderPopoverController::~KXCustomSliderPopoverController() {
    // The popup has no parent widget, so the controller must delete it; the slider goes with it as
    // its child.
    delete m_popover.data();
}

double KXCustomSliderPopoverController::sharedValue() {
    return g_value;
}

void KXCustomSliderPopoverController::makePopoverIfNeeded() {
    if (m_popover) return;
    // A popup closes by itself when the user clicks outside it.
    m_popover = new QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint);
    m_popover->setAttribute(Qt::WA_StyledBackground);
    m_popover->setStyleSheet(QStringLiteral("background: #FFFFFF;"));
    m_popover->resize(kPopoverSize);
    m_slider = new LADSlider(Qt::Horizontal, m_popover);
    Layout::anchor(m_slider).left(12).right(12).height(24).centerY();
    connect(m_slider, &QSlider::valueChanged, this, [this] { changeValue(); });
    // A new popup brings a new slider, which has yet to take the stored value.
    m_loaded = false;
}

void KXCustomSliderPopoverController::setUPUI() {
    // Only the first showing takes the stored value.
    const QSignalBlocker quiet(m_slider);
    m_slider->setDoubleValue(g_value);
}

void KXCustomSliderPopoverController::sliderValue(QWidget* positioningView, float value) {
    makePopoverIfNeeded();
    g_value = value;
    if (!m_loaded) {
        setUPUI();
        m_loaded = true;
    }
    if (positioningView) {
        const QPoint top = positioningView->mapToGlobal(QPoint(0, 0));
        // Centred: a view 100 wide at x 300 puts the 200 wide popup at 300 + (100 - 200) / 2 =
        // 250.
        m_popover->move(top.x() + (positioningView->width() - m_popover->width()) / 2,
                        top.y() - m_popover->height());
    }
    m_popover->show();
    // Without tracking, valueChanged comes only when the drag ends, so the delegate hears one
    // value per drag.
    m_slider->setTracking(positioningView && kx_tag(positioningView) == kContinuousTag);
}

void KXCustomSliderPopoverController::changeValue() {
    if (KXCustomSliderPopoverControllerDelegate* d = delegate())
        d->sliderValueChange(static_cast<float>(m_slider->doubleValue()));
}
