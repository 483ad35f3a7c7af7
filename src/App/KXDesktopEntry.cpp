#include "App/KXDesktopEntry.h"

#include "Platform/Paths/KXPaths.h"
#include "Platform/Paths/SaveWhole.h"
#include "ServiceCore/DataCore/KXMLog.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

// An Exec argument: plain when it needs no quoting, else double-quoted with
// the reserved characters escaped.
QString execArgument(const QString& path) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`%");
    bool plain = !path.isEmpty();
    for (const QChar c : path)
        if (reserved.contains(c)) plain = false;
    if (plain) return path;
    QString quoted;
    for (const QChar c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted = '"' + quoted + '"';
    // Inside the key's value a backslash is itself escaped, and % is doubled.
    quoted.replace('\\', QStringLiteral("\\\\"));
    quoted.replace('%', QStringLiteral("%%"));
    return quoted;
}

}  // namespace

QString KXDesktopEntry::text(const QString& executable) {
    return QStringLiteral(
               "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=Velvo\n"
               "GenericName=Font Manager\n"
               "Comment=Browse, activate and organise fonts of the cloud font service\n"
               "Exec=%1 %u\n"
               "Icon=velvo\n"
               "Terminal=false\n"
               "Categories=Graphics;Utility;\n"
               "MimeType=%2;\n"
               "StartupNotify=true\n")
        .arg(execArgument(executable), kMimeType);
}

QString KXDesktopEntry::userEntryPath() {
    return KXPaths::dataHome() + QStringLiteral("/applications/") + kFileName;
}

bool KXDesktopEntry::registerProgram(const QString& executable) {
    const QString path = userEntryPath();
    const QByteArray wanted = text(executable).toUtf8();
    QFile current(path);
    // An entry of an earlier start from elsewhere (a build folder) would open that program for good.
    if (current.open(QIODevice::ReadOnly) && current.readAll() == wanted) return false;
    current.close();
    KXPaths::ensureDir(QFileInfo(path).absolutePath());
    if (!saveWhole(path, wanted)) {
        KXLogWarn(QStringLiteral("cannot write the desktop entry %1").arg(path));
        return false;
    }
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (!xdgMime.isEmpty()) {
        // Detached: the desktop's database update must not hold up the start.
        QProcess::startDetached(xdgMime, {QStringLiteral("default"), kFileName, kMimeType});
    }
    return true;
}
