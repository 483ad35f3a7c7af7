/*
 * Runs a task after a delay, once or repeatedly, with a QTimer on a shared timer thread that only
 * decides when; fire() hands the task to the main thread or the pool. Setting up and stopping the
 * clock are both posted to that serial thread, so m_clock needs no lock.
 */
#include "Platform/Dispatch/DispatchTimer.h"

#include "Platform/Dispatch/MainThread.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <climits>

namespace Dispatch {

namespace {

// Never destroyed: timers may be cancelled until the very end of the process.
SerialQueue& timerThread() {
    static auto* queue = new SerialQueue(QStringLiteral("dispatch.timers"));
    return *queue;
}

}  // namespace

std::shared_ptr<DispatchTimer> DispatchTimer::start(Target target, qint64 startMs, qint64 intervalMs,
                                                    bool repeats, std::function<void()> fn) {
    // The constructor is private, which rules out make_shared.
    std::shared_ptr<DispatchTimer> timer(new DispatchTimer(target, std::move(fn)));
    // The Qt timer's handler keeps the handle alive until cancelled or, for a
    // one-shot timer, fired.
    timerThread().async([keep = timer, startMs, intervalMs, repeats]() mutable {
        // cancel() may have come before this task ran; then no clock is made.
        if (keep->isCancelled()) return;
        auto* clock = new QTimer;
        keep->m_clock = clock;
        clock->setTimerType(Qt::PreciseTimer);
        // The first shot uses the start delay, then the handler switches to the interval: 500 and
        // 100 fire at about 500, 600 and 700 ms.
        clock->setSingleShot(true);
        QObject::connect(clock, &QTimer::timeout, clock, [clock, keep, repeats, intervalMs]() mutable {
            if (!keep) return;
            keep->fire();
            if (repeats && !keep->isCancelled()) {
                if (clock->isSingleShot()) {
                    clock->setSingleShot(false);
                    clock->start(int(std::clamp<qint64>(intervalMs, 1, INT_MAX)));
                }
                return;
            }
            // Cleared before the deletion, so a later cancel() does not touch a dead clock.
            keep->m_clock = nullptr;
            clock->deleteLater();
            keep.reset();
        });
        clock->start(int(std::clamp<qint64>(startMs, 0, INT_MAX)));
    });
    return timer;
}

std::shared_ptr<DispatchTimer> DispatchTimer::start(const QObject* context, qint64 startMs, qint64 intervalMs,
                                                    bool repeats, std::function<void()> fn) {
    KX_ASSERT_MAIN_THREAD();
    QPointer<const QObject> guard(context);
    // Main-thread runs read the guard where the context lives and dies.
    auto timer = start(Target::Main, startMs, intervalMs, repeats, [guard, fn = std::move(fn)] {
        if (guard) fn();
    });
    // The caller still gets a handle, already cancelled, and never a null one.
    if (!context) {
        timer->cancel();
        return timer;
    }
    // Weak, so that a long-lived context does not keep a finished timer in memory.
    QObject::connect(context, &QObject::destroyed, [weak = std::weak_ptr<DispatchTimer>(timer)] {
        if (auto t = weak.lock()) t->cancel();
    });
    return timer;
}

DispatchTimer::~DispatchTimer() = default;

void DispatchTimer::fire() {
    // Busy lasts from here until the run ends, waiting time included. With a 100 ms interval, a
    // run from 100 to 350 skips 200 and 300, and the next starts at 400.
    if (isCancelled() || m_busy.exchange(true)) return;
    auto self = shared_from_this();
    auto run = [self] {
        // Checked again, as cancel() may come while the run is still queued.
        if (!self->isCancelled()) self->m_fn();
        self->m_busy = false;
    };
    if (m_target == Target::Main)
        onMain(std::move(run));
    else
        async(Priority::Default, std::move(run));
}

void DispatchTimer::cancel() {
    if (m_cancelled.exchange(true)) return;
    auto self = shared_from_this();
    // A QTimer must be stopped on its own thread; self keeps the handle alive until then.
    timerThread().async([self] {
        if (QTimer* clock = self->m_clock) {
            self->m_clock = nullptr;
            clock->stop();
            clock->deleteLater();  // drops the self-reference held by its handler
        }
    });
}

}  // namespace Dispatch
