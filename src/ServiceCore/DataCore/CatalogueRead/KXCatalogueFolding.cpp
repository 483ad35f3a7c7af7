#include "ServiceCore/DataCore/CatalogueRead/KXCatalogueFolding.h"

#include <deque>
#include <unordered_map>

namespace KXCatalogueRead {

namespace {

// Folds records of one family into the entry of its first record, given the
// entry of each font (see entriesOf). One folder per share of the entries.
class FamilyFolder {
  public:
    FamilyFolder(KXFontEntryList& out, const MarkSets& marks, std::vector<int>& firstIds)
        : m_out(out), m_marks(marks), m_firstIds(firstIds) {}

    // The font as the next of its entry; the entry's first font with the
    // number of fonts the entry gets, which it is made for at once.
    void add(ReadFont font, size_t entry, bool first, uint32_t size) {
        KXFontSlots& slots = m_out[entry].fonts;
        int& firstId = m_firstIds[entry];
        if (first) {
            firstId = font.fontid;
            slots.push_back(std::move(font).slot());
            slots.reserve(size);
            return;
        }
        const bool recommended = font.recommended();
        const bool atEnd = m_marks.webFamily.contains(font.fontid) || (!recommended && !font.sortDefault);
        auto open = m_opened.find(entry);
        if (atEnd) {
            if (open == m_opened.end())
                slots.push_back(std::move(font).slot());
            else
                open->second.push_back(std::move(font).slot());
            return;
        }
        if (open == m_opened.end() && slots.size() < kShiftedInPlace) {
            const bool afterRecommended =
                !recommended && (slots.slot(0).marks() & KXFontSlots::Recommended) != 0;
            if (!afterRecommended) {
                // A record that loses first place keeps the family size it carried.
                if (slots.size() > 1) slots.keepFamilyNum(firstId, slots.size());
                firstId = font.fontid;
            }
            slots.insert(slots.begin() + (afterRecommended ? 1 : 0), std::move(font).slot());
            return;
        }
        // A font going before the others of a large family: its fonts wait in
        // a deque until the read ends, so that they are not all shifted each time.
        if (open == m_opened.end()) open = m_opened.emplace(entry, slots.takeSlots()).first;
        std::deque<KXFontSlots::Slot>& fonts = open->second;
        const bool afterRecommended = !recommended && (fonts.front().marks() & KXFontSlots::Recommended) != 0;
        if (!afterRecommended && fonts.size() > 1) slots.keepFamilyNum(firstId, fonts.size());
        if (afterRecommended) {
            KXFontSlots::Slot recommendedFirst = std::move(fonts.front());
            fonts.pop_front();
            fonts.push_front(std::move(font).slot());
            fonts.push_front(std::move(recommendedFirst));
        } else {
            firstId = font.fontid;
            fonts.push_front(std::move(font).slot());
        }
    }

    // Puts the fonts of the families waiting in deques into their entries.
    void finish() {
        for (auto& [entry, fonts] : m_opened) {
            KXFontSlots& slots = m_out[entry].fonts;
            slots.reserve(fonts.size());
            for (KXFontSlots::Slot& slot : fonts) slots.push_back(std::move(slot));
        }
        m_opened.clear();
    }

  private:
    static constexpr size_t kShiftedInPlace = 64;  // fonts of a family shifted in place

    KXFontEntryList& m_out;
    const MarkSets& m_marks;
    std::vector<int>& m_firstIds;                                        // by entry: the font first in it
    std::unordered_map<size_t, std::deque<KXFontSlots::Slot>> m_opened;  // by entry
};

}  // namespace

KXFontEntryList entriesOf(Scratch<ReadFont>& fonts, const Scratch<uint32_t>& order,
                          const Scratch<uint32_t>* families, uint32_t familyCount,
                          const MarkSets& marks) {
    KXFontEntryList entries;
    if (!families) {
        entries.reserve(order.size());
        for (uint32_t i : order) entries.emplace_back(std::move(fonts[i]).slot());
        return entries;
    }
    // Each font's entry, the first of each entry marked, and each entry's
    // size: the entries are made at their sizes, never grown or shrunk, and
    // apart from each other.
    constexpr uint32_t kNone = ~uint32_t(0);
    constexpr uint32_t kFirst = uint32_t(1) << 31;
    Scratch<uint32_t> entryOfFamily(familyCount, kNone);
    Scratch<uint32_t> entryAt(order.size());
    Scratch<uint32_t> sizes;
    sizes.reserve(order.size());
    for (size_t k = 0; k < order.size(); ++k) {
        const uint32_t family = (*families)[order[k]];
        uint32_t entry = family == KXFamilyNumbers::kNoFamily ? kNone : entryOfFamily[family];
        if (entry == kNone) {
            entry = uint32_t(sizes.size());
            if (family != KXFamilyNumbers::kNoFamily) entryOfFamily[family] = entry;
            sizes.push_back(1);
            entryAt[k] = entry | kFirst;
        } else {
            ++sizes[entry];
            entryAt[k] = entry;
        }
    }
    entries.resize(sizes.size());
    std::vector<int> firstIds(sizes.size());
    // Shares of the entries in blocks, each folded by a thread of its own.
    constexpr uint32_t kBlockShift = 8;
    const int shares = sharesFor(order.size());
    runShares(shares, [&](int share) {
        FamilyFolder folder(entries, marks, firstIds);
        for (size_t k = 0; k < order.size(); ++k) {
            const uint32_t entry = entryAt[k] & ~kFirst;
            if (int((entry >> kBlockShift) % uint32_t(shares)) != share) continue;
            folder.add(std::move(fonts[order[k]]), entry, (entryAt[k] & kFirst) != 0, sizes[entry]);
        }
        folder.finish();
    });
    return entries;
}

}  // namespace KXCatalogueRead
