/*
 * Answers font questions from the system: FontServices says whether a PostScript name is usable
 * and which file and face it belongs to, and FontFile then supplies the names. Both name queries
 * end in the same reader, so a file and a usable font fill the same fields, and a font that cannot
 * be opened gives none.
 */
#include "ServiceCore/FontsCore/KXFontLookup.h"

#include "Platform/FontServices/FontFile.h"
#include "Platform/FontServices/FontServices.h"

namespace {

std::optional<KXFontFileNames> readNames(const QString& path, int faceIndex) {
    const auto font = FontFile::open(path, faceIndex);
    if (!font) return std::nullopt;
    KXFontFileNames names;
    names.family = font->familyName();
    names.localizedFamily = font->localizedFamilyName();
    names.subfamily = font->subfamilyName();
    names.postScript = font->postScriptName();
    names.display = font->displayName();
    return names;
}

class SystemFontLookup : public KXFontLookup {
  public:
    bool isFontAvailable(const QString& postScriptName) override {
        return !postScriptName.isEmpty() && FontServices::shared().isFontAvailable(postScriptName);
    }
    std::optional<KXFontFileNames> namesOfFile(const QString& path) override { return readNames(path, 0); }
    std::optional<KXFontFileNames> namesOfPostScriptName(const QString& postScriptName) override {
        // The match may be a later face of a collection file, so its index travels with its path;
        // namesOfFile reads face 0.
        const auto face = FontServices::shared().fontWithPostScriptName(postScriptName);
        if (!face) return std::nullopt;
        return readNames(face->path, face->index);
    }
};

}  // namespace

std::shared_ptr<KXFontLookup> KXFontLookup::makeDefault() {
    return std::make_shared<SystemFontLookup>();
}
