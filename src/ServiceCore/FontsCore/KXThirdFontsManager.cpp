/*
 * Passes font files to FontServices for the login session, singly by path or, when unregistering,
 * the whole temporary folder at once. The files found there serve as the list of what to
 * unregister, so removeAllThirdPartFont() must run before they are deleted.
 */
#include "ServiceCore/FontsCore/KXThirdFontsManager.h"

#include "Platform/FontServices/FontServices.h"
#include "Platform/Paths/KXPaths.h"
#include "ServiceCore/DataCore/KXMLog.h"

#include <QDir>
#include <QFileInfo>

void KXThirdFontsManager::registerFontByPath(const QString& path) {
    FontServices::Error error;
    if (!FontServices::shared().registerFontsForURL(path, FontServices::Scope::Session, &error))
        KXLogWarn(QStringLiteral("%1: %2 (%3)").arg(path, error.message, QString::number(error.code)));
}

void KXThirdFontsManager::unRegisterFontByPath(const QString& path) {
    FontServices::shared().unregisterFontsForURL(path, FontServices::Scope::Session);
}

void KXThirdFontsManager::removeAllThirdPartFont() {
    const QString dir = KXPaths::tempFontsDir();
    if (!QFileInfo::exists(dir)) {
        QDir().mkpath(dir);
        return;
    }
    // Hidden files are included, so a font whose name starts with a dot is unregistered too;
    // subfolders are not searched.
    const QStringList entries = QDir(dir).entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden);
    QStringList paths;
    for (const QString& name : entries)
        if (name != QLatin1String(".DS_Store")) paths << dir + "/" + name;
    if (!paths.isEmpty()) FontServices::shared().unregisterFontsForURLs(paths, FontServices::Scope::Session);
}
