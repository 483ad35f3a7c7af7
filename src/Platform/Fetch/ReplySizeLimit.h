#pragma once
// The bound on the size of an answer read whole, and what a transfer through
// the platform's network manager needs to hold to a bound of its own.

#include <QtGlobal>

class QNetworkReply;
class QNetworkRequest;

namespace ReplySizeLimit {

// The largest answer of the service, or of a document it publishes, read whole.
constexpr qint64 kAnswerMaxBytes = qint64(16) << 20;

// The length the answer's headers announce, or -1.
qint64 announcedLength(const QNetworkReply* reply);

// Asks for the body as it is sent, never compressed. A body the network layer
// decompresses waits there compressed, out of count and without bound, until
// it is read (whatever its transfer encoding); one sent as is counts as it
// arrives. Every request whose reply is bounded is made so.
void askUncompressed(QNetworkRequest& request);

}  // namespace ReplySizeLimit
