// Lists of entries: a replaced list is freed away from the main thread.

#include "Home/HomeData/KXFontEntry.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QThread>
#include <atomic>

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
    one.reserve(3);  // into a vector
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
