#include "ServiceCore/DataCore/KXTimer.h"

#include "Platform/Dispatch/DispatchTimer.h"

#include <QHash>
#include <QMetaMethod>
#include <QMutex>
#include <QMutexLocker>
#include <cmath>
#include <memory>

namespace {

using Dispatch::DispatchTimer;

struct Registry {
    QMutex mutex;
    QHash<QString, std::shared_ptr<DispatchTimer>> timers;
};

Registry& registry() {
    static Registry r;
    return r;
}

qint64 toMs(double seconds) {
    return qint64(std::llround(seconds * 1000.0));
}

// Removes the entry only while it still belongs to this timer, so that a
// one-shot task that restarts its own identifier keeps the new timer.
void removeIfCurrent(const QString& identifier, const std::shared_ptr<const DispatchTimer*>& timer) {
    auto& r = registry();
    QMutexLocker lock(&r.mutex);
    auto it = r.timers.find(identifier);
    if (it != r.timers.end() && it->get() == *timer) r.timers.erase(it);
}

}  // namespace

void KXTimer::execTask(Task task, double start, double interval, bool repeats, bool async,
                       const QString& indentifier) {
    if (!task || indentifier.isEmpty() || !(start >= 0) || (repeats && !(interval > 0))) return;

    // The handler needs its own timer to tell whether it is still the current one.
    auto self = std::make_shared<const DispatchTimer*>(nullptr);
    auto fn = [task = std::move(task), repeats, indentifier, self] {
        task();
        if (!repeats) removeIfCurrent(indentifier, self);
    };
    auto& r = registry();
    QMutexLocker lock(&r.mutex);
    // Created under the lock: the handler's removal waits until the entry is stored.
    auto timer = DispatchTimer::start(async ? DispatchTimer::Target::Global : DispatchTimer::Target::Main,
                                      toMs(start), toMs(interval), repeats, std::move(fn));
    *self = timer.get();
    if (auto old = r.timers.take(indentifier)) old->cancel();
    r.timers.insert(indentifier, timer);
}

void KXTimer::execTask(QObject* target, const char* selector, double start, double interval, bool repeats,
                       bool async, const QString& indentifier) {
    if (!target || !selector || !*selector) return;
    const QByteArray method(selector);
    const QByteArray signature = QMetaObject::normalizedSignature(method + "()");
    QPointer<QObject> weakTarget(target);
    execTask(
        [weakTarget, method, signature] {
            QObject* t = weakTarget.data();
            if (!t || t->metaObject()->indexOfMethod(signature.constData()) < 0) return;
            QMetaObject::invokeMethod(t, method.constData(), Qt::DirectConnection);
        },
        start, interval, repeats, async, indentifier);
}

void KXTimer::cancelTask(const QString& indentifier) {
    if (indentifier.isEmpty()) return;
    auto& r = registry();
    QMutexLocker lock(&r.mutex);
    if (auto timer = r.timers.take(indentifier)) timer->cancel();
}

bool KXTimer::hasTask(const QString& indentifier) {
    auto& r = registry();
    QMutexLocker lock(&r.mutex);
    return r.timers.contains(indentifier);
}
