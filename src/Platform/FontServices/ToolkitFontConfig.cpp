#include "Platform/FontServices/ToolkitFontConfig.h"

#include "Platform/Paths/KXPaths.h"

#include <fontconfig/fontconfig.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ToolkitFontConfig {
namespace {

bool isWithin(const QString& path, const QString& folder) {
    const QString f = QDir::cleanPath(folder);
    return !f.isEmpty() && f != QStringLiteral("/") && (path == f || path.startsWith(f + '/'));
}

QStringList userFoldersOf(FcConfig* config) {
    const QString session = QDir::cleanPath(KXPaths::sessionFontsDir());
    QStringList folders;
    FcStrList* dirs = FcConfigGetFontDirs(config);
    while (FcChar8* d = FcStrListNext(dirs)) {
        const QString dir = QDir::cleanPath(QFile::decodeName(reinterpret_cast<const char*>(d)));
        if (isWithin(dir, KXPaths::home()) || isWithin(dir, KXPaths::dataHome()) || dir == session)
            folders << dir;
    }
    FcStrListDone(dirs);
    // The session folder comes from our own conf.d file, which may not be written yet.
    if (!folders.contains(session)) folders << session;
    return folders;
}

// Fonts are left out by their file names: every file below each folder, by
// the path as given and by the path its links lead to.
QByteArray rejectionOf(const QStringList& folders) {
    QString globs;
    for (const QString& folder : folders) {
        QStringList paths{folder};
        const QString real = QFileInfo(folder).canonicalFilePath();
        if (!real.isEmpty() && real != folder) paths << real;
        for (const QString& path : std::as_const(paths))
            globs += QStringLiteral("      <glob>%1/*</glob>\n").arg(path.toHtmlEscaped());
    }
    return QStringLiteral(
               "<?xml version=\"1.0\"?>\n"
               "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
               "<fontconfig>\n"
               "  <selectfont>\n"
               "    <rejectfont>\n"
               "%1"
               "    </rejectfont>\n"
               "  </selectfont>\n"
               "</fontconfig>\n")
        .arg(globs)
        .toUtf8();
}

}  // namespace

bool install() {
    FcConfig* config = FcInitLoadConfig();
    if (!config) return false;
    const QByteArray rejection = rejectionOf(userFoldersOf(config));
    if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(rejection.constData()),
                                        FcTrue) ||
        !FcConfigBuildFonts(config)) {
        FcConfigDestroy(config);
        return false;
    }
    // Never reloaded behind the toolkit's back on whatever thread asks next:
    // it lists the machine's fonts, which change with the system's packages.
    FcConfigSetRescanInterval(config, 0);
    const bool set = FcConfigSetCurrent(config);
    FcConfigDestroy(config);  // the current configuration holds its own reference
    return set;
}

}  // namespace ToolkitFontConfig
