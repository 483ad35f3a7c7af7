/*
 * Opens one face with FreeType and decodes its name records into strings once, when it is opened.
 * The name lookups then search that list, by language for the localized names and by an
 * English-first ranking for the others, and fall back from one name to the next when a record is
 * missing. Glyph and face counts, the PostScript name and the raw name table are still asked of
 * FreeType, so the face stays open as long as the object lives.
 */
#include "Platform/FontServices/FontFile.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TAGS_H
#include FT_TRUETYPE_TABLES_H

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>

struct FontFile::Handles {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // The face goes first: FT_Done_FreeType also destroys the library's faces, and releasing one
    // afterwards would touch freed memory. Either pointer may be null when opening stopped
    // halfway.
    ~Handles() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

namespace {

constexpr unsigned kUnicodePlatform = TT_PLATFORM_APPLE_UNICODE;
constexpr unsigned kMacPlatform = TT_PLATFORM_MACINTOSH;
constexpr unsigned kWindowsPlatform = TT_PLATFORM_MICROSOFT;
constexpr unsigned kWindowsEnglishUS = 1033;
// The low ten bits of a Windows language ID name the language, the rest the region: 1033 and 2057
// both give 9, English.
constexpr unsigned kWindowsPrimaryLanguageMask = 0x3FF;

// Mac OS Roman, bytes 0x80 to 0xFF.
const char16_t kMacRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

// The text of one record, or a null string for encodings that are not read.
QString decodeName(const FT_SfntName& n) {
    const auto* b = reinterpret_cast<const unsigned char*>(n.string);
    const bool utf16 = n.platform_id == kUnicodePlatform ||
                       (n.platform_id == kWindowsPlatform &&
                        (n.encoding_id == TT_MS_ID_SYMBOL_CS || n.encoding_id == TT_MS_ID_UNICODE_CS ||
                         n.encoding_id == TT_MS_ID_UCS_4));
    QString text;
    if (utf16) {
        text.reserve(int(n.string_len / 2));
        // Big-endian code units, two bytes each; an odd byte at the end is left out. Surrogate
        // pairs need no care, since QString holds UTF-16 too.
        for (FT_UInt i = 0; i + 1 < n.string_len; i += 2)
            text.append(QChar(char16_t((b[i] << 8) | b[i + 1])));
        // An empty record must not come back null, because open() takes null to mean an encoding
        // that is not read.
        return text.isNull() ? QString("") : text;
    }
    if (n.platform_id == kMacPlatform && n.encoding_id == TT_MAC_ID_ROMAN) {
        text.reserve(int(n.string_len));
        // Bytes below 0x80 are ASCII; 0x8A takes entry 10 of the table, 0x00E4.
        for (FT_UInt i = 0; i < n.string_len; ++i)
            text.append(QChar(b[i] < 0x80 ? char16_t(b[i]) : kMacRomanHigh[b[i] - 0x80]));
        return text.isNull() ? QString("") : text;
    }
    return {};
}

// Windows language IDs for a BCP 47 tag, best first; empty when unknown.
// For most languages only the primary language is compared (second list).
struct WindowsLanguages {
    // Tried in this order before primary; a primary of 0 means that no wider match is wanted.
    QList<unsigned> exact;
    unsigned primary = 0;
};

// Takes tags with hyphens or underscores in any case: "zh_HK" becomes "zh" and "hk" and gives
// 3076, 1028, 5124.
WindowsLanguages windowsLanguagesFor(const QString& tag) {
    const QStringList parts = tag.toLower().replace('_', '-').split('-');
    const QString lang = parts.value(0);
    WindowsLanguages out;
    if (lang == "zh") {
        // Chinese gets exact IDs only. The primary language of 2052 and of 1028 is the same, 4, so
        // comparing it would mix simplified and traditional names. A bare "zh" counts as
        // simplified.
        const bool traditional =
            parts.contains("hant") || parts.contains("tw") || parts.contains("hk") || parts.contains("mo");
        if (!traditional) {
            out.exact = {2052, 4100};
        } else if (parts.contains("hk")) {
            out.exact = {3076, 1028, 5124};
        } else if (parts.contains("mo")) {
            out.exact = {5124, 3076, 1028};
        } else {
            out.exact = {1028, 3076, 5124};
        }
        return out;
    }
    static const QHash<QString, unsigned> primary = {
        {"ar", 0x01}, {"cs", 0x05}, {"da", 0x06}, {"de", 0x07}, {"el", 0x08}, {"en", 0x09}, {"es", 0x0A},
        {"fi", 0x0B}, {"fr", 0x0C}, {"he", 0x0D}, {"hu", 0x0E}, {"it", 0x10}, {"ja", 0x11}, {"ko", 0x12},
        {"nl", 0x13}, {"nb", 0x14}, {"no", 0x14}, {"pl", 0x15}, {"pt", 0x16}, {"ru", 0x19}, {"sv", 0x1D},
        {"th", 0x1E}, {"tr", 0x1F}, {"id", 0x21}, {"uk", 0x22}, {"vi", 0x2A},
    };
    out.primary = primary.value(lang, 0);
    // US English is preferred; primary, set above, still lets another English record match when
    // there is none.
    if (lang == "en") out.exact = {kWindowsEnglishUS};
    return out;
}

}  // namespace

// Returns null with the reason in error, if given, or a font with its names already decoded. Any
// early return frees what FreeType has made so far, through Handles' destructor.
std::unique_ptr<FontFile> FontFile::open(const QString& path, int faceIndex, QString* error) {
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return nullptr;
    };
    const QFileInfo info(path);
    if (!info.exists()) return fail(QStringLiteral("no such file: %1").arg(path));
    if (!info.isFile() || !info.isReadable())
        return fail(QStringLiteral("not a readable file: %1").arg(path));
    if (info.size() == 0) return fail(QStringLiteral("empty file: %1").arg(path));
    // FreeType takes a negative index as a question about how many faces there are, not as a face.
    if (faceIndex < 0) return fail(QStringLiteral("no font %1 in %2").arg(faceIndex).arg(path));

    std::unique_ptr<FontFile> font(new FontFile);
    font->m_path = path;
    font->m_ft = std::make_unique<Handles>();
    if (FT_Init_FreeType(&font->m_ft->library) != 0) return fail(QStringLiteral("FreeType is not usable"));
    const QByteArray encoded = QFile::encodeName(path);
    const FT_Error err = FT_New_Face(font->m_ft->library, encoded.constData(), faceIndex, &font->m_ft->face);
    if (err != 0) {
        // Keeps Handles' destructor from releasing a face that was never made.
        font->m_ft->face = nullptr;
        return fail(QStringLiteral("not a font file (FreeType error %1): %2").arg(err).arg(path));
    }
    const FT_UInt count = FT_Get_Sfnt_Name_Count(font->m_ft->face);
    font->m_names.reserve(count);
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName n;
        // A record that cannot be read costs only that one name. A font without any readable
        // record still opens, and its family and style then come from FreeType.
        if (FT_Get_Sfnt_Name(font->m_ft->face, i, &n) != 0) continue;
        QString text = decodeName(n);
        if (text.isNull()) continue;
        font->m_names.push_back({n.platform_id, n.encoding_id, n.language_id, n.name_id, std::move(text)});
    }
    return font;
}

FontFile::~FontFile() = default;

int FontFile::faceCount() const {
    return int(m_ft->face->num_faces);
}

int FontFile::glyphCount() const {
    return int(m_ft->face->num_glyphs);
}

// A null string when the face has no PostScript name.
QString FontFile::postScriptName() const {
    const char* name = FT_Get_Postscript_Name(m_ft->face);
    return name ? QString::fromLatin1(name) : QString();
}

// FreeType's own family and style names turn every non-ASCII character into
// "?", so the names come from the table, the typographic ones first as FreeType does.
QString FontFile::familyName() const {
    for (NameKey key : {TypographicFamilyName, FamilyName})
        if (const Name* n = englishName(key)) return n->text;
    return m_ft->face->family_name ? QString::fromUtf8(m_ft->face->family_name) : QString();
}

QString FontFile::styleName() const {
    for (NameKey key : {StyleName, SubfamilyName})
        if (const Name* n = englishName(key)) return n->text;
    return m_ft->face->style_name ? QString::fromUtf8(m_ft->face->style_name) : QString();
}

// The legacy subfamily first, and the typographic style only when that is missing: the opposite
// order to styleName().
QString FontFile::subfamilyName() const {
    const QString n = name(SubfamilyName);
    return n.isEmpty() ? styleName() : n;
}

QString FontFile::fullName() const {
    const QString n = name(FullName);
    if (!n.isEmpty()) return n;
    // A family "Example" with the style "Bold" gives "Example Bold"; without a style there is no
    // trailing space.
    const QString family = familyName(), style = styleName();
    return style.isEmpty() ? family : family + ' ' + style;
}

QString FontFile::versionName() const {
    return name(VersionName);
}

// Ranks the records with this id and returns the best, or null when none has text. A font named
// only in Japanese on Windows gets rank 4 and is still returned, so the result need not be
// English. The pointer leads into m_names and holds while that list is unchanged.
const FontFile::Name* FontFile::englishName(unsigned id) const {
    const Name* best = nullptr;
    int bestRank = 99;
    for (const Name& n : m_names) {
        if (n.id != id || n.text.isEmpty()) continue;
        int rank = 4;
        if (n.platform == kWindowsPlatform && n.language == kWindowsEnglishUS)
            rank = 0;
        else if (n.platform == kWindowsPlatform && (n.language & kWindowsPrimaryLanguageMask) == 0x09)
            rank = 1;
        else if (n.platform == kMacPlatform && n.language == TT_MAC_LANGID_ENGLISH)
            rank = 2;
        else if (n.platform == kUnicodePlatform)
            rank = 3;
        // Strictly less, so the earlier of two equal records wins.
        if (rank < bestRank) {
            best = &n;
            bestRank = rank;
        }
    }
    return best;
}

// Looks at Windows records only; null tells the caller to try its next language or name.
const FontFile::Name* FontFile::nameInLanguage(unsigned id, const QString& language) const {
    const WindowsLanguages wanted = windowsLanguagesFor(language);
    // The wanted IDs form the outer loop, so their order decides and not the order of records in
    // the font: for Hong Kong a 3076 record wins even if a 1028 one comes before it.
    for (unsigned lcid : wanted.exact)
        for (const Name& n : m_names)
            if (n.id == id && n.platform == kWindowsPlatform && n.language == lcid && !n.text.isEmpty())
                return &n;
    if (wanted.primary == 0) return nullptr;
    for (const Name& n : m_names)
        if (n.id == id && n.platform == kWindowsPlatform &&
            (n.language & kWindowsPrimaryLanguageMask) == wanted.primary && !n.text.isEmpty())
            return &n;
    return nullptr;
}

QString FontFile::name(NameKey key) const {
    if (const Name* n = englishName(key)) return n->text;
    return {};
}

// The first language with a name wins; with none, or an empty list, the English-first choice is
// returned.
QString FontFile::localizedName(NameKey key, const QStringList& languages) const {
    for (const QString& language : languages)
        if (const Name* n = nameInLanguage(key, language)) return n->text;
    return name(key);
}

QString FontFile::localizedFamilyName() const {
    // The typographic family wins over the legacy one, as in familyName().
    for (const QString& language : userLanguages()) {
        // Both keys are tried before the next language, so a legacy family in the user's first
        // language wins over a typographic one in the second.
        if (const Name* n = nameInLanguage(TypographicFamilyName, language)) return n->text;
        if (const Name* n = nameInLanguage(FamilyName, language)) return n->text;
    }
    return familyName();
}

// The full name in the user's languages, in order, before the general one, which may be put
// together from family and style.
QString FontFile::displayName() const {
    for (const QString& language : userLanguages())
        if (const Name* n = nameInLanguage(FullName, language)) return n->text;
    return fullName();
}

QByteArray FontFile::nameTable() const {
    FT_ULong length = 0;
    // Without a buffer and with a length of 0, FreeType only reports the table's size; the second
    // call fills an array of that size. A face without the table gives an empty array.
    if (FT_Load_Sfnt_Table(m_ft->face, TTAG_name, 0, nullptr, &length) != 0 || length == 0) return {};
    QByteArray table(qsizetype(length), Qt::Uninitialized);
    if (FT_Load_Sfnt_Table(m_ft->face, TTAG_name, 0, reinterpret_cast<FT_Byte*>(table.data()), &length) != 0)
        return {};
    return table;
}

// The system's interface languages in order of preference, which is the order the localized
// lookups keep.
QStringList FontFile::userLanguages() {
    return QLocale().uiLanguages();
}
