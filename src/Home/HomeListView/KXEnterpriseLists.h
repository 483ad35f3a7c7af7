#pragma once
// The company's font lists as the enterprise answer keeps them in
// KXUserCenterConfig::evipInfo: "fonts" (contracts in effect) and "unfonts"
// (pending). A list is stored either as rows (a KXFontEntryList in the
// variant) or as the service's form, an array whose entries are font
// dictionaries or, for a family, arrays of them (first record first).

#include "Home/HomeData/KXFontEntry.h"

#include <QMetaType>
#include <QVariantMap>

Q_DECLARE_METATYPE(KXFontEntryList)

namespace KXEnterpriseLists {

inline const QString kFonts = QStringLiteral("fonts");
inline const QString kPendingFonts = QStringLiteral("unfonts");

KXFontEntryList rows(const QVariantMap& info, const QString& key);
bool isEmpty(const QVariantMap& info, const QString& key);
QVariant toVariant(const KXFontEntryList& rows);

// The enterprise answer's data made ready for the list: info is the data with
// "fonts"/"unfonts" as rows (the catalogue's records of "font_ids"/"unfont_ids",
// then the answer's own records) and "evipFonts"/"unevipFonts" as id texts;
// shown is "fonts", or "unfonts" when no font is in force. Queries the
// catalogue: never on the main thread.
struct Prepared {
    QVariantMap info;
    KXFontEntryList shown;
};
Prepared prepare(const QVariantMap& quorvelData);

}  // namespace KXEnterpriseLists
