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

// The answer of every name in the names index kept in the store: made once
// (until the file changes), never handed out, and copied for the texts every
// name holds (a lone space), a copy with records of its own costing a
// fraction of making it. Copies are made ahead on the pool for the next such
// texts; one set at a time.
class EveryNameAhead : public std::enable_shared_from_this<EveryNameAhead> {
  public:
    // Makes one and its copies now (blocks) unless they are kept under the
    // same key or on their way; true when it made any.
    bool prepare(KXCatalogueRowStore& rows);
    // The answer of every name under the key: a copy made ahead, or else a
    // copy made here (in shares) of the one kept, or else the one makeHere makes; never
    // one on its way waited for. The next copies (and the answer they are
    // copied from, when none is kept) are then made on the pool unless they
    // are on their way: half a second after the first answer of a process,
    // at once after any later one.
    KXFontEntryList take(const std::shared_ptr<KXCatalogueRowStore>& rows, const QString& key,
                         const std::function<KXFontEntryList()>& makeHere);

  private:
    void make(KXCatalogueRowStore& rows);

    std::mutex m_mutex;
    bool m_onItsWay = false;     // asked of the pool or being made
    bool m_takenBefore = false;  // the first of the process was taken
};

}  // namespace KXCatalogueRead
