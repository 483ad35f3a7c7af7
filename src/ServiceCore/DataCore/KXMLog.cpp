#include "ServiceCore/DataCore/KXMLog.h"

#include <QtGlobal>

// Until the sinks are installed, statements go to the standard error stream.
void KXLogWrite(unsigned flag, const char* function, int line, const QString& message) {
    if (flag > KXLogFlagWarn) return;
    qWarning("[KXLog]%s%s-%d\n%s", flag == KXLogFlagError ? "Error" : "Warn", function, line,
             qPrintable(message));
}
