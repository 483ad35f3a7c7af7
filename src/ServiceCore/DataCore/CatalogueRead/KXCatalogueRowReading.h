#pragma once
// What a catalogue read takes from each row of its statement: the row itself
// (shared through the row store), the marks the user's lists give its font,
// and the key of the answer it makes.

#include "Home/HomeData/KXCatalogueRow.h"
#include "Home/HomeData/KXFontEntry.h"
#include "Platform/Sqlite/SqliteDatabase.h"
#include "Platform/Sqlite/SqliteStatement.h"
#include "ServiceCore/DataCore/CatalogueRead/KXCatalogueShares.h"
#include "ServiceCore/DataCore/KXCatalogueRowStore.h"
#include "ServiceCore/DataCore/KXSqlQuery.h"

#include <QSet>
#include <QString>
#include <cstdint>

namespace KXCatalogueRead {

// What a reader needs from outside the database, taken before its statement runs.
struct MarkSets {
    QSet<int> recommended;
    QSet<int> webFamily;
    QSet<int> webActive;
    QString lists;  // the lists they were read from, for a kept answer's key

    static MarkSets take();
};

// What names a read's answer for KXSqlQuery::keep: everything it depends on.
QString keptAnswerKey(const KXSqlQuery& query, bool foldFamilies, const MarkSets& marks);

// A copy of entries over the same catalogue rows with records of its own
// (see withOwnRecords), copied in shares side by side.
KXFontEntryList withOwnRecordsInShares(const KXFontEntryList& entries);

// Column positions of one result set, looked up once per statement, and the
// catalogue row of each result row.
class RowMapper {
  public:
    explicit RowMapper(const SqliteStatement& stmt);

    // The row of the current result row: the stored one when the store has it,
    // else made now (and kept when the result has every catalogue column).
    KXCatalogueRowRef row(const SqliteStatement& s, KXCatalogueRowStore::Session& store);

  private:
    static QByteArrayView raw(const SqliteStatement& s, int column) {
        if (column < 0) return {};
        int size = 0;
        const char* text = s.rawText(column, &size);
        return text ? QByteArrayView(text, size) : QByteArrayView();
    }
    static int integer(const SqliteStatement& s, int column) { return column >= 0 ? s.intValue(column) : 0; }

    bool m_complete = false;
    int m_download_url, m_fontname, m_night_image, m_ps_name, m_language, m_image, m_marketing, m_sort_name,
        m_new_image, m_fontid, m_time, m_is_sort_default, m_heat, m_has_info, m_font_weight, m_is_sell,
        m_is_install, m_codeid, m_type, m_is_3d, m_keyword;
};

// One font of a result: its row and the marks the read gives it, with the
// values folding looks at beside it (a long list's rows lie far apart in
// memory: folding reads none of them).
struct ReadFont {
    KXCatalogueRowRef row;
    int fontid = 0;
    uint8_t marks = 0;
    bool sortDefault = false;  // is_sort_default

    // The row with the marks the user's lists give its font.
    static ReadFont of(KXCatalogueRowRef row, const MarkSets& sets) {
        const KXCatalogueRow::Values& values = row->values();
        return of(std::move(row), values.fontid, values.is_sort_default != 0, sets);
    }
    static ReadFont of(KXCatalogueRowRef row, int fontid, bool sortDefault, const MarkSets& sets) {
        uint8_t marks = 0;
        if (sets.recommended.contains(fontid)) marks |= KXFontSlots::Recommended;
        if (sets.webFamily.contains(fontid) && sets.webActive.contains(fontid))
            marks |= KXFontSlots::Activated;
        return {std::move(row), fontid, marks, sortDefault};
    }

    const KXCatalogueRow::Values& values() const { return row->values(); }
    bool recommended() const { return marks & KXFontSlots::Recommended; }
    KXFontSlots::Slot slot() && { return KXFontSlots::Slot(std::move(row), marks); }
};

// Steps a statement of catalogue rows: confirms the session at the first row,
// grows the heap ahead of each stretch of records, and hands each row to take,
// which returns false to stop. Returns the last step's result.
template <typename Take>
SqliteStatement::Step stepRows(SqliteStatement& stmt, RowMapper& mapper, KXCatalogueRowStore::Session& store,
                               Take&& take) {
    SqliteStatement::Step step;
    bool first = true;
    int sinceReserve = KXCatalogueHeapReserve::kRecordsPerBlock;
    while ((step = stmt.step()) == SqliteStatement::Step::Row) {
        if (first) {
            store.confirm();
            first = false;
        }
        if (sinceReserve-- == 0) {
            KXCatalogueHeapReserve::reserveBlock();
            sinceReserve = KXCatalogueHeapReserve::kRecordsPerBlock;
        }
        if (!take(mapper.row(stmt, store))) break;
    }
    return step;
}

// False when the statement cannot run; logged unless a newer read on the same
// channel interrupted it, which is no failure.
bool prepared(SqliteStatement& stmt, SqliteDatabase& db, const KXSqlQuery& query);

}  // namespace KXCatalogueRead
