/*
 * Looks a value up in the environment, then the overrides, then config.plist, and returns the
 * fallback if none has it. The file is read at the first lookup that needs it and cached until
 * reload(); one mutex guards the cache and the overrides.
 */
#include "Platform/Config/AppConfig.h"

#include "Platform/Paths/KXPaths.h"
#include "Platform/PropertyList/PropertyList.h"

#include <QMutex>
#include <QMutexLocker>
#include <QVariantMap>
#include <optional>

namespace {

struct State {
    QMutex mutex;
    std::optional<QVariantMap> file;
    QVariantMap overrides;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

QVariant AppConfig::value(const QString& key, const QVariant& fallback) {
    // The key "host" is looked up as VELVO_HOST. A variable that is set but empty still wins, and
    // the result is a string whatever type the file holds.
    const QByteArray envName = "VELVO_" + key.toUpper().toUtf8();
    if (qEnvironmentVariableIsSet(envName.constData())) return qEnvironmentVariable(envName.constData());
    auto& s = state();
    QMutexLocker lock(&s.mutex);
    if (s.overrides.contains(key)) return s.overrides.value(key);
    // If the read yields no map, an empty one is cached and lookups use the fallback until
    // reload().
    if (!s.file) s.file = PropertyList::read(KXPaths::resourcesDir() + "/config.plist").toMap();
    return s.file->value(key, fallback);
}

QString AppConfig::string(const QString& key, const QString& fallback) {
    return value(key, fallback).toString();
}

void AppConfig::setOverride(const QString& key, const QVariant& value) {
    auto& s = state();
    QMutexLocker lock(&s.mutex);
    if (value.isValid())
        s.overrides.insert(key, value);
    else
        s.overrides.remove(key);
}

void AppConfig::reload() {
    auto& s = state();
    QMutexLocker lock(&s.mutex);
    // Overrides stay in force; only the file's values are read again.
    s.file.reset();
}
