/*
 * Delays a task through an installed runner, or through after() while none is set; both calls
 * belong on the main thread, so the runner has no lock.
 */
#include "Platform/Dispatch/ViewDelay.h"

namespace Dispatch {

namespace {
ViewDelayRunner& runner() {
    static ViewDelayRunner installed;
    return installed;
}
}  // namespace

void setViewDelayRunner(ViewDelayRunner r) {
    Q_ASSERT(isMainThread());
    runner() = std::move(r);
}

void afterViewDelay(const QObject* context, int ms, Task fn) {
    Q_ASSERT(isMainThread());
    if (runner())
        runner()(context, ms, std::move(fn));
    else
        after(context, ms, std::move(fn));
}

}  // namespace Dispatch
