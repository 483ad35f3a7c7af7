/*
 * Reads and writes the two company lists inside a variant map, so that callers need not know which
 * stored form a list has. prepare() turns the service's answer into rows on a background thread,
 * and later reads find them ready under the same keys. Nothing is kept here between calls.
 */
#include "Home/HomeListView/KXEnterpriseLists.h"

#include "Home/HomeData/KXSearchData.h"
#include "Platform/Dispatch/Dispatch.h"

#include <QVariantList>

namespace KXEnterpriseLists {

// Ready rows are returned as they are; otherwise each array entry becomes one row. A missing key
// gives an invalid variant, whose toList() is empty, and so an empty list.
KXFontEntryList rows(const QVariantMap& info, const QString& key) {
    const QVariant value = info.value(key);
    if (value.canConvert<KXFontEntryList>() && value.metaType() == QMetaType::fromType<KXFontEntryList>())
        return value.value<KXFontEntryList>();
    KXFontEntryList list;
    for (const QVariant& v : value.toList()) {
        KXFontEntry entry;
        // An inner array is a family: its records share one entry in their given order, and a
        // dictionary that yields no model is left out.
        if (v.metaType().id() == QMetaType::QVariantList) {
            for (const QVariant& f : v.toList())
                if (KXFontBaseModelPtr m = KXFontBaseModel::modelWithDictionary(f.toMap()))
                    entry.fonts.push_back(m);
        } else if (KXFontBaseModelPtr m = KXFontBaseModel::modelWithDictionary(v.toMap())) {
            entry.fonts.push_back(m);
        }
        // An entry without one readable record makes no row, so callers do not meet empty entries
        // from this form.
        if (!entry.fonts.empty()) list.push_back(std::move(entry));
    }
    return list;
}

// Looks at the stored entries without making any models.
bool isEmpty(const QVariantMap& info, const QString& key) {
    const QVariant value = info.value(key);
    if (value.metaType() == QMetaType::fromType<KXFontEntryList>())
        return value.value<KXFontEntryList>().empty();
    return value.toList().isEmpty();
}

QVariant toVariant(const KXFontEntryList& rows) {
    return QVariant::fromValue(rows);
}

namespace {

// One list of the answer: its rows and its ids.
KXFontEntryList listOf(const QString& ids, const QVariantList& own) {
    KXFontEntryList rows;
    // A blank id text is not searched for at all.
    if (!ids.trimmed().isEmpty()) rows = KXSearchData().searchDataByword(ids);
    for (const KXFontBaseModelPtr& m : KXFontBaseModel::modelsWithList(own)) rows.emplace_back(m);
    return rows;
}

QVariantList idsOf(const QString& ids) {
    QVariantList out;
    if (ids.trimmed().isEmpty()) return out;
    // The pieces are kept as texts, untrimmed: "12,34" gives "12" and "34".
    for (const QString& id : ids.split(QLatin1Char(','))) out << id;
    return out;
}

}  // namespace

Prepared prepare(const QVariantMap& q) {
    Q_ASSERT(!Dispatch::isMainThread());
    const QString fontIds = q.value(QStringLiteral("font_ids")).toString();
    const QString unfontIds = q.value(QStringLiteral("unfont_ids")).toString();
    // The answer's own records are read from q, since the same keys in p.info are overwritten with
    // rows below.
    KXFontEntryList fonts = listOf(fontIds, q.value(kFonts).toList());
    KXFontEntryList unfonts = listOf(unfontIds, q.value(kPendingFonts).toList());
    Prepared p;
    p.info = q;
    p.info.insert(kFonts, toVariant(fonts));
    p.info.insert(kPendingFonts, toVariant(unfonts));
    p.info.insert(QStringLiteral("evipFonts"), idsOf(fontIds));
    p.info.insert(QStringLiteral("unevipFonts"), idsOf(unfontIds));
    // The lists may be moved from only here, after info has received its own copies.
    p.shown = fonts.empty() ? std::move(unfonts) : std::move(fonts);
    return p;
}

}  // namespace KXEnterpriseLists
