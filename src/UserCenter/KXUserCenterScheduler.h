#pragma once
// When the signed-in user record's deferred work runs: named background timers
// (KXTimer) and delays on the main thread. Replaceable, so that tests can run
// the nightly and purchase timers without waiting for them.

#include <QString>
#include <functional>
#include <memory>

#include "Platform/Replaceable.h"

class KXUserCenterScheduler : public Replaceable<KXUserCenterScheduler> {
  public:
    using Task = std::function<void()>;

    virtual ~KXUserCenterScheduler() = default;

    // A named timer whose task runs on a background thread; times in seconds.
    // Starting a name in use replaces the earlier timer.
    virtual void execTask(Task task, double start, double interval, bool repeats, const QString& identifier);
    virtual void cancelTask(const QString& identifier);
    // Runs task on the main thread after ms milliseconds.
    virtual void afterOnMain(int ms, Task task);

    // current(), currentShared() and setCurrent() come from Replaceable.

  private:
    friend class Replaceable<KXUserCenterScheduler>;
    static std::shared_ptr<KXUserCenterScheduler> makeDefault() { return std::make_shared<KXUserCenterScheduler>(); }
};
