#pragma once
// The order of a list sorted after its rows are read: integer keys only, the
// rows themselves never move.

#include "ServiceCore/DataCore/CatalogueRead/KXCatalogueScratch.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

namespace KXCatalogueRead {

// The places of the keys in ascending order, equal keys in the order of their
// places (as a stable sort gives). Long lists are sorted in shares on the
// calling thread and pool threads, then merged in pairs of runs.
Scratch<uint32_t> sortedPlaces(const Scratch<std::pair<qint64, qint64>>& keys);

// Rank of each id of a comma list: the place of its first occurrence. Only
// items that are exactly an id's decimal text count, as with a text match of
// ",id," inside ",list,".
QHash<int, int> ranksOf(const QString& list);

}  // namespace KXCatalogueRead
