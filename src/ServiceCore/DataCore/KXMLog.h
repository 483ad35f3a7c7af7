#pragma once
// The program's log statements. Five levels; the process-wide level decides
// which reach the sinks (system log and rolling file). Error statements are
// written before the call returns, the others on the logging queue.

#include <QString>

enum KXLogFlag : unsigned {
    KXLogFlagError = 1,
    KXLogFlagWarn = 2,
    KXLogFlagInfo = 4,
    KXLogFlagDebug = 8,
    KXLogFlagVerbose = 16,
};

// Hands one statement to the logging facility.
void KXLogWrite(unsigned flag, const char* function, int line, const QString& message);

#define KXLogError(msg) KXLogWrite(KXLogFlagError, Q_FUNC_INFO, __LINE__, (msg))
#define KXLogWarn(msg) KXLogWrite(KXLogFlagWarn, Q_FUNC_INFO, __LINE__, (msg))
#define KXLogInfo(msg) KXLogWrite(KXLogFlagInfo, Q_FUNC_INFO, __LINE__, (msg))
#define KXLogDebug(msg) KXLogWrite(KXLogFlagDebug, Q_FUNC_INFO, __LINE__, (msg))
#define KXLogVerbose(msg) KXLogWrite(KXLogFlagVerbose, Q_FUNC_INFO, __LINE__, (msg))
