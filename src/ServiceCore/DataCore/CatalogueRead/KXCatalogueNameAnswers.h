#pragma once
// Answers of the search by font name, from the names index: the fonts whose
// name holds a text, and the answer of every name made ahead of the texts
// every name holds.

#include "ServiceCore/DataCore/CatalogueRead/KXCatalogueRowReading.h"
#include "ServiceCore/DataCore/KXCatalogueNameIndex.h"

#include <QStringView>
#include <condition_variable>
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
// the store for the next such text (unless the file changed meanwhile).
class EveryNameAhead : public std::enable_shared_from_this<EveryNameAhead> {
  public:
    // Makes one now (blocks) unless one under the same key is kept or on its
    // way; true when it made one.
    bool prepare(KXCatalogueRowStore& rows);
    // The answer of every name under the key: the one made ahead (kept, or
    // being made, waited for), or else one made here by makeHere while no
    // other is made. The next one is then made on the pool: half a second
    // after the first one of a process was taken, at once after any later
    // one; unless one is asked for already.
    KXFontEntryList take(const std::shared_ptr<KXCatalogueRowStore>& rows, const QString& key,
                         const std::function<KXFontEntryList()>& makeHere);

  private:
    enum class State { Idle, Asked, Making };
    // Makes one and keeps it, unless the one asked for was made by a caller meanwhile.
    void make(KXCatalogueRowStore& rows, bool asked);

    std::mutex m_mutex;
    std::condition_variable m_made;
    State m_state = State::Idle;
    int m_jobs = 0;              // asked of the pool and not begun
    bool m_takenBefore = false;  // the first of the process was taken
};

}  // namespace KXCatalogueRead
