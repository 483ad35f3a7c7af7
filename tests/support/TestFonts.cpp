/*
 * Points fontconfig at a generated fonts.conf and supplies the folders that can go into it. The
 * configuration lives in process-wide state, the FONTCONFIG_FILE variable and the two loaded
 * configurations, so a later call of useTestFontconfig replaces the earlier one for the whole
 * process.
 */
#include "support/TestFonts.h"

#include "Platform/FontServices/FontServices.h"
#include "Platform/FontServices/ToolkitFontConfig.h"
#include "Platform/Paths/KXPaths.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>

namespace testing_support {

QString useTestFontconfig(const QStringList& fontDirs) {
    QString dirs;
    for (const QString& d : fontDirs) dirs += QStringLiteral("  <dir>%1</dir>\n").arg(d.toHtmlEscaped());
    // One arg() call with all four texts fills the places in a single pass, so a "%1" inside a
    // path is not taken for a place. Paths are escaped because a "&" or "<" would break the XML.
    const QString text = QStringLiteral(
                             "<?xml version=\"1.0\"?>\n"
                             "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                             "<fontconfig>\n"
                             "%1"
                             "  <dir>%2</dir>\n"
                             "  <cachedir>%3</cachedir>\n"
                             "  <include ignore_missing=\"yes\">%4</include>\n"
                             "</fontconfig>\n")
                             .arg(dirs, KXPaths::userFontsDir().toHtmlEscaped(),
                                  (KXPaths::cacheHome() + "/fontconfig").toHtmlEscaped(),
                                  (KXPaths::configHome() + "/fontconfig/conf.d").toHtmlEscaped());
    const QString dir = KXPaths::ensureDir(testHome() + "/fontconfig-test");
    const QString path = dir + "/fonts.conf";
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(text.toUtf8());
    file.close();
    KXPaths::ensureDir(KXPaths::userFontsDir());
    // The file must be written and the variable set before the reloads below, which would
    // otherwise read the former configuration.
    setenv("FONTCONFIG_FILE", QFile::encodeName(path).constData(), 1);
    // Both configurations read the new file, as they do at the program's start.
    FontServices::shared().reloadConfiguration();
    ToolkitFontConfig::install();
    return path;
}

QStringList interfaceFontDirs() {
    const QString wqy = QStringLiteral("/usr/share/fonts/truetype/wqy");
    return QFileInfo::exists(wqy) ? QStringList{wqy} : QStringList{};
}

QString copyFontFixtures(const QStringList& names, const QString& folderName) {
    const QString dir = KXPaths::ensureDir(testHome() + "/" + folderName);
    // QFile::copy does not overwrite: a file already in the folder under that name stays as it is.
    for (const QString& name : names) QFile::copy(fixture("fonts/" + name), dir + "/" + name);
    return dir;
}

}  // namespace testing_support
