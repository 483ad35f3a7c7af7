#pragma once
// The search's finds in the names index kept for the last texts looked up,
// so that a text holding one of them (typed on from it, or typed again) is
// looked for among that one's fonts only, not in every name: each letter
// typed looks through fewer names than the one before.

#include "ServiceCore/DataCore/KXCatalogueNameIndex.h"

#include <QByteArray>
#include <QStringView>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace KXCatalogueRead {

class NameFinds {
  public:
    using Found = std::shared_ptr<const std::vector<uint32_t>>;

    // The fonts of the index whose name holds the text, as their places in
    // table order (exactly KXCatalogueNameIndex::containing): narrowed from
    // the smallest kept find of a text this one holds, else looked for in
    // every name. The find is kept for the texts after it. Finds of another
    // index (the file changed) are forgotten.
    Found containing(const std::shared_ptr<const KXCatalogueNameIndex>& index, QStringView text);

  private:
    struct Kept {
        QByteArray needle;
        Found found;
    };
    // A few texts back: enough for the letters typed on and rubbed out again.
    static constexpr size_t kKept = 6;

    std::mutex m_mutex;
    std::weak_ptr<const KXCatalogueNameIndex> m_index;
    std::deque<Kept> m_kept;  // newest first
};

}  // namespace KXCatalogueRead
