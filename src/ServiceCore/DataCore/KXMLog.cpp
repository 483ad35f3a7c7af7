/*
 * Drops a statement whose flag is not in the level mask and passes the rest to the shared manager.
 */
#include "ServiceCore/DataCore/KXMLog.h"

#include "Platform/Clock/Clock.h"
#include "ServiceCore/DataCore/KXMLogManager.h"

void KXLogWrite(unsigned flag, const char* function, int line, const QString& message) {
    if (!(flag & KXMLogManager::logLevel())) return;
    // The time is taken here, so a line that waits on the queue still shows when it was logged.
    KXMLogManager::sharedInstance().log(
        {flag, Clock::current().now(), QString::fromUtf8(function ? function : ""), line, message});
}
