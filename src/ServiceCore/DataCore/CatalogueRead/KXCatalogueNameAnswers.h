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
// texts, one set at a time, and a copy a page let go of is kept again.
class EveryNameAhead : public std::enable_shared_from_this<EveryNameAhead> {
  public:
    // Makes one and its copies now (blocks) unless they are kept under the
    // same key or on their way; true when it made any.
    bool prepare(KXCatalogueRowStore& rows);
    // The answer of every name under the key: a copy made ahead, or else a
    // copy made here (in shares) of the one kept, or else the one makeHere makes; never
    // one on its way waited for. The next copies (and the answer they are
    // copied from, when none is kept) are then made on the pool unless they
    // are on their way: at once when none is left ready but after the first
    // answer of a process, else half a second later. An answer taken and
    // later replaced comes back when it is released in the background (see giveBack).
    KXFontEntryList take(const std::shared_ptr<KXCatalogueRowStore>& rows, const QString& key,
                         const std::function<KXFontEntryList()>& makeHere);
    // Keeps a list it handed out as a copy made ahead again, its records
    // dropped, when it still holds the rows of the answer kept and fewer
    // copies are ready than are made ahead; true then. The copies made on the
    // pool count a list handed out as one that comes back: one made for it
    // meanwhile would only have it freed beside the next press.
    bool giveBack(KXCatalogueRowStore& rows, KXFontEntryList& list);

  private:
    void make(KXCatalogueRowStore& rows);

    std::mutex m_mutex;
    bool m_onItsWay = false;     // asked of the pool or being made
    bool m_takenBefore = false;  // one was taken (and answers taken are given back)
    int m_out = 0;               // handed out and not given back
};

}  // namespace KXCatalogueRead
