/*
 * Traces one font through the system: the PostScript name read from the file is looked up in the
 * font services, and the face found there is opened again for its display name.
 */
#include "ServiceCore/FontsCore/VNFontLoader.h"

#include "Platform/Config/AppConfig.h"
#include "Platform/FontServices/FontFile.h"
#include "Platform/FontServices/FontServices.h"
#include "ServiceCore/DataCore/KXMLog.h"

QVariantMap VNFontLoader::fontNamesByPath(const QString&) {
    const QString file = AppConfig::string(QStringLiteral("vn_font_loader_file"));
    if (file.isEmpty()) return {};
    FontServices& services = FontServices::shared();
    FontServices::Error error;
    if (!services.registerFontsForURL(file, FontServices::Scope::User, &error) &&
        error.code == FontServices::AlreadyRegistered)
        KXLogDebug(error.message);
    QString displayName;
    // A step that finds nothing leaves displayName empty, so the log then shows length 0.
    if (const auto read = FontFile::open(file))
        if (const auto face = services.fontWithPostScriptName(read->postScriptName()))
            if (const auto font = FontFile::open(face->path, face->index)) displayName = font->displayName();
    KXLogDebug(QStringLiteral("------%1---length%2").arg(displayName, QString::number(displayName.size())));
    return {};
}
