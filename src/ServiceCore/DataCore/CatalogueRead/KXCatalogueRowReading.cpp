/*
 * Turns a statement's current row into a shared catalogue row, and gathers what an answer depends
 * on besides the database. MarkSets::take reads the user's font lists into id sets, which mark the
 * fonts, and into text, which keptAnswerKey puts into the answer's key, so marks and key come from
 * the same reading. RowMapper finds the column positions in its constructor and row then goes by
 * them alone, so row must be given a statement with the same columns in the same order.
 */
#include "ServiceCore/DataCore/CatalogueRead/KXCatalogueRowReading.h"

#include "ServiceCore/DataCore/KXCatalogueContext.h"
#include "ServiceCore/DataCore/KXMLog.h"

#include <sqlite3.h>
#include <QHash>
#include <QStringList>
#include <array>

namespace KXCatalogueRead {

namespace {

// A comma list of font ids as a set of ids; only items that are exactly an
// id's decimal text count, as when the text is compared with the id's text.
QSet<int> idSet(const QStringList& items) {
    QSet<int> ids;
    ids.reserve(items.size());
    for (const QString& item : items) {
        bool ok = false;
        const int id = item.toInt(&ok);
        // toInt takes more than the plain form: 007 reads as 7, but 7 written back is not 007, so
        // that item is dropped.
        if (ok && QString::number(id) == item) ids.insert(id);
    }
    return ids;
}

}  // namespace

MarkSets MarkSets::take() {
    const KXCatalogueContext& context = KXCatalogueContext::current();
    MarkSets sets;
    const QString recommendFont = context.recommend_font();
    if (!recommendFont.isEmpty()) sets.recommended = idSet(recommendFont.split(','));
    const QStringList webFamily = context.webFamilyFontList();
    sets.webFamily = idSet(webFamily);
    sets.lists = recommendFont + u'|' + webFamily.join(u',');
    // A font is marked activated only when both web sets hold it, so without webFamily ids the
    // active list cannot change the answer and stays out of the key. The lists 3,5 and 12 and
    // 12,40 give the text 3,5|12|12,40.
    if (!sets.webFamily.isEmpty()) {
        const QStringList webActive = context.webActiveFontList();
        sets.webActive = idSet(webActive);
        sets.lists += u'|' + webActive.join(u',');
    }
    return sets;
}

QString keptAnswerKey(const KXSqlQuery& query, bool foldFamilies, const MarkSets& marks) {
    QString key = query.sql;
    // The type id keeps the number 1 and the text 1 apart, which can match different rows.
    for (const QVariant& value : query.values)
        key += u'\x1f' + QString::number(value.typeId()) + u':' + value.toString();
    key += u'\x1e' + QString::number(int(query.order)) + u'|' + query.orderList + u'|' +
           QString::number(int(foldFamilies)) + u'|' + marks.lists;
    return key;
}

KXFontEntryList withOwnRecordsInShares(const KXFontEntryList& entries) {
    KXFontEntryList own(entries.size());
    const int shares = sharesFor(entries.size());
    // The list has its full size already and each share assigns only its own places, so the order
    // is kept without a lock. 70000 entries in two shares are cut at 35000.
    runShares(shares, [&](int share) {
        const size_t end = entries.size() * size_t(share + 1) / size_t(shares);
        for (size_t i = entries.size() * size_t(share) / size_t(shares); i < end; ++i)
            own[i].fonts = entries[i].fonts.withOwnRecords();
    });
    return own;
}

RowMapper::RowMapper(const SqliteStatement& stmt) {
    QHash<QString, int> byName;
    // Going backwards lets the first of several columns with the same name win, since a later
    // insert replaces the earlier one.
    for (int i = stmt.columnCount() - 1; i >= 0; --i) byName.insert(stmt.columnName(i).toLower(), i);
    // A result column counts only when it is the catalogue's own column of
    // that name (not an expression named after it): rows of a result that
    // has every one of them are the same whichever query read them.
    m_complete = true;
    auto at = [&](const char* name) {
        const int column = byName.value(QLatin1String(name), -1);
        // A column of another origin still gives its position, so its value is read; only the
        // keeping of rows is given up.
        if (column < 0 || stmt.columnOrigin(column) != QLatin1String("fp_fonts.") + QLatin1String(name))
            m_complete = false;
        return column;
    };
    m_download_url = at("download_url");
    m_fontname = at("fontname");
    m_night_image = at("night_image");
    m_ps_name = at("ps_name");
    m_language = at("language");
    m_image = at("image");
    m_marketing = at("marketing");
    m_sort_name = at("sort_name");
    m_new_image = at("new_image");
    m_fontid = at("fontid");
    m_time = at("time");
    m_is_sort_default = at("is_sort_default");
    m_heat = at("heat");
    m_has_info = at("has_info");
    m_font_weight = at("font_weight");
    m_is_sell = at("is_sell");
    m_is_install = at("is_install");
    m_codeid = at("codeid");
    m_type = at("type");
    m_is_3d = at("is_3d");
    // Looked up without the origin check: a result lacking this column can still be complete.
    m_keyword = byName.value(QStringLiteral("keyword"), -1);
}

KXCatalogueRowRef RowMapper::row(const SqliteStatement& s, KXCatalogueRowStore::Session& store) {
    const int fontid = integer(s, m_fontid);
    // An incomplete row in the store would reach later queries with values missing. Rows without
    // an id all read as 0 and would be taken for one another, so they are made anew each time.
    const bool keepable = m_complete && fontid > 0;
    if (keepable) {
        if (KXCatalogueRowRef stored = store.find(fontid)) return stored;
    }
    KXCatalogueRow::Values v;
    v.fontid = fontid;
    v.time = integer(s, m_time);
    v.is_sort_default = integer(s, m_is_sort_default);
    v.heat = integer(s, m_heat);
    v.has_info = integer(s, m_has_info);
    v.font_weight = integer(s, m_font_weight);
    v.is_sell = m_is_sell >= 0 ? s.int64Value(m_is_sell) : 0;
    v.is_install = integer(s, m_is_install);
    v.codeid = integer(s, m_codeid);
    v.type = integer(s, m_type);
    v.is_3d = integer(s, m_is_3d) != 0;
    // These are views of the statement's own text, not copies, so the row is created before the
    // statement steps on. Their order must match the text indices of KXCatalogueRow.
    std::array<QByteArrayView, KXCatalogueRow::TextCount> texts = {
        raw(s, m_fontname),  raw(s, m_ps_name),     raw(s, m_download_url),
        raw(s, m_image),     raw(s, m_night_image), raw(s, m_language),
        raw(s, m_marketing), raw(s, m_sort_name),   raw(s, m_new_image)};
    // A keyword row has no name or id of its own: it shows its keyword.
    if (texts[KXCatalogueRow::FontName].isEmpty() && fontid < 1 && m_keyword >= 0)
        texts[KXCatalogueRow::FontName] = raw(s, m_keyword);
    KXCatalogueRowRef made = KXCatalogueRowRef::adopt(KXCatalogueRow::create(std::move(v), texts));
    if (keepable) store.keep(fontid, made);
    return made;
}

bool prepared(SqliteStatement& stmt, SqliteDatabase& db, const KXSqlQuery& query) {
    // Binding happens here too, so true means the statement is ready to step. The error below is
    // the connection's latest, so it is read before anything else uses the connection.
    if (stmt.isValid() && stmt.bindAll(query.values)) return true;
    if (sqlite3_errcode(db.handle()) != SQLITE_INTERRUPT)
        KXLogError(QStringLiteral("catalogue statement failed: %1").arg(db.lastError()));
    return false;
}

}  // namespace KXCatalogueRead
