/*
 * Generates a Sketch plug-in that carries one font's name and puts it where Sketch looks for
 * plug-ins. install() removes the old bundle, writes manifest and script into a staging folder,
 * then copies that tree to the bundle path. A single lock spans all these steps, and the first one
 * that fails ends the call with false.
 */
#include "ServiceCore/FontsCore/KXSketchPlugin.h"

#include "Platform/Config/AppConfig.h"
#include "Platform/Json/Json.h"
#include "Platform/Paths/KXPaths.h"
#include "Platform/Paths/SaveWhole.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/FontsCore/KXAppScripts.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

namespace {

// Used for the command and again in the menu's items; the two must match, or the menu entry would
// point to no command.
const QString kRunIdentifier = QStringLiteral("com.bohemiancoding.sketch.runscriptidentifier");
const QString kPluginName = QStringLiteral("QuillonetFont");

// Two tasks may set fonts side by side; they share the staging folder.
QMutex installMutex;

// Logs the reason itself, so callers just pass the false on.
bool writeFile(const QString& path, const QByteArray& data) {
    QString why;
    if (!saveWhole(path, data, &why)) {
        KXLogError(why);
        return false;
    }
    return true;
}

// Rebuilds each path relative to the source: Contents/Sketch/manifest.json under from lands at the
// same place under to. It stops at the first failure and leaves what was copied so far. Hidden
// entries are not listed by these filters, so they are not copied.
bool copyTree(const QString& from, const QString& to) {
    if (!QDir().mkpath(to)) return false;
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString target = to + '/' + QDir(from).relativeFilePath(it.filePath());
        if (it.fileInfo().isDir()) {
            if (!QDir().mkpath(target)) return false;
        } else if (!QFile::copy(it.filePath(), target)) {
            return false;
        }
    }
    return true;
}

}  // namespace

QString KXSketchPlugin::pluginsDir() {
    return AppConfig::string(QStringLiteral("sketch_plugin_dir"),
                             KXPaths::dataHome() + QStringLiteral("/com.bohemiancoding.sketch3/Plugins"));
}

QString KXSketchPlugin::bundlePath() {
    return pluginsDir() + '/' + kPluginName + QStringLiteral(".sketchplugin");
}

QString KXSketchPlugin::stagingDir() {
    return KXPaths::cacheDir() + '/' + kPluginName;
}

QByteArray KXSketchPlugin::manifestJson() {
    // The script value must equal the file name that install() writes, and onRun must be a
    // function in that script, since Sketch calls it when the command runs.
    const QVariantMap command{
        {"script", "script.cocoascript"},
        {"name", kPluginName},
        {"handlers", QVariantMap{{"run", "onRun"}}},
        {"identifier", kRunIdentifier},
    };
    const QVariantMap manifest{
        {"commands", QVariantList{command}},
        {"menu", QVariantMap{{"items", QVariantList{kRunIdentifier}}, {"title", kPluginName}}},
        {"identifier", "cn.Vorel.sketch.quillonet"},
        {"version", "1.2"},
        {"authorEmail", AppConfig::string(QStringLiteral("sketch_plugin_author_email"),
                                          QStringLiteral("plugins@velvo.app"))},
        {"author", "Vorel"},
        {"name", "KXSetFont"},
    };
    return Json::write(manifest, true);
}

bool KXSketchPlugin::install(const QString& postScriptName) {
    QMutexLocker lock(&installMutex);
    const QString bundle = bundlePath();
    // Has to go before the copy, because QFile::copy() refuses a target that exists. As it also
    // comes before the staging, a failure further down leaves no plug-in installed.
    QDir(bundle).removeRecursively();  // a missing bundle is fine

    const QString contents = stagingDir() + QStringLiteral("/Contents/Sketch");
    if (!QDir().mkpath(contents)) {
        KXLogError(QStringLiteral("cannot create %1").arg(contents));
        return false;
    }
    // The script is written only after the manifest succeeded; writeFile() has logged any failure
    // by then.
    if (!writeFile(contents + QStringLiteral("/manifest.json"), manifestJson()) ||
        !writeFile(contents + QStringLiteral("/script.cocoascript"),
                   KXAppScripts::sketchPluginScript(postScriptName).toUtf8()))
        return false;
    // Takes the whole staging folder, so anything else lying there is installed as well.
    if (!copyTree(stagingDir(), bundle)) {
        KXLogError(QStringLiteral("cannot install the Sketch plug-in into %1").arg(bundle));
        return false;
    }
    return true;
}
