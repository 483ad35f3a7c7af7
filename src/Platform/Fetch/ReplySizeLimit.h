#pragma once
// The bound on the size of an answer read whole.

#include <QtGlobal>

namespace ReplySizeLimit {

// The largest answer of the service, or of a document it publishes, read whole.
constexpr qint64 kAnswerMaxBytes = qint64(16) << 20;

}  // namespace ReplySizeLimit
