#pragma once
// One log statement as the sinks receive it, and the line format of the
// system-log sink: "[KXLog]<level><function>-<line>\n<message>".

#include <QDateTime>
#include <QString>

struct KXMLogMessage {
    unsigned flag = 0;
    QDateTime timestamp;
    QString function;
    int line = 0;
    QString message;
};

class KXMLogFormatter {
  public:
    virtual ~KXMLogFormatter() = default;
    virtual QString formatLogMessage(const KXMLogMessage& logMessage) const;
    // "Error", "Warn", "Info", "Debug"; every other flag is "Verbose".
    static QString levelWord(unsigned flag);
};
