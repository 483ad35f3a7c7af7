#pragma once
// Answers of the search by font name, from the names index: the fonts whose
// name holds a text, and the answer of every name made ahead of the texts
// every name holds.

#include "ServiceCore/DataCore/CatalogueRead/KXCatalogueRowReading.h"
#include "ServiceCore/DataCore/KXCatalogueNameIndex.h"

#include <QStringView>
#include <cstdint>
#include <vector>

namespace KXCatalogueRead {

// The entries of the fonts found in the names index, in its order.
KXFontEntryList entriesOfNames(const KXCatalogueNameIndex& index, const std::vector<uint32_t>& found,
                               const MarkSets& marks, bool foldFamilies);

// The index's fonts whose name holds the text, the names looked through in
// shares on the calling thread and pool threads.
std::vector<uint32_t> containingInShares(const KXCatalogueNameIndex& index, QStringView text);

// What the answer of every name depends on besides the file.
QString everyNameKey(bool foldFamilies, const MarkSets& marks);

// Makes the answer of every name in the names index kept in the store, and
// keeps it there for the next read that asks for it (unless the file changed
// meanwhile).
void keepEveryNameAnswer(KXCatalogueRowStore& rows);

}  // namespace KXCatalogueRead
