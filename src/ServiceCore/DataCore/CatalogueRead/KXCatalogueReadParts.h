#pragma once
// A read's rows, and the whole read of a long table cut into parts by rowid,
// each read on a connection and a thread of its own and put together in the
// table's order.

#include "ServiceCore/DataCore/CatalogueRead/KXCatalogueRowReading.h"
#include "ServiceCore/DataCore/CatalogueRead/KXCatalogueScratch.h"

#include <memory>
#include <utility>
#include <vector>

namespace KXCatalogueRead {

// What a read collects from the rows of its statement, in the order read.
struct ReadRows {
    Scratch<ReadFont> fonts;
    // (primary, secondary) per font, when sorted after reading
    Scratch<std::pair<qint64, qint64>> keys;
    // A read of every font: its rows kept for the whole reads after it; none
    // when a value does not fit the kept form.
    std::shared_ptr<KXCatalogueRowStore::KeptCatalogue> whole;
    SqliteStatement::Step step = SqliteStatement::Step::Done;

    // The rows of the parts of a table, one after the other; each part is
    // moved into its place on a thread of its own.
    static ReadRows joined(std::vector<ReadRows>& parts);
};

// What the parts of a read leave behind: the rows their sessions took, handed
// to the store once the answer is on its way (the store lives as long as they do).
struct PartsLeft {
    std::shared_ptr<KXCatalogueRowStore> store;  // destroyed after the sessions
    std::vector<std::unique_ptr<KXCatalogueRowStore::Session>> sessions;
    std::vector<ReadRows> rows;
};

// Where a whole read of a long table is cut into parts read beside each
// other, each on a connection of its own: the first and last rowid of each
// part. None when the table is read in one: a short table, or a statement
// that is not the plain whole read.
std::vector<std::pair<qint64, qint64>> partsOfWholeRead(SqliteDatabase& db, const KXSqlQuery& query,
                                                        const QString& wholeSql);

}  // namespace KXCatalogueRead
