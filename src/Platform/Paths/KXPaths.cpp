#include "Platform/Paths/KXPaths.h"

#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

QString envOr(const char* name, const QString& fallback) {
    const QString value = qEnvironmentVariable(name);
    // XDG asks to ignore relative paths.
    return (!value.isEmpty() && QDir::isAbsolutePath(value)) ? value : fallback;
}

}  // namespace

QString KXPaths::home() {
    const QString h = qEnvironmentVariable("HOME");
    return h.isEmpty() ? QDir::homePath() : h;
}

QString KXPaths::configHome() {
    return envOr("XDG_CONFIG_HOME", home() + "/.config");
}
QString KXPaths::dataHome() {
    return envOr("XDG_DATA_HOME", home() + "/.local/share");
}
QString KXPaths::cacheHome() {
    return envOr("XDG_CACHE_HOME", home() + "/.cache");
}
QString KXPaths::stateHome() {
    return envOr("XDG_STATE_HOME", home() + "/.local/state");
}

QString KXPaths::runtimeDir() {
    return envOr("XDG_RUNTIME_DIR", QDir::tempPath() + "/velvo-runtime-" + QString::number(getuid()));
}

QString KXPaths::cacheDir() {
    return cacheHome() + "/velvo";
}
QString KXPaths::fontsDownloadDir() {
    return cacheDir() + "/KXFonts";
}
QString KXPaths::downloadsDir() {
    return cacheDir() + "/downloads";
}
QString KXPaths::kxDataDir() {
    return cacheDir() + "/kxData";
}
QString KXPaths::tempFontsDir() {
    return cacheDir() + "/temp";
}
QString KXPaths::userFontsDir() {
    return dataHome() + "/fonts";
}
QString KXPaths::memberFontsDir() {
    return dataHome() + "/velvo/MemberFonts";
}
QString KXPaths::dataDir() {
    return dataHome() + "/velvo";
}
QString KXPaths::catalogueFile() {
    return dataDir() + "/fonts.sqlite";
}
QString KXPaths::defaultsFile() {
    return configHome() + "/velvo/defaults.json";
}
QString KXPaths::sessionFontsDir() {
    return runtimeDir() + "/velvo-fonts";
}

QString KXPaths::logsDir(const QString& processName) {
    return stateHome() + "/velvo/KXMLog/Logs/" + processName;
}

QString KXPaths::resourcesDir() {
    const QString fromEnv = qEnvironmentVariable("VELVO_RESOURCES_DIR");
    if (!fromEnv.isEmpty()) return fromEnv;
    if (QCoreApplication::instance()) {
        const QString installed = QCoreApplication::applicationDirPath() + "/../share/velvo";
        if (QFileInfo::exists(installed + "/config.plist")) return QDir::cleanPath(installed);
    }
    return QStringLiteral(VELVO_SOURCE_DIR) + "/resources";
}

QString KXPaths::ensureDir(const QString& path) {
    QDir().mkpath(path);
    return path;
}
