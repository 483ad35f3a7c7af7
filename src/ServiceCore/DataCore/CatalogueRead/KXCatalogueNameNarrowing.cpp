#include "ServiceCore/DataCore/CatalogueRead/KXCatalogueNameNarrowing.h"

#include "ServiceCore/DataCore/CatalogueRead/KXCatalogueShares.h"

#include <QByteArrayView>

namespace KXCatalogueRead {

namespace {

// The shares' finds one after the other, in the order of the shares.
std::vector<uint32_t> joined(const std::vector<std::vector<uint32_t>>& found) {
    size_t total = 0;
    for (const auto& part : found) total += part.size();
    std::vector<uint32_t> all;
    all.reserve(total);
    for (const auto& part : found) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The fonts among the places whose name holds the needle, looked through in
// shares on the calling thread and pool threads.
std::vector<uint32_t> containingAmongInShares(const KXCatalogueNameIndex& index, const QByteArray& needle,
                                              const std::vector<uint32_t>& among) {
    const int shares = sharesFor(among.size());
    if (shares == 1) return index.containingAmong(needle, among.data(), among.data() + among.size());
    std::vector<std::vector<uint32_t>> found(static_cast<size_t>(shares));
    runShares(shares, [&](int share) {
        const size_t from = among.size() * size_t(share) / size_t(shares);
        const size_t to = among.size() * size_t(share + 1) / size_t(shares);
        found[size_t(share)] = index.containingAmong(needle, among.data() + from, among.data() + to);
    });
    return joined(found);
}

// Every font of the index, looked through in shares.
std::vector<uint32_t> containingInShares(const KXCatalogueNameIndex& index, QStringView text) {
    const int shares = sharesFor(index.size());
    if (shares == 1) return index.containing(text);
    std::vector<std::vector<uint32_t>> found(static_cast<size_t>(shares));
    runShares(shares, [&](int share) {
        found[size_t(share)] = index.containing(text, uint32_t(index.size() * size_t(share) / size_t(shares)),
                                                uint32_t(index.size() * size_t(share + 1) / size_t(shares)));
    });
    return joined(found);
}

}  // namespace

NameFinds::Found NameFinds::containing(const std::shared_ptr<const KXCatalogueNameIndex>& index,
                                       QStringView text) {
    const QByteArray needle = KXCatalogueNameIndex::needle(text);
    // A name holding this text holds every piece of it: the fonts of a kept
    // find whose text is a piece of this one hold all that this one finds.
    Found among;
    {
        std::lock_guard lock(m_mutex);
        if (m_index.lock() != index) {
            m_kept.clear();
            m_index = index;
        }
        for (auto kept = m_kept.begin(); kept != m_kept.end(); ++kept) {
            if (kept->needle == needle) {  // typed again
                Found found = kept->found;
                if (kept != m_kept.begin()) {
                    m_kept.erase(kept);
                    m_kept.push_front({needle, found});
                }
                return found;
            }
            if (QByteArrayView(needle).contains(kept->needle) &&
                (!among || kept->found->size() < among->size()))
                among = kept->found;
        }
    }
    auto found = std::make_shared<const std::vector<uint32_t>>(
        among ? containingAmongInShares(*index, needle, *among) : containingInShares(*index, text));
    // A find of every name narrows nothing, and looking through every name is
    // no slower than through all of them one by one.
    if (found->size() == index->size()) return found;
    std::lock_guard lock(m_mutex);
    if (m_index.lock() != index) return found;
    std::erase_if(m_kept, [&](const Kept& kept) { return kept.needle == needle; });
    m_kept.push_front({needle, found});
    if (m_kept.size() > kKept) m_kept.pop_back();
    return found;
}

}  // namespace KXCatalogueRead
