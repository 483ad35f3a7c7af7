#pragma once
// The system-log sink (syslog), writing KXMLogFormatter lines.

#include "ServiceCore/DataCore/KXMLogger.h"

#include <memory>

class KXMOSLogger : public KXMLogger {
  public:
    explicit KXMOSLogger(std::unique_ptr<KXMLogFormatter> formatter);
    void logMessage(const KXMLogMessage& logMessage) override;

  private:
    std::unique_ptr<KXMLogFormatter> m_formatter;
    QByteArray m_ident;  // openlog keeps the pointer
};
