/*
 * Finds an application's desktop entry by id and reads its icon, each step building on the one
 * before: icon() asks iconName(), which asks path(). Nothing is cached, so a call searches the
 * folders and reads the file afresh.
 */
#include "Platform/Workspace/DesktopEntries.h"

#include "Platform/Paths/KXPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {

QStringList dataDirs() {
    QStringList dirs{KXPaths::dataHome()};
    QString system = qEnvironmentVariable("XDG_DATA_DIRS");
    if (system.isEmpty()) system = QStringLiteral("/usr/local/share:/usr/share");
    dirs += system.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return dirs;
}

}  // namespace

QString DesktopEntries::path(const QString& id) {
    // A slash could lead the path out of the applications folder.
    if (id.isEmpty() || id.contains(QLatin1Char('/'))) return {};
    for (const QString& dir : dataDirs()) {
        const QString candidate = dir + QStringLiteral("/applications/") + id + QStringLiteral(".desktop");
        if (QFileInfo(candidate).isFile()) return candidate;
    }
    return {};
}

QString DesktopEntries::iconName(const QString& id) {
    QFile file(path(id));
    // An unknown id gives an empty path, which fails to open here.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    QTextStream in(&file);
    bool inMainGroup = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Other groups, such as an entry's actions, may have an Icon key of their own.
            inMainGroup = line == QLatin1String("[Desktop Entry]");
        } else if (inMainGroup && line.startsWith(QLatin1String("Icon="))) {
            return line.mid(5).trimmed();
        }
    }
    return {};
}

QIcon DesktopEntries::icon(const QString& id) {
    const QString name = iconName(id);
    if (name.isEmpty()) return {};
    if (QDir::isAbsolutePath(name)) return QFileInfo(name).isFile() ? QIcon(name) : QIcon();
    return QIcon::fromTheme(name);
}
