#pragma once
// One font of a font file, read with FreeType without registering it: its
// names, its raw 'name' table and its glyph count. An object is used by one
// thread at a time; separate objects may be used on separate threads.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class FontFile {
  public:
    // Name IDs of the 'name' table that callers ask for.
    enum NameKey {
        CopyrightName = 0,
        FamilyName = 1,
        SubfamilyName = 2,
        UniqueName = 3,
        FullName = 4,
        VersionName = 5,
        PostScriptName = 6,
        TrademarkName = 7,
        ManufacturerName = 8,
        DesignerName = 9,
        DescriptionName = 10,
        VendorURLName = 11,
        DesignerURLName = 12,
        LicenseName = 13,
        LicenseURLName = 14,
        TypographicFamilyName = 16,
        StyleName = 17,
        SampleTextName = 19,
    };

    // The face at faceIndex of the file (the first one by default); none when
    // the file is missing, unreadable or not a font. error, when given, says why.
    static std::unique_ptr<FontFile> open(const QString& path, int faceIndex = 0, QString* error = nullptr);
    ~FontFile();
    FontFile(const FontFile&) = delete;
    FontFile& operator=(const FontFile&) = delete;

    QString path() const { return m_path; }
    int faceCount() const;
    int glyphCount() const;

    QString postScriptName() const;
    QString familyName() const;     // name ID 16, else 1; English preferred
    QString styleName() const;      // name ID 17, else 2; English preferred
    QString subfamilyName() const;  // name ID 2, else the style name
    QString fullName() const;       // name ID 4, else family and style
    QString versionName() const;    // name ID 5; empty when the font has none

    // A name of the table, English preferred, else the first readable one; empty when absent.
    QString name(NameKey key) const;
    // The same in the first of languages (BCP 47 tags such as "zh-CN") that the
    // font carries; the English or first name when it carries none of them.
    QString localizedName(NameKey key, const QStringList& languages) const;
    // The family name in the user's languages (QLocale's default), else familyName().
    QString localizedFamilyName() const;
    // The full name in the user's languages, else fullName().
    QString displayName() const;

    // The raw bytes of the 'name' table; empty when the font has none.
    QByteArray nameTable() const;

    // The user's languages, from QLocale's default locale.
    static QStringList userLanguages();

  private:
    struct Name {
        unsigned platform, encoding, language, id;
        QString text;
    };
    struct Handles;

    FontFile() = default;
    const Name* englishName(unsigned id) const;
    const Name* nameInLanguage(unsigned id, const QString& language) const;

    QString m_path;
    std::unique_ptr<Handles> m_ft;
    std::vector<Name> m_names;
};
