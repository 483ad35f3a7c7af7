#pragma once
// The font questions of a change-font task: is a font usable yet, and what
// are the names of a font file or of a usable font. The system's answers come
// from FontServices and FontFile; tests install their own.

#include "Platform/Replaceable.h"

#include <QString>
#include <memory>
#include <optional>

struct KXFontFileNames {
    QString family;           // as stored in the font
    QString localizedFamily;  // in the user's language, else the family
    QString subfamily;
    QString postScript;
    QString display;  // the full name in the user's language
};

class KXFontLookup : public Replaceable<KXFontLookup> {
  public:
    virtual ~KXFontLookup() = default;

    // Whether a font with exactly this PostScript name is usable now.
    virtual bool isFontAvailable(const QString& postScriptName) = 0;
    // The names of the first font of a file; none when it is not a readable font.
    virtual std::optional<KXFontFileNames> namesOfFile(const QString& path) = 0;
    // The names of the usable font with this PostScript name; none when there is none.
    virtual std::optional<KXFontFileNames> namesOfPostScriptName(const QString& postScriptName) = 0;

    // current() / setCurrent(): the system's answers unless a test installs its own.
    // Older names of the same.
    static KXFontLookup& shared() { return current(); }
    static void setShared(KXFontLookup* lookup) { setCurrent(lookup); }

  private:
    friend class Replaceable<KXFontLookup>;
    static std::shared_ptr<KXFontLookup> makeDefault();
};
