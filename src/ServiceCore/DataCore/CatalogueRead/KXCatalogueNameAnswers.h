#pragma once
// Answers of the search by font name, from the names index: the fonts whose
// name holds a text, and the answer of every name made ahead of the texts
// every name holds.

#include "ServiceCore/DataCore/CatalogueRead/KXCatalogueRowReading.h"
#include "ServiceCore/DataCore/KXCatalogueNameIndex.h"

#include <QStringView>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace KXCatalogueRead {

// The entries of the fonts found in the names index, in its order.
KXFontEntryList entriesOfNames(const KXCatalogueNameIndex& index, const std::vector<uint32_t>& found,
                               const MarkSets& marks, bool foldFamilies);

// What the answer of every name depends on besides the file.
QString everyNameKey(bool foldFamilies, const MarkSets& marks);

// The answer of every name in the names index kept in the store, made ahead
// of the texts every name holds (a lone space), one at a time, and kept in
// the store for every later such text (until the file changes). It is never
// handed out: each such text gets a copy with records of its own, which
// costs a fraction of making it.
class EveryNameAhead : public std::enable_shared_from_this<EveryNameAhead> {
  public:
    // Makes one now (blocks) unless one under the same key is kept or on its
    // way; true when it made one.
    bool prepare(KXCatalogueRowStore& rows);
    // The answer of every name under the key: a copy of the one kept, or else
    // the one makeHere makes, never one being made elsewhere waited for. When
    // none is kept, one is then made on the pool unless one is on its way:
    // half a second after the first answer of a process, at once after any
    // later one.
    KXFontEntryList take(const std::shared_ptr<KXCatalogueRowStore>& rows, const QString& key,
                         const std::function<KXFontEntryList()>& makeHere);

  private:
    // Makes one and keeps it in the store.
    void make(KXCatalogueRowStore& rows);

    std::mutex m_mutex;
    bool m_onItsWay = false;     // asked of the pool or being made
    bool m_takenBefore = false;  // the first of the process was taken
};

}  // namespace KXCatalogueRead
