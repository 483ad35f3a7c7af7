/*
 * Composes paths as strings in layers: HOME gives the four XDG base folders, these give the
 * program's own folders, and those give single files. Nothing is kept between calls, and a
 * returned path need not exist. A few functions do reach the disk: runtimeDir(), and
 * sessionFontsDir() through it, may create a folder, documentsDir() reads a file, resourcesDir()
 * looks for one, and ensureDir() makes the folder it is given.
 */
#include "Platform/Paths/KXPaths.h"

#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

namespace {

// Unset, empty and relative values all give the fallback: XDG_CACHE_HOME=cache is passed over,
// /srv/cache is taken.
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

QStringList KXPaths::dataDirs() {
    QStringList dirs;
    // Order and duplicates are kept: "/opt/share/:lib:/usr/share" gives /opt/share and /usr/share.
    for (const QString& dir : qEnvironmentVariable("XDG_DATA_DIRS").split(':', Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(dir)) dirs << QDir::cleanPath(dir);
    // Reached also when the variable is set but holds no absolute entry.
    if (dirs.isEmpty()) dirs = {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
    return dirs;
}

QString KXPaths::runtimeDir() {
    // With a null fallback, an empty result means that the variable gave nothing usable.
    const QString fromEnv = envOr("XDG_RUNTIME_DIR", QString());
    if (!fromEnv.isEmpty()) return fromEnv;
    // Anyone may make a folder of this name in /tmp first: it is used only when
    // it is this user's alone, else a folder in the user's own cache serves.
    const QString shared = QDir::tempPath() + "/velvo-runtime-" + QString::number(getuid());
    if (isPrivateFolder(shared)) return shared;
    qWarning("velvo: %s is not this user's private folder; using one in the cache folder",
             qPrintable(shared));
    const QString own = cacheHome() + "/velvo/runtime";
    // Only the parents are made here. mkpath() would give the last folder the usual mode, such as
    // 0755, which the check refuses; isPrivateFolder() makes it with 0700.
    QDir().mkpath(QFileInfo(own).absolutePath());
    isPrivateFolder(own);
    return own;
}

bool KXPaths::isPrivateFolder(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    // Creating first and looking afterwards puts a folder that was already there through the same
    // checks as a new one.
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) return false;
    struct stat info {};
    // lstat() reports a link itself, so even a link to a private folder fails S_ISDIR.
    if (::lstat(name.constData(), &info) != 0) return false;
    // 077 covers the rights of group and others: 0750 & 077 is 050 and fails, 0700 & 077 is 0.
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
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
QStringList KXPaths::machineFontsDirs() {
    QStringList dirs;
    for (const QString& dir : dataDirs()) dirs << dir + "/fonts";
    return dirs;
}
QString KXPaths::documentsDir() {
    QFile file(configHome() + "/user-dirs.dirs");
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // The first line with a usable path wins; a refused one lets the search go on.
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            if (!line.startsWith(QLatin1String("XDG_DOCUMENTS_DIR="))) continue;
            QString value = line.mid(line.indexOf('=') + 1).trimmed();
            if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
                value = value.mid(1, value.size() - 2);
            // mid(5) drops "$HOME" and keeps the slash: with the home /home/u, "$HOME/Docs"
            // becomes /home/u/Docs.
            if (value.startsWith(QLatin1String("$HOME"))) value = home() + value.mid(5);
            // Only "$HOME/..." and absolute paths are meant; the home itself
            // would mean the folder is not set.
            if (QDir::isAbsolutePath(value) && QDir::cleanPath(value) != QDir::cleanPath(home()))
                return QDir::cleanPath(value);
        }
    }
    return home() + "/Documents";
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
    // applicationDirPath() needs the application object; before there is one, the installed folder
    // is not tried.
    if (QCoreApplication::instance()) {
        const QString installed = QCoreApplication::applicationDirPath() + "/../share/velvo";
        // config.plist marks a real resources folder; without it the source tree's folder serves.
        if (QFileInfo::exists(installed + "/config.plist")) return QDir::cleanPath(installed);
    }
    return QStringLiteral(VELVO_SOURCE_DIR) + "/resources";
}

QString KXPaths::ensureDir(const QString& path) {
    QDir().mkpath(path);
    return path;
}
