#pragma once
// A bound on the size of an answer read whole: past it the reply is aborted
// and tells why, so that callers report the size and not a mere abort.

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
// arrives. Every request whose reply is limited is made so.
void askUncompressed(QNetworkRequest& request);

// Aborts the reply as soon as its Content-Length announces more than
// maxBytes or more has arrived. Call on the reply's thread before it has
// received data; the body is expected to stay in the reply until it ends.
// The request must have asked for the body uncompressed (askUncompressed).
void limit(QNetworkReply* reply, qint64 maxBytes = kAnswerMaxBytes);

// The bound the reply was stopped for, or -1 when it was not stopped for its size.
qint64 exceededBound(const QNetworkReply* reply);

}  // namespace ReplySizeLimit
