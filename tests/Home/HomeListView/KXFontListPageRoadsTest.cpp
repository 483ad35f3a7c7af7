// The search, collection and folder pages, opened the way the user opens them
// from the main window, each run their own road for a click on a font: the
// search page marks the font local while it comes, the collection page keeps
// the click out of the recents, the folder page needs no sign-in, and the
// download time goes out in milliseconds.

#include "MainWindowListSupport.h"

#include "Home/Collections/KXFontManagerDetailView.h"
#include "Home/Collections/KXHomeRecomDetailView.h"
#include "Home/Collections/KXHomeRecommendView.h"
#include "Home/HomeWindow/KXHomePageRegistry.h"
#include "Home/HomeWindow/KXHomeWindowHooks.h"
#include "Home/MyCollections/KXGroupExtendView.h"
#include "Home/MyCollections/KXSidebarCollections.h"
#include "Home/Search/KXHomeSearchView.h"
#include "Login/KXLoginWindowController.h"
#include "Platform/Workspace/Workspace.h"
#include "ServiceCore/DataCore/KXFileManager.h"
#include "ServiceCore/FontsCore/KXChangeFontReporter.h"
#include "ServiceCore/FontsCore/KXChangeFontTask.h"
#include "Widgets/HomeList/THSearchField.h"

using namespace testing_support;

namespace {

// What the font core reports of a font it set in a design application.
class PageTimingReporter : public KXChangeFontReporter {
  public:
    PageTimingReporter() { setShared(this); }
    ~PageTimingReporter() override { setShared(nullptr); }
    void postChangeFontTime(const QString&, const QString&, const QVariantMap& extendInfo, int) override {
        records << extendInfo;
    }
    void upLoadActivationError(const QString&) override {}
    QList<QVariantMap> records;
};

class FontListPageRoadsTest : public MainWindowListTest {
  protected:
    void SetUp() override {
        MainWindowListTest::SetUp();
        // A design application in front, so the font core reports the road's timing.
        Workspace::shared().setWindowOwnerSource([] { return QStringList{"Microsoft Word"}; });
        KXChangeFontTask::setTiming({1, 2, 1});
    }
    void TearDown() override {
        Workspace::shared().setWindowOwnerSource(nullptr);
        KXChangeFontTask::setTiming({});
        MainWindowListTest::TearDown();
    }
    // The download time reported for the font's road, in the unit the page writes.
    qint64 reportedDownloadTime() {
        EXPECT_TRUE(waitUntil([this] { return !reporter.records.isEmpty(); }, 20000));
        return reporter.records.isEmpty() ? -1 : reporter.records.last().value("download").toLongLong();
    }
    static QString recents() {
        return KXFileManager::sharedKXFileManager()
            .returnDecryptDataByPathKey("recentFonts")
            .value_or(QVariantMap())
            .value("u1")
            .toString();
    }
    static bool loginWindowShown() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<KXLoginWindowController*>(w) && w->isVisible()) return true;
        return false;
    }

    PageTimingReporter reporter;
};

TEST_F(FontListPageRoadsTest, TheSearchPageMarksAFontLocalWhileItComesAndTimesItInMilliseconds) {
    serve(301, "VelvoSearched.ttf", 150000);
    StandinReply found;
    found.data = QVariantMap{{"fids", "301"}};
    standin->scriptAnswer("getSearch", found);

    list->searchingClick();
    auto* page = list->findChild<KXHomeSearchView*>();
    ASSERT_TRUE(page);
    page->customStrTF()->setText("独体");
    QTest::keyClick(page->customStrTF(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return rowShowing(page->listTableView(), 301) != nullptr; }));
    KXHomeListTableCellView* row = rowShowing(page->listTableView(), 301);
    const KXFontBaseModelPtr record = row->model();
    click(row->aboveBtn());

    bool markedLocal = false;
    ASSERT_TRUE(waitUntil(
        [&] {
            markedLocal |= record->isLocalFont;
            return installed("VelvoSearched.ttf");
        },
        20000));
    EXPECT_TRUE(markedLocal);
    EXPECT_GE(reportedDownloadTime(), 1000) << "a transfer of about two seconds, in milliseconds";
}

TEST_F(FontListPageRoadsTest, TheCollectionPageKeepsAClickOutOfTheRecentsAndTimesItInMilliseconds) {
    KXFileManager::sharedKXFileManager().removeFileByPathkey("recentFonts");  // an earlier run's
    serve(1001, "VelvoCollected.ttf", 150000);
    home()->tabViewTouched(home()->entry(KXHomePageIdentifier::recommend));
    auto* recommend = qobject_cast<KXHomeRecommendView*>(home()->topmostView());
    ASSERT_TRUE(recommend);
    ASSERT_TRUE(waitUntil([&] { return !recommend->groupDataA().isEmpty(); }));
    recommend->tableview()->selectRow(0);
    recommend->tablecellClick(recommend->tableview());
    auto* detail = window->findChild<KXHomeRecomDetailView*>();
    ASSERT_TRUE(detail);
    ASSERT_TRUE(waitUntil([&] { return rowShowing(detail->detailTableView(), 1001) != nullptr; }));

    click(rowShowing(detail->detailTableView(), 1001)->aboveBtn());
    poolWorkDone();  // a recent is written on the pool at the click; the archive is still on its way
    ASSERT_FALSE(installed("VelvoCollected.ttf"));
    EXPECT_FALSE(recents().contains("1001"));
    EXPECT_GE(reportedDownloadTime(), 1000) << "a transfer of about two seconds, in milliseconds";
}

TEST_F(FontListPageRoadsTest, TheFolderPageFetchesAFontWithoutAskingForSignIn) {
    serve(301, "VelvoFolder.ttf", 0);
    const QVariantMap folder{{"id", "g1"}, {"name", "我的收藏"}, {"fonts", QVariantList{"301"}}};
    user().setGroupsInfo({folder});
    signIn(false);

    // A folder of the "收藏的字体" pop-up opens its page.
    KXHomeWindowHooks::shared().MouseOnMyCollection(home());
    auto* sidebar = home()->findChild<KXSidebarCollections*>();
    ASSERT_TRUE(sidebar);
    sidebar->KXGroupExtendCellClik(folder, KXGroupExtendView::kOwnMode);
    auto* page = home()->findChild<KXFontManagerDetailView*>();
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitUntil([&] { return rowShowing(page->listTableView(), 301) != nullptr; }));

    click(rowShowing(page->listTableView(), 301)->aboveBtn());
    EXPECT_TRUE(waitUntil([&] { return installed("VelvoFolder.ttf"); }, 20000));
    EXPECT_EQ(standin->downloadCount("301.zip"), 1);
    EXPECT_FALSE(loginWindowShown());
}

}  // namespace
