#pragma once
// The misuse interceptor: code that reads collections and texts from outside
// (service answers, files) goes through the checked accessors below, which
// answer a harmless default instead of failing and, while the guard is on,
// report the misuse with the notification `reportNotification` (payload keys
// "errorName", "errorReason", "errorPlace", "defaultToDo"), posted on the
// thread where it happened. Nothing is thrown.

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

namespace CrashGuard {

inline const QString reportNotification = QStringLiteral("KXCrashGuardReportNotification");

// Switches every protection on (reports are posted from then on).
void enableAllProtections();
bool isEnabled();

// Posts one report while the guard is on; any of the texts may be empty
// (an empty one is left out of the payload).
void report(const QString& errorName, const QString& errorReason, const QString& errorPlace,
            const QString& defaultToDo);

// The element at index, or a default-constructed one (reported) when out of range.
template <typename T>
T at(const QList<T>& list, qsizetype index, const char* place) {
    if (index >= 0 && index < list.size()) return list.at(index);
    report(QStringLiteral("NSRangeException"),
           QStringLiteral("index %1 beyond bounds [0 .. %2]").arg(index).arg(list.size() - 1),
           QString::fromUtf8(place), QStringLiteral("returned an empty value"));
    return T{};
}

// The map held by a value, or an empty map (reported) when it holds something else.
QVariantMap mapOf(const QVariant& value, const char* place);
// The list held by a value, or an empty list (reported) when it holds something else.
QVariantList listOf(const QVariant& value, const char* place);

}  // namespace CrashGuard
