#pragma once
// The misuse interceptor's switch and its report: code that meets a misuse it
// turned into a harmless default calls report(), which, while the guard is
// on, posts the notification `reportNotification` (payload keys "errorName",
// "errorReason", "errorPlace", "defaultToDo") on the thread where it
// happened. Nothing is thrown.

#include <QString>

namespace CrashGuard {

inline const QString reportNotification = QStringLiteral("KXCrashGuardReportNotification");

// Switches every protection on (reports are posted from then on).
void enableAllProtections();
bool isEnabled();

// Posts one report while the guard is on; any of the texts may be empty
// (an empty one is left out of the payload).
void report(const QString& errorName, const QString& errorReason, const QString& errorPlace,
            const QString& defaultToDo);

}  // namespace CrashGuard
