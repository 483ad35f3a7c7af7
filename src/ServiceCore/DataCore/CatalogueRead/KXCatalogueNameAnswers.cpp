#include "ServiceCore/DataCore/CatalogueRead/KXCatalogueNameAnswers.h"

#include "ServiceCore/DataCore/CatalogueRead/KXCatalogueFolding.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"

#include <algorithm>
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

// Copies of the answer of every name kept for the reads that ask for it: the
// one the first press of a process takes, and one for a press soon after it
// (the next is made half a second after the first shown).
constexpr int kCopiesAhead = 2;

// The copies wanted ready when this many handed out come back: one at least.
int copiesWanted(int comingBack) {
    return std::max(1, kCopiesAhead - comingBack);
}

// Keeps the answer of every name in the names index kept in the store, made
// now unless it is kept, and the copies of it wanted for the next reads that ask for it.
void keepEveryNameAnswer(KXCatalogueRowStore& rows, int comingBack) {
    // Begun before the index is taken: an index of a later file keeps nothing.
    KXCatalogueRowStore::Session session(rows);
    session.lookupsDone();
    const std::shared_ptr<const KXCatalogueNameIndex> index = rows.names();
    if (!index) return;
    const MarkSets marks = MarkSets::take();
    const bool fold = KXGlobalDataBase::sharedKXGlobalDataBase().familyFontState();
    const QString key = everyNameKey(fold, marks);
    std::shared_ptr<const KXCatalogueRowStore::KeptAnswer> every = rows.ahead(key);
    if (!every) {
        std::vector<uint32_t> all(index->size());
        std::iota(all.begin(), all.end(), 0u);
        every = std::make_shared<const KXCatalogueRowStore::KeptAnswer>(
            KXCatalogueRowStore::KeptAnswer{key, entriesOfNames(*index, all, marks, fold)});
        session.keepAhead(every);
        session.handOver();  // a press meanwhile copies it rather than make its own
    }
    // In shares, and each handed over as it is made: the sooner they are
    // ready, the fewer presses copy for themselves.
    for (int copies = rows.readyCount(key); copies < copiesWanted(comingBack); ++copies) {
        session.keepReady(std::make_shared<KXCatalogueRowStore::KeptAnswer>(
            KXCatalogueRowStore::KeptAnswer{key, withOwnRecordsInShares(every->entries)}));
        session.handOver();
    }
}

}  // namespace

bool EveryNameAhead::prepare(KXCatalogueRowStore& rows) {
    {
        std::lock_guard lock(m_mutex);
        if (m_onItsWay) return false;
        const QString key =
            everyNameKey(KXGlobalDataBase::sharedKXGlobalDataBase().familyFontState(), MarkSets::take());
        if (rows.readyCount(key) >= copiesWanted(m_out)) return false;
        m_onItsWay = true;
    }
    make(rows);
    return true;
}

KXFontEntryList EveryNameAhead::take(const std::shared_ptr<KXCatalogueRowStore>& rows, const QString& key,
                                     const std::function<KXFontEntryList()>& makeHere) {
    KXFontEntryList answer;
    if (const std::shared_ptr<KXCatalogueRowStore::KeptAnswer> ready = rows->takeReady(key))
        answer = std::move(ready->entries);
    else if (const std::shared_ptr<const KXCatalogueRowStore::KeptAnswer> every = rows->ahead(key))
        answer = withOwnRecordsInShares(every->entries);  // the copies made ahead are still on their way
    else
        answer = makeHere();
    const bool noneReady = rows->readyCount(key) == 0;
    std::unique_lock lock(m_mutex);
    ++m_out;
    const bool first = !m_takenBefore;
    if (first) {
        m_takenBefore = true;
        addReplacedListTaker(weak_from_this(),
                             [self = weak_from_this(),
                              store = std::weak_ptr<KXCatalogueRowStore>(rows)](KXFontEntryList& list) {
                                 const std::shared_ptr<EveryNameAhead> ahead = self.lock();
                                 const std::shared_ptr<KXCatalogueRowStore> kept = store.lock();
                                 return ahead && kept && ahead->giveBack(*kept, list);
                             });
    }
    if (m_onItsWay) return answer;
    m_onItsWay = true;
    lock.unlock();
    auto next = [self = shared_from_this(), rows] { self->make(*rows); };
    if (first || !noneReady) {
        // Not at once: the first one of a process is shown from a cold heap,
        // and made beside it the two would wait for each other's fresh
        // memory; a later one mostly comes back by itself when the next text
        // replaces it, and a copy made meanwhile would only slow the next press.
        constexpr int kAfterShownMs = 500;
        Dispatch::afterOnGlobal(kAfterShownMs, Dispatch::Priority::Low, std::move(next));
    } else {
        Dispatch::async(Dispatch::Priority::Low, std::move(next));  // asked for faster than they come back
    }
    return answer;
}

bool EveryNameAhead::giveBack(KXCatalogueRowStore& rows, KXFontEntryList& list) {
    // Begun before the kept answer is looked at: one of a later file keeps nothing.
    KXCatalogueRowStore::Session session(rows);
    session.lookupsDone();
    // A list of its rows and marks is a copy of it, under its key (which a
    // press of now asks for, or else the next answer kept drops it).
    const std::shared_ptr<const KXCatalogueRowStore::KeptAnswer> every = rows.ahead();
    if (!every || list.size() != every->entries.size()) return false;
    {
        // One handed out is back (a list of another answer rarely has its length).
        std::lock_guard lock(m_mutex);
        m_out = std::max(0, m_out - 1);
    }
    if (rows.readyCount(every->key) >= kCopiesAhead || !renewAsCopyOf(list, every->entries)) return false;
    session.keepReady(std::make_shared<KXCatalogueRowStore::KeptAnswer>(
        KXCatalogueRowStore::KeptAnswer{every->key, std::move(list)}));
    return true;
}

void EveryNameAhead::make(KXCatalogueRowStore& rows) {
    int out = 0;
    {
        std::lock_guard lock(m_mutex);
        out = m_out;
    }
    keepEveryNameAnswer(rows, out);
    std::lock_guard lock(m_mutex);
    m_onItsWay = false;
}

}  // namespace KXCatalogueRead
