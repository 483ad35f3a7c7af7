// Recently used fonts: the local archive and the service's list.

#include "Home/HomeData/KXRecentFonts.h"
#include "ServiceCore/DataCore/KXCatalogueContext.h"
#include "ServiceCore/DataCore/KXCatalogueMemoryContext.h"
#include "ServiceCore/DataCore/KXFileManager.h"
#include "standin/StandinServer.h"
#include "support/CatalogueFixture.h"
#include "support/LaterMarkers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Gives each test its own catalogue context as the current one and an archive without entries,
// since both the current context and the file are shared by the whole process.
class RecentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        KXCatalogueContext::setCurrent(context);
        // The archive is a file of the process's HOME: start without the uses an earlier test kept.
        KXFileManager::sharedKXFileManager().removeFileByPathkey(KXRecentFonts::kArchiveKey);
    }
    // The current context is global, so it is cleared lest the next test run with this one's user.
    void TearDown() override { KXCatalogueContext::setCurrent(nullptr); }

    // The key is written out instead of taken from kArchiveKey, so changing the constant fails
    // these tests. A missing archive reads as an empty map.
    static QVariantMap archive() {
        return KXFileManager::sharedKXFileManager()
            .returnDecryptDataByPathKey("recentFonts")
            .value_or(QVariantMap());
    }

    std::shared_ptr<KXCatalogueMemoryContext> context = std::make_shared<KXCatalogueMemoryContext>();
};

}  // namespace

TEST_F(RecentTest, UsesGoInFrontPerUserWithoutDeduplication) {
    KXRecentFonts::addRecentUsedFonts("9");
    EXPECT_TRUE(archive().isEmpty()) << "nothing without a signed-in user";

    context->setUser("u1", 2, false);
    // Each use goes to the front: "5", then "3,5", then "5,3,5". The second 5 stays beside the
    // first.
    for (const char* id : {"5", "3", "5"}) KXRecentFonts::addRecentUsedFonts(id);
    context->setUser("u2", 2, false);
    KXRecentFonts::addRecentUsedFonts("7");
    EXPECT_EQ(archive(), (QVariantMap{{"u1", "5,3,5"}, {"u2", "7"}}));
}

TEST_F(RecentTest, ConcurrentUsesAreAllKept) {
    context->setUser("u1", 2, false);
    std::vector<std::thread> writers;
    // Eight threads add 20 uses each, 160 in all, with distinct ids such as 0 to 19 and 700 to
    // 719. Adding a use reads the stored string and writes a longer one, so two overlapping calls
    // could lose an id unless they take turns.
    for (int t = 0; t < 8; ++t) {
        writers.emplace_back([t] {
            for (int i = 0; i < 20; ++i) KXRecentFonts::addRecentUsedFonts(QString::number(t * 100 + i));
        });
    }
    // The threads must have ended before the archive is read, or uses still being added would be
    // missing.
    for (auto& w : writers) w.join();
    // Only the number is checked, because the order in which the threads get their turn is open.
    EXPECT_EQ(archive().value("u1").toString().split(',').size(), 160);
}

TEST_F(RecentTest, ServiceRecentsKeepListedCatalogueFontsWithTheCatalogueInstallKind) {
    ASSERT_FALSE(testing_support::installStandardCatalogue().isEmpty());
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    StandinReply listed;
    // The ids come both as text and as numbers. 999 and 501 must be dropped, while 2584812 stays
    // although it is outside the catalogue. The is_install values of 103 and 101 are the opposite
    // of the catalogue's, to show which side wins.
    listed.data = QVariantMap{
        {"active_info",
         QVariantList{QVariantMap{{"fontid", "103"}, {"fontname", "服务端名称"}, {"is_install", 1}},
                      QVariantMap{{"fontid", 2584812}, {"fontname", "本机字体"}},
                      QVariantMap{{"fontid", 999}}, QVariantMap{{"fontid", 501}},
                      QVariantMap{{"fontid", 101}, {"is_install", 0}}}}};
    // A service error and an HTTP failure must still call back, with an empty list, or the caller
    // would wait forever.
    const struct {
        StandinReply reply;
        QList<int> ids;
    } cases[] = {
        {listed, {103, 2584812, 101}},
        {StandinReply::error(5, "busy"), {}},
        {StandinReply::status(500), {}},
    };
    for (const auto& c : cases) {
        standin->scriptAnswer("getUseFonts", c.reply);
        int calls = 0;
        std::vector<KXFontBaseModelPtr> fonts;
        // The callback writes to locals of this round of the loop, so the round may not end before
        // it has run.
        KXRecentFonts::GetRecentFontsData([&](std::vector<KXFontBaseModelPtr> result) {
            ++calls;
            fonts = std::move(result);
        });
        ASSERT_TRUE(waitUntil([&] { return calls > 0; }));
        testing_support::poolWorkDone();  // a second call would have been posted
        EXPECT_EQ(calls, 1);
        QList<int> ids;
        for (const auto& f : fonts) ids << f->fontid;
        EXPECT_EQ(ids, c.ids);
        // The records are checked only for the answer that lists fonts; the failed ones have none
        // to index.
        if (ids.size() == 3) {
            EXPECT_EQ(fonts[0]->is_install, 0) << "the catalogue's install kind replaces the service's";
            EXPECT_EQ(fonts[0]->fontname, "服务端名称") << "the rest is the service's record";
            EXPECT_EQ(fonts[1]->is_install, 1) << "fonts outside the catalogue install";
            EXPECT_EQ(fonts[1]->fontname, "本机字体");
            EXPECT_EQ(fonts[2]->is_install, 1);
        }
    }
}
