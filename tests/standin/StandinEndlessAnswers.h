#pragma once
// A hostile service: every request of the API and every picture is answered
// without end: chunked, plain (bytes that do not compress) or gzip-compressed
// (a stream that compresses a thousandfold, whatever the client asked for),
// or plain under a Content-Length of a terabyte.
// Each such answer is noted when it starts and when it stops: a client that
// keeps its bound closes the connection soon after the bound; one that does
// not reads on for ever.

#include "standin/StandinServer.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace StandinEndlessAnswers {

enum class Kind { Plain, Gzip, Length };

// "plain", "gzip" or "length"; nullopt for any other name.
std::optional<Kind> kindNamed(const QString& name);

// What the answers so far came to. Safe from any thread.
struct Tally {
    int started = 0;
    int closedByClient = 0;   // the client closed the connection
    int stalled = 0;          // the client kept the connection but stopped reading
    qint64 largestPlain = 0;  // the most bytes (before compression) one answer made before it stopped
};

class Answers {
  public:
    virtual ~Answers() = default;
    virtual Tally tally() const = 0;
};

// Answers so from now on; report gets a line of text (on a server thread)
// as each answer starts and stops. The answers stay while the server runs.
std::shared_ptr<Answers> serve(StandinServer& server, Kind kind,
                               std::function<void(const QString& line)> report = {});

}  // namespace StandinEndlessAnswers
