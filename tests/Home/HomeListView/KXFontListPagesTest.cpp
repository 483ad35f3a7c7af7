// The list controller as the search, folder and collection pages configure
// it: the road of a click against the stand-in (progress shares, records,
// usage report, timing), the page policies side by side, an unpacker that
// reports no file, the preview window and its matching, inline family
// expansion, and the detail page opened from a title click.

#include "Home/HomeListView/KXFontListController.h"

#include "Home/FontDetail/KXFontDetailView.h"
#include "Platform/Keychain/Keychain.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/Paths/KXPaths.h"
#include "Platform/Workspace/Workspace.h"
#include "ServiceCore/DataCore/KXBaseDBManager.h"
#include "ServiceCore/DataCore/KXCatalogueMemoryContext.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/FontsCore/KXChangeFontReporter.h"
#include "ServiceCore/FontsCore/KXChangeFontTask.h"
#include "ServiceCore/FontsCore/KXFontPathsFile.h"
#include "TTFFontsAnalysis/KXLocalFontsAnalyzer.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "standin/StandinServer.h"
#include "support/CatalogueFixture.h"
#include "support/TestFonts.h"
#include "support/TestSupport.h"
#include "support/TestZip.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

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

KXFontEntry familyOf(int firstId, int size) {
    KXFontEntry e;
    for (int i = 0; i < size; ++i) e.fonts.push_back(font(firstId + i));
    return e;
}

// Every record shown by the table is seen here as it is drawn.
class DrawSpy : public TableViewDataSource {
  public:
    explicit DrawSpy(KXFontListController& list) : m_list(list) {}
    int numberOfRowsInTableView(TableView* t) override { return m_list.numberOfRowsInTableView(t); }
    double heightOfRow(TableView* t, int row) override { return m_list.heightOfRow(t, row); }
    QWidget* viewForRow(TableView* t, int row) override {
        if (auto m = m_list.recordAt(row - m_list.policy().tableRowOffset))
            drawn << std::make_pair(m->progress, m->isLoading);
        return m_list.viewForRow(t, row);
    }
    QList<std::pair<double, bool>> drawn;

  private:
    KXFontListController& m_list;
};

class TimingReporter : public KXChangeFontReporter {
  public:
    TimingReporter() { setShared(this); }
    ~TimingReporter() override { setShared(nullptr); }
    void postChangeFontTime(const QString&, const QString&, const QVariantMap& extendInfo, int) override {
        records << extendInfo;
    }
    void upLoadActivationError(const QString&) override {}
    QList<QVariantMap> records;
};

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
        owner.loginClick = [this] { calls << "login"; };
        owner.familyExpand = [this](KXBaseButton*) { calls << "familyList"; };
        owner.endScroll = [this] { calls << "endScroll"; };
        owner.detailHost = [this] { return &window; };
        list.setOwner(owner);
        window.show();
    }
    void TearDown() override { KXCatalogueContext::setCurrent(nullptr); }
    void signIn(bool in) {
        if (in)
            Keychain::shared().setValue(KXKeychainItem::token, "tok-pages");
        else
            Keychain::shared().remove(KXKeychainItem::token);
        user().setIslogin(in);
        context->setUser(in ? "u1" : "", KXUserCenterConfig::NoMembership, false);
    }
    void show(KXFontEntryList rows) {
        list.setRows(std::move(rows));
        table->reloadData();
    }
    // A fixture font as the archive of fontid, sent in steps of one percent
    // (the stand-in sends a twentieth of the rate at a time).
    QString serve(int fontid, const QString& entry) {
        QFile f(fixture("fonts/en-zh.ttf"));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray noise(200000, Qt::Uninitialized);  // stored as is: the transfer takes a while
        quint32 x = 88172645u;
        for (char& b : noise) b = char(x = x * 1664525u + 1013904223u >> 8);
        const QString zip = testHome() + QStringLiteral("/%1.zip").arg(fontid);
        EXPECT_TRUE(writeZip(zip, {{entry, f.readAll()}, {"noise.bin", noise}}));
        StandinDownload dl;
        dl.filePath = zip;
        dl.bytesPerSecond = int(QFileInfo(zip).size() / 100) * 20;
        standin->addDownload(QStringLiteral("%1.zip").arg(fontid), dl);
        return standin->downloadUrl(QStringLiteral("%1.zip").arg(fontid));
    }
    int fontDownRequests() { return standin->requests("fontDown").size(); }
    int reportsOfFontIdZero() {
        const QVariant zero = QVariantList{QVariantMap{{"fid", "0"}, {"num", "1"}}};
        int n = 0;
        for (const StandinRequest& r : standin->requests("fontDown"))
            n += QJsonDocument::fromJson(r.form.value("activation").toString().toUtf8()).toVariant() == zero;
        return n;
    }

    ScopedStandin standin;
    std::shared_ptr<KXCatalogueMemoryContext> context = std::make_shared<KXCatalogueMemoryContext>();
    QWidget window;
    TableView* table = nullptr;
    KXFontListController list;
    QStringList calls;
};

TEST_F(FontListPagesTest, TheSearchPageRoadShowsDownloadThenUnpackSharesAndRecordsTheFont) {
    TimingReporter reporter;
    KXChangeFontTask::setTiming({1, 2, 1});
    // A design application in front, so the font core reports the road's timing.
    Workspace::shared().setWindowOwnerSource([] { return QStringList{"Microsoft Word"}; });
    list.setPolicy(KXFontListPolicy::searchPage());
    DrawSpy spy(list);
    table->setDataSource(&spy);
    auto m = font(4101, "VelvoPagesSong");
    m->download_url = serve(4101, "VelvoPagesSong.ttf");
    show({KXFontEntry(font(4100)), KXFontEntry(m)});
    m->rowNum = 1;

    bool markedLocal = false;
    list.cellMouseDown(m);
    ASSERT_TRUE(waitUntil(
        [&] {
            markedLocal |= m->isLoading && m->progress > 0 && m->progress < 0.85 && m->isLocalFont;
            return !spy.drawn.isEmpty() && spy.drawn.last().first == 1.0 && !m->isLoading;
        },
        40000));
    Workspace::shared().setWindowOwnerSource(nullptr);
    KXChangeFontTask::setTiming({});
    EXPECT_TRUE(markedLocal);
    EXPECT_EQ(m->cellType, 1u);

    // Drawn: 0.85 × p while downloading (p = 50 % shows 0.425), then
    // 0.85 + 0.15 × u while unpacking, then 1.0 and not busy.
    QList<double> busy;
    for (const auto& [p, loading] : spy.drawn)
        if (loading && (busy.isEmpty() || busy.last() != p)) busy << p;
    ASSERT_GE(busy.size(), 3);
    // A step drawn mid-download (between a quarter and three quarters of it):
    // a loaded machine coalesces repaints, so no single step is certain.
    bool half = false;
    for (double p : busy) half |= std::abs(p - 0.425) < 0.2125;
    EXPECT_TRUE(half) << "no step drawn in the middle of the download";
    EXPECT_TRUE(std::is_sorted(busy.begin(), busy.end()));
    EXPECT_LE(busy.first(), 0.85);
    EXPECT_GT(busy.last(), 0.85);
    EXPECT_LT(busy.last(), 1.0);
    EXPECT_DOUBLE_EQ(spy.drawn.last().first, 1.0);
    EXPECT_FALSE(spy.drawn.last().second);

    // Recorded: the installed-fonts file, the local-fonts table, the usage report.
    const QString installed = KXPaths::userFontsDir() + "/VelvoPagesSong.ttf";
    EXPECT_EQ(m->ttfPath, installed);
    EXPECT_EQ(KXFontPathsFile::fontsPlist().value("VelvoPagesSong"), installed);
    EXPECT_TRUE(
        waitUntil([] { return KXLocalFontsAnalyzer().localFontsDetailInfoWithFontIDs("4101").size() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return fontDownRequests() == 1; }));
    const QVariant activation =
        QJsonDocument::fromJson(
            standin->lastRequest("fontDown")->form.value("activation").toString().toUtf8())
            .toVariant();
    EXPECT_EQ(activation, QVariant(QVariantList{QVariantMap{{"fid", "4101"}, {"num", "1"}}}));
    // The road's timing: "download" in milliseconds from the start of the download.
    ASSERT_TRUE(waitUntil([&] { return !reporter.records.isEmpty(); }));
    const qint64 downloadMs = reporter.records.last().value("download").toLongLong();
    EXPECT_GE(downloadMs, 3000) << "a transfer of about five seconds, in milliseconds";
    EXPECT_LT(downloadMs, 30000);
    EXPECT_TRUE(list.loadingCellD().isEmpty());
}

TEST_F(FontListPagesTest, TheThreePagePoliciesDifferWhereTheirTableSays) {
    const QString file = copyFontFixtures({"zh-en.ttf"}) + "/zh-en.ttf";
    struct Case {
        const char* what;
        KXFontListPolicy policy;
        bool signedOutAsksLogin;
        bool reportsIdZero;
        bool forgetsAMissingFile;
        bool endsSelectedOnAnyPath;
        int headerRows;
        bool refreshReloadsTable;
    };
    const Case cases[] = {
        {.what = "search",
         .policy = KXFontListPolicy::searchPage(),
         .signedOutAsksLogin = true,
         .reportsIdZero = true,
         .forgetsAMissingFile = true,
         .endsSelectedOnAnyPath = false,
         .headerRows = 0,
         .refreshReloadsTable = false},
        {.what = "folder",
         .policy = KXFontListPolicy::folderPage(),
         .signedOutAsksLogin = false,
         .reportsIdZero = false,
         .forgetsAMissingFile = false,
         .endsSelectedOnAnyPath = true,
         .headerRows = 0,
         .refreshReloadsTable = true},
        {.what = "collection detail",
         .policy = KXFontListPolicy::collectionDetailPage(),
         .signedOutAsksLogin = true,
         .reportsIdZero = false,
         .forgetsAMissingFile = false,
         .endsSelectedOnAnyPath = false,
         .headerRows = 1,
         .refreshReloadsTable = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        list.setPolicy(c.policy);
        list.setHeaderRows([](int) { return 200.0; }, [](int) { return nullptr; });
        calls.clear();

        // Signed out: the login, or (folder) the road all the same.
        signIn(false);
        auto known = font(4200);
        known->ttfPath = file;
        show({KXFontEntry(known), KXFontEntry(font(4201))});
        list.cellMouseDown(known);
        EXPECT_EQ(calls.contains("login"), c.signedOutAsksLogin);
        EXPECT_EQ(known->isLoading, !c.signedOutAsksLogin);
        signIn(true);

        // The list sits under its header rows.
        EXPECT_EQ(table->numberOfRows(), 2 + c.headerRows);
        EXPECT_DOUBLE_EQ(list.heightOfRow(table, 0), c.headerRows ? 200 : 110);
        auto* cell = qobject_cast<KXHomeListTableCellView*>(list.viewForRow(table, c.headerRows));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->model(), known);

        // Busy at 0.95; another page's hand-over ends it only on the folder page.
        known->isLoading = false;
        list.cellMouseDown(known);
        EXPECT_DOUBLE_EQ(known->progress, 0.95);
        list.endActivityCell({{"ttfPath", "/another/page.ttf"}});
        EXPECT_EQ(!known->isLoading, c.endsSelectedOnAnyPath);
        list.endActivityCell({{"ttfPath", file}});
        EXPECT_FALSE(known->isLoading);

        // A recorded file that is gone, with no installed-fonts entry.
        auto gone = font(4202);
        gone->ttfPath = "/gone/4202.ttf";
        show({KXFontEntry(gone)});
        list.cellMouseDown(gone);
        EXPECT_EQ(gone->ttfPath.isEmpty(), c.forgetsAMissingFile);

        // The usage report of font id 0 (only the search page sends it).
        const int zeroReports = reportsOfFontIdZero();
        auto zero = font(0);
        zero->ttfPath = file;
        show({KXFontEntry(zero)});
        list.cellMouseDown(zero);
        if (c.reportsIdZero) {
            EXPECT_TRUE(waitUntil([&] { return reportsOfFontIdZero() == zeroReports + 1; }));
        } else {
            spin(300);
            EXPECT_EQ(reportsOfFontIdZero(), zeroReports);
        }

        // A refresh of the row past the end: the folder page reloads its table.
        list.setRows({KXFontEntry(font(1)), KXFontEntry(font(2)), KXFontEntry(font(3))});
        list.refreshowCell(3);
        EXPECT_EQ(table->numberOfRows() == 3 + c.headerRows, c.refreshReloadsTable);
        spin(100);  // the font core's own ends of this round
    }
}

TEST_F(FontListPagesTest, AnUnpackerReportingNoFileResetsTheRowAndRecordsNothing) {
    list.setPolicy(KXFontListPolicy::searchPage());
    std::function<void(double)> progress;
    std::function<void(const QString&)> success;
    list.setUnpacker([&](const QString&, bool, int, auto p, auto s, auto) {
        progress = p;
        success = s;
    });
    auto m = font(4300, "空的字体");
    show({KXFontEntry(m)});
    KXGlobalDataBase::sharedKXGlobalDataBase().setActivationValue("4300.zip", "startTime", "1");
    list.activeFontsByPath(testHome() + "/4300.zip", m, {0}, "4300.zip");
    ASSERT_TRUE(progress && success);
    progress(0.5);
    ASSERT_TRUE(waitUntil([&] { return m->progress == 0.85 + 0.15 * 0.5; }));
    EXPECT_DOUBLE_EQ(m->progress, 0.925);
    EXPECT_TRUE(m->isLoading);
    std::thread([&] { success(QString()); }).join();  // the unpacker's own thread
    ASSERT_TRUE(waitUntil([&] { return !m->isLoading; }));
    EXPECT_LT(m->progress, 0.95);  // never shown as ready
    EXPECT_TRUE(m->ttfPath.isEmpty());
    EXPECT_FALSE(KXFontPathsFile::fontsPlist().dictionary().contains("空的字体"));
    EXPECT_TRUE(list.loadingCellD().isEmpty());
    EXPECT_TRUE(KXGlobalDataBase::sharedKXGlobalDataBase().activationRecord("4300.zip").isEmpty());
}

TEST_F(FontListPagesTest, PreviewsAskForTheWindowAroundTheFirstVisibleRowAndMatchById) {
    using W = std::optional<std::pair<int, int>>;
    struct Case {
        int firstVisible;
        int count;
        W window;
    };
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
    rows[1].fonts[2]->image = "kept.png";
    const QVariantList answer = {QVariantMap{{"fontid", "1001"}, {"image", "a"}, {"night_image", "an"}},
                                 QVariantMap{{"fontid", 1001}, {"image", "second"}},
                                 QVariantMap{{"fontid", 1003}, {"image", "c"}, {"night_image", "cn"}},
                                 QVariantMap{{"fontid", 9999}, {"image", "z"}}};
    list.getNewShowData(answer, 0, 2);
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
    EXPECT_EQ(form.value("fids").toString().split(',').size(), 100);
    EXPECT_TRUE(form.value("fids").toString().startsWith("1001,1002,"));
    EXPECT_TRUE(waitUntil([&] { return list.recordAt(1)->image.endsWith("img/preview/1002.png"); }));
}

TEST_F(FontListPagesTest, AFamilyExpandedInlineAndCollapsedAgainRestoresTheList) {
    KXBaseButton button;
    auto press = [&](int row, bool on) {
        button.setCheckable(true);
        button.setChecked(on);
        button.setObjectName(QString::number(row));
        list.familyExpandBtnClick(&button);
    };
    auto ids = [&] {
        QList<int> out;
        for (const KXFontEntry& e : list.rows()) out << e.first()->fontid;
        return out;
    };

    // The folder page always expands inline.
    list.setPolicy(KXFontListPolicy::folderPage());
    const KXFontEntryList rows = {KXFontEntry(font(1)), familyOf(10, 3), KXFontEntry(font(2))};
    show(rows);
    press(1, true);
    EXPECT_EQ(ids(), QList<int>({1, 10, 11, 12, 2}));
    EXPECT_EQ(list.rows()[1].first()->is_family_Expand, 1);
    EXPECT_EQ(table->numberOfRows(), 5);
    EXPECT_EQ(calls, QStringList{"endScroll"});
    press(1, true);  // twice: shown once
    EXPECT_EQ(ids(), QList<int>({1, 10, 11, 12, 2}));
    press(1, false);
    EXPECT_EQ(ids(), QList<int>({1, 10, 2}));
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(list.rows()[i].fonts, rows[i].fonts);
    EXPECT_EQ(rows[1].fonts[2]->is_family_Expand, 0);
    press(1, false);  // nothing more to hide: the neighbour stays
    EXPECT_EQ(ids(), QList<int>({1, 10, 2}));

    // The search page: a single-family result arrives expanded and toggles inline;
    // any other family goes to the owner's family list.
    list.setPolicy(KXFontListPolicy::searchPage());
    list.setRows({familyOf(20, 3)});
    list.autoExpandFamilyFont();
    EXPECT_EQ(ids(), QList<int>({20, 21, 22}));
    press(0, false);
    EXPECT_EQ(ids(), QList<int>({20}));
    list.rows()[0].first()->is_family_Expand = 1;  // as the row shows it until redrawn
    press(0, true);
    EXPECT_EQ(ids(), QList<int>({20, 21, 22}));
    calls.clear();
    show({KXFontEntry(font(1)), familyOf(30, 2)});
    press(1, true);
    EXPECT_EQ(calls, QStringList{"familyList"});
    EXPECT_EQ(list.count(), 2);

    // The collection page has no family button handling.
    list.setPolicy(KXFontListPolicy::collectionDetailPage());
    calls.clear();
    press(1, true);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(list.count(), 2);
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
    delete page;

    // A refusal, or an answer without payload, opens nothing.
    standin->scriptAnswer("getInfo", StandinReply::error(5, "no"));
    list.seeFontDemoClick(m);
    StandinReply empty;
    empty.data = QVariant();
    standin->scriptAnswer("getInfo", empty);
    list.fontTitleClick(m);
    ASSERT_TRUE(waitUntil([&] { return standin->requests("getInfo").size() == 3; }));
    spin(200);
    EXPECT_EQ(window.findChild<KXFontDetailView*>(), nullptr);
}

}  // namespace

TEST_F(FontListPagesTest, ACatalogueListMakesRecordsOnlyForTheRowsItShows) {
    // 600 fonts in 200 families of three; the table shows about six rows.
    QVariantList fonts;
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
    for (const KXFontEntry& e : list.rows())
        for (size_t i = 0; i < e.fonts.size(); ++i) made += e.fonts.made(i) != nullptr;
    EXPECT_GT(made, 0);
    EXPECT_LT(made, 40) << "heights and layout of 200 rows must not make their records";
    EXPECT_EQ(list.rows()[100].first()->familyNum, 3u);
    EXPECT_EQ(list.rows()[100].first()->fontid, 301);
    EXPECT_EQ(list.heightOfRow(table, 100), list.rowHeight());
    list.rows()[100].first()->is_family_Expand = 1;
    EXPECT_EQ(list.heightOfRow(table, 100), list.rowHeight() + 35) << "a made record's expansion counts";
}
