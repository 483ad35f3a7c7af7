// The catalogue list and its controller: rows and heights per kind, row
// configuration from the installed-fonts files, the row-click road against
// the stand-in under a private fontconfig, the end of the busy state, the
// single-row refresh and the family list's copies.

#include "Home/HomeListView/KXHomeListView.h"

#include "Home/HomeListView/KXFamilyFontListView.h"
#include "Home/HomeListView/KXHomeListTableCellView.h"
#include "Home/HomeListView/KXListCellProgressView.h"
#include "MainWindowListSupport.h"
#include "Platform/Keychain/Keychain.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/Paths/KXPaths.h"
#include "Platform/PropertyList/PropertyList.h"
#include "ServiceCore/DataCore/KXCatalogueMemoryContext.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXFileManager.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "ServiceCore/FontsCore/KXFontPathsFile.h"
#include "ServiceCore/FontsCore/KXFontTransfers.h"
#include "ServiceCore/FontsCore/KXFontsCore.h"
#include "ServiceCore/FontsCore/KXMemberFontsCore.h"
#include "TTFFontsAnalysis/KXLocalFontsAnalyzer.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Toast/KXToast.h"
#include "standin/StandinServer.h"
#include "support/CatalogueFixture.h"
#include "support/CatalogueReadAnswered.h"
#include "support/LaterMarkers.h"
#include "support/ShownToast.h"
#include "support/StandinAnswersHandled.h"
#include "support/TestFonts.h"
#include "support/TestSupport.h"
#include "support/TestZip.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <thread>

using namespace testing_support;

namespace {

// Returns a shared record, so a test that keeps the pointer sees what the list writes into it,
// such as path, marks and row number. It starts liked and installable; a test that needs a font
// that is not installable sets is_install back to 0.
KXFontBaseModelPtr listRecord(int fontid, const QString& name) {
    auto m = std::make_shared<KXFontBaseModel>();
    m->fontid = fontid;
    m->fontname = name;
    m->is_like = 1;
    m->is_install = 1;
    return m;
}

// Ids run on from firstId without gaps and serve as the name suffix too: listSingles(2, 900) gives
// fonts 900 and 901, each in an entry of its own.
KXFontEntryList listSingles(int n, int firstId = 1) {
    KXFontEntryList rows;
    for (int i = 0; i < n; ++i)
        rows.emplace_back(listRecord(firstId + i, QStringLiteral("字体%1").arg(firstId + i)));
    return rows;
}

// Needs a size of at least 1, because the head data goes on the front record. Only that first
// record carries familyNum and sort_name; family(100, 3) holds fonts 100, 101 and 102, with a
// familyNum of 3 on font 100.
KXFontEntry family(int firstId, int size) {
    KXFontEntry e;
    for (int i = 0; i < size; ++i)
        e.fonts.push_back(listRecord(firstId + i, QStringLiteral("家族%1").arg(firstId + i)));
    e.fonts.front()->familyNum = quint64(size);
    e.fonts.front()->sort_name = QStringLiteral("测试家族");
    return e;
}

// Writes each callback down as a string in order of arrival, so a test can compare the whole list
// and thereby also prove that nothing else was called. The kind is part of the refresh entry, as
// in "refreshCollection:3".
class Owner : public KXHomeListViewDelegate {
  public:
    void loginClick() override { calls << "login"; }
    void refreshCollection(int kind) override { calls << QStringLiteral("refreshCollection:%1").arg(kind); }
    void KXMemberListViewOpenMemberClick() override { calls << "member"; }
    QStringList calls;
};

class HomeListViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // An earlier test's installed fonts would be used instead of fetched.
        testing_support::forgetUserFonts();
        useTestFontconfig();
        ASSERT_TRUE(standin.isRunning());
        KXCatalogueContext::setCurrent(context);
        KXToast::setDurations(5, 300);
        signIn(true);
        user().setGroupsInfo({});
        // The row height is static and shared by every list view, so a value left by an earlier
        // slider test would shift the heights expected here.
        KXHomeListView::setHomeListRowHeight(110);
        window.resize(800, 600);
        view = new KXHomeListView(&window);
        view->setGeometry(0, 0, 800, 600);
        view->setDelegate(&owner);
        window.show();
    }
    // The view goes first, while the owner and the parent window it refers to still exist;
    // deleting a child widget also takes it out of its parent, so the window does not delete it
    // again. The wait at the end keeps a toast from being taken for one of the next test's.
    void TearDown() override {
        delete view;
        KXCatalogueContext::setCurrent(nullptr);
        waitUntil([] { return !KXToast::isShowing(); });
    }
    // The signed-in state lives in three places, the keychain token, the user configuration and
    // the catalogue context, and they have to change together. Signing in makes the user "u1", the
    // key under which the recent fonts are looked up later; signing out gives the context an empty
    // user id.
    void signIn(bool in) {
        if (in)
            Keychain::shared().setValue(KXKeychainItem::token, "tok-list");
        else
            Keychain::shared().remove(KXKeychainItem::token);
        user().setIslogin(in);
        user().setUserType(KXUserCenterConfig::NoMembership);
        context->setUser(in ? "u1" : "", KXUserCenterConfig::NoMembership, false);
    }
    // Serves a fixture font as an archive, slowly enough to see progress.
    QString serveFont(int fontid, const QString& fixtureName, const QString& entry, int bytesPerSecond = 0) {
        const QString zip = testHome() + QStringLiteral("/served/%1.zip").arg(fontid);
        QFile font(fixture("fonts/" + fixtureName));
        EXPECT_TRUE(font.open(QIODevice::ReadOnly));
        // Padding that does not compress, so the transfer takes a while.
        QByteArray padding(300000, Qt::Uninitialized);
        // A xorshift generator with a fixed seed gives the same bytes on every run. The seed must
        // not be 0, since xorshift would then yield nothing but zeros, which compress to almost
        // nothing.
        quint32 x = 2463534242u;
        for (char& b : padding) {
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            b = char(x);
        }
        EXPECT_TRUE(writeZip(zip, {{entry, font.readAll()}, {"readme.txt", padding}}));
        StandinDownload dl;
        dl.filePath = zip;
        dl.suggestedName = QStringLiteral("%1.zip").arg(fontid);
        // The padding sets the least duration: 300000 bytes at 200000 per second take at least 1.5
        // seconds, and at 150000 at least 2 seconds.
        dl.bytesPerSecond = bytesPerSecond;
        // The name registered here is also the one to pass to downloadCount, for example "102.zip"
        // for font 102.
        standin->addDownload(QStringLiteral("%1.zip").arg(fontid), dl);
        return standin->downloadUrl(QStringLiteral("%1.zip").arg(fontid));
    }
    KXFontBaseModelPtr shownRecord(int row) { return view->list().recordAt(row); }
    // Sets the kind on the list controller and not through the view's own setTabTypeNum, which
    // would start a catalogue query. The kind comes before the rows, so the rows are loaded under
    // the kind they are meant for.
    void setRows(int kind, KXFontEntryList rows) {
        view->list().setTabTypeNum(kind);
        view->setDataArray(std::move(rows));
    }

    ScopedStandin standin;
    std::shared_ptr<KXCatalogueMemoryContext> context = std::make_shared<KXCatalogueMemoryContext>();
    Owner owner;
    QWidget window;
    // Owned by the test and deleted in TearDown, although the window is its parent.
    KXHomeListView* view = nullptr;
};

// Three entries normally give three rows; the new-fonts tag in kind 1 and the enterprise kind 10
// add a trailing empty one. An expanded family is 35 higher than a plain row, 145 against 110 and
// 110 against 75. The slider does not scale evenly: its first half raises the height from 75 to
// 90, its second half from 90 to 180.
TEST_F(HomeListViewTest, RowCountAndHeightFollowKindTagFamilyAndSlider) {
    struct Case {
        const char* what;
        int kind;
        QString tag;
        bool expanded;
        double slider;  // < 0: untouched
        int rows;
        double plain;
        double familyHeight;
    };
    const Case cases[] = {
        {.what = "catalogue",
         .kind = 1,
         .tag = "全部",
         .expanded = false,
         .slider = -1,
         .rows = 3,
         .plain = 110,
         .familyHeight = 110},
        {.what = "new-fonts tag",
         .kind = 1,
         .tag = "新字推荐",
         .expanded = false,
         .slider = -1,
         .rows = 4,
         .plain = 110,
         .familyHeight = 110},
        {.what = "new-fonts tag outside kind 1",
         .kind = 3,
         .tag = "新字推荐",
         .expanded = false,
         .slider = -1,
         .rows = 3,
         .plain = 110,
         .familyHeight = 110},
        {.what = "enterprise",
         .kind = 10,
         .tag = "",
         .expanded = false,
         .slider = -1,
         .rows = 4,
         .plain = 110,
         .familyHeight = 110},
        {.what = "expanded family",
         .kind = 1,
         .tag = "全部",
         .expanded = true,
         .slider = -1,
         .rows = 3,
         .plain = 110,
         .familyHeight = 145},
        {.what = "slider 0",
         .kind = 1,
         .tag = "",
         .expanded = true,
         .slider = 0,
         .rows = 3,
         .plain = 75,
         .familyHeight = 110},
        {.what = "slider 0.25",
         .kind = 1,
         .tag = "",
         .expanded = false,
         .slider = 0.25,
         .rows = 3,
         .plain = 80,
         .familyHeight = 80},
        {.what = "slider 0.5",
         .kind = 1,
         .tag = "",
         .expanded = false,
         .slider = 0.5,
         .rows = 3,
         .plain = 90,
         .familyHeight = 90},
        {.what = "slider 1",
         .kind = 1,
         .tag = "",
         .expanded = false,
         .slider = 1,
         .rows = 3,
         .plain = 180,
         .familyHeight = 180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cases that leave the slider alone expect 110, so the height set by the case before must
        // be undone first.
        KXHomeListView::setHomeListRowHeight(110);
        if (c.slider >= 0) view->homeListBottomViewSliderValueChange(float(c.slider));
        KXFontEntryList rows = listSingles(2);
        // The order becomes font 1, the family of fonts 100 to 102, font 2. Row 0 therefore tests
        // the plain height and row 1 the family height. The expanded flag is read from the
        // family's first record.
        rows.insert(rows.begin() + 1, family(100, 3));
        rows[1].first()->is_family_Expand = c.expanded ? 1 : 0;
        view->setSelectedTagTitle(c.tag);
        setRows(c.kind, std::move(rows));
        TableView* table = view->listTableView();
        EXPECT_EQ(view->list().numberOfRowsInTableView(table), c.rows);
        // Asking the table as well as the controller shows that handing in the rows has already
        // reloaded the table.
        EXPECT_EQ(table->numberOfRows(), c.rows);
        EXPECT_DOUBLE_EQ(view->list().heightOfRow(table, 0), c.plain);
        EXPECT_DOUBLE_EQ(view->list().heightOfRow(table, 1), c.familyHeight);
        // Past the last record: the trailing empty row, plain height, no view.
        EXPECT_DOUBLE_EQ(view->list().heightOfRow(table, 3), c.plain);
        EXPECT_EQ(view->list().viewForRow(table, 3), nullptr);
    }
    // Puts the shared height back, since the last case leaves it at 180.
    KXHomeListView::setHomeListRowHeight(110);
}

// Each case asks for the row's view directly, which configures the record at once and needs no
// table layout. The expected cellType is the kind when a file is found; without a file it is 0 in
// kind 1 but stays 10 in the enterprise list.
TEST_F(HomeListViewTest, RowConfigurationReadsInstalledFilesCollectionsAndKind) {
    const QString dir = copyFontFixtures({"en-zh.ttf", "zh-en.ttf"});
    const QString installed = dir + "/en-zh.ttf";
    const QString cached = dir + "/zh-en.ttf";
    ASSERT_TRUE(KXFontPathsFile::fontsPlist().setValue("装好的", installed));
    ASSERT_TRUE(KXFontPathsFile::fontsPlist().setValue("删掉的", dir + "/gone.ttf"));
    // This name stands in both dictionaries with different files, so the resulting path tells
    // which one was read. With is_install 0, kind 1 takes the temporary file and kind 10 the
    // installed one.
    ASSERT_TRUE(KXFontPathsFile::fontsPlist().setValue("临时的", installed));
    KXFileManager::sharedKXFileManager().writeEncryptDataWithDictionary({{"临时的", cached}}, "cacheFonts");
    // Both forms of a folder's "fonts" entries mark a font collected.
    user().setGroupsInfo({QVariantMap{{"id", "g1"}, {"fonts", QVariantList{"11"}}},
                          QVariantMap{{"id", "g2"}, {"fonts", QVariantList{QVariantMap{{"fontid", 13}}}}}});

    struct Case {
        const char* what;
        int kind;
        QString name;
        int isInstall;
        int fontid;
        QString path;  // expected ttfPath ("" none)
        bool local;
        bool collected;
        quint64 cellType;
    };
    const Case cases[] = {
        {.what = "installed",
         .kind = 3,
         .name = "装好的",
         .isInstall = 1,
         .fontid = 11,
         .path = installed,
         .local = true,
         .collected = true,
         .cellType = 3},
        {.what = "deleted file",
         .kind = 1,
         .name = "删掉的",
         .isInstall = 1,
         .fontid = 12,
         .path = "",
         .local = false,
         .collected = false,
         .cellType = 0},
        {.what = "not installable: temporary fonts",
         .kind = 1,
         .name = "临时的",
         .isInstall = 0,
         .fontid = 13,
         .path = cached,
         .local = true,
         .collected = true,
         .cellType = 1},
        {.what = "not installable, enterprise",
         .kind = 10,
         .name = "临时的",
         .isInstall = 0,
         .fontid = 14,
         .path = installed,
         .local = true,
         .collected = false,
         .cellType = 10},
        {.what = "unknown, enterprise",
         .kind = 10,
         .name = "没有的",
         .isInstall = 1,
         .fontid = 15,
         .path = "",
         .local = false,
         .collected = false,
         .cellType = 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = listRecord(c.fontid, c.name);
        m->is_install = c.isInstall;
        m->isCollected = true;  // stale marks are cleared
        m->isLocalFont = true;
        setRows(c.kind, {KXFontEntry(m)});
        auto* cell =
            qobject_cast<KXHomeListTableCellView*>(view->list().viewForRow(view->listTableView(), 0));
        ASSERT_NE(cell, nullptr);
        // The cell holds the very record that was handed in, not a copy, which is why the checks
        // below can read the results from m.
        EXPECT_EQ(cell->model(), m);
        EXPECT_EQ(cell->delegate(), &view->list());
        EXPECT_EQ(m->ttfPath, c.path);
        EXPECT_EQ(m->isLocalFont, c.local);
        EXPECT_EQ(m->isCollected, c.collected);
        EXPECT_EQ(m->cellType, c.cellType);
        EXPECT_EQ(m->rowNum, 0);
        EXPECT_DOUBLE_EQ(m->rowHeight, 110);
        // The cell height is derived from the row height: 110 / 3.5 is about 31.43.
        EXPECT_DOUBLE_EQ(m->cellHeight, 110 / 3.5);
    }

    // A family row stands for its family through its first record.
    KXFontEntryList rows = listSingles(1);
    rows.push_back(family(200, 2));
    setRows(1, std::move(rows));
    // Called for its effect on the record only; the returned view is not needed.
    view->list().viewForRow(view->listTableView(), 1);
    EXPECT_EQ(shownRecord(1)->is_family_default, 1);
    EXPECT_EQ(shownRecord(1)->rowNum, 1);
}

TEST_F(HomeListViewTest, ARowClickDownloadsUnpacksRecordsAndHandsTheFontOver) {
    const QString url = serveFont(102, "en-zh.ttf", "VelvoTestSong.ttf", 200000);
    auto m = listRecord(102, "VelvoTestSong");
    m->download_url = url;
    setRows(1, {KXFontEntry(listRecord(101, "别的")), KXFontEntry(m)});
    // Configuring a row's view would write this number. Setting it by hand lets the click select
    // row 1 without waiting for the table to lay out its rows.
    m->rowNum = 1;

    QList<double> seen;
    int ended = 0;
    KXNotificationCenter::defaultCenter().addObserver(KXEndCellLoadingNotification, this,
                                                      [&](const KXNotification&) { ++ended; });
    KXFontTransfers& transfers = KXFontTransfers::shared();
    view->list().cellMouseDown(m);
    EXPECT_EQ(view->selectedRow(), 1);
    EXPECT_TRUE(m->is_seleted);
    // The wait also samples: each poll notes the progress if it differs from the last value seen.
    // It ends only when the end notification has come and the transfer has stopped, because either
    // one alone could be seen before the other.
    ASSERT_TRUE(waitUntil(
        [&] {
            const KXFontTransfers::State s = transfers.state(102);
            if (s.running() && (seen.isEmpty() || seen.last() != s.progress)) seen << s.progress;
            return ended > 0 && !s.running();
        },
        20000));
    EXPECT_EQ(transfers.state(102).phase, KXFontTransfers::Phase::Done);
    KXNotificationCenter::defaultCenter().removeObserver(this);

    // Download progress was visible on the record, below the unpack share.
    int downloading = 0;
    // Counts the distinct values strictly between 0 and 0.85. At least two are required, so a
    // single jump from start to unpacking would not pass as visible progress.
    for (double p : seen) downloading += (p > 0 && p < 0.85) ? 1 : 0;
    EXPECT_GE(downloading, 2) << "progress steps seen: " << seen.size();
    EXPECT_FALSE(KXToast::isShowing());  // ended, not failed

    const QString installed = KXPaths::userFontsDir() + "/VelvoTestSong.ttf";
    EXPECT_TRUE(QFileInfo(installed).isFile());
    EXPECT_EQ(m->ttfPath, installed);
    EXPECT_EQ(KXFontPathsFile::fontsPlist().value("VelvoTestSong"), installed);
    // The analysed font, the recent fonts and the usage report are polled for, so the test does
    // not depend on their being finished when the transfer ends.
    ASSERT_TRUE(
        waitUntil([] { return KXLocalFontsAnalyzer().localFontsDetailInfoWithFontIDs("102").size() == 1; }));
    // The recent fonts are stored as one string per user id, and the font just used has to stand
    // at its front.
    EXPECT_TRUE(waitUntil([] {
        return KXFileManager::sharedKXFileManager()
            .returnDecryptDataByPathKey("recentFonts")
            .value_or(QVariantMap())
            .value("u1")
            .toString()
            .startsWith("102");
    }));
    // A usage report went out.
    EXPECT_TRUE(waitUntil([&] { return standin->lastRequest("fontDown").has_value(); }));
    EXPECT_EQ(standin->downloadCount("102.zip"), 1);

    // Clicked again: handed over from the machine, no second download.
    view->list().cellMouseDown(m);
    // Read before the event loop runs again, so this is the state the click itself leaves. With
    // the file already on the machine the transfer starts at 0.95, where only the handing over
    // remains, and it still counts as running until that is done.
    EXPECT_DOUBLE_EQ(transfers.state(102).progress, 0.95);
    EXPECT_TRUE(transfers.isRunning(102));
    ASSERT_TRUE(waitUntil([&] { return !transfers.isRunning(102); }));
    EXPECT_EQ(standin->downloadCount("102.zip"), 1);
}

TEST_F(HomeListViewTest, ASwitchedOnFontTurnsItsRowsCircleUntilItsArchiveIsInstalled) {
    const QString url = serveFont(103, "en-zh.ttf", "VelvoTestSlow.ttf", 150000);
    auto m = listRecord(103, "VelvoTestSlow");
    m->download_url = url;
    setRows(1, {KXFontEntry(m)});
    KXHomeListTableCellView* row = nullptr;
    // The table creates its row views during layout, so the first one has to be waited for.
    ASSERT_TRUE(waitUntil([&] {
        return (row = dynamic_cast<KXHomeListTableCellView*>(view->listTableView()->viewAtRow(0))) != nullptr;
    }));

    row->activeBtnClicked();
    // The service's yes comes at once; the archive is still on its way.
    ASSERT_TRUE(waitUntil([&] { return row->toggleState() == 1 || row->toggleState() == 3; }));
    ASSERT_TRUE(row->hasProgressView());
    EXPECT_TRUE(row->cellProgressView()->isVisible());
    EXPECT_TRUE(row->cellProgressView()->isTurning());
    EXPECT_EQ(row->cellProgressView()->accessibleName(), "下载中");
    view->refresHomefontView();   // a redraw meanwhile keeps it
    timersStartedBeforeFired(0);  // the table's deferred layout has run
    // The redraw may have replaced the row view, so it is fetched again; the old pointer must not
    // be used from here on. The circle has to show on whichever view now stands for the row.
    row = dynamic_cast<KXHomeListTableCellView*>(view->listTableView()->viewAtRow(0));
    ASSERT_TRUE(row && row->hasProgressView());
    EXPECT_TRUE(row->cellProgressView()->isVisible());
    grabToPng(&window, "homelist-switched-on-fetching");

    // The file is checked only after the circle has gone. That order is what proves the circle
    // lasted until the font was installed, and not just until the service answered.
    ASSERT_TRUE(waitUntil([&] { return !row->cellProgressView()->isVisible(); }, 20000));
    EXPECT_FALSE(row->cellProgressView()->isTurning());
    EXPECT_TRUE(QFileInfo(KXPaths::userFontsDir() + "/VelvoTestSlow.ttf").isFile())
        << "fetched before it stopped";
    EXPECT_EQ(row->toggleState(), 1);
}

TEST_F(HomeListViewTest, AStaleInstalledEntryIsDroppedAndTheFontFetchedAgain) {
    const QString url = serveFont(103, "zh-en.ttf", "VelvoTestHei.ttf");
    ASSERT_TRUE(KXFontPathsFile::fontsPlist().setValue("VelvoTestHei", testHome() + "/deleted.ttf"));
    auto m = listRecord(103, "VelvoTestHei");
    m->download_url = url;
    setRows(3, {KXFontEntry(m)});
    view->list().cellMouseDown(m);
    // The dictionary forgets the missing file at the click, before the download ends.
    EXPECT_FALSE(KXFontPathsFile::fontsPlist().dictionary().contains("VelvoTestHei"));
    const QString installed = KXPaths::userFontsDir() + "/VelvoTestHei.ttf";
    // Both conditions are needed, because the path may already be on the record while the transfer
    // is still running.
    ASSERT_TRUE(waitUntil(
        [&] { return m->ttfPath == installed && !KXFontTransfers::shared().isRunning(103); }, 20000));
    EXPECT_EQ(KXFontPathsFile::fontsPlist().value("VelvoTestHei"), installed);
    EXPECT_EQ(standin->downloadCount("103.zip"), 1);
}

TEST_F(HomeListViewTest, AFontInTheMemberStoreIsUsedByItsPseudoPathWithoutDownload) {
    const QString store = KXMemberFontsCore().memberFontpathWithFontid(601);
    // QFile::copy does not create missing folders and refuses to overwrite, so the store's folder
    // is made first.
    QDir().mkpath(QFileInfo(store).absolutePath());
    ASSERT_TRUE(QFile::copy(copyFontFixtures({"zh-en.ttf"}) + "/zh-en.ttf", store));
    auto m = listRecord(601, "会员字体");
    m->isMemberFont = true;
    // A working download address is given on purpose: a list that ignored the member store would
    // fetch the archive and be caught by the download count below.
    m->download_url = serveFont(601, "zh-en.ttf", "x.ttf");
    setRows(1, {KXFontEntry(m)});
    view->list().cellMouseDown(m);
    EXPECT_EQ(m->ttfPath, "KXMemberFont:601");
    EXPECT_TRUE(KXFontTransfers::shared().isRunning(601));
    EXPECT_DOUBLE_EQ(KXFontTransfers::shared().state(601).progress, 0.95);
    // Ended by the font core's end of that pseudo path.
    ASSERT_TRUE(waitUntil([] { return !KXFontTransfers::shared().isRunning(601); }));
    // A count of 0 means something only once the requests already sent have been answered;
    // otherwise a late download could slip past the check.
    requestsSentSoFarAnswered();
    EXPECT_EQ(standin->downloadCount("601.zip"), 0);
}

// Covers the two stages apart: font 404 fails in the transfer itself, while the data for font 405
// arrives and then cannot be unpacked. Both must end in the same toast and the same Failed phase.
TEST_F(HomeListViewTest, AFailedDownloadOrUnpackLeavesTheRowNotLoadingAndNothingRecorded) {
    StandinDownload missing;
    missing.httpStatus = 404;
    standin->addDownload("404.zip", missing);
    StandinDownload garbage;
    garbage.data = "not a zip at all";
    garbage.suggestedName = "405.zip";
    standin->addDownload("405.zip", garbage);

    // The string serves as archive name and, through toInt, as font id.
    for (const QString& name : {QStringLiteral("404"), QStringLiteral("405")}) {
        SCOPED_TRACE(name.toStdString());
        auto m = listRecord(name.toInt(), "坏的" + name);
        m->download_url = standin->downloadUrl(name + ".zip");
        setRows(1, {KXFontEntry(m)});
        view->listTableView()->reloadData();
        view->list().cellMouseDown(m);
        ASSERT_TRUE(waitUntil([&] { return shownToast() == "网络不好，请稍后再试"; }, 15000))
            << shownToast().toStdString();
        EXPECT_EQ(KXFontTransfers::shared().state(m->fontid).phase, KXFontTransfers::Phase::Failed);
        EXPECT_LT(KXFontTransfers::shared().state(m->fontid).progress, 0.95);  // never shown as ready
        EXPECT_TRUE(KXFontPathsFile::fontsPlist().value(m->fontname).isEmpty());
        // Without this wait the second round could match the toast still showing from the first.
        waitUntil([] { return !KXToast::isShowing(); });
    }

    // An unpacker that reports success without a file is a failure too.
    KXFontListController::UnpackedFont font;
    font.fontid = 77;
    font.fontname = "空路径";
    // Calls the recording step directly with an empty path; it returns an empty string and leaves
    // the dictionary without an entry for the name.
    EXPECT_EQ(KXFontListController::recordUnpackedFont(font, QString()), "");
    EXPECT_FALSE(KXFontPathsFile::fontsPlist().dictionary().contains("空路径"));
}

// Comparing the whole call list shows that the login request is the only callback. The click must
// also stop before selecting the row or starting a transfer, so the phase stays Idle.
TEST_F(HomeListViewTest, ASignedOutClickOnlyAsksForSignIn) {
    signIn(false);
    auto m = listRecord(5, "未登录");
    setRows(1, {KXFontEntry(m)});
    view->list().cellMouseDown(m);
    EXPECT_EQ(owner.calls, QStringList{"login"});
    EXPECT_EQ(KXFontTransfers::shared().state(5).phase, KXFontTransfers::Phase::Idle);
    EXPECT_FALSE(m->is_seleted);
}

// In kind 4 a refresh checks the row's font against the chosen folder and removes the row if it is
// not there, without telling the owner. In kind 3 the rows stay as they are and the owner is
// called.
TEST_F(HomeListViewTest, RefreshingOneRowFollowsTheKind) {
    // A collection list drops a font that left the collection, whichever form the entries take.
    user().setGroupsInfo(
        {QVariantMap{{"id", "g1"}, {"fonts", QVariantList{QVariantMap{{"fontid", 1}}, "2"}}}});
    view->setGroupID("g1");
    setRows(4, listSingles(3));
    view->refreshowCell(0);
    view->refreshowCell(1);
    EXPECT_EQ(view->dataArray().size(), 3u);
    view->refreshowCell(2);  // font 3 is in no folder
    ASSERT_EQ(view->dataArray().size(), 2u);
    view->refreshowCell(9);  // past the end: ignored
    EXPECT_EQ(view->dataArray().size(), 2u);
    user().setGroupsInfo({});
    // Index 0 is used twice because the rows move up: with no folders left, fonts 1 and 2 become
    // font 2 alone and then nothing.
    view->refreshowCell(0);
    view->refreshowCell(0);
    EXPECT_TRUE(view->dataArray().empty());
    EXPECT_TRUE(view->isCollectionEmpty());
    EXPECT_TRUE(owner.calls.isEmpty());

    // Other lists redraw the row and tell the owner; the notification does the same.
    setRows(3, listSingles(2));
    view->refreshowCell(1);
    KXNotificationCenter::defaultCenter().post("refresHomefontViewCell", QVariantMap{{"rowNum", 0}});
    // The owner is told later and not within the call, so both entries are waited for. They read
    // the same, as the kind is recorded and the row is not.
    ASSERT_TRUE(waitUntil([&] { return owner.calls.size() >= 2; }));
    EXPECT_EQ(owner.calls, (QStringList{"refreshCollection:3", "refreshCollection:3"}));
    EXPECT_EQ(view->dataArray().size(), 2u);
}

TEST_F(HomeListViewTest, TheEnterpriseListRefreshesByTheChosenOwnTags) {
    user().setVipFilterTags({QVariantMap{{"id", "v1"}}});
    // The tag's id is a number here and a string in the filter below, and the two have to match
    // all the same. Tag 71 holds fonts 1 and 3.
    user().setMyfontFilterTags({QVariantMap{{"id", 71}, {"fonts", QVariantList{"1", "3"}}}});
    KXGlobalDataBase::sharedKXGlobalDataBase().setFilterD({{"个人标签", QVariantList{"71"}}});
    setRows(10, listSingles(3));
    view->refreshowCell(1);  // font 2 is in none of the chosen tags
    // The row goes only after the service has answered. Of fonts 1, 2 and 3 the middle one is
    // dropped, which moves font 3 to index 1.
    ASSERT_TRUE(waitUntil([&] { return view->dataArray().size() == 2; }));
    EXPECT_EQ(view->dataArray()[1].first()->fontid, 3);
    view->refreshowCell(0);  // font 1 stays, the owner hears of it
    ASSERT_TRUE(waitUntil([&] { return !owner.calls.isEmpty(); }));
    EXPECT_EQ(owner.calls, QStringList{"refreshCollection:10"});
    EXPECT_EQ(view->dataArray().size(), 2u);

    // Without enterprise filter tags the table only reloads.
    user().setVipFilterTags({});
    owner.calls.clear();
    view->refreshowCell(0);
    standinAnswersHandled(standin.server());  // the service's answer would have told the owner
    EXPECT_TRUE(owner.calls.isEmpty());
    EXPECT_EQ(view->dataArray().size(), 2u);
    // The filter and the tags belong to shared objects that SetUp does not reset, so they are
    // emptied here for the tests that follow.
    KXGlobalDataBase::sharedKXGlobalDataBase().setFilterD({});
    user().setMyfontFilterTags({});
}

TEST_F(HomeListViewTest, AFamilyOpensAsCopiesThatDoNotReachTheCatalogueRows) {
    KXFontEntryList rows = listSingles(1);
    rows.push_back(family(300, 3));
    setRows(1, std::move(rows));
    const KXFontEntry& head = view->dataArray()[1];
    KXBaseButton button;
    // The button's object name carries the row index; "1" opens the family in the second row.
    button.setObjectName("1");
    view->familyExpandBtnClick(&button);
    ASSERT_TRUE(view->isFamilyListShown());
    EXPECT_EQ(view->familyIndex(), 1);
    KXFamilyFontListView* familyList = view->familyListView();
    // The list starts 40 below the top and is 80 shorter than the view, so 600 leaves 520. The
    // back button is 24 wide and keeps 10 from the right edge, which puts it at x = 766.
    EXPECT_EQ(familyList->geometry(), QRect(0, 40, 800, 600 - 80));
    EXPECT_EQ(view->backButton()->geometry(), QRect(800 - 10 - 24, 8, 24, 24));
    EXPECT_EQ(view->backButton()->accessibleName(), "返回");
    EXPECT_EQ(familyList->titleNameLabel()->text(), "测试家族");
    EXPECT_EQ(familyList->titleNumLabel()->text(), "3款字体");

    const auto copies = familyList->dataArray();
    ASSERT_EQ(copies.size(), 3u);
    for (size_t i = 0; i < copies.size(); ++i) {
        // Different pointers with equal ids, in the same order: real copies of the records, not
        // the shared ones.
        EXPECT_NE(copies[i], head.fonts[i]);
        EXPECT_EQ(copies[i]->fontid, head.fonts[i]->fontid);
    }
    // Plain rows of the family list's height, no trailing row.
    TableView* table = familyList->listTableView();
    EXPECT_EQ(familyList->list().numberOfRowsInTableView(table), 3);
    familyList->list().viewForRow(table, 0);
    EXPECT_EQ(copies[0]->is_family_default, 0);
    // Busy state written in the family list stays there.
    copies[1]->progress = 0.5;
    copies[1]->isLoading = true;
    copies[0]->ttfPath = "/x.ttf";
    EXPECT_FALSE(head.fonts[1]->isLoading);
    EXPECT_DOUBLE_EQ(head.fonts[1]->progress, 0);
    EXPECT_TRUE(head.fonts[0]->ttfPath.isEmpty());

    // An empty family keeps the title and counts 0.
    familyList->refreshListWithData({});
    EXPECT_EQ(familyList->titleNameLabel()->text(), "测试家族");
    EXPECT_EQ(familyList->titleNumLabel()->text(), "0款字体");

    // A kind switch closes it.
    view->setTabTypeNum(3);
    EXPECT_FALSE(view->isFamilyListShown());
}

TEST_F(HomeListViewTest, TheFamilyListAsksImagesAroundTheVisibleRows) {
    using R = std::optional<std::pair<int, int>>;
    // The results fit a start 40 before the given row, never below 0, and a length of at most 100
    // that stops at the row count. Row 70 of 120 gives 30 and 120 - 30 = 90; row 30 gives 0 and
    // 100. An empty list gives no window at all.
    EXPECT_EQ(KXFontListController::previewWindow(70, 120), R(std::make_pair(30, 90)));
    EXPECT_EQ(KXFontListController::previewWindow(30, 120), R(std::make_pair(0, 100)));
    EXPECT_EQ(KXFontListController::previewWindow(0, 0), R());

    // The open family list asks the service to draw the text in its fonts and
    // shows the answer's pictures on its own copies.
    setRows(1, {family(1001, 2)});
    KXBaseButton button;
    button.setObjectName("0");
    view->familyExpandBtnClick(&button);
    ASSERT_TRUE(view->isFamilyListShown());
    KXFamilyFontListView* familyList = view->familyListView();
    // Forgets earlier requests, so the one found below must come from the text change.
    standin->clearRequests();
    view->homeListBttomViewChangeStr("预览");
    ASSERT_TRUE(waitUntil([&] { return standin->lastRequest("getFontsImg").has_value(); }));
    const StandinRequest asked = *standin->lastRequest("getFontsImg");
    EXPECT_EQ(asked.form.value("str").toString(), "预览");
    EXPECT_EQ(asked.form.value("fids").toString(), "1001,1002");
    const auto copies = familyList->dataArray();
    ASSERT_EQ(copies.size(), 2u);
    // Waits for the second copy and then reads the first without waiting, so both must be filled
    // by the time the second has its picture.
    ASSERT_TRUE(waitUntil([&] { return copies[1]->image.endsWith("img/preview/1002.png"); }));
    EXPECT_TRUE(copies[0]->image.endsWith("img/preview/1001.png"));
    EXPECT_TRUE(copies[0]->night_image.endsWith("img/preview/1001_night.png"));
}

TEST_F(HomeListViewTest, ALatestQueryWinsOverAnEarlierOneAnsweringLate) {
    ASSERT_FALSE(installStandardCatalogue().isEmpty());
    view->setTabTypeNum(1);           // the catalogue query is on its way
    setRows(1, listSingles(2, 900));  // rows handed in meanwhile are newer
    // Waits until the earlier query has been answered, so its result has had the chance to
    // overwrite the rows; two rows starting with font 900 show that it was discarded.
    catalogueReadsAskedSoFarAnswered();
    ASSERT_EQ(view->dataArray().size(), 2u);
    EXPECT_EQ(view->dataArray()[0].first()->fontid, 900);
    // A query asked after the rows were handed in is the latest again, so its answer must replace
    // them. More than two rows can only come from the catalogue.
    view->setData();
    EXPECT_TRUE(waitUntil([&] { return view->dataArray().size() > 2; }, 10000));
}

TEST_F(HomeListViewTest, TheListDrawsItsRowsDayAndNight) {
    KXFontEntryList rows = listSingles(4);
    rows.push_back(family(400, 2));
    setRows(1, std::move(rows));
    for (bool day : {true, false}) {
        // Sets the opposite theme first, because the button click toggles it: the day round starts
        // from night and the click brings day.
        KXThemeManager::themeManager().setIsNight(day);
        view->homeListBottomViewThemeBtnClick();
        timersStartedBeforeFired(0);  // what the restyle posted has run
        const QString png = grabToPng(&window, day ? "homelist-day" : "homelist-night");
        const QImage image(png);
        ASSERT_FALSE(image.isNull());
        // The list's background in the free strip between header line and rows.
        const QColor expected = KXThemeManager::themeManager().RightBGC();
        EXPECT_EQ(image.pixelColor(400, 83).rgb(), expected.rgb()) << png.toStdString();
        EXPECT_EQ(view->listTableView()->viewAtRow(0) != nullptr, true);
    }
}

}  // namespace
