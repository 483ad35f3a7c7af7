/*
 * Collects the names of one font file into a map from two sources: the Windows records of its name
 * table and the names FontFile reports. nameInfoWithTTFPath cleans the records and stores them
 * through fontfnameByNameID, then adds FontFile's names under keys of their own. If a required
 * Windows key is still missing, the FontFile names take over those keys too. "platform_type" tells
 * which source filled them, "3" for the table and "2" for FontFile. Files that cannot be opened,
 * lack needed names or carry certain dot-prefixed names give no result.
 */
#include "TTFFontsAnalysis/KXFontNameAnalysis.h"

#include "Platform/FontServices/FontFile.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "TTFFontsAnalysis/KXFontNameTable.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

constexpr int kWindowsPlatform = 3;
// Windows language IDs in decimal: 2052 is 0x0804, 1028 is 0x0404 and 1033 is 0x0409. Records in
// other regional variants, such as British English, are skipped.
constexpr int kChinese = 2052;
constexpr int kChineseTraditional = 1028;
constexpr int kEnglish = 1033;

// Keys of the name IDs that are stored whatever their language.
QString keyForNameID(int nameID) {
    // Name ID 1 is absent because fontfnameByNameID treats it by language. An ID not listed, such
    // as 8, gives an empty key and its record is dropped.
    switch (nameID) {
        case 0:
            return QStringLiteral("CopyrightNameKey");
        case 2:
            return QStringLiteral("winsubName");
        case 3:
            return QStringLiteral("UniqueNameKey");
        case 4:
            return QStringLiteral("FullNameKey");
        case 5:
            return QStringLiteral("version");
        case 6:
            return QStringLiteral("winPSName");
        case 7:
            return QStringLiteral("TrademarkNameKey");
        case 10:
            return QStringLiteral("descriptName");
        case 11:
            return QStringLiteral("VendorURLNameKey");
        case 12:
            return QStringLiteral("DesignerURLNameKey");
        case 13:
            return QStringLiteral("LicenseNameKey");
        case 14:
            return QStringLiteral("LicenseURLNameKey");
        case 19:
            return QStringLiteral("SampleTextNameKey");
        default:
            return {};
    }
}

// An absent key and an empty text count the same, so a name that is blank in the table also
// triggers the fallback.
bool missing(const QVariantMap& info, const char* key) {
    return info.value(QLatin1String(key)).toString().isEmpty();
}

// An empty value leaves the map as it is, including anything stored under the key before.
void setIfPresent(QVariantMap& info, const char* key, const QString& value) {
    if (!value.isEmpty()) info.insert(QLatin1String(key), value);
}

// The 'name' table of the file's first font, read straight from the file.
std::optional<std::string> readNameTable(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const quint64 size = quint64(file.size());
    // The parser asks for the pieces it needs through this callback, so a large font is not loaded
    // whole.
    return KXFontNameTable::nameTableOfFirstFont(
        [&file, size](uint64_t offset, uint32_t length) -> std::optional<std::string> {
            // Compared by subtraction, because offset + length could overflow; the first test
            // keeps size - offset from wrapping. With size 100, offset 90 and length 20, 20 > 10
            // refuses the read.
            if (offset > size || length > size - offset || !file.seek(qint64(offset))) return std::nullopt;
            std::string bytes(length, '\0');
            if (file.read(bytes.data(), length) != qint64(length)) return std::nullopt;
            return bytes;
        });
}

}  // namespace

std::optional<QVariantMap> KXFontNameAnalysis::nameInfoWithTTFPath(const QString& path) const {
    QVariantMap info;
    info.insert("bundelName", QFileInfo(path).fileName());

    QString why;
    // Index 0 is the first font of a collection, the same one readNameTable looks at, so both
    // sources describe one face.
    const std::unique_ptr<FontFile> font = FontFile::open(path, 0, &why);
    if (!font) {
        KXLogInfo(QStringLiteral("skipped: %1").arg(why));
        return std::nullopt;
    }

    // A file without a readable name table is not refused here: its Windows keys stay missing and
    // the fallback below fills them.
    if (const std::optional<std::string> table = readNameTable(path)) {
        for (const KXFontNameTable::Record& r : KXFontNameTable::parse(*table)) {
            if (r.platformID != kWindowsPlatform) continue;
            int language = r.languageID;
            // Traditional records count as Chinese. If a font has both kinds, the one later in the
            // table overwrites the earlier.
            if (language == kChineseTraditional) language = kChinese;
            if (language != kChinese && language != kEnglish) continue;
            const QString text = QString::fromStdU16String(KXFontNameTable::decodeUtf16BE(r.bytes));
            fontfnameByNameID(r.nameID, cleanName(text), language, info);
        }
    }

    const QString subfamily = font->subfamilyName();
    const QString style = font->styleName();
    const QString full = font->fullName();
    const QString version = font->versionName();
    const QString display = font->displayName();
    const QString psName = font->postScriptName();
    const QString localizedFamily = font->localizedFamilyName();

    // A Chinese family name wins over a display name without Chinese, when it is long enough.
    static const QRegularExpression chinese(QRegularExpression::anchoredPattern(".+[\\x{4E00}-\\x{9FA5}].+"));
    // The pattern wants at least one character on each side of a Chinese one, so "华文宋体" matches
    // but the two-character "宋体" does not, whether as family or as display name.
    QString fontname = display;
    if (chinese.match(localizedFamily).hasMatch() && !chinese.match(display).hasMatch())
        fontname = localizedFamily;

    setIfPresent(info, "fontname", fontname);
    setIfPresent(info, "FontenNameKey", full);
    setIfPresent(info, "sName", subfamily);
    setIfPresent(info, "styleName", style);
    setIfPresent(info, "pName", psName);
    setIfPresent(info, "macVersion", version);
    info.insert("platform_type", "3");

    // Needs at least one character after ".SF"; a family named just ".SF" passes this test.
    if (localizedFamily.length() >= 4 && localizedFamily.startsWith(".SF")) return std::nullopt;

    // One missing key replaces all four, so these never mix the two sources. Other table values,
    // such as "winfamilyName", stay.
    if (missing(info, "winfontname") || missing(info, "winFontenNameKey") || missing(info, "winPSName") ||
        missing(info, "version")) {
        info.insert("platform_type", "2");
        info.remove("winfontname");
        info.remove("winFontenNameKey");
        info.remove("winPSName");
        info.remove("version");
        setIfPresent(info, "winfontname", localizedFamily);
        setIfPresent(info, "winFontenNameKey", full);
        setIfPresent(info, "winPSName", psName);
        setIfPresent(info, "version", version);
        // FontFile is now the only source for the required names, so the font is given up if one
        // of its four main names is empty.
        if (missing(info, "fontname") || missing(info, "FontenNameKey") || missing(info, "pName") ||
            missing(info, "macVersion"))
            return std::nullopt;
    }

    // On macOS a leading dot marks fonts that are hidden from the user.
    if (info.value("pName").toString().startsWith('.')) return std::nullopt;
    info.insert("ttfPath", path);
    return info;
}

QVariantMap& KXFontNameAnalysis::fontfnameByNameID(int nameID, const QString& name, int language,
                                                   QVariantMap& fontInfo) {
    // The Chinese family name wins whatever the record order: it overwrites, while the English one
    // fills "winfontname" only if that is empty. English "Song" and Chinese "宋体" give "宋体" there
    // either way, and "Song" stays in "winFontenNameKey".
    if (nameID == 1) {
        if (language == kChinese) {
            fontInfo.insert("winfamilyName", name);
            fontInfo.insert("winfontname", name);
        } else if (language == kEnglish) {
            fontInfo.insert("winFontenNameKey", name);
            if (missing(fontInfo, "winfontname")) {
                fontInfo.insert("winfamilyName", name);
                fontInfo.insert("winfontname", name);
            }
        }
        return fontInfo;
    }
    const QString key = keyForNameID(nameID);
    // The language plays no part for these IDs, so the last accepted record with the same ID wins.
    if (!key.isEmpty()) fontInfo.insert(key, name);
    return fontInfo;
}

// Gives two lower-case hex digits per byte without decoding any text: the bytes 4F 60 become
// "4f60".
QString KXFontNameAnalysis::dataToString(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex());
}

QString KXFontNameAnalysis::cleanName(const QString& name) {
    QString out;
    out.reserve(name.size());
    // Goes by UTF-16 units. The halves of surrogate pairs lie below all the ranges tested here and
    // pass through unchanged.
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u == u'\t') continue;
        if (u >= 0xFF01 && u <= 0xFF5E) {
            // The full-width forms keep ASCII order at a fixed distance: U+FF21 - 0xFEE0 = U+0041,
            // "A".
            out.append(QChar(char16_t(u - 0xFEE0)));  // full-width ASCII
        } else if (u == 0x3000) {
            out.append(QChar(u' '));  // ideographic space
        } else if (u >= 0xFFE0 && u <= 0xFFE6) {
            static const char16_t signs[] = {0x00A2, 0x00A3, 0x00AC, 0x00AF, 0x00A6, 0x00A5, 0x20A9};
            // The range test admits seven values, one per table element, so the index stays within
            // 0 to 6: U+FFE5 takes element 5, U+00A5.
            out.append(QChar(signs[u - 0xFFE0]));
        } else {
            out.append(c);
        }
    }
    return out;
}
