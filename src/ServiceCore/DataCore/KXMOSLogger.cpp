/*
 * Sends formatted statements to syslog under the application's name, mapping the level flag to a
 * syslog priority.
 */
#include "ServiceCore/DataCore/KXMOSLogger.h"

#include "ServiceCore/DataCore/KXMLog.h"

#include <syslog.h>
#include <QCoreApplication>

KXMOSLogger::KXMOSLogger(std::unique_ptr<KXMLogFormatter> formatter) : m_formatter(std::move(formatter)) {
    m_ident = QCoreApplication::applicationName().toUtf8();
    // openlog keeps the pointer, so the name lives in a member rather than a temporary. With a
    // null name syslog chooses its own.
    openlog(m_ident.isEmpty() ? nullptr : m_ident.constData(), LOG_PID, LOG_USER);
}

void KXMOSLogger::logMessage(const KXMLogMessage& m) {
    // Debug, verbose and unknown flags share this priority.
    int priority = LOG_DEBUG;
    if (m.flag == KXLogFlagError)
        priority = LOG_ERR;
    else if (m.flag == KXLogFlagWarn)
        priority = LOG_WARNING;
    else if (m.flag == KXLogFlagInfo)
        priority = LOG_INFO;
    // The text is passed as an argument, not as the format, so percent signs in a message are
    // printed as they are.
    syslog(priority, "%s", m_formatter->formatLogMessage(m).toUtf8().constData());
}
