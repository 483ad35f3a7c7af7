/*
 * Passes named timers to KXTimer and main-thread delays to Dispatch, and keeps no list of its own,
 * so a timer can be cancelled only by its identifier.
 */
#include "UserCenter/KXUserCenterScheduler.h"

#include "Platform/Dispatch/Dispatch.h"
#include "ServiceCore/DataCore/KXTimer.h"

void KXUserCenterScheduler::execTask(Task task, double start, double interval, bool repeats,
                                     const QString& identifier) {
    KXTimer::execTask(std::move(task), start, interval, repeats, true, identifier);
}

void KXUserCenterScheduler::cancelTask(const QString& identifier) {
    KXTimer::cancelTask(identifier);
}

void KXUserCenterScheduler::afterOnMain(int ms, Task task) {
    Dispatch::after(ms, std::move(task));
}
