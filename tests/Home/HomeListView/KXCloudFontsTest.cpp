// The kept catalogue list: a refresh reads the file only when the file or the
// list's order has changed since the kept rows were read; otherwise its
// answer is the kept rows themselves. Reads are seen as openings of the
// catalogue file (every read opens its own connection).

#include "Home/HomeListView/KXCloudFonts.h"

#include "Platform/Paths/KXPaths.h"
#include "ServiceCore/DataCore/KXBaseDBManager.h"
#include "ServiceCore/DataCore/KXCatalogueMemoryContext.h"
#include "support/CatalogueFixture.h"
#include "support/CatalogueReadAnswered.h"
#include "support/FileOpenings.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>

#include <optional>

namespace {

class KeptCatalogueTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(testing_support::installStandardCatalogue().isEmpty());
        KXCatalogueContext::setCurrent(context);
        KXCloudFonts::clear();
    }
    void TearDown() override {
        KXCloudFonts::clear();
        KXCatalogueContext::setCurrent(nullptr);
    }

    // The answer of one refresh, as the list receives it.
    KXCloudFonts::Shared refresh() {
        QObject receiver;
        std::optional<KXCloudFonts::Shared> answer;
        KXCloudFonts::refreshInBackground(&receiver, [&](KXCloudFonts::Shared rows) { answer = rows; });
        EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }));
        return answer.value_or(nullptr);
    }
    // Renames a font through the program's update (which runs before it returns).
    void rename(int fontid, const QString& name) {
        bool ok = false;
        KXBaseDBManager::shareDBManager().updateDataWithdDatas(
            {QVariantMap{{"fontid", fontid}, {"fontname", name}, {"sort_name", "qingliu"}}},
            [&](bool r) { ok = r; });
        ASSERT_TRUE(ok);
    }
    static QString nameOf(const KXCloudFonts::Shared& rows, int fontid) {
        for (const KXFontEntry& e : *rows)
            for (const KXFontBaseModelPtr& f : e.fonts)
                if (f->fontid == fontid) return f->fontname;
        return {};
    }

    std::shared_ptr<KXCatalogueMemoryContext> context = std::make_shared<KXCatalogueMemoryContext>();
};

}  // namespace

TEST_F(KeptCatalogueTest, ARefreshReadsTheFileOnlyWhenTheFileOrTheOrderChanged) {
    rename(101, "青柳隶书 一");  // also lets the file's one-time upkeep end first
    const KXCloudFonts::Shared first = refresh();
    ASSERT_TRUE(first);
    EXPECT_EQ(first.get(), KXCloudFonts::get().get());

    FileOpenings openings(KXPaths::catalogueFile());
    ASSERT_TRUE(openings.watching());
    for (int again = 0; again < 2; ++again) {
        EXPECT_EQ(refresh().get(), first.get()) << "the kept rows themselves";
        EXPECT_EQ(openings.take(), 0) << "the unchanged file is not read again";
    }

    rename(101, "青柳隶书 二");
    openings.take();
    const KXCloudFonts::Shared updated = refresh();
    EXPECT_GT(openings.takeReads(), 0) << "a changed file is read";
    ASSERT_TRUE(updated);
    EXPECT_NE(updated.get(), first.get());
    EXPECT_EQ(updated.get(), KXCloudFonts::get().get());
    EXPECT_EQ(nameOf(updated, 101), "青柳隶书 二");
    EXPECT_EQ(nameOf(first, 101), "青柳隶书 一") << "the rows read before stay as read";

    context->setRecommendation("601", "", "");
    const KXCloudFonts::Shared reordered = refresh();
    EXPECT_EQ(openings.take(), 0) << "another order is made from the rows read, not from the file";
    ASSERT_TRUE(reordered);
    EXPECT_NE(reordered.get(), updated.get());
    EXPECT_EQ(testing_support::firstIds(*reordered).value(0), 601);

    KXCloudFonts::set(KXFontEntryList(*reordered));
    const KXCloudFonts::Shared unstamped = KXCloudFonts::get();
    const KXCloudFonts::Shared answered = refresh();
    ASSERT_TRUE(answered);
    EXPECT_NE(answered.get(), unstamped.get()) << "a list kept without a read of its own is answered anew";
    EXPECT_EQ(testing_support::entryIds(*answered), testing_support::entryIds(*reordered));
}

// Refreshes asked while one reads share one read after it: never two reads of
// the whole catalogue side by side, and each caller gets a read begun after
// it asked (a change made meanwhile is in its answer).
TEST_F(KeptCatalogueTest, RefreshesAskedWhileOneReadsShareOneReadAfterIt) {
    rename(101, "青柳隶书 一");  // the file's one-time upkeep ends first
    FileOpenings openings(KXPaths::catalogueFile());
    ASSERT_TRUE(openings.watching());
    QObject receiver;
    std::vector<KXCloudFonts::Shared> answers;
    auto ask = [&] {
        KXCloudFonts::refreshInBackground(&receiver,
                                          [&](KXCloudFonts::Shared rows) { answers.push_back(rows); });
    };
    // The first read opens the file and answers; its answer reaches the main
    // thread only when events run, so the later callers ask while it is at hand.
    ask();
    int opened = 0;
    for (QElapsedTimer clock; !clock.isValid() || (opened == 0 && clock.elapsed() < 10000);) {
        if (!clock.isValid()) clock.start();
        QThread::msleep(5);
        opened += openings.takeReads();
    }
    ASSERT_GT(opened, 0);
    QThread::msleep(300);
    ask();
    ask();
    // The main thread stays busy meanwhile, as at start: a read begun at once
    // for a later caller would read the file before the first answer is kept.
    QThread::msleep(300);
    ASSERT_TRUE(waitUntil([&] { return answers.size() == 3; }));
    testing_support::catalogueReadsAskedSoFarAnswered();
    EXPECT_EQ(answers.size(), 3u) << "one answer per caller";
    for (const KXCloudFonts::Shared& rows : answers) {
        ASSERT_TRUE(rows);
        EXPECT_EQ(rows.get(), answers[0].get())
            << "the later callers answered by one read of the unchanged file";
    }
    EXPECT_EQ(KXCloudFonts::get().get(), answers[0].get()) << "no second read made the list again";

    answers.clear();
    ask();
    rename(101, "青柳隶书 二");
    ask();
    ASSERT_TRUE(waitUntil([&] { return answers.size() == 2; }));
    ASSERT_TRUE(answers[1]);
    EXPECT_EQ(nameOf(answers[1], 101), "青柳隶书 二") << "asked after the change: a read begun after it";
    EXPECT_EQ(KXCloudFonts::get().get(), answers[1].get());
}
