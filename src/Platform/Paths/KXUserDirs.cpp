#include "Platform/Paths/KXUserDirs.h"

#include "Platform/Paths/KXPaths.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

// A folder named in user-dirs.dirs: a line such as XDG_DOCUMENTS_DIR="$HOME/Documents",
// the path either "$HOME/..." or absolute. Empty when none is named.
QString namedUserDir(const char* key) {
    QFile file(KXPaths::configHome() + QStringLiteral("/user-dirs.dirs"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    const QRegularExpression line(
        QStringLiteral(R"re(^\s*%1\s*=\s*"([^"]*)"\s*$)re").arg(QLatin1String(key)));
    QString found;
    while (!file.atEnd()) {
        const QRegularExpressionMatch m = line.match(QString::fromUtf8(file.readLine()).trimmed());
        if (m.hasMatch()) found = m.captured(1);  // the last one counts, as for a shell
    }
    if (found == QLatin1String("$HOME")) return KXPaths::home();
    if (found.startsWith(QLatin1String("$HOME/"))) return QDir::cleanPath(KXPaths::home() + found.mid(5));
    if (QDir::isAbsolutePath(found)) return QDir::cleanPath(found);
    return {};
}

}  // namespace

QString KXUserDirs::documentsDir() {
    const QString named = namedUserDir("XDG_DOCUMENTS_DIR");
    return named.isEmpty() ? KXPaths::home() + QStringLiteral("/Documents") : named;
}
