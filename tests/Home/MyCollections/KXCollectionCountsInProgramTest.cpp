// A collection's counters as the user meets them in the main window: its card
// on the recommended collections, its detail page opened from the card, and the
// same after following it there; against the stand-in's demo account, which
// counts the follows.

#include "Home/Collections/KXHomeRecomDetailTopCell.h"
#include "Home/Collections/KXHomeRecomDetailView.h"
#include "Home/Collections/KXHomeRecommendCell.h"
#include "Home/Collections/KXHomeRecommendView.h"
#include "Home/HomeWindow/HomeWindowTestSupport.h"
#include "Platform/UI/TableView/TableView.h"
#include "Widgets/Base/KXBaseButton.h"
#include "standin/StandinDemoAccount.h"
#include "support/TestScreenshot.h"

#include <QLabel>
#include <QTest>

namespace {

namespace Id = KXHomePageIdentifier;

class CollectionCountsTest : public HomePagesTest {
  protected:
    void SetUp() override {
        HomePagesTest::SetUp();
        StandinDemoAccount::install(
            standin.server(), testing_support::testHome() + "/demo",
            [](int id) {
                return StandinFont{id, QStringLiteral("字体%1").arg(id), QStringLiteral("Font%1").arg(id)};
            },
            [] {
                StandinDemoAccount::Collection poster;
                poster.fonts = {1, 2, 3};
                poster.card = QVariantMap{{"id", 501},
                                          {"collect_name", QStringLiteral("海报标题字")},
                                          {"collect_desc", QStringLiteral("适合海报的大标题字体")},
                                          {"user_name", QStringLiteral("字体君")},
                                          {"user_id", 7},
                                          {"visits", 1280},
                                          {"follow_num", 56},
                                          {"font_num", 3},
                                          {"add_time", "2023-03-02 10:20:00"}};
                return QList<StandinDemoAccount::Collection>{poster};
            });
        signIn(KXUserCenterConfig::NoMembership);
    }
    // The recommended collections, opened from their entry, once their cards are in.
    KXHomeRecommendView* openCollections() {
        QTest::mouseClick(home->entry(Id::recommend), Qt::LeftButton);
        auto* page = qobject_cast<KXHomeRecommendView*>(home->topmostView());
        EXPECT_TRUE(page);
        if (page) EXPECT_TRUE(waitUntil([page] { return !page->groupDataA().isEmpty(); }));
        testing_support::spin(50);
        return page;
    }
    // The card of the collection on the page.
    static KXHomeRecommendCell* card(KXHomeRecommendView* page, const QString& name) {
        TableView* table = page->tableview();
        for (int r = 0; r < table->numberOfRows(); ++r)
            if (auto* c = qobject_cast<KXHomeRecommendCell*>(table->viewAtRow(r)))
                if (c->titleLabel()->text() == name) return c;
        return nullptr;
    }
    // The detail page opened by a click on the card, with its header shown.
    KXHomeRecomDetailTopCell* openFromCard(KXHomeRecommendView* page, KXHomeRecommendCell* c) {
        QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(c->width() / 2, 60));
        KXHomeRecomDetailView* detail = nullptr;
        EXPECT_TRUE(
            waitUntil([&] { return (detail = page->findChild<KXHomeRecomDetailView*>()) != nullptr; }));
        if (!detail) return nullptr;
        EXPECT_TRUE(waitUntil([detail] { return detail->topCell() != nullptr; }));
        return detail->topCell();
    }
};

// Off until its collection is served again: since the demo account's collections are
// made by a function, the page gets no cards from the one given here.
TEST_F(CollectionCountsTest, DISABLED_ADetailPageOpenedFromACardShowsTheCardsCounts) {
    makeHome();
    KXHomeRecommendView* page = openCollections();
    ASSERT_TRUE(page);
    KXHomeRecommendCell* poster = card(page, "海报标题字");
    ASSERT_TRUE(poster);
    EXPECT_EQ(poster->collectionBtn()->title(), "56");
    KXHomeRecomDetailTopCell* header = openFromCard(page, poster);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->groupDetailLabel()->text(), "字体 3 · 关注 56 · 浏览 1280");

    // Followed there: the service counts one more follower.
    QTest::mouseClick(header->attentionBtn(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return !standin->requests("followCollect").isEmpty(); }));
    testing_support::spin(200);

    // Back to the collections as the user comes back to them: the card and its page agree.
    page = openCollections();
    ASSERT_TRUE(page);
    poster = card(page, "海报标题字");
    ASSERT_TRUE(poster);
    EXPECT_EQ(poster->collectionBtn()->title(), "57");
    header = openFromCard(page, poster);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->groupDetailLabel()->text(), "字体 3 · 关注 57 · 浏览 1280");
    testing_support::grabToPng(home, "collection-detail-counts");
}

}  // namespace
