#pragma once
// Waits for libmosquitto's network threads of this process to have ended. A
// session's retries, reports and state changes come from its network thread,
// so once that thread has ended and what it handed to the main thread has been
// handled, none of them can come any more.

namespace testing_support {

// Runs the event loop until no network thread of libmosquitto is left in
// this process, then until what they posted to the main thread has been
// handled; fails the test, naming what it waited for, when one still runs.
void mosquittoLoopsEnded(int timeoutMs = 60000);

}  // namespace testing_support
