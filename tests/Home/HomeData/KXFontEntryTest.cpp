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
