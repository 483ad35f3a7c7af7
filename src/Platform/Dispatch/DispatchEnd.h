#pragma once
// The end of the process for the queues of Dispatch. The serial queues' threads
// and the pool would otherwise go on running their work while the statics that
// work uses are destroyed after main returns.
//
//   if (!Dispatch::finishAll(QDeadlineTimer(4000))) std::_Exit(rc);  // work still running
//   return rc;                                                        // nothing runs any more

#include <QDeadlineTimer>

namespace Dispatch {

// Runs what the pool and every serial queue hold, and the work that work
// queues meanwhile, until all of them are idle at once or bound passes. When
// idle, no queue or pool runs anything after this: their threads stop, work
// handed to them later is dropped, and SerialQueue::sync runs on its caller.
// False (nothing stopped) when bound passed first. Call once, at the end.
bool finishAll(const QDeadlineTimer& bound);

}  // namespace Dispatch
