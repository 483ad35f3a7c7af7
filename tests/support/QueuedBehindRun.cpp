#include "support/QueuedBehindRun.h"

#include "Platform/Dispatch/Dispatch.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace testing_support {

void queuedBeforeRun(Dispatch::SerialQueue& queue, int timeoutMs) {
    // Polled, not waited on with sync: the queue's work may wait for the main thread.
    auto ran = std::make_shared<std::atomic<bool>>(false);
    queue.async([ran] { *ran = true; });
    auto handled = std::make_shared<bool>(false);
    if (waitUntil([ran] { return ran->load(); }, timeoutMs)) {
        // Posted after the queue's earlier work posted its own.
        Dispatch::onMain([handled] { *handled = true; });
        if (waitUntil([handled] { return *handled; }, timeoutMs)) return;
    }
    ADD_FAILURE() << "a task queued behind the work of " << queue.label().toStdString() << " did not run";
}

}  // namespace testing_support
