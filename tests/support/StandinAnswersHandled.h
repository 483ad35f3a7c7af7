#pragma once
// A marker for checks that an answer of the stand-in changed nothing, late
// answers included: the answer has left the stand-in, and a request sent
// after that has been answered to the program. Its transport hands answers to
// the main thread in the order they arrive, so the earlier answer has been
// handled by then.

#include <QString>

class StandinServer;

namespace testing_support {

// Runs the event loop until every request of path the stand-in has received
// so far has had its answer written, then until a later request has been
// answered (the answers have been handled) and work that answers hand to the
// pool has ended, then until one more has been answered (requests their
// handling sent have reached the stand-in); fails the test, naming what it
// waited for, when any of these never comes.
void standinAnswersHandled(StandinServer& server, const QString& path, int timeoutMs = 60000);
// The same for every request the stand-in has received so far, whatever its path.
void standinAnswersHandled(StandinServer& server, int timeoutMs = 60000);

}  // namespace testing_support
