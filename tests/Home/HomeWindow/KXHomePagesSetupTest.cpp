// The main window with its pages connected: the navigation entries open the
// real pages, the catalogue list's filter button and search field open the
// real filter panel and search page, and the questionnaire button its dialog.

#include "HomeWindowTestSupport.h"

#include "Home/Collections/KXCollectionServices.h"
#include "Home/Collections/KXHomeRecommendView.h"
#include "Home/Filter/KXAdvancedFilterView.h"
#include "Home/Filter/KXFilterView.h"
#include "Home/Filter/KXHomeFilterViewListCell.h"
#include "Home/HomeGuide/KXHomeAlertView.h"
#include "Home/HomeGuide/KXNewHomeUserGuideView.h"
#include "Home/HomeListView/KXHomeListPanels.h"
#include "Home/HomeListView/KXHomeListView.h"
#include "Home/Search/KXHomeSearchView.h"
#include "Platform/UI/TableView/TableView.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/HomeList/KXHomeListTopView.h"
#include "Widgets/HomeList/THSearchField.h"

#include <QLabel>
#include <QTest>
#include <algorithm>
#include <set>

namespace Id = KXHomePageIdentifier;

namespace {

// Fixture for tests with the real pages connected. The panel makers, the current collection
// services and the window hooks are static and outlive a test, so TearDown() empties them after
// the base class has done its own part.
class HomePagesSetupTest : public HomePagesTest {
  protected:
    void TearDown() override {
        HomeWindowTest::TearDown();
        KXHomeListPanels::setFilterPanelMaker({});
        KXHomeListPanels::setSearchPageMaker({});
        KXCollectionServices::setCurrent(nullptr);
        KXHomeWindowHooks::shared().alertBtnClick = {};
    }
    // The list shows the catalogue and has its vocabulary.
    KXHomeListView* loadedList() {
        KXHomeListView* list = home->rightListview();
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        // After a timeout the list is still returned and the caller goes on with it.
        EXPECT_TRUE(
            waitUntil([list] { return !list->filterDataDic().isEmpty() && !list->dataArray().empty(); }));
        return list;
    }
};

// Turns the rows into a sorted set of ids, so that two states of the list can be compared without
// regard to order.
std::set<int> idsOf(const KXFontEntryList& rows) {
    const QList<int> ids = testing_support::firstIds(rows);
    return {ids.begin(), ids.end()};
}

TEST_F(HomePagesSetupTest, GuideAndRecommendedCollectionsEntriesOpenTheRealPages) {
    makeHome();
    // The test registers nothing itself; both entries are enabled because the fixture has already
    // connected the pages.
    for (const QString& id : {Id::userGuide, Id::recommend})
        EXPECT_TRUE(home->entry(id)->isEnabled()) << id.toStdString();
    EXPECT_TRUE(KXHomePageRegistry::hasPage(Id::diversionGroup));

    home->tabViewTouched(home->entry(Id::userGuide));
    auto* guide = qobject_cast<KXNewHomeUserGuideView*>(home->topmostView());
    ASSERT_TRUE(guide);
    EXPECT_EQ(guide->geometry(), home->rect());
    guide->sureBtnClick();
    // Closing the guide need not be finished when the click returns, so the test waits until it is
    // no longer on top before using the next entry.
    ASSERT_TRUE(waitUntil([this] { return !qobject_cast<KXNewHomeUserGuideView*>(home->topmostView()); }));

    // The recommended collections fill the right area with the stand-in's collections.
    home->tabViewTouched(home->entry(Id::recommend));
    auto* recommend = qobject_cast<KXHomeRecommendView*>(home->topmostView());
    ASSERT_TRUE(recommend);
    // The page begins at the column's right edge and takes the full height, so the column stays
    // usable beside it.
    EXPECT_EQ(recommend->geometry(),
              QRect(KXHomeViewController::kColumnWidth, 0, KXHomeViewController::kPageWidth, home->height()));
    EXPECT_TRUE(recommend->delegate());
    ASSERT_TRUE(waitUntil([recommend] { return !recommend->groupDataA().isEmpty(); }));
    // Compared only after the groups have arrived; the table must then have one row for each.
    EXPECT_EQ(recommend->tableview()->numberOfRows(), recommend->groupDataA().size());
}

TEST_F(HomePagesSetupTest, FirstStartShowsTheGuideOverTheWindowOnceAndTurnsOnGbkFonts) {
    UserDefaults& d = UserDefaults::standard();
    d.setValue(KXDefaultsKey::install, QString());
    makeHome();
    auto* guide = qobject_cast<KXNewHomeUserGuideView*>(home->topmostView());
    ASSERT_TRUE(guide);
    EXPECT_EQ(guide->geometry(), home->rect());
    // Written out at once: a new run reads the same.
    d.reload();
    // Checked after the reload, so the values come from the stored settings and not from memory.
    EXPECT_EQ(d.string(KXDefaultsKey::install), "yes");
    EXPECT_EQ(d.string(KXDefaultsKey::bigFontsSet), "1");

    // The next start shows no guide and leaves the character-set choice alone.
    delete home;
    // Stands for a user who has switched the fonts off. Running the first-run steps again would
    // set it back to 1.
    d.setValue(KXDefaultsKey::bigFontsSet, QStringLiteral("0"));
    makeHome();
    EXPECT_FALSE(qobject_cast<KXNewHomeUserGuideView*>(home->topmostView()));
    EXPECT_EQ(d.string(KXDefaultsKey::bigFontsSet), "0");
}

TEST_F(HomePagesSetupTest, TheFilterButtonOpensTheFilterPanelAndAChoiceNarrowsTheList) {
    // The filter is kept in a shared object, so a choice left there could narrow the list before
    // the test takes its full set of ids.
    KXGlobalDataBase::sharedKXGlobalDataBase().setFilterD({});
    makeHome();
    KXHomeListView* list = loadedList();
    const std::set<int> all = idsOf(list->dataArray());

    QTest::mouseClick(list->advancedBtn(), Qt::LeftButton);
    KXHomeListFilterPanel* panel = list->currentFilterView();
    ASSERT_TRUE(panel);
    // The panel leaves the top 81 pixels of the list free and fills the rest: in a list 600 high
    // it is 519 high.
    EXPECT_EQ(panel->geometry(), QRect(0, 81, list->width(), list->height() - 81));
    auto* view = panel->findChild<KXFilterView*>();
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->advancedView());
    auto* style =
        qobject_cast<KXHomeFilterViewListCell*>(view->advancedView()->listTableView()->viewAtRow(1));
    ASSERT_TRUE(style);
    QTest::mouseClick(style->buttonForTag("3"), Qt::LeftButton);  // 宋体

    // Only the catalogue's 宋体 families stay.
    const std::set<int> serif = {201, 301, 403};
    // The list must be non-empty, smaller than before and hold nothing outside the three families.
    // It need not show all three: 201 and 301 alone would pass. std::includes needs sorted ranges,
    // which the sets provide.
    ASSERT_TRUE(waitUntil([&] {
        const std::set<int> shown = idsOf(list->dataArray());
        return !shown.empty() && shown.size() < all.size() &&
               std::includes(serif.begin(), serif.end(), shown.begin(), shown.end());
    })) << "shown "
        << list->dataArray().size() << " of " << all.size();

    // Confirming takes the whole panel away.
    QPointer<KXHomeListFilterPanel> closed(panel);
    QTest::mouseClick(view->advancedView()->sureBtn(), Qt::LeftButton);
    // Confirming hides the panel and detaches it from the list at once, while the object itself is
    // deleted later. The QPointer allows looking at it in between.
    EXPECT_TRUE(closed->isHidden());
    EXPECT_NE(closed->parentWidget(), list);
    // Deferred deletions wait for the event loop, so they are delivered by hand before checking
    // that the list has let go of its panel.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(list->currentFilterView());
    // And the button opens a new one.
    QTest::mouseClick(list->advancedBtn(), Qt::LeftButton);
    ASSERT_TRUE(list->currentFilterView());
    EXPECT_TRUE(list->currentFilterView()->findChild<KXFilterView*>());
}

TEST_F(HomePagesSetupTest, TheSearchFieldOpensTheSearchPageOverTheList) {
    makeHome();
    KXHomeListView* list = loadedList();
    auto* top = list->findChild<KXHomeListTopView*>();
    ASSERT_TRUE(top);
    QTest::mouseClick(top->textFiled(), Qt::LeftButton);
    auto* page = list->findChild<KXHomeSearchView*>();
    ASSERT_TRUE(page);
    // The page covers the whole list, its top bar included, so the field that was clicked lies
    // beneath it.
    EXPECT_EQ(page->geometry(), list->rect());
    EXPECT_TRUE(page->delegate());
    EXPECT_TRUE(page->isVisible());
    // What the user types next goes into the page's search field.
    ASSERT_TRUE(QTest::qWaitForWindowActive(home->window()));
    ASSERT_TRUE(QApplication::focusWidget());
    // The keys go to whichever widget has the focus, not to the page's field directly. The text
    // can therefore arrive there only if opening the page moved the focus.
    QTest::keyClicks(QApplication::focusWidget(), "abc");
    EXPECT_EQ(page->customStrTF()->text(), "abc") << QApplication::focusWidget()->metaObject()->className();

    // The collection pages reach the same page through their services.
    QWidget host;
    host.resize(310, 600);
    // Any widget can be the host: the page is added as its child and takes its size, here 310 by
    // 600.
    KXCollectionServices::current().showSearchPage(&host, 1, list->dataArray());
    auto* other = host.findChild<KXHomeSearchView*>();
    ASSERT_TRUE(other);
    EXPECT_EQ(other->geometry(), host.rect());
}

TEST_F(HomePagesSetupTest, TheQuestionnaireDotShowsUntilTheCurrentOneIsOpened) {
    UserDefaults& d = UserDefaults::standard();
    d.setValue(KXDefaultsKey::questionnaire, QStringLiteral("https://example.test/q1.png"));
    d.setValue(KXDefaultsKey::questionnaireIcon, QString());
    makeHome();
    // Looks the dot up afresh each time, because the click may delete it and a kept pointer would
    // then be invalid.
    auto dot = [this] { return home->alertBtn()->findChild<QWidget*>("questionnaireDot"); };
    ASSERT_TRUE(dot());
    EXPECT_TRUE(dot()->isVisibleTo(home));
    QTest::mouseClick(home->alertBtn(), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Accepts either way of removing the dot, deleted or merely hidden.
    EXPECT_FALSE(dot() && dot()->isVisibleTo(home));
    d.reload();
    // Opening stores the questionnaire's own address as the one already seen, and the reload shows
    // that it was written out. A later questionnaire with another address would differ from it.
    EXPECT_EQ(d.string(KXDefaultsKey::questionnaireIcon), "https://example.test/q1.png");

    // The next start draws no dot for the questionnaire already opened.
    delete home;
    makeHome();
    // Stricter than after the click: in a new window the dot must not even be created.
    EXPECT_FALSE(dot());
}

TEST_F(HomePagesSetupTest, TheQuestionnaireButtonOpensItsDialogOnlyWhileOneIsOffered) {
    UserDefaults& d = UserDefaults::standard();
    d.setValue(KXDefaultsKey::questionnaire, QString());
    makeHome();
    QTest::mouseClick(home->alertBtn(), Qt::LeftButton);
    EXPECT_FALSE(qobject_cast<KXHomeAlertView*>(home->topmostView()));

    // Set while the window is open, so the button has to look up the questionnaire at each click
    // and not just once at the start.
    d.setValue(KXDefaultsKey::questionnaire, QStringLiteral("https://example.test/q1.png"));
    d.setValue(KXDefaultsKey::questionnaireIcon, QString());
    QTest::mouseClick(home->alertBtn(), Qt::LeftButton);
    EXPECT_TRUE(qobject_cast<KXHomeAlertView*>(home->topmostView()));
    // Opening the dialog has recorded this questionnaire as seen, so it no longer counts as new.
    EXPECT_FALSE(KXHomeAlertView::questionnaireIsNew());
}

}  // namespace
