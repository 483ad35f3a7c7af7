/*
 * Computes, from its arguments alone, what the collection views send or show; no state is kept
 * between calls. Ids may arrive as numbers or as text, so font ids are compared through asInteger,
 * and collection ids become text through idText before toggle matches them. tickedCollections
 * joins the two: it walks the given groups and toggles each holder of the font in the list of
 * changes.
 */
#include "Home/MyCollections/KXCollectionRules.h"

#include "Platform/Text/TextLimit.h"

#include <QUrl>
#include <QUrlQuery>
#include <algorithm>

namespace KXCollectionRules {

namespace {

// Ids and font ids come as numbers or texts; compare them as integers.
qint64 asInteger(const QVariant& v, bool* ok) {
    bool good = false;
    qint64 n = v.toLongLong(&good);
    if (!good) {
        // Text such as "12.0" fails the integer read above and comes through the double as 12; the
        // cast drops any fraction.
        const double d = v.toString().trimmed().toDouble(&good);
        n = qint64(d);
    }
    if (ok) *ok = good;
    return n;
}

QString idText(const QVariant& v) {
    // A double 12.0 becomes "12", so it matches the same id delivered as text.
    if (v.typeId() == QMetaType::Double) return QString::number(qint64(v.toDouble()));
    return v.toString();
}

}  // namespace

QString collectionId(const QVariantMap& record) {
    const QVariant id = record.value(QStringLiteral("id"));
    if (id.isValid() && !id.isNull()) return idText(id);
    return idText(record.value(QStringLiteral("tag_id")));
}

void toggle(QStringList& ids, const QString& id) {
    if (ids.contains(id))
        ids.removeAll(id);
    else
        ids.append(id);
}

bool holdsFont(const QVariantMap& record, const QString& fontid) {
    bool ok = false;
    const qint64 wanted = asInteger(fontid, &ok);
    if (!ok) return false;
    const QVariantList fonts = record.value(QStringLiteral("fonts")).toList();
    return std::any_of(fonts.cbegin(), fonts.cend(), [wanted](const QVariant& f) {
        bool good = false;
        // Text that is no number reads as 0, so without the check on good it would match a wanted
        // font 0.
        return asInteger(f, &good) == wanted && good;
    });
}

// Changes toggled against the present holders give the final set. With changes 5,7 and the font
// now in 7 and 9, holder 7 is toggled out, leaving 5, and holder 9 is appended, giving 5,9. A
// fontid that is no number returns the changes as they came.
QStringList tickedCollections(QStringList changed, const QVariantList& groups, const QString& fontid) {
    bool ok = false;
    const qint64 wanted = asInteger(fontid, &ok);
    if (!ok) return changed;
    for (const QVariant& g : groups) {
        const QVariantMap record = g.toMap();
        // Every element equal to the font toggles once, as the list holds it.
        for (const QVariant& f : record.value(QStringLiteral("fonts")).toList()) {
            bool good = false;
            if (asInteger(f, &good) == wanted && good) toggle(changed, collectionId(record));
        }
    }
    return changed;
}

QString withNewCollection(const QString& ticked, const QString& newId) {
    return ticked.isEmpty() ? newId : ticked + QLatin1Char(',') + newId;
}

QString cutName(const QString& name) {
    return name.size() > kNameLimit ? cutToUtf16Units(name, kNameLimit) : name;
}

QString nameRefusal(const QString& name) {
    if (name.isEmpty()) return kNameEmpty;
    if (name.size() > kNameLimit) return kNameTooLong;
    return {};
}

QString shareAddress(const QString& base, const QString& groupID, const QString& direct) {
    QUrl url(base.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    // Items, not text: an id holding '&', '=' or '#' stays one value and adds no parameter.
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("id"), groupID);
    query.addQueryItem(QStringLiteral("direct"), direct);
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

int boxBottom(double pointerHeight, int overlayHeight, int boxHeight) {
    // For an overlay of 600 and a box of 260, a pointer at 400 gives 220, one at 560 is held to
    // 340 and one at 100 gives 0. The outer max comes last, so an overlay shorter than the box
    // also gives 0.
    return std::max(0, std::min(int(pointerHeight - 180), overlayHeight - boxHeight));
}

}  // namespace KXCollectionRules
