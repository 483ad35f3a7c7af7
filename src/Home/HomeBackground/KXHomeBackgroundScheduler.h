#pragma once
// When the main window's background work runs: named repeating timers that
// fire on a background queue (KXTimer) and delays on the main thread.
// Replaceable, so that tests can run hours of timers and delays at once.

#include "Platform/Replaceable.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class KXHomeBackgroundScheduler : public Replaceable<KXHomeBackgroundScheduler> {
  public:
    using Task = std::function<void()>;

    virtual ~KXHomeBackgroundScheduler() = default;

    // A named timer whose task runs on a background thread; times in seconds.
    // Starting a name in use replaces the earlier timer.
    virtual void execTask(Task task, double start, double interval, bool repeats, const QString& identifier);
    virtual void cancelTask(const QString& identifier);
    virtual bool hasTask(const QString& identifier);
    // Runs fn on the main thread after ms, unless context is destroyed first.
    virtual void after(const QObject* context, int ms, Task fn);

    // current(), currentShared() and setCurrent() come from Replaceable.

  private:
    friend class Replaceable<KXHomeBackgroundScheduler>;
    static std::shared_ptr<KXHomeBackgroundScheduler> makeDefault() {
        return std::make_shared<KXHomeBackgroundScheduler>();
    }
};
