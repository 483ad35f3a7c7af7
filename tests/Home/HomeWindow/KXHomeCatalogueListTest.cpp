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
