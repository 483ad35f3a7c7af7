#pragma once
// Folding: the fonts of one family become one entry of a list, in the place of
// the family's first font.

#include "ServiceCore/DataCore/CatalogueRead/KXCatalogueRowReading.h"
#include "ServiceCore/DataCore/CatalogueRead/KXCatalogueScratch.h"

#include <cstdint>
#include <vector>

namespace KXCatalogueRead {

// The entries of the fonts in the given order, families folded (by the
// fonts' family numbers) or not.
KXFontEntryList entriesOf(Scratch<ReadFont>& fonts, const Scratch<uint32_t>& order,
                          const Scratch<uint32_t>* families, uint32_t familyCount, const MarkSets& marks);

}  // namespace KXCatalogueRead
