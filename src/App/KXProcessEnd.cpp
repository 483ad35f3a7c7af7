#include "App/KXProcessEnd.h"

#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Dispatch/DispatchEnd.h"
#include "Platform/FontServices/FontCacheWarmUp.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/DataCore/KXMLogManager.h"
#include "ServiceCore/FontsCore/KXFontNamesCache.h"

#include <QMutex>
#include <QMutexLocker>
#include <algorithm>
#include <cstdlib>

namespace {

// Held by a second signal while it writes: the program's statics are not
// destroyed under it, as finish() takes it before it lets the process return.
// A basic mutex is never destroyed itself.
QBasicMutex g_ending;
bool g_running = false;  // guarded by g_ending

}  // namespace

void KXProcessEnd::running() {
    QMutexLocker lock(&g_ending);
    g_running = true;
}

void KXProcessEnd::writeKeptState() {
    UserDefaults::standard().synchronize();
    KXFontNamesCache::shared().flush();
    KXMLogManager::sharedInstance().flush();
}

int KXProcessEnd::finish(int rc, const QDeadlineTimer& bound) {
    writeKeptState();
    const int left = int(std::clamp<qint64>(bound.remainingTime(), 0, kQuitBoundMs));
    const QDeadlineTimer deadline(left);
    // The queues' work runs to its end here, while everything it uses lives;
    // so does the font warm-up, which reaches the toolkit's font database and
    // would find the application object gone.
    if (!Dispatch::finishAll(deadline) || !FontCacheWarmUp::waitUntil(deadline)) {
        // The application object would wait for the pool without a bound.
        KXLogWarn(QStringLiteral("background work still running at quit: leaving without it"));
        KXMLogManager::sharedInstance().flush();
        std::_Exit(rc);
    }
    QMutexLocker lock(&g_ending);
    g_running = false;
    return rc;
}

void KXProcessEnd::endNow(int code) {
    QMutexLocker lock(&g_ending);
    if (g_running) {
        KXLogWarn(QStringLiteral("a second quit signal: ending the quit now"));
        writeKeptState();
    }
    std::_Exit(code);
}
