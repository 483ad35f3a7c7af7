#include "support/DispatchTimersFired.h"

#include "Platform/Dispatch/DispatchTimer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>

namespace testing_support {

void dispatchTimersStartedBeforeFired(int ms, int timeoutMs) {
    auto fired = std::make_shared<std::atomic<bool>>(false);
    // A little longer than ms: a timer started just before may get the same deadline.
    auto marker = Dispatch::DispatchTimer::start(Dispatch::DispatchTimer::Target::Main, ms + ms / 20 + 1, 0,
                                                 false, [fired] { *fired = true; });
    if (!waitUntil([fired] { return fired->load(); }, std::max(timeoutMs, 2 * ms))) {
        marker->cancel();
        ADD_FAILURE() << "a dispatch timer of " << ms << " ms did not fire";
    }
}

}  // namespace testing_support
