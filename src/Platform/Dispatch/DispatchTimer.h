#pragma once
// A cancellable timer: fires a task after a start delay, then (when repeating)
// at a fixed interval, on the main thread or on a pool thread. The clocks run on
// one timer thread of their own, so a busy main thread does not hold back the
// timers of pool tasks. A firing that comes while the previous run of the same
// timer is still busy is skipped. Safe from any thread.

#include <atomic>
#include <functional>
#include <memory>

#include <QtGlobal>

class QObject;
class QTimer;

namespace Dispatch {

class DispatchTimer : public std::enable_shared_from_this<DispatchTimer> {
  public:
    enum class Target { Main, Global };

    // Starts a timer; the returned handle cancels it. Dropping the handle does not.
    static std::shared_ptr<DispatchTimer> start(Target target, qint64 startMs, qint64 intervalMs,
                                                bool repeats, std::function<void()> fn);
    // A main-thread timer bound to context: it stops when context is destroyed
    // and never runs fn after that. Call on the main thread.
    static std::shared_ptr<DispatchTimer> start(const QObject* context, qint64 startMs, qint64 intervalMs,
                                                bool repeats, std::function<void()> fn);
    ~DispatchTimer();
    DispatchTimer(const DispatchTimer&) = delete;
    DispatchTimer& operator=(const DispatchTimer&) = delete;

    // No run starts after cancel() returns; one already running may finish.
    void cancel();
    bool isCancelled() const { return m_cancelled.load(); }

  private:
    DispatchTimer(Target target, std::function<void()> fn) : m_target(target), m_fn(std::move(fn)) {}
    void fire();

    Target m_target;
    std::function<void()> m_fn;
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_busy{false};
    QTimer* m_clock = nullptr;  // lives on, and is touched only from, the timer thread
};

}  // namespace Dispatch
