#pragma once
// When the signed-in user record's deferred work runs: named background timers
// (KXTimer) and delays on the main thread. Replaceable, so that tests can run
// the nightly and purchase timers without waiting for them.

#include <QString>
#include <functional>
#include <memory>

class KXUserCenterScheduler {
  public:
    using Task = std::function<void()>;

    virtual ~KXUserCenterScheduler() = default;

    // A named timer whose task runs on a background thread; times in seconds.
    // Starting a name in use replaces the earlier timer.
    virtual void execTask(Task task, double start, double interval, bool repeats, const QString& identifier);
    virtual void cancelTask(const QString& identifier);
    // Runs task on the main thread after ms milliseconds.
    virtual void afterOnMain(int ms, Task task);

    static KXUserCenterScheduler& current();
    static std::shared_ptr<KXUserCenterScheduler> currentShared();
    // nullptr restores the real timers.
    static void setCurrent(std::shared_ptr<KXUserCenterScheduler> scheduler);
};
