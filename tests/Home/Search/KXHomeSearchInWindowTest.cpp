// The search page as the program composes it: the main window with its pages
// installed, the page opened from the catalogue list's search field, and the
// header of a family found alone laid inside its row.

#include "Home/HomeListView/KXHomeListTableCellView.h"
#include "Home/HomeListView/KXHomeListView.h"
#include "Home/HomeWindow/HomeWindowTestSupport.h"
#include "Home/Search/KXHomeSearchView.h"
#include "Platform/UI/TableView/TableView.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "Widgets/Base/KXBaseTextField.h"
#include "Widgets/HomeList/KXHomeListTopView.h"
#include "Widgets/HomeList/THSearchField.h"
#include "support/TestScreenshot.h"

#include <QTest>

namespace {

class SearchInWindowTest : public HomePagesTest {
  protected:
    void TearDown() override {
        HomeWindowTest::TearDown();
        UserDefaults::standard().setValue(KXDefaultsKey::the, "0");
        KXThemeManager::themeManager().setIsNight(true);
    }
    // The search page from the catalogue list's search field, with the result of text.
    KXHomeSearchView* search(const QString& text, const QString& foundIds) {
        KXHomeListView* list = home->rightListview();
        EXPECT_TRUE(
            waitUntil([list] { return !list->filterDataDic().isEmpty() && !list->dataArray().empty(); }));
        QTest::mouseClick(list->findChild<KXHomeListTopView*>()->textFiled(), Qt::LeftButton);
        auto* page = list->findChild<KXHomeSearchView*>();
        if (!page) return nullptr;
        StandinReply reply;
        reply.data = QVariantMap{{"fids", foundIds}};
        standin->scriptAnswer("getSearch", reply);
        page->customStrTF()->setText(text);
        QTest::keyClick(page->customStrTF(), Qt::Key_Return);
        EXPECT_TRUE(waitUntil(
            [page] { return KXHomeSearchView::shared().isShowResult && !page->groupArray().empty(); }));
        return page;
    }
};

TEST_F(SearchInWindowTest, AFamilyFoundAloneShowsItsHeaderInsideItsRow) {
    for (bool day : {true, false}) {
        // The user's choice of look ("1": night), which the pages apply as they open.
        UserDefaults::standard().setValue(KXDefaultsKey::the, day ? "0" : "1");
        KXThemeManager::themeManager().setIsNight(day);  // true: the day look
        makeHome();
        KXHomeSearchView* page = search("青柳", "101,102,103");
        ASSERT_TRUE(page);
        auto* head = qobject_cast<KXHomeListTableCellView*>(page->listTableView()->viewAtRow(0));
        ASSERT_TRUE(head);
        KXBaseTextField* header = head->familyTitleLabel();
        ASSERT_TRUE(header->isVisible());
        EXPECT_EQ(header->text(), "qingliu");
        // At the row's inset, as the rows below it, and wide enough for its text.
        EXPECT_EQ(header->pos(), QPoint(8, 10));
        EXPECT_GE(header->width(), header->fontMetrics().horizontalAdvance(header->text()));
        testing_support::spin(300);
        testing_support::grabToPng(home,
                                   QStringLiteral("search-family-header-%1").arg(day ? "day" : "night"));
        delete home;
    }
}

}  // namespace
