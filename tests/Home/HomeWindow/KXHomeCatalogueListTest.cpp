// The catalogue list as the program opens it: the main window from its
// factory with the pages installed, rows clicked the way the user clicks
// them, against the stand-in and a private fontconfig.

#include "HomeWindowTestSupport.h"

#include "Home/Collections/KXHomeRecommendView.h"
#include "Home/HomeData/KXFilterData.h"
#include "Home/HomeListView/KXCloudFonts.h"
#include "Home/HomeListView/KXEnterpriseCoverViews.h"
#include "Home/HomeListView/KXHomeListPanels.h"
#include "Home/HomeListView/KXHomeListRules.h"
#include "Home/HomeListView/KXHomeListTableCellView.h"
#include "Home/HomeListView/KXHomeListView.h"
#include "Home/HomeWindow/KXHomePagesSetup.h"
#include "Home/HomeWindow/KXHomeWindow.h"
#include "Home/HomeWindow/KXHomeWindowHooks.h"
#include "Home/Membership/KXMembershipOpeners.h"
#include "Home/Search/KXHomeSearchView.h"
#include "Login/KXLoginWindowController.h"
#include "Platform/Paths/KXPaths.h"
#include "Platform/UI/TableView/TableView.h"
#include "ServiceCore/FontsCore/KXFontPathsFile.h"
#include "ServiceCore/FontsCore/KXMemberFontsCore.h"
#include "support/TestFonts.h"
#include "support/TestZip.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace testing_support;

namespace Id = KXHomePageIdentifier;

namespace {

std::set<int> shownIds(const KXHomeListView* list) {
    std::set<int> ids;
    for (const KXFontEntry& e : list->dataArray())
        for (const KXFontBaseModelPtr& f : e.fonts) ids.insert(f->fontid);
    return ids;
}

class HomeCatalogueListTest : public HomeWindowTest {
  protected:
    void SetUp() override {
        HomeWindowTest::SetUp();
        useTestFontconfig();
    }
    void TearDown() override {
        delete window;
        HomeWindowTest::TearDown();
    }
    // The standard catalogue and these rows; the window opens on it.
    void addFonts(const QVariantList& fonts) {
        ASSERT_TRUE(writeCatalogue(KXPaths::catalogueFile(), standardCatalogueFonts() + fonts));
    }
    // A catalogue row whose archive the stand-in serves.
    QVariantMap servedFont(int fontid, const QString& name, int isInstall, const QString& marketing) {
        const QString archive = QStringLiteral("%1.zip").arg(fontid);
        const QString zip = testHome() + "/served/" + archive;
        QFile font(fixture("fonts/en-zh.ttf"));
        EXPECT_TRUE(font.open(QIODevice::ReadOnly));
        EXPECT_TRUE(writeZip(zip, {{name + ".ttf", font.readAll()}}));
        StandinDownload dl;
        dl.filePath = zip;
        dl.suggestedName = archive;
        standin->addDownload(archive, dl);
        return {{"fontid", fontid},
                {"fontname", name},
                {"sort_name", name},
                {"is_sort_default", 1},
                {"default_sort", 99},
                {"heat", 99},
                {"codeid", 1},
                {"tags", ",1,"},
                {"is_show", 1},
                {"is_install", isInstall},
                {"marketing", marketing},
                {"language", ",1,"},
                {"font_weight", 400},
                {"download_url", standin->downloadUrl(archive)}};
    }
    KXHomeListView* openWindow() {
        window = KXHomeWindow::openMainWindow();
        home = window->contentViewController();
        KXHomeListView* list = home->rightListview();
        EXPECT_TRUE(waitUntil([list] { return !list->dataArray().empty(); }));
        return list;
    }
    // The drawn row of a font, scrolled into sight.
    KXHomeListTableCellView* rowOf(KXHomeListView* list, int fontid) {
        const KXFontEntryList& rows = list->dataArray();
        for (int r = 0; r < int(rows.size()); ++r) {
            if (rows[size_t(r)].fonts.empty() || rows[size_t(r)].fonts.front()->fontid != fontid) continue;
            list->listTableView()->scrollRowToVisible(r);
            spin(20);
            return qobject_cast<KXHomeListTableCellView*>(list->listTableView()->viewAtRow(r));
        }
        return nullptr;
    }

    // The company's fonts as the service lists them: ids of catalogue fonts.
    void companyFonts(const QString& inForce, const QString& pending, int delayMs = 0) {
        StandinReply reply;
        reply.data = QVariantMap{{"font_ids", inForce},
                                 {"unfont_ids", pending},
                                 {"fonts", QVariantList()},
                                 {"unfonts", QVariantList()},
                                 {"download_url", ""}};
        reply.delayMs = delayMs;
        standin->clearScripts();
        standin->scriptAnswer("eVipInfoV2", reply, StandinServer::Times::Always);
    }

    QPointer<KXHomeWindow> window;
};

TEST_F(HomeCatalogueListTest, AMembersFontMarkedForTheFontFolderStaysInThePrivateStore) {
    addFonts({servedFont(701, "VelvoTestSong", 1, "m5, vip")});
    signIn(KXUserCenterConfig::Member);
    KXHomeListView* list = openWindow();
    KXHomeListTableCellView* row = rowOf(list, 701);
    ASSERT_TRUE(row);
    const KXFontBaseModelPtr font = row->model();
    row->aboveBtnclick();
    ASSERT_TRUE(waitUntil([&] { return !font->ttfPath.isEmpty(); }, 20000));
    EXPECT_EQ(standin->downloadCount("701.zip"), 1);

    EXPECT_EQ(font->ttfPath, "KXMemberFont:701");
    EXPECT_TRUE(KXMemberFontsCore().isMemberFontExistsAtPathWithFontid(701));
    EXPECT_FALSE(QFileInfo::exists(KXPaths::userFontsDir() + "/VelvoTestSong.ttf"));
    EXPECT_TRUE(KXFontPathsFile::fontsPlist().value("VelvoTestSong").isEmpty());
}

}  // namespace

namespace {

TEST_F(HomeCatalogueListTest, EnterpriseListsShowTheCompanysFontsAndFilterThem) {
    companyFonts("101,301", "403");
    signIn(KXUserCenterConfig::Enterprise);
    // A company account starts on its fonts.
    KXHomeListView* list = openWindow();
    ASSERT_TRUE(waitUntil([&] { return list->tabTypeNum() == 10 && !list->dataArray().empty(); }));
    EXPECT_EQ(selected(), Id::enterprise);
    EXPECT_EQ(shownIds(list), (std::set<int>{101, 301}));
    ASSERT_TRUE(list->enterTopView());
    // The company's own tags were asked for as a whole: with an empty version.
    ASSERT_TRUE(waitUntil([this] { return !standin->requests("getMyTag").isEmpty(); }));
    for (const StandinRequest& r : standin->requests("getMyTag")) {
        EXPECT_TRUE(r.form.contains("tag_version"));
        EXPECT_TRUE(r.form.value("tag_version").toString().isEmpty());
    }

    // The pending fonts: real rows, no blank ones.
    list->enterTopView()->topButtonClick(list->enterTopView()->waitEffectiveFontBtn());
    EXPECT_TRUE(list->isEnterpriseWait());
    EXPECT_EQ(shownIds(list), (std::set<int>{403}));
    for (const KXFontEntry& e : list->dataArray()) EXPECT_FALSE(e.first()->fontname.isEmpty());

    // A filter narrows the fonts in force to those of the tag (once the start's
    // own requests have settled: the folders' answer switches to the entry again).
    spin(1500);
    list->enterTopView()->topButtonClick(list->enterTopView()->companyBtn());
    ASSERT_EQ(shownIds(list), (std::set<int>{101, 301}));
    list->filterViewTagsClick({{KXFilterData::kFontTagsGroup, QVariantList{"3"}}});
    EXPECT_TRUE(waitUntil([&] { return shownIds(list) == std::set<int>{301}; }));
    EXPECT_FALSE(list->enterPrisenodataView());
}

TEST_F(HomeCatalogueListTest, ALateEnterpriseAnswerLeavesTheEntryTheUserWentTo) {
    companyFonts("101,301", "", 600);
    signIn(KXUserCenterConfig::Enterprise);
    KXHomeListView* list = openWindow();  // starts on the company's fonts: asked once
    home->tabViewTouched(home->entry(Id::enterprise));
    EXPECT_EQ(KXHomeViewController::currentPageCode(), 11);
    home->tabViewTouched(home->entry(Id::cloud));
    ASSERT_TRUE(waitUntil([this] { return !standin->requests("eVipInfoV2").isEmpty(); }));
    spin(1500);
    EXPECT_EQ(list->tabTypeNum(), 1);
    EXPECT_FALSE(list->enterTopView());
    EXPECT_GT(list->dataArray().size(), 2u);

    // Asked twice: only the second answer counts.
    home->tabViewTouched(home->entry(Id::enterprise));
    companyFonts("403", "", 0);
    home->tabViewTouched(home->entry(Id::enterprise));
    ASSERT_TRUE(waitUntil([&] { return shownIds(list) == std::set<int>{403}; }));
    spin(1000);
    EXPECT_EQ(shownIds(list), (std::set<int>{403}));
}

}  // namespace

namespace {

TEST_F(HomeCatalogueListTest, BackOnTheCatalogueTheTagRowStartsOverWithoutDotOrNotice) {
    KXHomeListView* list = openWindow();
    ASSERT_TRUE(waitUntil([list] { return list->otherTagBtnA().size() >= 2; }));
    KXBaseButton* second = list->otherTagBtnA().at(1);
    QTest::mouseClick(second, Qt::LeftButton);
    ASSERT_EQ(list->selectedTagBtn(), second);
    list->filterViewTagsClick({{KXHomeListRules::kLicenceGroup, QVariantList{"11"}}});
    ASSERT_TRUE(waitUntil([list] { return list->isNoticeShown(); }));
    ASSERT_TRUE(list->isFilterPointShown());

    home->tabViewTouched(home->entry(Id::recommend));
    home->tabViewTouched(home->entry(Id::cloud));
    KXBaseButton* first = list->otherTagBtnA().first();
    EXPECT_EQ(list->selectedTagBtn(), first);
    EXPECT_TRUE(first->selected());
    EXPECT_FALSE(second->selected());
    EXPECT_EQ(list->selectedTagTitle(), first->title());
    EXPECT_FALSE(list->isFilterPointShown());
    EXPECT_FALSE(list->isNoticeShown());
    // The tag chosen before answers a click again.
    QTest::mouseClick(second, Qt::LeftButton);
    EXPECT_EQ(list->selectedTagBtn(), second);
    EXPECT_EQ(list->selectedTagTitle(), second->title());
}

TEST_F(HomeCatalogueListTest, TheCatalogueListKeepsItsRecordsApartFromTheKeptCatalogue) {
    KXHomeListView* list = openWindow();
    ASSERT_TRUE(waitUntil([] { return KXCloudFonts::get() != nullptr; }));
    home->tabViewTouched(home->entry(Id::recommend));
    home->tabViewTouched(home->entry(Id::cloud));
    ASSERT_TRUE(waitUntil([list] { return list->dataArray().size() > 2; }));
    const KXCloudFonts::Shared kept = KXCloudFonts::get();
    ASSERT_TRUE(kept);
    // Showing the kept catalogue makes none of its records.
    for (const KXFontEntry& e : *kept)
        for (size_t i = 0; i < e.fonts.size(); ++i)
            EXPECT_FALSE(e.fonts.made(i)) << "font " << e.fonts.fontid(i);
    // A row's state belongs to the list.
    KXHomeListTableCellView* row = rowOf(list, list->dataArray().front().fonts.fontid(0));
    ASSERT_TRUE(row);
    row->model()->is_seleted = true;
    EXPECT_FALSE(kept->front().first()->is_seleted);
    EXPECT_NE(kept->front().first(), row->model());
}

}  // namespace

namespace {

TEST_F(HomeCatalogueListTest, TheWindowsRefreshesFollowTheSelectedTag) {
    KXHomeWindowHooks& hooks = KXHomeWindowHooks::shared();
    ASSERT_TRUE(hooks.refreshHomeListData && hooks.refreshLatestWordView && hooks.refreshMemberUIData);
    KXHomeListView* list = openWindow();
    ASSERT_TRUE(waitUntil([list] { return list->otherTagBtnA().size() >= 2; }));
    // "宋体" is no named tag: a refresh leaves its rows as they are.
    KXBaseButton* serif = nullptr;
    for (KXBaseButton* b : list->otherTagBtnA())
        if (b->title() == "宋体") serif = b;
    ASSERT_TRUE(serif);
    QTest::mouseClick(serif, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([list] { return shownIds(list) == std::set<int>{201, 301, 403}; }));
    home->refreshCurrentPage(false, false);
    spin(800);
    EXPECT_EQ(shownIds(list), (std::set<int>{201, 301, 403}));

    // The membership bar belongs to "会员商用" only.
    home->refeshMemberMarkViewWithData(nullptr);
    EXPECT_FALSE(list->isMemberBarShown());
}

}  // namespace

namespace {

TEST_F(HomeCatalogueListTest, RenewingOpensThePurchaseWindowNotTheBrowser) {
    QStringList purchases;
    KXMembershipOpeners::setPurchaseWindowFactory([&](const QString& url) { purchases << url; });
    UserDefaults::standard().setValue("vqk_user_buy", "https://example.test/buy?x=1");
    UserDefaults::standard().setValue(KXDefaultsKey::user_expire,
                                      QDate::currentDate().addDays(2).toString("yyyy-MM-dd"));
    signIn(KXUserCenterConfig::Member);
    KXHomeListView* list = openWindow();
    list->refreshMemberlistNoticeTitleView();
    ASSERT_TRUE(list->renewBtn() && list->renewBtn()->isVisibleTo(list));
    QTest::mouseClick(list->renewBtn(), Qt::LeftButton);
    EXPECT_EQ(purchases, QStringList{"https://example.test/buy?x=1"});
    EXPECT_TRUE(opened.isEmpty());
    KXMembershipOpeners::setPurchaseWindowFactory({});
}

}  // namespace

namespace {

TEST_F(HomeCatalogueListTest, TheLastFontLeavingACollectionShowsItsEmptyState) {
    signIn(KXUserCenterConfig::NoMembership);
    KXHomeListView* list = openWindow();
    // A collection with one font, which the user has just taken out of it.
    homeUser().setGroupsInfo({QVariantMap{{"id", "g1"}, {"fonts", QVariantList{}}}});
    list->setTabTypeNum(4);
    list->setGroupID("g1");
    auto font = std::make_shared<KXFontBaseModel>();
    font->fontid = 301;
    font->fontname = "独体黑";
    list->setDataArray({KXFontEntry(font)});
    ASSERT_FALSE(list->groupNoDataLabel() && list->groupNoDataLabel()->isVisibleTo(list));

    list->refreshowCell(0);
    EXPECT_TRUE(list->dataArray().empty());
    ASSERT_TRUE(list->groupNoDataLabel());
    EXPECT_TRUE(list->groupNoDataLabel()->isVisibleTo(list));
    EXPECT_EQ(list->groupNoDataLabel()->text(), "还未收藏字体，赶紧去收藏吧");
}

}  // namespace

namespace {

TEST_F(HomeCatalogueListTest, ASearchFromTheRecommendedCollectionsAsksASignedOutUserToSignIn) {
    KXHomeListView* list = openWindow();
    ASSERT_TRUE(list);
    home->tabViewTouched(home->entry(Id::recommend));
    auto* recommend = qobject_cast<KXHomeRecommendView*>(home->topmostView());
    ASSERT_TRUE(recommend);
    recommend->searchingClick();
    auto* search = recommend->findChild<KXHomeSearchView*>();
    ASSERT_TRUE(search);
    ASSERT_TRUE(search->delegate());
    search->loginClick();
    EXPECT_TRUE(home->loginWindow() && home->loginWindow()->isVisible());
}

}  // namespace

namespace {

TEST_F(HomeCatalogueListTest, TheCatalogueEntryAgainClosesTheOpenFilterPanel) {
    KXHomeListView* list = openWindow();
    QTest::mouseClick(list->advancedBtn(), Qt::LeftButton);
    QPointer<KXHomeListFilterPanel> panel = list->currentFilterView();
    ASSERT_TRUE(panel);
    home->tabViewTouched(home->entry(Id::cloud));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(panel);
    EXPECT_FALSE(list->currentFilterView());
}

}  // namespace
