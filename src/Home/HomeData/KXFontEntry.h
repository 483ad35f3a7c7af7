#pragma once
// One entry of a catalogue result list: a single record, or a family of two or
// more records whose first record carries the family size in familyNum.

#include "Home/HomeData/KXCatalogueRow.h"
#include "Home/HomeData/KXFontBaseModel.h"
#include "Platform/Dispatch/Dispatch.h"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

// The records of one entry. A font read from the catalogue starts as its
// shared catalogue row and gets its full record the first time something asks
// for it; every later ask gets the same record. So a list of tens of thousands
// of fonts costs a few bytes per font until its rows are touched, and two lists
// over the same fonts share the rows. A copy of an entry makes the records of
// its source first, so a copy and its source share their records.
class KXFontSlots {
  public:
    // The marks a list read a row with.
    enum Mark : uintptr_t { Recommended = 1, Activated = 2 };

    class Slot {
      public:
        explicit Slot(KXFontBaseModelPtr record) : m_record(std::move(record)) {}
        Slot(KXCatalogueRowRef row, uintptr_t marks);
        // A copy shares the record only if it is made already (KXFontSlots
        // makes them before it copies its slots).
        Slot(const Slot& other);
        Slot(Slot&& other) noexcept;
        Slot& operator=(Slot other) noexcept;
        ~Slot();

        // Made under a lock on first use; familyNum is what the record gets then.
        const KXFontBaseModelPtr& record(quint64 familyNum) const;
        // The record if something has asked for it already, else null.
        KXFontBaseModelPtr madeRecord() const;
        // The catalogue row behind the slot, if it was read from the catalogue.
        const KXCatalogueRow* row() const { return reinterpret_cast<const KXCatalogueRow*>(m_row & ~kMarks); }
        uintptr_t marks() const { return m_row & kMarks; }
        int fontid() const;
        // Drops the record made of a catalogue row: the next ask makes it again.
        void forgetRecord() {
            if (row()) m_record.reset();
        }

      private:
        static constexpr uintptr_t kMarks = 3;
        uintptr_t m_row = 0;  // the row's address (counted) and the marks in its low bits
        mutable KXFontBaseModelPtr m_record;
    };

    class const_iterator {
      public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = KXFontBaseModelPtr;
        using difference_type = std::ptrdiff_t;
        using pointer = const KXFontBaseModelPtr*;
        using reference = const KXFontBaseModelPtr&;

        const_iterator() = default;
        const_iterator(const KXFontSlots* slots, size_t index) : m_slots(slots), m_index(index) {}
        reference operator*() const { return (*m_slots)[m_index]; }
        pointer operator->() const { return &(*m_slots)[m_index]; }
        reference operator[](difference_type n) const {
            return (*m_slots)[size_t(difference_type(m_index) + n)];
        }
        const_iterator& operator++() {
            ++m_index;
            return *this;
        }
        const_iterator operator++(int) {
            auto t = *this;
            ++m_index;
            return t;
        }
        const_iterator& operator--() {
            --m_index;
            return *this;
        }
        const_iterator operator--(int) {
            auto t = *this;
            --m_index;
            return t;
        }
        const_iterator& operator+=(difference_type n) {
            m_index = size_t(difference_type(m_index) + n);
            return *this;
        }
        const_iterator& operator-=(difference_type n) { return *this += -n; }
        friend const_iterator operator+(const_iterator i, difference_type n) { return i += n; }
        friend const_iterator operator+(difference_type n, const_iterator i) { return i += n; }
        friend const_iterator operator-(const_iterator i, difference_type n) { return i -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
            return difference_type(a.m_index) - difference_type(b.m_index);
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) {
            return a.m_index == b.m_index;
        }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) {
            return a.m_index <=> b.m_index;
        }
        size_t index() const { return m_index; }

      private:
        const KXFontSlots* m_slots = nullptr;
        size_t m_index = 0;
    };
    using iterator = const_iterator;
    using value_type = KXFontBaseModelPtr;
    using size_type = size_t;

    KXFontSlots() = default;
    KXFontSlots(std::initializer_list<KXFontBaseModelPtr> records);
    KXFontSlots(const std::vector<KXFontBaseModelPtr>& records);
    KXFontSlots(const KXFontSlots& other);
    KXFontSlots(KXFontSlots&&) noexcept = default;
    KXFontSlots& operator=(const KXFontSlots& other);
    KXFontSlots& operator=(KXFontSlots&&) noexcept = default;

    size_t size() const { return m_slots.size(); }
    bool empty() const { return m_slots.empty(); }
    const KXFontBaseModelPtr& operator[](size_t i) const { return m_slots[i].record(familyNumAt(i)); }
    const KXFontBaseModelPtr& front() const { return (*this)[0]; }
    const KXFontBaseModelPtr& back() const { return (*this)[m_slots.size() - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_slots.size()}; }

    // The record of a font if something has asked for it already, else null:
    // a record nobody asked for holds its catalogue values only.
    KXFontBaseModelPtr made(size_t i) const { return m_slots[i].madeRecord(); }
    // The id of a font without making its record.
    int fontid(size_t i) const { return m_slots[i].fontid(); }
    const Slot& slot(size_t i) const { return m_slots[i]; }

    void push_back(KXFontBaseModelPtr record) { m_slots.emplace_back(std::move(record)); }
    void push_back(Slot slot) { m_slots.push_back(std::move(slot)); }
    void insert(const_iterator at, Slot slot) { m_slots.insert(at.index(), std::move(slot)); }
    void insert(const_iterator at, KXFontBaseModelPtr record) { insert(at, Slot(std::move(record))); }
    // Before a font takes first place: the font of that id, first until now,
    // keeps the family size it carried (its record gets it when it is made).
    void keepFamilyNum(int fontid, quint64 familyNum);
    // Moves the slots out, in order (what is kept of former firsts stays).
    std::deque<Slot> takeSlots();
    void reserve(size_t n) { m_slots.reserve(n); }
    void shrink_to_fit() { m_slots.shrink_to_fit(); }
    void clear() { m_slots.clear(); }

    // A copy over the same catalogue rows whose records are its own, made when
    // first asked for (a record made outside the catalogue is copied). Makes
    // no record of this list.
    KXFontSlots withOwnRecords() const;
    // The same catalogue rows read with the same marks, in the same order,
    // and the same fonts that lost first place: withOwnRecords of either
    // makes the same records. Makes no record.
    bool sameRowsAs(const KXFontSlots& other) const;
    // Drops the records made of catalogue rows: the next asks make them again.
    void forgetRecords() {
        for (Slot& s : m_slots) s.forgetRecord();
    }

    // Every record (made now where needed).
    std::vector<KXFontBaseModelPtr> records() const { return {begin(), end()}; }
    operator std::vector<KXFontBaseModelPtr>() const { return records(); }
    // The same records in the same order.
    friend bool operator==(const KXFontSlots& a, const KXFontSlots& b);

  private:
    // The slots of a list entry: one in place (most entries hold one font, and
    // a list of 200,000 entries then makes no allocation of its own per entry),
    // two or more in a vector.
    class Store {
      public:
        Store() noexcept {}
        Store(const Store& other) { copyFrom(other); }
        Store(Store&& other) noexcept { moveFrom(std::move(other)); }
        Store& operator=(const Store& other) {
            if (this != &other) {
                clear();
                copyFrom(other);
            }
            return *this;
        }
        Store& operator=(Store&& other) noexcept {
            if (this != &other) {
                clear();
                moveFrom(std::move(other));
            }
            return *this;
        }
        ~Store() { clear(); }

        size_t size() const { return m_kind == Kind::Many ? m_many.size() : m_kind == Kind::One ? 1 : 0; }
        bool empty() const { return size() == 0; }
        const Slot* begin() const { return m_kind == Kind::Many ? m_many.data() : &m_one; }
        const Slot* end() const { return begin() + size(); }
        Slot* begin() { return m_kind == Kind::Many ? m_many.data() : &m_one; }
        Slot* end() { return begin() + size(); }
        const Slot& operator[](size_t i) const { return begin()[i]; }
        const Slot& front() const { return *begin(); }

        template <class... Args>
        void emplace_back(Args&&... args) {
            if (m_kind == Kind::None) {
                new (&m_one) Slot(std::forward<Args>(args)...);
                m_kind = Kind::One;
                return;
            }
            if (m_kind == Kind::One) toMany(2);
            m_many.emplace_back(std::forward<Args>(args)...);
        }
        void push_back(Slot slot) { emplace_back(std::move(slot)); }
        void insert(size_t at, Slot slot) {
            if (at == size()) return push_back(std::move(slot));
            if (m_kind == Kind::One) toMany(2);
            m_many.insert(m_many.begin() + std::ptrdiff_t(at), std::move(slot));
        }
        void reserve(size_t n) {
            if (n > 1) toMany(n);
        }
        void shrink_to_fit() {
            if (m_kind != Kind::Many) return;
            if (m_many.size() > 1) return m_many.shrink_to_fit();
            std::vector<Slot> few = std::move(m_many);
            clear();
            if (!few.empty()) emplace_back(std::move(few.front()));
        }
        void clear() {
            if (m_kind == Kind::One) m_one.~Slot();
            if (m_kind == Kind::Many) m_many.~vector();
            m_kind = Kind::None;
        }

      private:
        enum class Kind : uint8_t { None, One, Many };
        // From none or one slot to a vector (a vector then grows as vectors do).
        void toMany(size_t capacity) {
            if (m_kind == Kind::Many) return m_many.reserve(capacity);
            std::vector<Slot> many;
            many.reserve(std::max<size_t>(capacity, 2));
            if (m_kind == Kind::One) many.push_back(std::move(m_one));
            clear();
            new (&m_many) std::vector<Slot>(std::move(many));
            m_kind = Kind::Many;
        }
        void copyFrom(const Store& other) {
            if (other.m_kind == Kind::One) new (&m_one) Slot(other.m_one);
            if (other.m_kind == Kind::Many) new (&m_many) std::vector<Slot>(other.m_many);
            m_kind = other.m_kind;
        }
        void moveFrom(Store&& other) noexcept {
            if (other.m_kind == Kind::One) new (&m_one) Slot(std::move(other.m_one));
            if (other.m_kind == Kind::Many) new (&m_many) std::vector<Slot>(std::move(other.m_many));
            m_kind = other.m_kind;
            other.clear();
        }

        union {
            Slot m_one;
            std::vector<Slot> m_many;
        };
        Kind m_kind = Kind::None;
    };

    quint64 familyNumAt(size_t i) const;

    Store m_slots;
    // Fonts that lost first place, with the family size they carried (rare).
    std::unique_ptr<std::vector<std::pair<int, quint64>>> m_formerFirsts;
};

class KXFontEntry {
  public:
    KXFontEntry() = default;
    explicit KXFontEntry(KXFontBaseModelPtr font) { fonts.push_back(std::move(font)); }
    explicit KXFontEntry(KXFontSlots::Slot slot) { fonts.push_back(std::move(slot)); }

    bool isFamily() const { return fonts.size() > 1; }
    const KXFontBaseModelPtr& first() const { return fonts.front(); }
    // Number of records: a family counts its records, a single record 1.
    size_t count() const { return fonts.size(); }

    KXFontSlots fonts;
};

using KXFontEntryList = std::vector<KXFontEntry>;

// Another list's rows for a list of its own: the same catalogue rows, records
// and their view state (selection, expansion, progress) apart.
KXFontEntryList withOwnRecords(const KXFontEntryList& rows);

// Makes list what withOwnRecords(source) makes when it holds the same rows
// as source, entry by entry (see sameRowsAs), in all but a few entries: its
// records are dropped, so the next asks make them afresh, and those few are
// copied again. Cheaper than a copy: the rows of the rest are not touched.
// False, with list left as it was, otherwise.
bool renewAsCopyOf(KXFontEntryList& list, const KXFontEntryList& source);

// Something that hands lists out again (an answer made ahead of its reads)
// and so can use a list a newer one replaced rather than make one more:
// true when it took the list (moved it out).
using KXReplacedListTaker = std::function<bool(KXFontEntryList&)>;
// Offers every list released in the background to taker while owner lives.
void addReplacedListTaker(std::weak_ptr<const void> owner, KXReplacedListTaker taker);

// Frees a list that a newer one replaced on a pool thread: tens of thousands
// of records take tens of milliseconds to free, too long for the main thread.
// Records that rows still hold stay alive with them. A taker may take it instead.
void releaseFontEntryListInBackground(KXFontEntryList list);
