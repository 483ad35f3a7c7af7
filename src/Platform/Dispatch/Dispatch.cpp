#include "Platform/Dispatch/Dispatch.h"

#include "Platform/Dispatch/DispatchEnd.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutexLocker>
#include <QSemaphore>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <vector>

namespace Dispatch {

namespace {

QObject* mainContext() {
    return QCoreApplication::instance();
}

// Queues fn onto the thread of ctx through its event loop.
void post(QObject* ctx, Task fn) {
    if (!ctx) return;
    QMetaObject::invokeMethod(ctx, std::move(fn), Qt::QueuedConnection);
}

// Set once finishAll found every queue idle: nothing is run by a queue or the pool any more.
std::atomic<bool> g_ended{false};
// Work handed to a queue or the pool so far: a round of finishAll in which it
// does not grow saw every queue idle at once.
std::atomic<quint64> g_handed{0};

// A serial queue as finishAll reaches it: queue is null once it is destroyed.
struct QueueEntry {
    QMutex mutex;
    SerialQueue* queue = nullptr;  // guarded by mutex
};

// Basic mutexes are never destroyed, and the table is never freed: queues
// destroyed among the statics after main still find both.
QBasicMutex g_queuesMutex;
QHash<const SerialQueue*, std::shared_ptr<QueueEntry>>& queueEntries() {
    static auto* entries = new QHash<const SerialQueue*, std::shared_ptr<QueueEntry>>;
    return *entries;
}

void registerQueue(SerialQueue* queue) {
    auto entry = std::make_shared<QueueEntry>();
    entry->queue = queue;
    QMutexLocker lock(&g_queuesMutex);
    queueEntries().insert(queue, std::move(entry));
}

void unregisterQueue(const SerialQueue* queue) {
    std::shared_ptr<QueueEntry> entry;
    {
        QMutexLocker lock(&g_queuesMutex);
        entry = queueEntries().take(queue);
    }
    if (!entry) return;
    QMutexLocker lock(&entry->mutex);
    entry->queue = nullptr;
}

std::vector<std::shared_ptr<QueueEntry>> liveQueues() {
    QMutexLocker lock(&g_queuesMutex);
    const QList<std::shared_ptr<QueueEntry>> entries = queueEntries().values();
    return {entries.begin(), entries.end()};
}

int msLeft(const QDeadlineTimer& bound) {
    if (bound.isForever()) return -1;
    return int(std::clamp<qint64>(bound.remainingTime(), 0, INT_MAX));
}

// Waits until the queue has run what it held when called; true also when the queue is gone.
bool emptied(QueueEntry& entry, const QDeadlineTimer& bound) {
    // Released when the posted call is destroyed: after it ran, or with the queue.
    auto finished = std::make_shared<QSemaphore>();
    {
        QMutexLocker lock(&entry.mutex);
        if (!entry.queue || entry.queue->isCurrent() || entry.queue->context()->thread()->isFinished())
            return true;
        std::shared_ptr<QSemaphore> release(finished.get(), [finished](QSemaphore* s) { s->release(); });
        QMetaObject::invokeMethod(
            entry.queue->context(), [release] {}, Qt::QueuedConnection);
    }
    return finished->tryAcquire(1, msLeft(bound));
}

int poolPriority(Priority p) {
    switch (p) {
        case Priority::High:
            return 3;
        case Priority::Default:
            return 2;
        case Priority::Low:
            return 1;
        case Priority::Background:
            return 0;
    }
    return 2;
}

}  // namespace

bool isMainThread() {
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void onMain(Task fn) {
    post(mainContext(), std::move(fn));
}

void runOnMain(Task fn) {
    if (isMainThread()) {
        fn();
        return;
    }
    onMain(std::move(fn));
}

void onMain(const QObject* context, Task fn) {
    // From another thread the context might be gone already: make a bound() block beforehand.
    Q_ASSERT(isMainThread() || !mainContext());
    if (!context) return;
    Q_ASSERT(!mainContext() || context->thread() == mainContext()->thread());
    // Posting to the context itself: Qt drops queued calls for a destroyed receiver.
    QMetaObject::invokeMethod(const_cast<QObject*>(context), std::move(fn), Qt::QueuedConnection);
}

void runOnMain(const QObject* context, Task fn) {
    Q_ASSERT(isMainThread() || !mainContext());
    if (!context) return;
    if (isMainThread()) {
        fn();
        return;
    }
    onMain(context, std::move(fn));
}

void after(const QObject* context, int ms, Task fn) {
    Q_ASSERT(isMainThread() || !mainContext());
    if (!context) return;
    // The timer is a child of the context's thread and goes with the context.
    QTimer::singleShot(ms, context, std::move(fn));
}

void syncOnMain(const Task& fn) {
    if (isMainThread() || !mainContext()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(mainContext(), fn, Qt::BlockingQueuedConnection);
}

void after(int ms, Task fn) {
    onMain([ms, fn = std::move(fn)]() mutable { QTimer::singleShot(ms, mainContext(), std::move(fn)); });
}

void async(Priority priority, Task fn) {
    if (g_ended.load()) return;
    ++g_handed;
    QThreadPool::globalInstance()->start(std::move(fn), poolPriority(priority));
}

void afterOnGlobal(int ms, Priority priority, Task fn) {
    after(ms, [priority, fn = std::move(fn)]() mutable { async(priority, std::move(fn)); });
}

SerialQueue::SerialQueue(const QString& label) : m_label(label) {
    m_thread.setObjectName(label);
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    m_thread.start();
    registerQueue(this);
}

SerialQueue::~SerialQueue() {
    unregisterQueue(this);
    // Let queued work finish, then stop the thread.
    if (!isCurrent()) {
        sync([] {});
        m_thread.quit();
        m_thread.wait();
        delete m_context;
    } else {
        m_thread.quit();
    }
}

void SerialQueue::async(Task fn) {
    if (g_ended.load()) return;
    ++g_handed;
    post(m_context, std::move(fn));
}

// Once the application goes down the queue is no longer served: fn then runs on the caller.
void SerialQueue::sync(const Task& fn) {
    if (isCurrent()) {
        fn();
        return;
    }
    if (QCoreApplication::instance() && !g_ended.load()) {
        // Released when the posted call is destroyed: after it ran, or undelivered, as Qt drops
        // the calls it delivers once the application object is going down.
        QSemaphore finished;
        bool ran = false;
        std::shared_ptr<QSemaphore> release(&finished, [](QSemaphore* s) { s->release(); });
        post(m_context, [&fn, &ran, release] {
            fn();
            ran = true;
        });
        release.reset();
        finished.acquire();
        if (ran) return;
    }
    // The queue is no longer served: stop its worker and run fn here, one caller
    // at a time. The lock is this queue's own, so a task that waits on another
    // queue (an error it logs) does not wait on itself.
    m_thread.quit();
    m_thread.wait();
    QMutexLocker lock(&m_unserved);
    fn();
}

void SerialQueue::after(int ms, Task fn) {
    if (g_ended.load()) return;
    ++g_handed;
    post(m_context,
         [this, ms, fn = std::move(fn)]() mutable { QTimer::singleShot(ms, m_context, std::move(fn)); });
}

bool SerialQueue::isCurrent() const {
    return QThread::currentThread() == &m_thread;
}

QObject* SerialQueue::context() const {
    return m_context;
}

bool finishAll(const QDeadlineTimer& bound) {
    QThreadPool* pool = QThreadPool::globalInstance();
    for (;;) {
        const quint64 before = g_handed.load();
        if (!pool->waitForDone(msLeft(bound))) return false;
        for (const std::shared_ptr<QueueEntry>& entry : liveQueues())
            if (!emptied(*entry, bound)) return false;
        if (g_handed.load() == before && pool->activeThreadCount() == 0) break;
        if (bound.hasExpired()) return false;
    }
    g_ended = true;
    for (const std::shared_ptr<QueueEntry>& entry : liveQueues()) {
        QMutexLocker lock(&entry->mutex);
        if (!entry->queue || entry->queue->isCurrent()) continue;
        QObject* context = entry->queue->context();
        QThread* thread = context->thread();
        thread->quit();
        thread->wait();
        // What came in meanwhile is dropped; a sync that waits on it goes on, on its own thread.
        QCoreApplication::removePostedEvents(context);
    }
    return true;
}

}  // namespace Dispatch
