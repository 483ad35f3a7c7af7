#include "ServiceCore/DataCore/CatalogueRead/KXCatalogueNameAnswers.h"

#include "ServiceCore/DataCore/CatalogueRead/KXCatalogueFolding.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"

#include <numeric>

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
    session.keepReady(std::make_shared<KXCatalogueRowStore::KeptAnswer>(KXCatalogueRowStore::KeptAnswer{
        everyNameKey(fold, marks), entriesOfNames(*index, every, marks, fold)}));
}

}  // namespace

bool EveryNameAhead::prepare(KXCatalogueRowStore& rows) {
    {
        std::lock_guard lock(m_mutex);
        if (m_state != State::Idle) return false;  // one is on its way
        const QString key =
            everyNameKey(KXGlobalDataBase::sharedKXGlobalDataBase().familyFontState(), MarkSets::take());
        if (rows.holdsReady(key)) return false;
        m_state = State::Making;
    }
    make(rows, false);
    return true;
}

KXFontEntryList EveryNameAhead::take(const std::shared_ptr<KXCatalogueRowStore>& rows, const QString& key,
                                     const std::function<KXFontEntryList()>& makeHere) {
    std::unique_lock lock(m_mutex);
    // One begun is finished sooner than one begun now, and two made side by
    // side would each wait for the other's cores and memory.
    m_made.wait(lock, [&] { return m_state != State::Making; });
    const bool first = !m_takenBefore;
    m_takenBefore = true;
    KXFontEntryList answer;
    if (std::shared_ptr<KXCatalogueRowStore::KeptAnswer> ready = rows->takeReady(key)) {
        answer = std::move(ready->entries);
    } else {
        // None made ahead: made here, and one asked of the pool (not begun)
        // is not begun until this one is done.
        const State before = m_state;
        m_state = State::Making;
        lock.unlock();
        struct Done {
            EveryNameAhead& self;
            std::unique_lock<std::mutex>& lock;
            State before;
            ~Done() {
                if (!lock.owns_lock()) lock.lock();
                self.m_state = before;
                self.m_made.notify_all();
            }
        };
        {
            Done done{*this, lock, before};
            answer = makeHere();
        }
    }
    if (m_state == State::Asked && m_jobs > 0) return answer;  // the next is asked for already
    m_state = State::Asked;
    ++m_jobs;
    lock.unlock();
    auto next = [self = shared_from_this(), rows] { self->make(*rows, true); };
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

void EveryNameAhead::make(KXCatalogueRowStore& rows, bool asked) {
    if (asked) {
        std::lock_guard lock(m_mutex);
        --m_jobs;
        // Made by a caller meanwhile; or being made by one, which asks again when done.
        if (m_state != State::Asked) return;
        m_state = State::Making;
    }
    keepEveryNameAnswer(rows);
    {
        std::lock_guard lock(m_mutex);
        m_state = State::Idle;
    }
    m_made.notify_all();
}

}  // namespace KXCatalogueRead
