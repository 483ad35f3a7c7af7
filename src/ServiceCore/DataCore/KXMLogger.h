#pragma once
// A sink of log statements. Sinks are called on the logging queue only, one
// statement at a time, so they need no locking of their own.

#include "ServiceCore/DataCore/KXMLogFormatter.h"

class KXMLogger {
  public:
    virtual ~KXMLogger() = default;
    virtual void logMessage(const KXMLogMessage& logMessage) = 0;
};
