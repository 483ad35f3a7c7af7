// A collection's counters as the user meets them in the main window: its card
// on the recommended collections, its detail page opened from the card, and the
// same after following it there; against the stand-in's demo account, which
// counts the follows.

#include "Home/Collections/KXHomeRecomDetailTopCell.h"
#include "Home/Collections/KXHomeRecomDetailView.h"
#include "Home/Collections/KXHomeRecommendCell.h"
#include "Home/Collections/KXHomeRecommendView.h"
#include "Home/HomeWindow/HomeWindowTestSupport.h"
#include "Home/MyCollections/KXMyfocusSetView.h"
#include "Platform/UI/TableView/TableView.h"
#include "Widgets/Base/KXBaseButton.h"
#include "standin/StandinDemoAccount.h"
#include "standin/StandinSignIn.h"
#include "support/LaterMarkers.h"
#include "support/StandinAnswersHandled.h"
#include "support/TestScreenshot.h"

#include <QLabel>
#include <QPointer>
#include <QTest>

namespace {

namespace Id = KXHomePageIdentifier;

class CollectionCountsTest : public HomePagesTest {
  protected:
    void SetUp() override {
        HomePagesTest::SetUp();
        // The accounts start as new: an earlier run in this process followed and liked.
        StandinDemoAccount::forget(testing_support::testHome() + "/demo");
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
        // The demo account's own token: the service answers a token of no account with 122.
        Keychain::shared().setValue(KXKeychainItem::token, StandinSignIn::kFirstToken);
    }
    // A page of collection cards (the recommended or the followed ones), opened
    // from its navigation entry, once its cards are in.
    template <class Page>
    Page* openCards(const QString& entry) {
        QTest::mouseClick(home->entry(entry), Qt::LeftButton);
        // A page the program takes away meanwhile (a sign-out) is not handed back.
        QPointer<Page> page = qobject_cast<Page*>(home->topmostView());
        EXPECT_TRUE(page) << entry.toStdString();
        if (page) EXPECT_TRUE(waitUntil([page] { return page && !page->groupDataA().isEmpty(); }));
        testing_support::timersStartedBeforeFired(0);  // laid out
        EXPECT_TRUE(page) << entry.toStdString() << " taken away";
        return page.data();
    }
    KXHomeRecommendView* openCollections() { return openCards<KXHomeRecommendView>(Id::recommend); }
    // The card of the collection on the page.
    template <class Page>
    static KXHomeRecommendCell* card(Page* page, const QString& name) {
        TableView* table = page->tableview();
        for (int r = 0; r < table->numberOfRows(); ++r)
            if (auto* c = qobject_cast<KXHomeRecommendCell*>(table->viewAtRow(r)))
                if (c->titleLabel()->text() == name) return c;
        return nullptr;
    }
    // The detail page opened by a click on the card, with its header shown.
    KXHomeRecomDetailTopCell* openFromCard(QWidget* page, KXHomeRecommendCell* c) {
        QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(c->width() / 2, 60));
        KXHomeRecomDetailView* detail = nullptr;
        EXPECT_TRUE(
            waitUntil([&] { return (detail = page->findChild<KXHomeRecomDetailView*>()) != nullptr; }));
        if (!detail) return nullptr;
        EXPECT_TRUE(waitUntil([detail] { return detail->topCell() != nullptr; }));
        return detail->topCell();
    }
};

// A collection followed from the detail page of its card: its card, the followed
// collections' card and the detail pages opened from each then say 57.
TEST_F(CollectionCountsTest, ADetailPageOpenedFromACardShowsTheCardsCounts) {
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
    testing_support::standinAnswersHandled(standin.server(), "followCollect");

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

    // The followed collections' page shows the same record's counts, and so does its detail page.
    auto* followed = openCards<KXMyfocusSetView>(Id::myFocus);
    ASSERT_TRUE(followed);
    KXHomeRecommendCell* followedCard = card(followed, "海报标题字");
    ASSERT_TRUE(followedCard);
    EXPECT_EQ(followedCard->collectionBtn()->title(), "57");
    header = openFromCard(followed, followedCard);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->groupDetailLabel()->text(), "字体 3 · 关注 57 · 浏览 1280");
}

}  // namespace
