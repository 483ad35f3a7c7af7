/*
 * Puts a UTC time directly in front of the inherited system-log text, and formats local times to
 * the millisecond through a separate static helper.
 */
#include "ServiceCore/DataCore/KXMFileLogFormatter.h"

QString KXMFileLogFormatter::formatLogMessage(const KXMLogMessage& m) const {
    // The " +0000" is fixed text, so only the conversion to UTC makes it true.
    const QString time = m.timestamp.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + " +0000";
    return time + KXMLogFormatter::formatLogMessage(m);
}

QString KXMFileLogFormatter::getTimeStringWithDate(const QDateTime& date) {
    return date.toLocalTime().toString(QStringLiteral("yyyy.MM.dd-HH.mm.ss.zzz"));
}
