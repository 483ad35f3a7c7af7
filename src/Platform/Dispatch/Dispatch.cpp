#include "Platform/Dispatch/Dispatch.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QSemaphore>
#include <QThreadPool>
#include <QTimer>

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
}

SerialQueue::~SerialQueue() {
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
    post(m_context, std::move(fn));
}

// Once the application goes down the queue is no longer served: fn then runs on the caller.
void SerialQueue::sync(const Task& fn) {
    if (isCurrent()) {
        fn();
        return;
    }
    if (QCoreApplication::instance()) {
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
    post(m_context,
         [this, ms, fn = std::move(fn)]() mutable { QTimer::singleShot(ms, m_context, std::move(fn)); });
}

bool SerialQueue::isCurrent() const {
    return QThread::currentThread() == &m_thread;
}

QObject* SerialQueue::context() const {
    return m_context;
}

}  // namespace Dispatch
