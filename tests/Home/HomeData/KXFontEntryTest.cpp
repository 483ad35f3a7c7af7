// Lists of entries: a replaced list is freed away from the main thread.

#include "Home/HomeData/KXFontEntry.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QThread>
#include <algorithm>
#include <atomic>
#include <functional>
#include <utility>

TEST(KXFontEntry, AReplacedListIsFreedOnAnotherThreadAndHeldRecordsSurvive) {
    std::atomic<QThread*> freedOn{nullptr};
    KXFontEntryList list;
    list.emplace_back(KXFontBaseModelPtr(new KXFontBaseModel, [&](KXFontBaseModel* p) {
        freedOn = QThread::currentThread();
        delete p;
    }));
    auto held = std::make_shared<KXFontBaseModel>();
    held->fontid = 9;
    list.emplace_back(held);
    std::weak_ptr<KXFontBaseModel> watch = list.front().first();

    releaseFontEntryListInBackground(std::move(list));
    ASSERT_TRUE(waitUntil([&] { return watch.expired(); }));
    EXPECT_NE(freedOn.load(), QThread::currentThread());
    EXPECT_EQ(held->fontid, 9) << "a record a row still holds stays";
}

namespace {

KXFontBaseModelPtr font(int fontid) {
    auto record = std::make_shared<KXFontBaseModel>();
    record->fontid = fontid;
    return record;
}

std::vector<int> ids(const KXFontSlots& slots) {
    std::vector<int> out;
    for (size_t i = 0; i < slots.size(); ++i) out.push_back(slots.fontid(i));
    return out;
}

}  // namespace

TEST(KXFontEntry, SlotsKeepTheirFontsAndOrderWhetherHeldInPlaceOrInAVector) {
    KXFontSlots slots;
    EXPECT_TRUE(slots.empty());
    slots.push_back(font(1));  // one, in place
    EXPECT_EQ(ids(slots), (std::vector<int>{1}));
    slots.insert(slots.begin(), KXFontSlots::Slot(font(2)));  // before it: two, in a vector
    slots.insert(slots.begin() + 1, KXFontSlots::Slot(font(3)));
    slots.push_back(font(4));
    EXPECT_EQ(ids(slots), (std::vector<int>{2, 3, 1, 4}));
    for (int id = 5; id < 2000; ++id) slots.push_back(font(id));
    EXPECT_EQ(slots.size(), 1999u);
    EXPECT_EQ(slots.fontid(1998), 1999);

    const KXFontSlots copy = slots;
    EXPECT_EQ(ids(copy), ids(slots));
    EXPECT_EQ(copy[0], slots[0]) << "a copy shares the records";
    KXFontSlots moved = std::move(slots);
    EXPECT_EQ(ids(moved), ids(copy));

    KXFontSlots one{font(7)};
    one.reserve(3);       // into a vector
    one.shrink_to_fit();  // and back in place
    EXPECT_EQ(ids(one), (std::vector<int>{7}));
    KXFontSlots other = one;
    other.push_back(font(8));
    EXPECT_EQ(ids(one), (std::vector<int>{7}));
    EXPECT_EQ(ids(other), (std::vector<int>{7, 8}));
    other = one;
    EXPECT_EQ(ids(other), (std::vector<int>{7}));
    other.clear();
    EXPECT_TRUE(other.empty());
}

namespace {

KXCatalogueRowRef row(int fontid) {
    KXCatalogueRow::Values values;
    values.fontid = fontid;
    return KXCatalogueRowRef::adopt(KXCatalogueRow::create(values, {}));
}

// The ids of each entry, in order.
std::vector<std::vector<int>> entryIds(const KXFontEntryList& list) {
    std::vector<std::vector<int>> out;
    for (const KXFontEntry& entry : list) out.push_back(ids(entry.fonts));
    return out;
}

}  // namespace

// A list a page let go of is made a copy of the list it was copied from
// again, without copying it: only while it still holds that list's rows.
TEST(KXFontEntry, AListLetGoOfIsRenewedAsACopyOnlyWhileItHoldsTheSameRows) {
    // 64 entries over 66 rows: entry 3 a family of three, the rest one each,
    // entry 5 read as recommended; a list of 64 may differ in 4 of them.
    std::vector<KXCatalogueRowRef> rows;
    for (int id = 1; id <= 66; ++id) rows.push_back(row(id));
    KXFontEntryList source;
    for (size_t r = 0; r < rows.size(); ++r) {
        KXFontEntry entry;
        entry.fonts.push_back(KXFontSlots::Slot(rows[r], source.size() == 5 ? KXFontSlots::Recommended : 0));
        if (source.size() == 3) {
            entry.fonts.push_back(KXFontSlots::Slot(rows[++r], 0));
            entry.fonts.push_back(KXFontSlots::Slot(rows[++r], 0));
        }
        source.push_back(std::move(entry));
    }
    ASSERT_EQ(source.size(), 64u);

    // As a page leaves one: records made and changed, a family's third font
    // put first (its former first keeping the family's size).
    auto shown = [&] {
        KXFontEntryList list = withOwnRecords(source);
        list[0].fonts[0]->is_seleted = true;
        list[3].fonts[0]->is_family_Expand = 1;
        KXFontSlots& family = list[3].fonts;
        family.keepFamilyNum(family.fontid(0), family.size());
        std::deque<KXFontSlots::Slot> slots = family.takeSlots();
        family.push_back(std::move(slots[2]));
        family.push_back(std::move(slots[0]));
        family.push_back(std::move(slots[1]));
        return list;
    };
    KXFontEntryList list = shown();
    const KXFontBaseModelPtr selected = list[0].fonts[0];
    ASSERT_TRUE(renewAsCopyOf(list, source));
    EXPECT_EQ(entryIds(list), entryIds(source));
    EXPECT_FALSE(list[0].fonts.made(0)) << "records made for the page are dropped";
    EXPECT_NE(list[0].fonts[0], selected);
    EXPECT_FALSE(list[0].fonts[0]->is_seleted);
    EXPECT_EQ(list[3].fonts[0]->familyNum, 3u);
    EXPECT_FALSE(list[3].fonts[0]->is_family_Expand);
    EXPECT_TRUE(list[5].fonts[0]->isRecommend);
    EXPECT_NE(list[5].fonts[0], source[5].fonts[0]) << "records of its own";

    // At the edge: the family and three entries more changed (4 in 64) are a
    // copy still; one more, and it is another list.
    for (const auto& [more, copy] : {std::pair{size_t(3), true}, std::pair{size_t(4), false}}) {
        SCOPED_TRACE(more + 1);
        KXFontEntryList edge = shown();
        for (size_t i = 10; i < 10 + more; ++i)
            edge[i] = KXFontEntry(KXFontSlots::Slot(row(900 + int(i)), 0));
        EXPECT_EQ(renewAsCopyOf(edge, source), copy);
        if (copy) EXPECT_EQ(entryIds(edge), entryIds(source));
    }

    // Another list than one copied from the source is left as it is.
    const struct {
        const char* what;
        std::function<void(KXFontEntryList&)> change;
    } others[] = {
        {"one entry fewer", [](KXFontEntryList& l) { l.pop_back(); }},
        {"the order reversed", [](KXFontEntryList& l) { std::reverse(l.begin(), l.end()); }},
        {"five entries of other rows",
         [&](KXFontEntryList& l) {
             for (size_t i = 10; i < 15; ++i) l[i] = KXFontEntry(KXFontSlots::Slot(row(900 + int(i)), 0));
         }},
        {"five entries read with other marks",
         [&](KXFontEntryList& l) {
             for (size_t i = 20; i < 25; ++i)
                 l[i] = KXFontEntry(KXFontSlots::Slot(rows[i + 2], KXFontSlots::Activated));
         }},
    };
    for (const auto& other : others) {
        SCOPED_TRACE(other.what);
        KXFontEntryList changed = shown();
        other.change(changed);
        const std::vector<std::vector<int>> before = entryIds(changed);
        EXPECT_FALSE(renewAsCopyOf(changed, source));
        EXPECT_EQ(entryIds(changed), before);
        const bool selectedKept = std::any_of(changed.begin(), changed.end(), [](const KXFontEntry& e) {
            return e.fonts.made(0) && e.fonts.made(0)->is_seleted;
        });
        EXPECT_TRUE(selectedKept) << "its records stay";
    }
}
