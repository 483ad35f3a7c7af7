#pragma once
// Waits for a task queued now behind a serial queue's work: what was queued on
// it before has run, and what that posted to the main thread has been handled.
// A check that queued work changed nothing reads its "nothing" then.

namespace Dispatch {
class SerialQueue;
}

namespace testing_support {

// Fails the test, naming the queue, when the task queued behind never runs.
void queuedBeforeRun(Dispatch::SerialQueue& queue, int timeoutMs = 60000);

}  // namespace testing_support
