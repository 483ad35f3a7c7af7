/*
 * Keeps a process-wide switch and turns reports of misuse into notifications. Reports made before
 * enableAllProtections() are dropped, not stored, and nothing here switches the guard off again.
 */
#include "Platform/CrashGuard/CrashGuard.h"

#include "Platform/Notifications/KXNotificationCenter.h"

#include <QVariantMap>
#include <atomic>

namespace {
// Atomic because reports are made on whichever thread met the misuse, while another may be
// switching the guard on.
std::atomic<bool> g_enabled{false};
}  // namespace

namespace CrashGuard {

void enableAllProtections() {
    g_enabled = true;
}

bool isEnabled() {
    return g_enabled;
}

void report(const QString& errorName, const QString& errorReason, const QString& errorPlace,
            const QString& defaultToDo) {
    if (!g_enabled) return;
    QVariantMap info;
    auto put = [&info](const char* key, const QString& value) {
        if (!value.isEmpty()) info.insert(QLatin1String(key), value);
    };
    put("errorName", errorName);
    put("errorReason", errorReason);
    put("errorPlace", errorPlace);
    put("defaultToDo", defaultToDo);
    KXNotificationCenter::defaultCenter().post(reportNotification, info);
}

}  // namespace CrashGuard
