#include "ServiceCore/DataCore/CatalogueRead/KXCatalogueNameAnswers.h"

#include "ServiceCore/DataCore/CatalogueRead/KXCatalogueFolding.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"

#include <numeric>

namespace KXCatalogueRead {

KXFontEntryList entriesOfNames(const KXCatalogueNameIndex& index, const std::vector<uint32_t>& found,
                               const MarkSets& marks, bool foldFamilies) {
    std::vector<ReadFont> fonts(found.size());
    std::vector<uint32_t> families(found.size());
    const int shares = sharesFor(found.size());
    runShares(shares, [&](int share) {
        constexpr size_t kRowsAhead = 16;
        const size_t end = found.size() * size_t(share + 1) / size_t(shares);
        for (size_t k = found.size() * size_t(share) / size_t(shares); k < end; ++k) {
            // The reference a font takes writes to its row: the rows ahead
            // are fetched meanwhile.
            if (k + kRowsAhead < end) __builtin_prefetch(index.row(found[k + kRowsAhead]).get(), 1);
            const uint32_t i = found[k];
            fonts[k] = ReadFont::of(index.row(i), index.fontid(i), index.sortDefault(i), marks);
            families[k] = index.family(i);
        }
    });
    std::vector<uint32_t> order(fonts.size());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    if (!foldFamilies) return entriesOf(fonts, order, nullptr, 0, marks);
    return entriesOf(fonts, order, &families, index.familyCount(), marks);
}

std::vector<uint32_t> containingInShares(const KXCatalogueNameIndex& index, QStringView text) {
    const int shares = sharesFor(index.size());
    if (shares == 1) return index.containing(text);
    std::vector<std::vector<uint32_t>> found(static_cast<size_t>(shares));
    runShares(shares, [&](int share) {
        found[size_t(share)] = index.containing(text, uint32_t(index.size() * size_t(share) / size_t(shares)),
                                                uint32_t(index.size() * size_t(share + 1) / size_t(shares)));
    });
    size_t total = 0;
    for (const auto& part : found) total += part.size();
    std::vector<uint32_t> all;
    all.reserve(total);
    for (const auto& part : found) all.insert(all.end(), part.begin(), part.end());
    return all;
}

QString everyNameKey(bool foldFamilies, const MarkSets& marks) {
    return QString::number(int(foldFamilies)) + u'|' + marks.lists;
}

void keepEveryNameAnswer(KXCatalogueRowStore& rows) {
    // Begun before the index is taken: an index of a later file keeps nothing.
    KXCatalogueRowStore::Session session(rows);
    session.lookupsDone();
    const std::shared_ptr<const KXCatalogueNameIndex> index = rows.names();
    if (!index) return;
    const MarkSets marks = MarkSets::take();
    const bool fold = KXGlobalDataBase::sharedKXGlobalDataBase().familyFontState();
    std::vector<uint32_t> every(index->size());
    std::iota(every.begin(), every.end(), 0u);
    session.keepReady(std::make_shared<KXCatalogueRowStore::KeptAnswer>(KXCatalogueRowStore::KeptAnswer{
        everyNameKey(fold, marks), entriesOfNames(*index, every, marks, fold)}));
}

}  // namespace KXCatalogueRead
