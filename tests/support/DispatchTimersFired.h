#pragma once
// Waits for the program's own timers of the dispatch timer thread (KXTimer, the
// lag monitor, DispatchTimer) to have fired: a marker timer on that same thread,
// started now, fires after them. A check that such a timer ran no more reads its
// "nothing" then, not after a fixed time a busy machine may outlast.

namespace testing_support {

// Runs the event loop until a dispatch timer of ms started now has fired and
// its run, on the main thread, has been handled. Timers of ms or less started
// before this call have fired by then, and their runs on the main thread are
// done; runs handed to the pool may still go on (poolWorkDone waits for them
// where the pool comes to rest). Fails the test, naming what it waited for,
// when the marker never comes.
void dispatchTimersStartedBeforeFired(int ms, int timeoutMs = 60000);

}  // namespace testing_support
