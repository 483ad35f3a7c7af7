/*
 * Keeps the fonts of list rows as slots, each holding a catalogue row plus a few mark bits, or a
 * record made elsewhere, and makes the record of a catalogue row only when it is asked for. Plain
 * copies share records with their source, while withOwnRecords() gives lists whose records are
 * separate. A list given up is freed in the background after registered takers have been offered
 * it, and renewAsCopyOf() can turn an old list into a copy of another by replacing only the few
 * entries that differ.
 */
#include "Home/HomeData/KXFontEntry.h"

#include <functional>
#include <mutex>

namespace {

// Records are made under one of a few locks, chosen by the slot's address:
// lists are read by one thread at a time, so the locks are almost never contended.
std::mutex& fontSlotLock(const void* slot) {
    static std::mutex locks[32];
    // Different slots can fall on the same lock, so code holding one must not ask for another
    // slot's. A hash of 0x1230 shifted by 4 is 0x123, or 291, and 291 % 32 picks lock 3.
    return locks[(std::hash<const void*>{}(slot) >> 4) % 32];
}

}  // namespace

// The marks share one word with the row pointer, which works only while kMarks covers bits that
// are zero in a row's address. release() hands the row's reference to the slot, and the destructor
// gives it back.
KXFontSlots::Slot::Slot(KXCatalogueRowRef row, uintptr_t marks)
    : m_row(reinterpret_cast<uintptr_t>(row.release()) | (marks & kMarks)) {}

// A record already made is shared; one not yet made stays unmade, and each slot would then make
// its own. The extra ref() balances the copy's destructor.
KXFontSlots::Slot::Slot(const Slot& other) : m_row(other.m_row), m_record(other.madeRecord()) {
    if (const KXCatalogueRow* r = row()) r->ref();
}

KXFontSlots::Slot::Slot(Slot&& other) noexcept
    : m_row(std::exchange(other.m_row, 0)), m_record(std::move(other.m_record)) {}

KXFontSlots::Slot& KXFontSlots::Slot::operator=(Slot other) noexcept {
    std::swap(m_row, other.m_row);
    std::swap(m_record, other.m_record);
    return *this;
}

KXFontSlots::Slot::~Slot() {
    if (const KXCatalogueRow* r = row()) r->deref();
}

const KXFontBaseModelPtr& KXFontSlots::Slot::record(quint64 familyNum) const {
    const KXCatalogueRow* r = row();
    if (!r) return m_record;  // made outside the catalogue: never changes
    std::lock_guard lock(fontSlotLock(this));
    // familyNum counts only for the call that makes the record; while the slot holds it, later
    // calls get the same record whatever they pass.
    if (!m_record) m_record = r->makeRecord(marks() & Recommended, marks() & Activated, familyNum);
    return m_record;
}

KXFontBaseModelPtr KXFontSlots::Slot::madeRecord() const {
    if (!row()) return m_record;
    std::lock_guard lock(fontSlotLock(this));
    return m_record;
}

int KXFontSlots::Slot::fontid() const {
    if (const KXCatalogueRow* r = row()) return r->values().fontid;
    return m_record ? m_record->fontid : 0;
}

KXFontSlots::KXFontSlots(std::initializer_list<KXFontBaseModelPtr> records) {
    m_slots.reserve(records.size());
    for (const KXFontBaseModelPtr& r : records) m_slots.emplace_back(r);
}

KXFontSlots::KXFontSlots(const std::vector<KXFontBaseModelPtr>& records) {
    m_slots.reserve(records.size());
    for (const KXFontBaseModelPtr& r : records) m_slots.emplace_back(r);
}

KXFontSlots::KXFontSlots(const KXFontSlots& other) {
    // The source's records first (with the family sizes they get).
    for (size_t i = 0; i < other.size(); ++i) other[i];
    // Copying slots shares only records that exist, which is why the loop above comes first;
    // otherwise source and copy would each make their own later and not share transfer state.
    m_slots = other.m_slots;
    if (other.m_formerFirsts)
        m_formerFirsts = std::make_unique<std::vector<std::pair<int, quint64>>>(*other.m_formerFirsts);
}

KXFontSlots KXFontSlots::withOwnRecords() const {
    KXFontSlots out;
    out.m_slots.reserve(m_slots.size());
    for (const Slot& s : m_slots) {
        if (const KXCatalogueRow* r = s.row()) {
            // The new slot's destructor will drop a reference, so one is taken here first. Its
            // record is left unmade, which is what separates it from this slot's.
            r->ref();
            out.m_slots.emplace_back(KXCatalogueRowRef::adopt(const_cast<KXCatalogueRow*>(r)), s.marks());
        } else {
            const KXFontBaseModelPtr record = s.madeRecord();
            out.m_slots.emplace_back(record ? record->copy() : KXFontBaseModelPtr());
        }
    }
    if (m_formerFirsts)
        out.m_formerFirsts = std::make_unique<std::vector<std::pair<int, quint64>>>(*m_formerFirsts);
    return out;
}

KXFontEntryList withOwnRecords(const KXFontEntryList& rows) {
    KXFontEntryList out;
    out.reserve(rows.size());
    for (const KXFontEntry& e : rows) {
        KXFontEntry copy;
        copy.fonts = e.fonts.withOwnRecords();
        out.push_back(std::move(copy));
    }
    return out;
}

bool KXFontSlots::sameRowsAs(const KXFontSlots& other) const {
    if (m_slots.size() != other.m_slots.size() || bool(m_formerFirsts) != bool(other.m_formerFirsts) ||
        (m_formerFirsts && *m_formerFirsts != *other.m_formerFirsts))
        return false;
    for (size_t i = 0; i < m_slots.size(); ++i) {
        const Slot& a = m_slots[i];
        const Slot& b = other.m_slots[i];
        // Two slots without a row never match, even when they hold the same record.
        if (!a.row() || a.row() != b.row() || a.marks() != b.marks()) return false;
    }
    return true;
}

bool renewAsCopyOf(KXFontEntryList& list, const KXFontEntryList& source) {
    if (list.size() != source.size()) return false;
    // A page changes only the entries it shows (a family another font of
    // which it put first): more than a few changed, and it is another list.
    const size_t fewChanged = list.size() / 16;
    // For 160 entries fewChanged is 10, so the eleventh difference ends the attempt; below 16
    // entries none may differ. Nothing is changed before all entries are compared, so an answer of
    // false leaves the list as it was.
    std::vector<size_t> changed;
    for (size_t i = 0; i < list.size(); ++i)
        if (!list[i].fonts.sameRowsAs(source[i].fonts)) {
            if (changed.size() == fewChanged) return false;
            changed.push_back(i);
        }
    for (KXFontEntry& entry : list) entry.fonts.forgetRecords();
    for (const size_t i : changed) list[i].fonts = source[i].fonts.withOwnRecords();
    return true;
}

namespace {

struct ReplacedListTaker {
    std::weak_ptr<const void> owner;
    KXReplacedListTaker take;
};

std::mutex g_takersMutex;

// Never freed: a list may be released while the process ends.
std::vector<ReplacedListTaker>& takers() {
    static auto* all = new std::vector<ReplacedListTaker>;
    return *all;
}

// True when a taker took the list.
bool offerReplacedList(KXFontEntryList& list) {
    std::vector<KXReplacedListTaker> live;
    {
        // The takers are copied under the lock and called without it, so a taker may itself call
        // addReplacedListTaker without a deadlock.
        std::lock_guard lock(g_takersMutex);
        for (const ReplacedListTaker& taker : takers())
            if (!taker.owner.expired()) live.push_back(taker.take);
    }
    for (const KXReplacedListTaker& take : live)
        if (take(list)) return true;
    return false;
}

}  // namespace

void addReplacedListTaker(std::weak_ptr<const void> owner, KXReplacedListTaker taker) {
    std::lock_guard lock(g_takersMutex);
    std::erase_if(takers(), [](const ReplacedListTaker& t) { return t.owner.expired(); });
    takers().push_back({std::move(owner), std::move(taker)});
}

void releaseFontEntryListInBackground(KXFontEntryList list) {
    if (list.empty()) return;
    auto doomed = std::make_shared<KXFontEntryList>(std::move(list));
    Dispatch::async(Dispatch::Priority::Background, [doomed = std::move(doomed)]() mutable {
        // The answer does not matter here: whatever a taker leaves in the list is freed by the
        // reset, inside this background task.
        offerReplacedList(*doomed);
        doomed.reset();
    });
}

quint64 KXFontSlots::familyNumAt(size_t i) const {
    // In a row of 5 fonts the first answers 5 and the others 0, unless a number was kept for their
    // font id; a lone font answers 0.
    if (i == 0) return m_slots.size() > 1 ? m_slots.size() : 0;
    if (m_formerFirsts) {
        const int id = m_slots[i].fontid();
        for (const auto& [fontid, count] : *m_formerFirsts)
            if (fontid == id) return count;
    }
    return 0;
}

void KXFontSlots::keepFamilyNum(int fontid, quint64 familyNum) {
    if (!m_formerFirsts) m_formerFirsts = std::make_unique<std::vector<std::pair<int, quint64>>>();
    m_formerFirsts->emplace_back(fontid, familyNum);
}

std::deque<KXFontSlots::Slot> KXFontSlots::takeSlots() {
    std::deque<Slot> taken;
    for (Slot& slot : m_slots) taken.push_back(std::move(slot));
    // Only the slots go; m_formerFirsts stays, so the numbers kept by font id remain with this
    // object.
    m_slots.clear();
    return taken;
}

KXFontSlots& KXFontSlots::operator=(const KXFontSlots& other) {
    if (this != &other) *this = KXFontSlots(other);
    return *this;
}

bool operator==(const KXFontSlots& a, const KXFontSlots& b) {
    if (a.size() != b.size()) return false;
    // Order counts: the same fonts with another one put first are not equal.
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}
