/*
 * Detects stalls of the main thread by timing the gaps between signals of its event dispatcher.
 * Two connections note the latest phase and release a semaphore, while a background loop waits on
 * that semaphore with a timeout and counts the timeouts that pass in the busy phase. Both sides
 * meet in one Watch object per run, which the loop co-owns, so it stays valid after monitoring
 * ends.
 */
#include "ServiceCore/DataCore/QiLagMonitor.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QObject>

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Dispatch/DispatchTimer.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"

namespace {

// Phases of the main loop that count as busy when the loop stays in them.
enum Activity : unsigned { BeforeWaiting = 32, AfterWaiting = 64 };

}  // namespace

struct QiLagMonitor::Watch {
    QSemaphore semaphore;
    std::atomic<unsigned> activity{0};
    std::atomic<bool> observing{true};
    QObject* context = nullptr;  // the observer's connections; main thread
};

QiLagMonitor& QiLagMonitor::shareInstance() {
    static QiLagMonitor instance;
    return instance;
}

QString QiLagMonitor::reportText() {
    return QStringLiteral("检测到主线程卡顿：超过80ms");
}

std::shared_ptr<Dispatch::DispatchTimer> QiLagMonitor::cpuMonitorTimer() const {
    return m_cpuMonitorTimer;
}

void QiLagMonitor::setCpuMonitorTimer(std::shared_ptr<Dispatch::DispatchTimer> timer) {
    m_cpuMonitorTimer = std::move(timer);
}

void QiLagMonitor::sendReport() {
    // The platform and empty client fields are what every error report of the program sends.
    KXHTTPBUSINESS business;
    business.upLoadActivationErrorWithClientName(
        QString(""), QString(""), QStringLiteral("mac"), reportText(), [](const QVariantMap&) {},
        [](const KXHTTPError&) {});
}

void QiLagMonitor::beginMonitor() {
    m_monitoring.store(true);
    if (m_watch) return;  // one observer and one loop at a time
    auto* dispatcher = QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread());
    if (!dispatcher) return;

    auto watch = std::make_shared<Watch>();
    watch->context = new QObject;
    // The raw pointer is enough because m_watch keeps the object alive until endMonitor has
    // deleted the context and with it these connections.
    auto note = [w = watch.get()](unsigned activity) {
        // The phase is stored before the release, so a loop woken by the permit already sees the
        // new phase.
        w->activity.store(activity);
        w->semaphore.release();
    };
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, watch->context,
                     [note] { note(BeforeWaiting); });
    QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, watch->context,
                     [note] { note(AfterWaiting); });
    m_watch = watch;
    Dispatch::async(Dispatch::Priority::Default, [watch, this] { waitLoop(watch, this); });
}

void QiLagMonitor::endMonitor() {
    // The waiting loop does not read this flag; clearing observing is what ends it.
    m_monitoring.store(false);
    if (m_cpuMonitorTimer) m_cpuMonitorTimer->cancel();
    if (!m_watch) return;
    // A later beginMonitor builds a new Watch, so a loop still in its last wait sees its own
    // cleared flag and cannot be revived.
    m_watch->observing.store(false);
    delete m_watch->context;  // drops the observer's connections
    m_watch.reset();          // the loop ends at its next timeout
}

void QiLagMonitor::waitLoop(std::shared_ptr<Watch> watch, QiLagMonitor* monitor) {
    int timeouts = 0;
    for (;;) {
        // A permit means the event loop moved on within the interval, so the count starts over.
        if (watch->semaphore.tryAcquire(1, monitor->m_intervalMs.load())) {
            timeouts = 0;
            continue;
        }
        if (!watch->observing.load()) return;
        const unsigned activity = watch->activity.load();
        // An idle event loop sends no signals either. Timeouts count only when the last phase was
        // waking up, not while it blocks for events or before the first signal.
        if (activity != AfterWaiting) {
            timeouts = 0;
            continue;
        }
        // At 100 ms per check, a stall lasting 25 timeouts reports at the 10th and the 20th.
        if (++timeouts < 10) continue;
        timeouts = 0;
        Dispatch::async(Dispatch::Priority::High, [] { sendReport(); });
    }
}
