// A collection's title and its owner's name are another user's text: in the
// main window, on the recommended collections' card and on the detail page
// opened from it, text that looks like markup shows as typed, and a click on
// the title or the name opens the collection as a click on the card does.

#include "Home/Collections/KXHomeRecomDetailTopCell.h"
#include "Home/Collections/KXHomeRecomDetailView.h"
#include "Home/Collections/KXHomeRecommendCell.h"
#include "Home/Collections/KXHomeRecommendView.h"
#include "Home/HomeWindow/HomeWindowTestSupport.h"
#include "Platform/UI/TableView/TableView.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "standin/StandinDemoAccount.h"
#include "standin/StandinSignIn.h"
#include "support/LaterMarkers.h"
#include "support/TestScreenshot.h"

#include <QLabel>
#include <QPointer>
#include <QTest>

namespace {

namespace Id = KXHomePageIdentifier;

// Plain pointers to UTF-8 literals. Copying the struct into a lambda copies just the pointers,
// which is enough as literals live as long as the program.
struct Names {
    const char* title;
    const char* owner;
};

class CollectionNamesTest : public HomePagesTest {
  protected:
    // The second case ends in the night look, and the theme manager is shared by the whole
    // process, so the stored value and the manager are both put back for the tests that follow.
    void TearDown() override {
        HomePagesTest::TearDown();
        UserDefaults::standard().setValue(KXDefaultsKey::the, "0");
        KXThemeManager::themeManager().setIsNight(true);
    }
    // The demo account with one collection of that title and owner.
    void serve(const Names& names) {
        // One test serves several accounts in turn, so the answers installed for the previous one
        // are dropped before the next is set up.
        standin->clearScripts();
        // The accounts start as new: an earlier run in this process followed and liked.
        StandinDemoAccount::forget(testing_support::testHome() + "/demo");
        StandinDemoAccount::install(
            standin.server(), testing_support::testHome() + "/demo",
            [](int id) {
                return StandinFont{id, QStringLiteral("字体%1").arg(id), QStringLiteral("Font%1").arg(id)};
            },
            [names] {
                StandinDemoAccount::Collection c;
                c.fonts = {1, 2, 3};
                c.card = QVariantMap{{"id", 501},
                                     {"collect_name", QString::fromUtf8(names.title)},
                                     {"collect_desc", QStringLiteral("适合海报的大标题字体")},
                                     {"user_name", QString::fromUtf8(names.owner)},
                                     {"user_id", 7},
                                     {"visits", 1280},
                                     {"follow_num", 56},
                                     {"font_num", 3},
                                     {"add_time", "2023-03-02 10:20:00"}};
                return QList<StandinDemoAccount::Collection>{c};
            });
        signIn(KXUserCenterConfig::NoMembership);
        // Has to follow signIn() so that the demo account's token is the one in the keychain; the
        // requests for the collections are answered for that account.
        Keychain::shared().setValue(KXKeychainItem::token, StandinSignIn::kFirstToken);
    }
    // The page is held in a QPointer because the wait runs the event loop, which may delete it.
    // The result can therefore be null, and callers check it.
    KXHomeRecommendView* openCollections() {
        QTest::mouseClick(home->entry(Id::recommend), Qt::LeftButton);
        QPointer<KXHomeRecommendView> page = qobject_cast<KXHomeRecommendView*>(home->topmostView());
        EXPECT_TRUE(page);
        if (page) EXPECT_TRUE(waitUntil([page] { return page && !page->groupDataA().isEmpty(); }));
        testing_support::timersStartedBeforeFired(0);  // laid out
        return page.data();
    }
    // The account has one collection, so its card is in row 0; the cast gives null if that row
    // holds something else.
    static KXHomeRecommendCell* firstCard(KXHomeRecommendView* page) {
        return qobject_cast<KXHomeRecommendCell*>(page->tableview()->viewAtRow(0));
    }
    // The label shows its text as typed: plain, and drawn as wide as the plain
    // text (or as the label, where it is cut).
    void expectTyped(const QImage& shot, QLabel* label, const QString& text) {
        // The text alone proves little, since a QLabel returns its source even when it draws it as
        // rich text. The drawn width decides: for a plain width of 100 it must lie between 80 and
        // 104, while "<b>x</b>" drawn as markup would be a single letter wide.
        EXPECT_EQ(label->text(), text);
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        const QRect area(label->mapTo(home, QPoint()), label->size());
        const int typed =
            std::min(label->fontMetrics().horizontalAdvance(text), label->contentsRect().width());
        const int drawn = testing_support::inkWidth(shot, area);
        EXPECT_GE(drawn, typed * 8 / 10) << "typed " << typed;
        EXPECT_LE(drawn, typed + 4);
    }
};

TEST_F(CollectionNamesTest, TitlesAndOwnersThatLookLikeMarkupShowAsTypedAndTheirClickOpensTheCollection) {
    // The first two rows swap their texts, so both the title and the owner are tried with a bold
    // tag and an image tag. The third has entities, which must not be decoded: "a &amp; b" may not
    // show as "a & b".
    const Names cases[] = {{"<b>x</b>", "<img src=\"file:///etc/hostname\">"},
                           {"<img src=\"file:///etc/hostname\">", "<b>x</b>"},
                           {"a &amp; b", "&lt;i&gt;墨&lt;/i&gt;"}};
    int n = 0;
    for (const Names& names : cases) {
        // The cases alternate between the looks: day, night, day. The counter is raised here
        // already, so the screenshots are numbered from 1.
        const bool night = n++ % 2 == 1;
        SCOPED_TRACE(names.title);
        serve(names);
        makeHome();
        if (night) chooseNightLook();
        // Each round takes the whole way from the navigation entry, because the click of the first
        // one leaves the detail page open.
        for (const bool onOwner : {false, true}) {
            SCOPED_TRACE(onOwner ? "a click on the owner" : "a click on the title");
            KXHomeRecommendView* page = openCollections();
            ASSERT_TRUE(page);
            KXHomeRecommendCell* card = firstCard(page);
            ASSERT_TRUE(card);
            testing_support::timersStartedBeforeFired(0);  // laid out
            const QString look = night ? "night" : "day";
            const QImage cards = testing_support::screenshot(
                home, QStringLiteral("collection-markup-card-%1-%2").arg(n).arg(look));
            expectTyped(cards, card->titleLabel(), QString::fromUtf8(names.title));
            expectTyped(cards, card->authorNameLabel(), QString::fromUtf8(names.owner));

            QLabel* target = onOwner ? card->authorNameLabel() : card->titleLabel();
            // The click goes to the label itself and not to the card, so it opens the collection
            // only if the label lets it through or handles it.
            QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
            KXHomeRecomDetailView* detail = nullptr;
            ASSERT_TRUE(
                waitUntil([&] { return (detail = page->findChild<KXHomeRecomDetailView*>()) != nullptr; }));
            ASSERT_TRUE(waitUntil([detail] { return detail->topCell() != nullptr; }));
            testing_support::timersStartedBeforeFired(0);  // laid out
            KXHomeRecomDetailTopCell* header = detail->topCell();
            const QImage page2 = testing_support::screenshot(
                home, QStringLiteral("collection-markup-detail-%1-%2").arg(n).arg(look));
            expectTyped(page2, header->titleLabel(), QString::fromUtf8(names.title));
            expectTyped(page2, header->authorNameLabel(), QString::fromUtf8(names.owner));
        }
        delete home;
        // Runs the deletions that were put off with deleteLater(), which a plain pass through the
        // events might leave pending, so nothing of the old window remains when the next case
        // builds its own.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace
