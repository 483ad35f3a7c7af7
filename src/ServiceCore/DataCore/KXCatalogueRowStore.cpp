/*
 * Shares catalogue rows and prepared answers between reads, and uses a generation number to keep
 * out whatever was read before a change. A session takes the current table and generation when it
 * begins, looks rows up in that table without locking, and collects new rows and answers
 * privately. handOver() then merges them under the store's mutex, provided the generation still
 * matches. A table that a session still holds is copied before it grows, so its lookups never meet
 * a write. Replaced data is mostly moved into locals declared ahead of the lock, so that freeing
 * it does not hold up other threads.
 */
#include "ServiceCore/DataCore/KXCatalogueRowStore.h"

#include <algorithm>
#include <string_view>

namespace {

// Ids below this many per stored row (and a margin) get a place in the flat
// table; a catalogue of scattered ids does not make it huge.
constexpr qsizetype kDenseFactor = 2;
constexpr qsizetype kDenseMargin = 4096;

}  // namespace

// An empty slot in the flat table is no final answer: an id that was far out when added stays in
// the hash, even after the flat table has grown past it.
KXCatalogueRowRef KXCatalogueRowStore::Rows::find(int fontid) const {
    if (fontid >= 0 && size_t(fontid) < byId.size())
        if (const KXCatalogueRowRef& row = byId[size_t(fontid)]) return row;
    return farIds.isEmpty() ? KXCatalogueRowRef() : farIds.value(fontid);
}

void KXCatalogueRowStore::Rows::add(int fontid, const KXCatalogueRowRef& row) {
    if (find(fontid)) return;  // the first row of a font stays: lists already share it
    ++count;
    // The limit grows with the number of rows. For the first row it is 2 * 1 + 4096 = 4098, so id
    // 4097 goes into the flat table and id 4098 into the hash. Negative ids go to the hash too.
    if (fontid >= 0 && qsizetype(fontid) < kDenseFactor * count + kDenseMargin) {
        // Grows by at least half, so rising ids do not resize at every row: with 6000 slots, id
        // 6000 makes 9000.
        if (size_t(fontid) >= byId.size()) byId.resize(std::max(size_t(fontid) + 1, byId.size() * 3 / 2));
        byId[size_t(fontid)] = row;
        return;
    }
    farIds.insert(fontid, row);
}

// Every group must match, by at least one of its texts found anywhere in the row's tags. No groups
// at all match every row, while an empty group matches none. Ends of 3, 3, 7 give the second row
// an empty text and the third the bytes 3 to 6.
bool KXCatalogueRowStore::KeptCatalogue::holdsTags(size_t place,
                                                   const std::vector<std::vector<QByteArray>>& groups) const {
    const uint32_t from = place ? tagsEnd[place - 1] : 0;
    const std::string_view text(tags.constData() + from, tagsEnd[place] - from);
    for (const std::vector<QByteArray>& group : groups) {
        const bool held = std::any_of(group.begin(), group.end(), [&](const QByteArray& wanted) {
            return text.find(std::string_view(wanted.constData(), size_t(wanted.size()))) != text.npos;
        });
        if (!held) return false;
    }
    return true;
}

KXCatalogueRowStore::KXCatalogueRowStore() = default;
KXCatalogueRowStore::~KXCatalogueRowStore() = default;

// A session begun while a change runs gets no table and is not usable: its finds return nothing
// and its keeps are ignored, so the read makes its own rows.
KXCatalogueRowStore::Session::Session(KXCatalogueRowStore& store) : m_store(store) {
    std::lock_guard lock(store.m_mutex);
    m_generation = store.m_generation;
    m_usable = store.m_changes == 0;
    if (m_usable) m_rows = store.m_rows;
}

KXCatalogueRowStore::Session::~Session() {
    handOver();
}

// May run several times: what is handed over is moved out, so the destructor's call passes on only
// what came later. If the generation has moved, everything kept is dropped and the session stays
// unusable.
void KXCatalogueRowStore::Session::handOver() {
    if (!m_usable || (m_kept.empty() && !m_keptNames && !m_keptAnswer && !m_keptCatalogue && !m_keptAhead &&
                      m_keptReady.empty()))
        return;
    m_rows.reset();  // not held while the store adds: it may add in place then
    // What is taken out of the session or the store is freed after the lock.
    std::vector<std::pair<int, KXCatalogueRowRef>> kept = std::move(m_kept);
    std::vector<std::shared_ptr<KeptAnswer>> ready = std::move(m_keptReady);
    Forgotten stale;
    std::lock_guard lock(m_store.m_mutex);
    if (m_store.m_generation != m_generation || m_store.m_changes != 0) {
        m_usable = false;
        stale.names = std::move(m_keptNames);
        stale.answer = std::move(m_keptAnswer);
        stale.catalogue = std::move(m_keptCatalogue);
        stale.ahead = std::move(m_keptAhead);
        stale.ready = std::move(ready);
        return;
    }
    if (!kept.empty()) m_store.add(kept);
    if (m_keptNames) {
        // The old index moves to stale before the new one takes its place; assigning directly
        // would drop the store's reference under the lock.
        stale.names = std::move(m_store.m_names);
        m_store.m_names = std::move(m_keptNames);
    }
    if (m_keptAnswer) {
        stale.answer = std::move(m_store.m_answer);
        m_store.m_answer = std::move(m_keptAnswer);
    }
    if (m_keptCatalogue) {
        stale.catalogue = std::move(m_store.m_catalogue);
        m_store.m_catalogue = std::move(m_keptCatalogue);
    }
    if (m_keptAhead) {
        stale.ahead = std::move(m_store.m_ahead);
        m_store.m_ahead = std::move(m_keptAhead);
    }
    for (std::shared_ptr<KeptAnswer>& answer : ready) {
        if (!m_store.m_ready.empty() && m_store.m_ready.front()->key != answer->key)
            stale.ready.swap(m_store.m_ready);
        m_store.m_ready.push_back(std::move(answer));
    }
}

// Closes the gap between the session's start and the statement's first step. If a change began in
// between, the table may describe an older file than the statement reads, so the table and all
// that was kept go.
void KXCatalogueRowStore::Session::confirm() {
    std::lock_guard lock(m_store.m_mutex);
    if (m_store.m_generation == m_generation) return;
    m_usable = false;
    m_rows.reset();
    m_kept.clear();
    m_keptNames.reset();
    m_keptAnswer.reset();
    m_keptCatalogue.reset();
    m_keptAhead.reset();
    m_keptReady.clear();
}

KXCatalogueRowRef KXCatalogueRowStore::Session::find(int fontid) const {
    return m_rows ? m_rows->find(fontid) : KXCatalogueRowRef();
}

void KXCatalogueRowStore::Session::keep(int fontid, const KXCatalogueRowRef& row) {
    if (m_usable) m_kept.emplace_back(fontid, row);
}

void KXCatalogueRowStore::Session::keepNames(std::shared_ptr<const KXCatalogueNameIndex> names) {
    if (m_usable) m_keptNames = std::move(names);
}

void KXCatalogueRowStore::Session::keepAnswer(std::shared_ptr<const KeptAnswer> answer) {
    if (m_usable) m_keptAnswer = std::move(answer);
}

void KXCatalogueRowStore::Session::keepCatalogue(std::shared_ptr<const KeptCatalogue> catalogue) {
    if (m_usable) m_keptCatalogue = std::move(catalogue);
}

void KXCatalogueRowStore::Session::keepAhead(std::shared_ptr<const KeptAnswer> answer) {
    if (m_usable) m_keptAhead = std::move(answer);
}

void KXCatalogueRowStore::Session::keepReady(std::shared_ptr<KeptAnswer> answer) {
    if (m_usable) m_keptReady.push_back(std::move(answer));
}

// The caller holds the mutex. Copying a table in use leaves the other sessions with the one they
// began with; a font already stored keeps its first row.
void KXCatalogueRowStore::add(std::vector<std::pair<int, KXCatalogueRowRef>>& kept) {
    // Sessions only take the table under the lock: held by this store alone,
    // nobody reads it, and it grows in place.
    if (!m_rows)
        m_rows = std::make_shared<Rows>();
    else if (m_rows.use_count() > 1)
        m_rows = std::make_shared<Rows>(*m_rows);
    for (const auto& [fontid, row] : kept) m_rows->add(fontid, row);
}

// The caller holds the mutex and passes an empty Forgotten declared before its lock, since the
// swap puts its contents into the store. Sessions still holding the old table keep it alive, but
// the new generation stops them handing anything over.
void KXCatalogueRowStore::clearLocked(Forgotten& old) {
    ++m_generation;
    old.rows.swap(m_rows);
    old.names.swap(m_names);
    old.answer.swap(m_answer);
    old.catalogue.swap(m_catalogue);
    old.ahead.swap(m_ahead);
    old.ready.swap(m_ready);
}

void KXCatalogueRowStore::beginChange() {
    Forgotten old;  // freed after the lock
    std::lock_guard lock(m_mutex);
    // A count, not a flag, so that overlapping changes keep the store closed until the last one
    // ends.
    ++m_changes;
    clearLocked(old);
}

void KXCatalogueRowStore::endChange() {
    Forgotten old;
    std::lock_guard lock(m_mutex);
    --m_changes;
    clearLocked(old);
}

void KXCatalogueRowStore::invalidate() {
    Forgotten old;
    std::lock_guard lock(m_mutex);
    clearLocked(old);
}

qsizetype KXCatalogueRowStore::size() const {
    std::lock_guard lock(m_mutex);
    return m_rows ? m_rows->count : 0;
}

// A change moves the number at both ends: a reader that saw 4 gets none while it runs and 6
// afterwards, so it can tell that its data is old.
std::optional<quint64> KXCatalogueRowStore::version() const {
    std::lock_guard lock(m_mutex);
    if (m_changes != 0) return std::nullopt;
    return m_generation;
}

std::shared_ptr<const KXCatalogueNameIndex> KXCatalogueRowStore::names() const {
    std::lock_guard lock(m_mutex);
    return m_names;
}

std::shared_ptr<const KXCatalogueRowStore::KeptAnswer> KXCatalogueRowStore::answer() const {
    std::lock_guard lock(m_mutex);
    return m_answer;
}

std::shared_ptr<const KXCatalogueRowStore::KeptCatalogue> KXCatalogueRowStore::catalogue() const {
    std::lock_guard lock(m_mutex);
    return m_catalogue;
}

std::shared_ptr<const KXCatalogueRowStore::KeptAnswer> KXCatalogueRowStore::ahead(const QString& key) const {
    std::lock_guard lock(m_mutex);
    if (!m_ahead || m_ahead->key != key) return nullptr;
    return m_ahead;
}

std::shared_ptr<const KXCatalogueRowStore::KeptAnswer> KXCatalogueRowStore::ahead() const {
    std::lock_guard lock(m_mutex);
    return m_ahead;
}

// Looks at the answer added last and gives up the store's reference to it, so a later call cannot
// hand out the same one.
std::shared_ptr<KXCatalogueRowStore::KeptAnswer> KXCatalogueRowStore::takeReady(const QString& key) {
    std::lock_guard lock(m_mutex);
    if (m_ready.empty() || m_ready.back()->key != key) return nullptr;
    std::shared_ptr<KeptAnswer> ready = std::move(m_ready.back());
    m_ready.pop_back();
    return ready;
}

int KXCatalogueRowStore::readyCount(const QString& key) const {
    std::lock_guard lock(m_mutex);
    return m_ready.empty() || m_ready.front()->key != key ? 0 : int(m_ready.size());
}
