#pragma once
// Reads the names a change-font script needs from a font file, a usable font
// ("KXPSName:" and a PostScript name) or a font of the member-font store
// ("KXMemberFont:" and the font id). The answer is a font-names dictionary:
// "fName", "fontname", "sName", "pName", "ttfPath", "FamilyName"; a name the
// font lacks leaves its key out.

#include "ServiceCore/FontsCore/KXFontLookup.h"

#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

class KXFontNameReader {
  public:
    // Registers the stored file of a member font (the id as text) for the
    // session and returns its path; empty when it cannot. Installed by the
    // member-font store.
    using MemberFontLoader = std::function<QString(const QString& fontId)>;
    static void setMemberFontLoader(MemberFontLoader loader);

    static QVariantMap read(const QString& path, KXFontLookup& lookup = KXFontLookup::shared());
    // The dictionary of path from the names read (none: the font could not be read).
    static QVariantMap dictionary(const QString& path, const std::optional<KXFontFileNames>& names);
    // The names of a font file for a listing: "fName" (the display name in
    // place of "Helvetica"), "fontname" ("fName" and the style), "sName",
    // "pName" (the display name when the font has none) and "ttfPath".
    static QVariantMap baseInfo(const QString& path, KXFontLookup& lookup = KXFontLookup::shared());
};

inline const QString KXPSNamePrefix = QStringLiteral("KXPSName:");
inline const QString KXMemberFontPrefix = QStringLiteral("KXMemberFont:");
