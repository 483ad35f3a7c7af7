/*
 * Forwards the named timers to KXTimer and the main-thread delays to Dispatch without keeping any
 * state of its own, so the set of running timers is whatever KXTimer holds, and a replacement
 * scheduler can override all four calls.
 */
#include "Home/HomeBackground/KXHomeBackgroundScheduler.h"

#include "Platform/Dispatch/Dispatch.h"
#include "ServiceCore/DataCore/KXTimer.h"

void KXHomeBackgroundScheduler::execTask(Task task, double start, double interval, bool repeats,
                                         const QString& identifier) {
    KXTimer::execTask(std::move(task), start, interval, repeats, true, identifier);
}

void KXHomeBackgroundScheduler::cancelTask(const QString& identifier) {
    KXTimer::cancelTask(identifier);
}

bool KXHomeBackgroundScheduler::hasTask(const QString& identifier) {
    return KXTimer::hasTask(identifier);
}

void KXHomeBackgroundScheduler::after(const QObject* context, int ms, Task fn) {
    Dispatch::after(context, ms, std::move(fn));
}
