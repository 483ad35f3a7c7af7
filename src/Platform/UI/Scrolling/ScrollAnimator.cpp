/*
 * Turns wheel and key scrolling into a short eased glide of the vertical scroll bar. Wheel events
 * over the bar arrive through the event filter, and both notches and keys go through userScrollBy,
 * which clamps the target and hands it to glideTo. The animation then moves the bar, and its state
 * changes hold and release the live scroll. Input that comes during a glide adds to the glide's
 * target, not to the bar's current place.
 */
#include "Platform/UI/Scrolling/ScrollAnimator.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEasingCurve>
#include <QScrollBar>
#include <QWheelEvent>

namespace {
constexpr int kGlideMs = 180;
}  // namespace

ScrollAnimator::ScrollAnimator(QAbstractScrollArea* area)
    : QObject(area), m_bar(area->verticalScrollBar()), m_live(LiveScroll::of(area)) {
    m_glide.setDuration(kGlideMs);
    m_glide.setEasingCurve(QEasingCurve::OutCubic);
    // setValue does not emit actionTriggered, so the glide's own steps do not set off the stop
    // connected below.
    connect(&m_glide, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { m_bar->setValue(v.toInt()); });
    // The live scroll lasts while a glide runs.
    connect(&m_glide, &QAbstractAnimation::stateChanged, m_live,
            [live = m_live](QAbstractAnimation::State now, QAbstractAnimation::State before) {
                // Only entering and leaving Running count, so each hold is matched by one release.
                if (now == QAbstractAnimation::Running && before != QAbstractAnimation::Running)
                    live->hold();
                else if (before == QAbstractAnimation::Running && now != QAbstractAnimation::Running)
                    live->release();
            });
    // The user takes the bar: a running glide gives way.
    connect(m_bar, &QScrollBar::sliderPressed, this, &ScrollAnimator::stop);
    // Arrow and page clicks on the bar end the glide too, or its next step would overwrite them. A
    // drag is left out because sliderPressed has stopped the glide already.
    connect(m_bar, &QScrollBar::actionTriggered, this, [this](int action) {
        if (!m_bar->isSliderDown() && action != QAbstractSlider::SliderNoAction) m_glide.stop();
    });
    m_bar->installEventFilter(this);
}

ScrollAnimator::~ScrollAnimator() {
    // Leaving Running releases the live scroll held for the glide.
    m_glide.stop();
}

int ScrollAnimator::targetOffset() const {
    return m_glide.state() == QAbstractAnimation::Running ? m_target : m_bar->value();
}

void ScrollAnimator::wheel(QWheelEvent* event) {
    const QPoint pixels = event->pixelDelta();
    const QPoint angle = event->angleDelta();
    if (!pixels.isNull() && pixels.y() != 0) {
        // Touchpads deliver a smooth stream already.
        m_glide.stop();
        const int before = m_bar->value();
        m_bar->setValue(before - pixels.y());
        // A push against the edge that moves nothing is reported only while a live scroll is on
        // already.
        if (m_bar->value() != before || m_live->isLive()) m_live->userMoved();
        event->accept();
        return;
    }
    if (angle.y() == 0) {
        // A purely sideways turn is left unaccepted, so a parent widget can have it.
        event->ignore();
        return;
    }
    // With 3 lines and a single step of 20 a notch is 60 pixels. An angle of 120 is one notch away
    // from the user and gives -60, which is up.
    const int notchPixels = QApplication::wheelScrollLines() * m_bar->singleStep();
    userScrollBy(-angle.y() * notchPixels / 120);
    event->accept();
}

void ScrollAnimator::userScrollBy(int dy) {
    // Counting from the target makes quick notches add up: at 0 with a glide to 60 running,
    // another 60 leads to 120.
    const int target = std::clamp(targetOffset() + dy, m_bar->minimum(), m_bar->maximum());
    if (target == targetOffset() && m_glide.state() != QAbstractAnimation::Running) return;
    m_live->userMoved();
    glideTo(target);
}

void ScrollAnimator::stop() {
    m_glide.stop();
}

void ScrollAnimator::glideTo(int target) {
    m_target = target;
    // Stopped first, so the new glide starts at the place the bar has reached, at full duration.
    m_glide.stop();
    m_glide.setStartValue(m_bar->value());
    m_glide.setEndValue(target);
    m_glide.start();
}

bool ScrollAnimator::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_bar && event->type() == QEvent::Wheel) {
        wheel(static_cast<QWheelEvent*>(event));
        // Keeps the bar from handling the wheel itself and jumping.
        return true;
    }
    return QObject::eventFilter(watched, event);
}
