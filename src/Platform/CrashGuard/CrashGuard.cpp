#include "Platform/CrashGuard/CrashGuard.h"

#include "Platform/Notifications/KXNotificationCenter.h"

#include <atomic>

namespace {
std::atomic<bool> g_enabled{false};

QString typeName(const QVariant& value) {
    return value.isValid() ? QString::fromLatin1(value.typeName()) : QStringLiteral("nothing");
}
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

QVariantMap mapOf(const QVariant& value, const char* place) {
    if (value.typeId() == QMetaType::QVariantMap) return value.toMap();
    report(QStringLiteral("NSInvalidArgumentException"),
           QStringLiteral("expected a dictionary, got ") + typeName(value), QString::fromUtf8(place),
           QStringLiteral("used an empty dictionary"));
    return {};
}

QVariantList listOf(const QVariant& value, const char* place) {
    if (value.typeId() == QMetaType::QVariantList) return value.toList();
    report(QStringLiteral("NSInvalidArgumentException"),
           QStringLiteral("expected an array, got ") + typeName(value), QString::fromUtf8(place),
           QStringLiteral("used an empty array"));
    return {};
}

}  // namespace CrashGuard
