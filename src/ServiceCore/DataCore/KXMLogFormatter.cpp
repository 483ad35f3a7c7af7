/*
 * Turns a statement into the text that the system log receives and that the file formatter extends
 * with a time.
 */
#include "ServiceCore/DataCore/KXMLogFormatter.h"

#include "ServiceCore/DataCore/KXMLog.h"

QString KXMLogFormatter::levelWord(unsigned flag) {
    switch (flag) {
        case KXLogFlagError:
            return QStringLiteral("Error");
        case KXLogFlagWarn:
            return QStringLiteral("Warn");
        case KXLogFlagInfo:
            return QStringLiteral("Info");
        case KXLogFlagDebug:
            return QStringLiteral("Debug");
        default:
            return QStringLiteral("Verbose");
    }
}

QString KXMLogFormatter::formatLogMessage(const KXMLogMessage& m) const {
    return QStringLiteral("[KXLog]%1%2-%3\n%4")
        .arg(levelWord(m.flag), m.function, QString::number(m.line), m.message);
}
