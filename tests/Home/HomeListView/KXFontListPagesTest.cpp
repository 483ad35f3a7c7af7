// The list controller on its own: an unpacker that reports no file, the
// preview window and its matching, and the detail page opened from a title
// click. (The pages' own roads and family buttons, as the program opens them:
// KXFontListPageRoadsTest, KXFontListPageFamiliesTest.)

#include "Home/HomeListView/KXFontListController.h"

#include "Home/FontDetail/KXFontDetailView.h"
#include "Platform/Keychain/Keychain.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/Paths/KXPaths.h"
#include "ServiceCore/DataCore/KXBaseDBManager.h"
#include "ServiceCore/DataCore/KXCatalogueMemoryContext.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/FontsCore/KXFontPathsFile.h"
#include "ServiceCore/FontsCore/KXFontTransfers.h"
#include "TTFFontsAnalysis/KXLocalFontsAnalyzer.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "standin/StandinServer.h"
#include "support/CatalogueFixture.h"
#include "support/StandinAnswersHandled.h"
#include "support/TestFonts.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

KXFontBaseModelPtr font(int fontid, const QString& name = {}) {
    auto m = std::make_shared<KXFontBaseModel>();
    m->fontid = fontid;
    m->fontname = name.isEmpty() ? QStringLiteral("页面字体%1").arg(fontid) : name;
    m->is_like = 1;
    m->is_install = 1;
    return m;
}

// Members get consecutive ids, so familyOf(1002, 3) holds 1002, 1003 and 1004 in that order; the
// checks below index members by that position.
KXFontEntry familyOf(int firstId, int size) {
    KXFontEntry e;
    for (int i = 0; i < size; ++i) e.fonts.push_back(font(firstId + i));
    return e;
}

class FontListPagesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        useTestFontconfig();
        ASSERT_TRUE(standin.isRunning());
        KXCatalogueContext::setCurrent(context);
        signIn(true);
        window.resize(400, 600);
        table = new TableView(&window);
        table->setGeometry(0, 0, 400, 600);
        list.attachTable(table, QStringLiteral("pages"));
        KXFontListController::Owner owner;
        // The detail page becomes a child of this window, which is why the title click test can
        // find it with findChild and compare its geometry with the window's.
        owner.detailHost = [this] { return &window; };
        list.setOwner(owner);
        window.show();
    }
    void TearDown() override { KXCatalogueContext::setCurrent(nullptr); }
    // The token, the login flag and the context's user id change together, so that code reading
    // any one of them sees the same sign-in state.
    void signIn(bool in) {
        if (in)
            Keychain::shared().setValue(KXKeychainItem::token, "tok-pages");
        else
            Keychain::shared().remove(KXKeychainItem::token);
        user().setIslogin(in);
        context->setUser(in ? "u1" : "", KXUserCenterConfig::NoMembership, false);
    }
    // The rows go in before the reload, so the table asks the controller about the new list and
    // not the previous one.
    void show(KXFontEntryList rows) {
        list.setRows(std::move(rows));
        table->reloadData();
    }
    ScopedStandin standin;
    std::shared_ptr<KXCatalogueMemoryContext> context = std::make_shared<KXCatalogueMemoryContext>();
    QWidget window;
    TableView* table = nullptr;
    KXFontListController list;
};

TEST_F(FontListPagesTest, AnUnpackerReportingNoFileFailsTheTransferAndRecordsNothing) {
    std::function<void(double)> progress;
    std::function<void(const QString&)> success;
    // Nothing is unpacked here. The callbacks are kept so that the test decides when progress and
    // success are reported, and from which thread.
    list.setUnpacker([&](const QString&, bool, int, auto p, auto s, auto) {
        progress = p;
        success = s;
    });
    auto m = font(4300, "空的字体");
    show({KXFontEntry(m)});
    KXFontTransfers& transfers = KXFontTransfers::shared();
    // The transfer has to be running before the activation starts, since the progress and the
    // failure below are read from its state.
    ASSERT_TRUE(transfers.startDownload(4300));  // its archive came
    // Seeds an activation record, so that finding it empty at the end shows the failure removed
    // it.
    KXGlobalDataBase::sharedKXGlobalDataBase().setActivationValue("4300.zip", "startTime", "1");
    list.activeFontsByPath(testHome() + "/4300.zip", m, "4300.zip");
    ASSERT_TRUE(progress && success);
    std::thread([&] { progress(0.5); }).join();  // the unpacker's own thread
    // Unpacking fills the last 15 percent of the bar: half way gives 0.85 + 0.075 = 0.925. The
    // wait is needed because the report came from another thread.
    ASSERT_TRUE(waitUntil([&] { return transfers.state(4300).progress == 0.85 + 0.15 * 0.5; }));
    EXPECT_EQ(transfers.state(4300).phase, KXFontTransfers::Phase::Activating);
    std::thread([&] { success(QString()); }).join();
    ASSERT_TRUE(waitUntil([&] { return !transfers.isRunning(4300); }));
    EXPECT_EQ(transfers.state(4300).phase, KXFontTransfers::Phase::Failed);
    EXPECT_TRUE(m->ttfPath.isEmpty());
    EXPECT_FALSE(KXFontPathsFile::fontsPlist().dictionary().contains("空的字体"));
    EXPECT_TRUE(KXGlobalDataBase::sharedKXGlobalDataBase().activationRecord("4300.zip").isEmpty());
}

TEST_F(FontListPagesTest, PreviewsAskForTheWindowAroundTheFirstVisibleRowAndMatchById) {
    using W = std::optional<std::pair<int, int>>;
    struct Case {
        int firstVisible;
        int count;
        W window;
    };
    // The window starts 40 rows above the first visible one, but not below 0, and holds at most
    // 100 rows. With 250 of 300 it starts at 210 and only 90 rows are left; 40 still starts at 0,
    // while 41 starts at 1. An empty list has no window at all.
    const Case cases[] = {
        {10, 300, std::make_pair(0, 100)}, {250, 300, std::make_pair(210, 90)},
        {40, 300, std::make_pair(0, 100)}, {41, 300, std::make_pair(1, 100)},
        {0, 5, std::make_pair(0, 5)},      {0, 0, std::nullopt},
        {70, 120, std::make_pair(30, 90)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KXFontListController::previewWindow(c.firstVisible, c.count), c.window)
            << c.firstVisible << " of " << c.count;

    // A family of three sends three ids on the search page, its first on the folder page.
    const KXFontEntryList rows = {KXFontEntry(font(1001)), familyOf(1002, 3)};
    list.setPolicy(KXFontListPolicy::searchPage());
    list.setRows(rows);
    EXPECT_EQ(list.previewIds(0, 2), QStringList({"1001", "1002", "1003", "1004"}));
    list.setPolicy(KXFontListPolicy::folderPage());
    EXPECT_EQ(list.previewIds(0, 2), QStringList({"1001", "1002"}));

    // Matching: the first item of an id; an unknown id and records without an item change nothing.
    list.setPolicy(KXFontListPolicy::searchPage());
    rows[0].first()->isnew_imgage = "new.png";
    // Font 1004 is absent from the answer, so this picture must survive the matching.
    rows[1].fonts[2]->image = "kept.png";
    // The ids come both as text and as numbers, and both forms must match. Font 1001 appears twice
    // with different pictures, so "a" has to win over "second".
    const QVariantList answer = {QVariantMap{{"fontid", "1001"}, {"image", "a"}, {"night_image", "an"}},
                                 QVariantMap{{"fontid", 1001}, {"image", "second"}},
                                 QVariantMap{{"fontid", 1003}, {"image", "c"}, {"night_image", "cn"}},
                                 QVariantMap{{"fontid", 9999}, {"image", "z"}}};
    list.getNewShowData(answer, 0, 2);
    // This cannot race with the write: the test itself occupies the main thread until waitUntil
    // lets events run.
    EXPECT_TRUE(rows[0].first()->image.isEmpty());  // written later, on the main thread
    ASSERT_TRUE(waitUntil([&] { return rows[0].first()->image == "a"; }));
    EXPECT_EQ(rows[0].first()->night_image, "an");
    EXPECT_TRUE(rows[0].first()->isnew_imgage.isEmpty());
    EXPECT_EQ(rows[1].fonts[1]->image, "c");
    EXPECT_TRUE(rows[1].fonts[0]->image.isEmpty());
    EXPECT_EQ(rows[1].fonts[2]->image, "kept.png");

    // Against the stand-in: the visible window's ids go out with the text.
    KXFontEntryList many;
    for (int i = 0; i < 300; ++i) many.emplace_back(font(1001 + i));
    show(std::move(many));
    list.changeFontImage("你好");
    ASSERT_TRUE(waitUntil([&] { return standin->lastRequest("getFontsImg").has_value(); }));
    const QVariantMap form = standin->lastRequest("getFontsImg")->form;
    EXPECT_EQ(form.value("str").toString(), "你好");
    // The first visible row is 0, so 100 of the 300 single fonts are asked for, beginning with
    // 1001.
    EXPECT_EQ(form.value("fids").toString().split(',').size(), 100);
    EXPECT_TRUE(form.value("fids").toString().startsWith("1001,1002,"));
    EXPECT_TRUE(waitUntil([&] { return list.recordAt(1)->image.endsWith("img/preview/1002.png"); }));
}

TEST_F(FontListPagesTest, ATitleClickOpensTheDetailPageOverTheOwnersArea) {
    auto m = font(4400);
    show({KXFontEntry(m)});
    list.fontTitleClick(m);
    ASSERT_TRUE(waitUntil([&] { return window.findChild<KXFontDetailView*>() != nullptr; }));
    auto* page = window.findChild<KXFontDetailView*>();
    EXPECT_EQ(standin->lastRequest("getInfo")->form.value("fontid").toString(), "4400");
    EXPECT_EQ(page->geometry(), window.rect());
    EXPECT_EQ(page->infoDic().value("font_name").toString(), "墨韵宋体");
    // Removed by hand, so that a page found after the next two clicks could only come from them.
    delete page;

    // A refusal, or an answer without payload, opens nothing.
    standin->scriptAnswer("getInfo", StandinReply::error(5, "no"));
    list.seeFontDemoClick(m);
    StandinReply empty;
    empty.data = QVariant();
    standin->scriptAnswer("getInfo", empty);
    list.fontTitleClick(m);
    // Three counts the successful click above as well. Sent requests alone prove little, so the
    // answers are also handled before checking that no page opened.
    ASSERT_TRUE(waitUntil([&] { return standin->requests("getInfo").size() == 3; }));
    standinAnswersHandled(standin.server(), "getInfo");
    EXPECT_EQ(window.findChild<KXFontDetailView*>(), nullptr);
}

}  // namespace

TEST_F(FontListPagesTest, ACatalogueListMakesRecordsOnlyForTheRowsItShows) {
    // 600 fonts in 200 families of three; the table shows about six rows.
    QVariantList fonts;
    // Integer division groups the ids by three: 1 to 3 share family 0 and 598 to 600 share family
    // 199. The sort value falls as the id rises, so the descending query puts id 1 first and row
    // 100 starts at 301.
    for (int id = 1; id <= 600; ++id)
        fonts << QVariantMap{{"fontid", id},
                             {"fontname", QStringLiteral("目录字体%1").arg(id)},
                             {"sort_name", QStringLiteral("家族%1").arg((id - 1) / 3)},
                             {"default_sort", 1000 - id},
                             {"is_show", 1},
                             {"is_install", 1}};
    const QString path = testHome() + "/shown-rows.sqlite";
    ASSERT_TRUE(writeCatalogue(path, fonts));
    KXFontEntryList rows = KXBaseDBManager::managerForPath(path).homeBaseDataArrayBySqlStr(
        {"SELECT * FROM fp_fonts ORDER BY default_sort DESC", {}});
    ASSERT_EQ(rows.size(), 200u);
    list.setPolicy(KXFontListPolicy::folderPage());
    show(std::move(rows));
    QApplication::processEvents();
    table->scrollRowToVisible(100);
    QApplication::processEvents();

    int made = 0;
    // made(i) looks at a record without creating it. The count must come before the first() calls
    // below, which would make records themselves.
    for (const KXFontEntry& e : list.rows())
        for (size_t i = 0; i < e.fonts.size(); ++i) made += e.fonts.made(i) != nullptr;
    EXPECT_GT(made, 0);
    // Two screens of about six families of three come to about 36 records even if every member is
    // made, against 600 for the whole list.
    EXPECT_LT(made, 40) << "heights and layout of 200 rows must not make their records";
    EXPECT_EQ(list.rows()[100].first()->familyNum, 3u);
    EXPECT_EQ(list.rows()[100].first()->fontid, 301);
    EXPECT_EQ(list.heightOfRow(table, 100), list.rowHeight());
    list.rows()[100].first()->is_family_Expand = 1;
    EXPECT_EQ(list.heightOfRow(table, 100), list.rowHeight() + 35) << "a made record's expansion counts";
}
