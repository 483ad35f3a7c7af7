// The kept catalogue list: a refresh reads the file only when the file or the
// list's order has changed since the kept rows were read; otherwise its
// answer is the kept rows themselves. Reads are seen as openings of the
// catalogue file (every read opens its own connection).

#include "Home/HomeListView/KXCloudFonts.h"

#include "Platform/Paths/KXPaths.h"
#include "ServiceCore/DataCore/KXBaseDBManager.h"
#include "ServiceCore/DataCore/KXCatalogueMemoryContext.h"
#include "support/CatalogueFixture.h"
#include "support/FileOpenings.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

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
    EXPECT_GT(openings.take(), 0) << "a changed file is read";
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
