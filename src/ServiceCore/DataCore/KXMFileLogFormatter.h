#pragma once
// The line format of the log file: the statement's time in UTC
// ("2025-12-31 15:59:59 +0000") directly before the system-log line.

#include "ServiceCore/DataCore/KXMLogFormatter.h"

class KXMFileLogFormatter : public KXMLogFormatter {
  public:
    QString formatLogMessage(const KXMLogMessage& logMessage) const override;
    // Local time as "yyyy.MM.dd-HH.mm.ss.zzz".
    static QString getTimeStringWithDate(const QDateTime& date);
};
