#pragma once
// Waits for a marker that comes after an effect would have come, in the same
// channel as the effect: a check that something did not happen reads its
// "nothing" only then, not after a fixed time a busy machine may outlast.
// Each fails the test, naming what it waited for, when its marker never comes.

namespace testing_support {

// Runs the event loop until a timer of ms started now on the main thread has
// fired. It is started behind what the main thread was asked to run so far (a
// timer asked for with Dispatch::after starts before it), precise and a little
// longer (a coarse timer may fire up to 5% late): the program's timers of ms or
// less started before this call have fired by then.
void timersStartedBeforeFired(int ms, int timeoutMs = 60000);

// Runs the event loop until the shared pool (Dispatch::async) holds no work,
// then until what that work posted to the main thread has been handled: work
// handed to the pool before this call has run, and told of itself, by then.
void poolWorkDone(int timeoutMs = 60000);

// Runs the event loop until a call posted to the main thread now has run: what
// other threads posted there before this call has been handled by then.
void postedToMainHandled(int timeoutMs = 60000);

}  // namespace testing_support
