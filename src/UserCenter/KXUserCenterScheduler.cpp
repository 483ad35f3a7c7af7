#include "UserCenter/KXUserCenterScheduler.h"

#include "Platform/Dispatch/Dispatch.h"
#include "ServiceCore/DataCore/KXTimer.h"

#include <mutex>

namespace {
std::mutex g_mutex;
std::shared_ptr<KXUserCenterScheduler>& slot() {
    static std::shared_ptr<KXUserCenterScheduler> scheduler = std::make_shared<KXUserCenterScheduler>();
    return scheduler;
}
}  // namespace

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

std::shared_ptr<KXUserCenterScheduler> KXUserCenterScheduler::currentShared() {
    std::lock_guard lock(g_mutex);
    return slot();
}

KXUserCenterScheduler& KXUserCenterScheduler::current() {
    return *currentShared();
}

void KXUserCenterScheduler::setCurrent(std::shared_ptr<KXUserCenterScheduler> scheduler) {
    std::lock_guard lock(g_mutex);
    slot() = scheduler ? std::move(scheduler) : std::make_shared<KXUserCenterScheduler>();
}
