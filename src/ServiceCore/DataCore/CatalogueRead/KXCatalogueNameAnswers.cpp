#include "ServiceCore/DataCore/CatalogueRead/KXCatalogueNameAnswers.h"

#include "ServiceCore/DataCore/CatalogueRead/KXCatalogueFolding.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"

#include <numeric>
#include <utility>

namespace KXCatalogueRead {

KXFontEntryList entriesOfNames(const KXCatalogueNameIndex& index, const std::vector<uint32_t>& found,
                               const MarkSets& marks, bool foldFamilies) {
    Scratch<ReadFont> fonts(found.size());
    Scratch<uint32_t> families(found.size());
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
    Scratch<uint32_t> order(fonts.size());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    if (!foldFamilies) return entriesOf(fonts, order, nullptr, 0, marks);
    return entriesOf(fonts, order, &families, index.familyCount(), marks);
}

QString everyNameKey(bool foldFamilies, const MarkSets& marks) {
    return QString::number(int(foldFamilies)) + u'|' + marks.lists;
}

namespace {

// Makes the answer of every name in the names index kept in the store, and
// keeps it there for the next read that asks for it.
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
    session.keepAhead(std::make_shared<const KXCatalogueRowStore::KeptAnswer>(KXCatalogueRowStore::KeptAnswer{
        everyNameKey(fold, marks), entriesOfNames(*index, every, marks, fold)}));
}

}  // namespace

bool EveryNameAhead::prepare(KXCatalogueRowStore& rows) {
    {
        std::lock_guard lock(m_mutex);
        if (m_onItsWay) return false;
        const QString key =
            everyNameKey(KXGlobalDataBase::sharedKXGlobalDataBase().familyFontState(), MarkSets::take());
        if (rows.ahead(key)) return false;
        m_onItsWay = true;
    }
    make(rows);
    return true;
}

KXFontEntryList EveryNameAhead::take(const std::shared_ptr<KXCatalogueRowStore>& rows, const QString& key,
                                     const std::function<KXFontEntryList()>& makeHere) {
    std::unique_lock lock(m_mutex);
    const bool first = !std::exchange(m_takenBefore, true);
    lock.unlock();
    if (const std::shared_ptr<const KXCatalogueRowStore::KeptAnswer> kept = rows->ahead(key))
        return withOwnRecordsInShares(kept->entries);
    // None kept: made here rather than waited for (one under way may be far
    // from done), then one asked of the pool for the next such text, begun
    // after this one so that the two do not share the cores.
    KXFontEntryList answer = makeHere();
    lock.lock();
    if (m_onItsWay) return answer;
    m_onItsWay = true;
    lock.unlock();
    auto next = [self = shared_from_this(), rows] { self->make(*rows); };
    if (first) {
        // The first one of a process is shown from a cold heap: made beside
        // it, the two would wait for each other's fresh memory.
        constexpr int kAfterFirstShownMs = 500;
        Dispatch::afterOnGlobal(kAfterFirstShownMs, Dispatch::Priority::Low, std::move(next));
    } else {
        Dispatch::async(Dispatch::Priority::Low, std::move(next));
    }
    return answer;
}

void EveryNameAhead::make(KXCatalogueRowStore& rows) {
    keepEveryNameAnswer(rows);
    std::lock_guard lock(m_mutex);
    m_onItsWay = false;
}

}  // namespace KXCatalogueRead
