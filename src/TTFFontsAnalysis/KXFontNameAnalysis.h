#pragma once
// The names that a font file declares, as one dictionary of texts: the
// Windows records of its 'name' table in Chinese and English, completed by
// the names the font services give. Decides too which files are not recorded
// at all (hidden system fonts, fonts whose names are incomplete).

#include <QByteArray>
#include <QString>
#include <QVariantMap>
#include <optional>

class KXFontNameAnalysis {
  public:
    // The names of the file's first font (also for a collection), or none when
    // the file is not a font or is not to be recorded.
    std::optional<QVariantMap> nameInfoWithTTFPath(const QString& path) const;

    // Stores one accepted record (language 2052 or 1033) into fontInfo and returns it.
    static QVariantMap& fontfnameByNameID(int nameID, const QString& name, int language,
                                          QVariantMap& fontInfo);

    // The bytes as lower-case hexadecimal text, two digits a byte.
    static QString dataToString(const QByteArray& bytes);

    // A record's text as it is stored: tabs removed, full-width forms made half-width.
    static QString cleanName(const QString& name);
};
