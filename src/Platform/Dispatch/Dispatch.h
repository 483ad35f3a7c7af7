#pragma once
// Queues in the manner the rest of the program expects: the main queue is Qt's
// GUI thread, serial queues are one worker thread each, global queues run on a
// shared thread pool. All functions here are safe from any thread.

#include <QObject>
#include <QPointer>
#include <QRecursiveMutex>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace Dispatch {

using Task = std::function<void()>;

enum class Priority { High, Default, Low, Background };

// Runs fn on the main thread, after the current event has been handled.
void onMain(Task fn);
// Runs fn at once when called on the main thread, else posts it there.
void runOnMain(Task fn);

// Guarded forms: fn is dropped when context is destroyed before it runs, so a
// page that goes away never receives a late completion. fn runs on the main
// thread; context is a main-thread object and a null context drops fn. Call
// these on the main thread; from other threads use bound(), made beforehand.
void onMain(const QObject* context, Task fn);
void runOnMain(const QObject* context, Task fn);
void after(const QObject* context, int ms, Task fn);
// Wraps fn so that calling the result from any thread runs fn on the main
// thread only while context is alive. For completion blocks handed to
// services that call back later.
// Arguments are copied. Example:
//   business->GetFontByFontID(id, Dispatch::bound(this, [this](const QVariantMap& r) { show(r); }), ...);
template <typename F>
auto bound(const QObject* context, F fn);
// Runs fn on the main thread and waits for it; runs inline on the main thread.
void syncOnMain(const Task& fn);
bool isMainThread();
// Runs fn on the main thread after ms milliseconds.
void after(int ms, Task fn);
// Runs fn on a pool thread of the given priority.
void async(Priority priority, Task fn);
// Runs fn on a pool thread after ms milliseconds.
void afterOnGlobal(int ms, Priority priority, Task fn);

// One worker thread that runs its tasks one at a time in the order given.
class SerialQueue {
  public:
    explicit SerialQueue(const QString& label);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void async(Task fn);
    // Runs fn on the queue and waits; when called from the queue itself, runs inline.
    void sync(const Task& fn);
    // Runs fn on the queue after ms milliseconds.
    void after(int ms, Task fn);
    bool isCurrent() const;
    // Runs work on the queue, then done (with work's result, if any) on the main
    // thread while context lives. Call on the main thread, where context is read.
    template <typename Work, typename Done>
    void asyncThen(const QObject* context, Work work, Done done);
    // An object living on the queue's thread, usable as a context for Qt timers and signals.
    QObject* context() const;
    QString label() const { return m_label; }

  private:
    QString m_label;
    QThread m_thread;
    QObject* m_context = nullptr;
    // Once the queue is no longer served, its callers run their tasks one at a
    // time under this lock. Recursive: a task may call sync on its own queue.
    QRecursiveMutex m_unserved;
};

template <typename F>
auto bound(const QObject* context, F fn) {
    QPointer<const QObject> guard(context);
    // The guard is read on the main thread only, where the context lives and dies.
    return [guard, fn = std::move(fn)](auto&&... args) {
        runOnMain(
            [guard, fn, ... a = std::decay_t<decltype(args)>(std::forward<decltype(args)>(args))]() mutable {
                if (guard) fn(a...);
            });
    };
}

template <typename Work, typename Done>
void SerialQueue::asyncThen(const QObject* context, Work work, Done done) {
    auto back = bound(context, std::move(done));
    async([work = std::move(work), back = std::move(back)]() mutable {
        if constexpr (std::is_void_v<std::invoke_result_t<Work&>>) {
            work();
            back();
        } else {
            back(work());
        }
    });
}

}  // namespace Dispatch
