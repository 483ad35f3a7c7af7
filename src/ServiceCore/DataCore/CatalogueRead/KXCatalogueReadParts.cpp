/*
 * Plans the cut of a whole-table read into rowid ranges, and lays the results of such parts end to
 * end. partsOfWholeRead gives its ranges in ascending order; joined goes by a part's index alone,
 * so the parts must be handed to it in that same order. joined first sums the sizes into offsets,
 * then sizes the targets, and only then lets the threads fill them: each writes to a stretch of
 * its own, so no lock is needed.
 */
#include "ServiceCore/DataCore/CatalogueRead/KXCatalogueReadParts.h"

#include <cstring>
#include <limits>

namespace KXCatalogueRead {

ReadRows ReadRows::joined(std::vector<ReadRows>& parts) {
    ReadRows all;
    const size_t count = parts.size();
    std::vector<size_t> fontsAt(count + 1), keysAt(count + 1), rowsAt(count + 1), tagsAt(count + 1);
    bool whole = true;
    for (size_t p = 0; p < count; ++p) {
        const ReadRows& part = parts[p];
        fontsAt[p + 1] = fontsAt[p] + part.fonts.size();
        keysAt[p + 1] = keysAt[p] + part.keys.size();
        if (part.step == SqliteStatement::Step::Error) all.step = part.step;
        // Once a part has no kept rows this stays false, and the pointers of later parts are not
        // followed. The joined read then has no kept form, but its fonts and keys are still
        // complete.
        whole = whole && part.whole;
        rowsAt[p + 1] = rowsAt[p] + (whole ? part.whole->rows.size() : 0);
        tagsAt[p + 1] = tagsAt[p] + (whole ? size_t(part.whole->tags.size()) : 0);
    }
    all.fonts.resize(fontsAt[count]);
    all.keys.resize(keysAt[count]);
    char* tags = nullptr;
    if (whole && tagsAt[count] <= std::numeric_limits<uint32_t>::max()) {
        all.whole = std::make_shared<KXCatalogueRowStore::KeptCatalogue>();
        KXCatalogueRowStore::KeptCatalogue& to = *all.whole;
        to.condition = parts.front().whole->condition;
        to.rows.resize(rowsAt[count]);
        to.defaultSort.resize(rowsAt[count]);
        to.tagsEnd.resize(rowsAt[count]);
        to.tags.resize(qsizetype(tagsAt[count]));
        tags = to.tags.data();  // detached here, before the parts write to it
        to.shown.reserve(rowsAt[count]);
        for (const ReadRows& part : parts)
            to.shown.insert(to.shown.end(), part.whole->shown.begin(), part.whole->shown.end());
    }
    runShares(int(count), [&](int share) {
        const size_t p = size_t(share);
        ReadRows& part = parts[p];
        std::move(part.fonts.begin(), part.fonts.end(), all.fonts.begin() + std::ptrdiff_t(fontsAt[p]));
        std::copy(part.keys.begin(), part.keys.end(), all.keys.begin() + std::ptrdiff_t(keysAt[p]));
        if (!all.whole) return;
        KXCatalogueRowStore::KeptCatalogue& to = *all.whole;
        KXCatalogueRowStore::KeptCatalogue& from = *part.whole;
        const auto at = std::ptrdiff_t(rowsAt[p]);
        std::move(from.rows.begin(), from.rows.end(), to.rows.begin() + at);
        std::copy(from.defaultSort.begin(), from.defaultSort.end(), to.defaultSort.begin() + at);
        if (!from.tags.isEmpty())
            std::memcpy(tags + tagsAt[p], from.tags.constData(), size_t(from.tags.size()));
        // A part counts its tag ends from its own start, so they are shifted: with 10 bytes of
        // tags before this part, an end of 4 becomes 14. The total was checked against 32 bits
        // above.
        for (size_t i = 0; i < from.tagsEnd.size(); ++i)
            to.tagsEnd[rowsAt[p] + i] = uint32_t(tagsAt[p]) + from.tagsEnd[i];
    });
    return all;
}

std::vector<std::pair<qint64, qint64>> partsOfWholeRead(SqliteDatabase& db, const KXSqlQuery& query,
                                                        const QString& wholeSql) {
    if (query.whole.condition.isEmpty() || !query.whole.tagGroups.empty() || !query.values.isEmpty() ||
        query.sql != wholeSql)
        return {};
    SqliteStatement span = db.prepare(
        QStringLiteral("SELECT (SELECT min(rowid) FROM fp_fonts), (SELECT max(rowid) FROM fp_fonts)"));
    // Both are null when the table is empty.
    if (!span.isValid() || span.step() != SqliteStatement::Step::Row || span.isNull(0) || span.isNull(1))
        return {};
    // In 64 bits the span of extreme rowids, or its product with the part number below, could
    // overflow.
    const __int128 low = span.int64Value(0);
    const __int128 length = __int128(span.int64Value(1)) - low + 1;
    // The rowids span at least as many rows as the table holds.
    const int parts = sharesFor(size_t(std::min<__int128>(length, std::numeric_limits<uint32_t>::max())));
    if (parts < 2) return {};
    // Both ends are inclusive, and each part starts right after the one before. Rowids 1 to 100000
    // in three parts give 1 to 33333, 33334 to 66666 and 66667 to 100000.
    std::vector<std::pair<qint64, qint64>> ranges;
    for (int part = 0; part < parts; ++part)
        ranges.emplace_back(qint64(low + length * part / parts),
                            qint64(low + length * (part + 1) / parts - 1));
    return ranges;
}

}  // namespace KXCatalogueRead
