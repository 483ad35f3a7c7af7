#include "Platform/UI/Scrolling/ScrollAnimator.h"

#include "Platform/Notifications/KXNotificationCenter.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEasingCurve>
#include <QScrollBar>
#include <QWheelEvent>

namespace {
constexpr int kGlideMs = 180;
// A live scroll ends when no input arrived for this long and nothing glides.
constexpr int kIdleEndMs = 120;
}  // namespace

ScrollAnimator::ScrollAnimator(QAbstractScrollArea* area)
    : QObject(area), m_area(area), m_bar(area->verticalScrollBar()) {
    m_glide.setDuration(kGlideMs);
    m_glide.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_glide, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { m_bar->setValue(v.toInt()); });
    m_endTimer.setSingleShot(true);
    m_endTimer.setInterval(kIdleEndMs);
    connect(&m_endTimer, &QTimer::timeout, this, &ScrollAnimator::endLiveIfIdle);

    connect(m_bar, &QScrollBar::sliderPressed, this, [this] {
        stop();
        m_sliderDown = true;
        beginLive();
    });
    connect(m_bar, &QScrollBar::sliderReleased, this, [this] {
        m_sliderDown = false;
        scheduleEnd();
    });
    // Arrow buttons, track clicks and keys on the bar itself.
    connect(m_bar, &QScrollBar::actionTriggered, this, [this](int action) {
        if (m_sliderDown || action == QAbstractSlider::SliderNoAction) return;
        m_glide.stop();
        beginLive();
        scheduleEnd();
    });
    m_bar->installEventFilter(this);
}

ScrollAnimator::~ScrollAnimator() {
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
        if (m_bar->value() != before) beginLive();
        if (m_live) scheduleEnd();
        event->accept();
        return;
    }
    if (angle.y() == 0) {
        event->ignore();
        return;
    }
    const int notchPixels = QApplication::wheelScrollLines() * m_bar->singleStep();
    userScrollBy(-angle.y() * notchPixels / 120);
    event->accept();
}

void ScrollAnimator::userScrollBy(int dy) {
    const int target = std::clamp(targetOffset() + dy, m_bar->minimum(), m_bar->maximum());
    if (target == targetOffset() && m_glide.state() != QAbstractAnimation::Running) return;
    beginLive();
    glideTo(target);
    scheduleEnd();
}

void ScrollAnimator::stop() {
    m_glide.stop();
}

void ScrollAnimator::glideTo(int target) {
    m_target = target;
    m_glide.stop();
    m_glide.setStartValue(m_bar->value());
    m_glide.setEndValue(target);
    m_glide.start();
}

bool ScrollAnimator::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_bar && event->type() == QEvent::Wheel) {
        wheel(static_cast<QWheelEvent*>(event));
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void ScrollAnimator::beginLive() {
    if (m_live) return;
    m_live = true;
    Q_EMIT liveScrollStarted();
    KXNotificationCenter::defaultCenter().post(ScrollViewWillStartLiveScrollNotification, m_area);
}

void ScrollAnimator::scheduleEnd() {
    m_endTimer.start();
}

void ScrollAnimator::endLiveIfIdle() {
    if (!m_live) return;
    if (m_sliderDown) return;  // the release ends it
    if (m_glide.state() == QAbstractAnimation::Running) {
        m_endTimer.start();
        return;
    }
    m_live = false;
    Q_EMIT liveScrollEnded();
    KXNotificationCenter::defaultCenter().post(ScrollViewDidEndLiveScrollNotification, m_area);
}
