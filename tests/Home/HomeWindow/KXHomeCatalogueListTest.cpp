// The catalogue list as the program opens it: the main window from its
// factory with the pages installed, rows clicked the way the user clicks
// them, against the stand-in and a private fontconfig.

#include "HomeWindowTestSupport.h"

#include "Home/Collections/KXHomeRecommendView.h"
#include "Home/Filter/KXFilterTagButton.h"
#include "Home/HomeData/KXFilterData.h"
#include "Home/HomeListView/KXCloudFonts.h"
#include "Home/HomeListView/KXEnterpriseCoverViews.h"
#include "Home/HomeListView/KXHomeListPanels.h"
#include "Home/HomeListView/KXHomeListRules.h"
#include "Home/HomeListView/KXHomeListTableCellView.h"
#include "Home/HomeListView/KXHomeListView.h"
#include "Home/HomeWindow/KXHomePagesSetup.h"
#include "Home/HomeWindow/KXHomeSidebarTables.h"
#include "Home/HomeWindow/KXHomeWindow.h"
#include "Home/HomeWindow/KXHomeWindowHooks.h"
#include "Home/MyCollections/KXFontGroupAddView.h"
#include "Home/Search/KXHomeSearchView.h"
#include "Login/KXLoginWindowController.h"
#include "Platform/FontServices/FontServices.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/Paths/KXPaths.h"
#include "Platform/UI/Scrolling/LiveScroll.h"
#include "Platform/UI/TableView/TableView.h"
#include "ServiceCore/DataCore/KXBaseDBManager.h"
#include "ServiceCore/DataCore/KXCatalogueContext.h"
#include "ServiceCore/DataUpdate/KXCatalogueDataUpdate.h"
#include "ServiceCore/FontsCore/KXFontPathsFile.h"
#include "ServiceCore/FontsCore/KXFontTransfers.h"
#include "ServiceCore/FontsCore/KXMemberFontsCore.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "ServiceCore/Wiring/KXCoreServiceAdapters.h"
#include "Widgets/HomeList/KXHomeListBottomView.h"
#include "Widgets/HomeList/KXHomePreImageView.h"
#include "Widgets/HomeList/THSearchField.h"
#include "standin/StandinPackages.h"
#include "support/Atspi.h"
#include "support/ChildTest.h"
#include "support/RunningProgram.h"
#include "support/TestFonts.h"
#include "support/TestPointer.h"
#include "support/TestScreenshot.h"
#include "support/TestZip.h"

#include <fontconfig/fontconfig.h>

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmapCache>
#include <QProcess>
#include <QScrollBar>
#include <QSemaphore>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <memory>
#include <optional>

using namespace testing_support;

namespace Id = KXHomePageIdentifier;

namespace {

std::set<int> shownIds(const KXHomeListView* list) {
    std::set<int> ids;
    for (const KXFontEntry& e : list->dataArray())
        for (const KXFontBaseModelPtr& f : e.fonts) ids.insert(f->fontid);
    return ids;
}

// Qt reads the process's font set once and keeps what it found, the fallbacks
// of each script too: adding and removing a font makes it read the set afresh.
// Images drawn with text (the marks' letters) are kept drawn: drawn again.
void rereadQtFontSet() {
    const int id = QFontDatabase::addApplicationFont(fixture("fonts/en-zh.ttf"));
    if (id >= 0) QFontDatabase::removeApplicationFont(id);
    QPixmapCache::clear();
}

// The test's own fontconfig while it lives, for fontconfig and for Qt alike;
// then the process's again, so later tests draw with the fonts they draw with
// alone.
class PrivateFontconfig {
  public:
    PrivateFontconfig()
        : m_had(qEnvironmentVariableIsSet("FONTCONFIG_FILE")), m_file(qgetenv("FONTCONFIG_FILE")) {
        useTestFontconfig();
        rereadQtFontSet();
    }
    ~PrivateFontconfig() {
        if (m_had)
            qputenv("FONTCONFIG_FILE", m_file);
        else
            qunsetenv("FONTCONFIG_FILE");
        FcInitReinitialize();
        FontServices::shared().reloadConfiguration();
        rereadQtFontSet();
    }
    PrivateFontconfig(const PrivateFontconfig&) = delete;
    PrivateFontconfig& operator=(const PrivateFontconfig&) = delete;

  private:
    bool m_had;
    QByteArray m_file;
};

class HomeCatalogueListTest : public HomeWindowTest {
  protected:
    void SetUp() override {
        HomeWindowTest::SetUp();
        fontconfig.emplace();
        // The list an earlier test's window kept is of the catalogue that test
        // wrote: a new window would show it until its own read answers.
        KXCloudFonts::clear();
    }
    void TearDown() override {
        delete window;
        HomeWindowTest::TearDown();
        fontconfig.reset();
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
            KXHomeListTableCellView* row = nullptr;
            waitUntil([&] {
                return (row = qobject_cast<KXHomeListTableCellView*>(list->listTableView()->viewAtRow(r)));
            });
            return row;
        }
        return nullptr;
    }

    // The button of the tag row with this title, or none.
    static KXBaseButton* tagButton(KXHomeListView* list, const QString& title) {
        for (KXBaseButton* b : list->otherTagBtnA())
            if (b->title() == title) return b;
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
    std::optional<PrivateFontconfig> fontconfig;
};

TEST_F(HomeCatalogueListTest, AMembersFontMarkedForTheFontFolderStaysInThePrivateStore) {
    // An earlier run in this process stored and activated the font: this one fetches it afresh.
    QFile::remove(KXMemberFontsCore().memberFontpathWithFontid(701));
    homeUser().setWebActiveFontList({});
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
    // The transfer ends within the test: one still running would take the next run's click.
    EXPECT_TRUE(waitUntil([] { return !KXFontTransfers::shared().isRunning(701); }, 20000));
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
    standinAnswersHandled(standin.server());
    catalogueReadsAskedSoFarAnswered();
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
    standinAnswersHandled(standin.server(), "eVipInfoV2");
    catalogueReadsAskedSoFarAnswered();
    EXPECT_EQ(list->tabTypeNum(), 1);
    EXPECT_FALSE(list->enterTopView());
    EXPECT_GT(list->dataArray().size(), 2u);

    // Asked twice: only the second answer counts.
    home->tabViewTouched(home->entry(Id::enterprise));
    companyFonts("403", "", 0);
    home->tabViewTouched(home->entry(Id::enterprise));
    ASSERT_TRUE(waitUntil([&] { return shownIds(list) == std::set<int>{403}; }));
    standinAnswersHandled(standin.server(), "eVipInfoV2");  // the first answer, late, too
    EXPECT_EQ(shownIds(list), (std::set<int>{403}));
}

}  // namespace

namespace {

TEST_F(HomeCatalogueListTest, BackOnTheCatalogueThePreviewFieldIsEmptyLikeTheRows) {
    signIn(KXUserCenterConfig::NoMembership);
    // The picker's presets, as the start-up reads them from the service.
    KXGlobalDataBase::sharedKXGlobalDataBase().setCustomContentA({"默认", "永字八法"});
    KXHomeListView* list = openWindow();
    KXHomeListBottomView* bar = list->bottomView();
    THSearchField* field = bar->customStrTF();
    // A typed text, and a preset of the picker: both leave with the kind switch.
    const std::function<void()> ways[] = {
        [&] {
            QTest::keyClicks(field, "Abc");
            QTest::keyClick(field, Qt::Key_Return);
        },
        [&] {
            QTest::mouseClick(bar->preImgBtn(), Qt::LeftButton);
            auto* picker = list->findChild<KXHomePreImageView*>();
            ASSERT_TRUE(picker);
            ASSERT_GE(picker->entries().size(), 2);
            QTest::mouseClick(picker->entries().at(1), Qt::LeftButton);
        },
    };
    for (const auto& way : ways) {
        way();
        ASSERT_FALSE(field->text().isEmpty());
        ASSERT_EQ(list->customStr(), field->text());
        home->tabViewTouched(home->entry(Id::myFonts));
        home->tabViewTouched(home->entry(Id::cloud));
        EXPECT_TRUE(list->customStr().trimmed().isEmpty());
        EXPECT_EQ(field->text(), QString());
        EXPECT_EQ(bar->customStr(), QString());
    }
}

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

TEST_F(HomeCatalogueListTest, ATagClearedAfterStartShowsWhatTheFileAnswers) {
    // Ties of heat and default order, hidden fonts and a family split by them.
    QVariantList fonts;
    for (int id = 801; id <= 806; ++id)
        fonts << QVariantMap{{"fontid", id},
                             {"fontname", QStringLiteral("并列%1").arg(id)},
                             {"sort_name", id % 2 ? QVariant("bing") : QVariant()},
                             {"default_sort", 55},
                             {"heat", 45},
                             {"codeid", 1},
                             {"is_show", id == 803 ? 0 : 1},
                             {"tags", ",1,"}};
    addFonts(fonts);
    KXHomeListView* list = openWindow();
    const void* shown = list->dataArray().data();
    list->filterWithTags({});
    ASSERT_TRUE(waitUntil([&] { return list->dataArray().data() != shown; }));
    // The file's answer, from a manager that holds no rows read before.
    QVariantMap none;
    const QString recommend = KXCatalogueContext::current().recommendInfo().value("recommend").toString();
    const KXFontEntryList file = KXBaseDBManager(KXPaths::catalogueFile())
                                     .soringDataBySqlString(KXFilterData::tagsQuery(none, recommend, {}));
    ASSERT_EQ(entryIds(list->dataArray()), entryIds(file));
    for (size_t i = 0; i < file.size(); ++i)
        for (size_t k = 0; k < file[i].fonts.size(); ++k)
            EXPECT_EQ(list->dataArray()[i].fonts.slot(k).marks(), file[i].fonts.slot(k).marks());
    EXPECT_FALSE(shownIds(list).count(803));
}

TEST_F(HomeCatalogueListTest, ATagClickedAfterStartShowsWhatTheFileAnswers) {
    // Tags one inside another, NULL and empty tags, hidden fonts, other
    // character sets, ties of heat and default order in a family.
    const QVariant null;
    const QVariantList tags = {",1,", ",11,", null, "", ",21,1,", ",1,", ",1", ",2,11,1,"};
    QVariantList fonts;
    for (int i = 0; i < int(tags.size()); ++i)
        fonts << QVariantMap{{"fontid", 811 + i},
                             {"fontname", QStringLiteral("标签%1").arg(811 + i)},
                             {"sort_name", i % 2 ? QVariant("bing") : null},
                             {"default_sort", 55},
                             {"heat", 45},
                             {"codeid", i == 5 ? 2 : 1},
                             {"is_show", i == 4 ? 0 : 1},
                             {"tags", tags[i]}};
    addFonts(fonts);
    KXHomeListView* list = openWindow();
    const QString recommend = KXCatalogueContext::current().recommendInfo().value("recommend").toString();
    {
        const QVariantMap choice{{KXFilterData::kFontTagsGroup, QVariantList{"1"}},
                                 {"风格", QVariantList{"11", "21"}}};
        // The file's answer, from a manager that holds no rows read before.
        QVariantMap forFile = choice;
        const KXFontEntryList file =
            KXBaseDBManager(KXPaths::catalogueFile())
                .soringDataBySqlString(KXFilterData::tagsQuery(forFile, recommend, {}));
        ASSERT_FALSE(file.empty());
        list->filterWithTags(choice);
        EXPECT_TRUE(waitUntil([&] { return entryIds(list->dataArray()) == entryIds(file); }));
        ASSERT_EQ(entryIds(list->dataArray()), entryIds(file));
        for (size_t i = 0; i < file.size(); ++i)
            for (size_t k = 0; k < file[i].fonts.size(); ++k)
                EXPECT_EQ(list->dataArray()[i].fonts.slot(k).marks(), file[i].fonts.slot(k).marks());
    }
    EXPECT_FALSE(shownIds(list).count(815)) << "hidden";
}

TEST_F(HomeCatalogueListTest, TheListEndsOnTheLastTagChoiceWhateverAnswersFirst) {
    // The service's tag row is held until the test opens the gate.
    auto gate = std::make_shared<QSemaphore>();
    const struct Open {
        std::shared_ptr<QSemaphore> gate;
        ~Open() { gate->release(1000); }
    } openAtEnd{gate};
    const QVariantMap tagAnswer = defaultAnswerOf(standin.server(), "getTagV2", "166");
    standin->setDefaultAnswer("getTagV2", [gate, tagAnswer](const StandinRequest&) {
        gate->tryAcquire(1, 30000);
        return tagAnswer;
    });
    KXHomeListView* list = openWindow();
    ASSERT_TRUE(list->otherTagBtnA().isEmpty());
    const auto chosen = [](const QString& tag) {
        return QVariantMap{{KXFilterData::kFontTagsGroup, QVariantList{tag}}};
    };
    const auto fileIds = [](QVariantMap choice) {
        const QString recommend = KXCatalogueContext::current().recommendInfo().value("recommend").toString();
        std::set<int> ids;
        for (const KXFontEntry& e :
             KXBaseDBManager(KXPaths::catalogueFile())
                 .soringDataBySqlString(KXFilterData::tagsQuery(choice, recommend, {})))
            for (const KXFontBaseModelPtr& f : e.fonts) ids.insert(f->fontid);
        return ids;
    };
    const std::set<int> start = shownIds(list);
    const std::set<int> last = fileIds(chosen("1"));
    ASSERT_FALSE(last.empty());
    ASSERT_NE(fileIds(chosen("3")), last);
    ASSERT_NE(last, start);

    // Two choices, then the row arrives (as the controller hands it over)
    // before their answers do.
    const QVariantMap vocabulary = tagAnswer.value("quorvel_data").toMap();
    list->filterWithTags(chosen("3"));
    list->filterWithTags(chosen("1"));
    list->setFilterDataDic(vocabulary);
    ASSERT_FALSE(list->otherTagBtnA().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return shownIds(list) == last; }));
    // The service's own answer comes after all that.
    gate->release(1000);
    ASSERT_TRUE(waitUntil([this] { return !standin->requests("getTagV2").isEmpty(); }));
    standinAnswersHandled(standin.server(), "getTagV2");
    catalogueReadsAskedSoFarAnswered();
    EXPECT_EQ(shownIds(list), last);

    // The row rebuilt (the service's tags again, a sign-out) right after a
    // choice made under another tag than the first: the choice stands, and so
    // does the tag.
    KXBaseButton* serif = tagButton(list, "宋体");
    ASSERT_TRUE(serif);
    QTest::mouseClick(serif, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([list] { return shownIds(list) == std::set<int>{201, 301, 403}; }));
    list->filterWithTags(chosen("1"));
    list->setFilterDataDic(vocabulary);
    EXPECT_TRUE(waitUntil([&] { return shownIds(list) == last; }));
    EXPECT_EQ(list->selectedTagTitle(), "宋体");
    ASSERT_TRUE(list->selectedTagBtn());
    EXPECT_EQ(list->selectedTagBtn()->title(), "宋体");
    EXPECT_TRUE(list->selectedTagBtn()->selected());
}

// A whole new catalogue (or an update) that arrives while the list shows:
// the list reads what it shows again from the new file, for the first tag
// and for another alike; a font the file dropped is no longer offered.
TEST_F(HomeCatalogueListTest, AfterANewCatalogueTheListShowsTheRowsOfTheNewFile) {
    KXHomeListView* list = openWindow();
    ASSERT_TRUE(waitUntil([list] { return list->otherTagBtnA().size() >= 2; }));
    QTemporaryDir dir;
    int version = 1;
    // Swaps in the standard catalogue without dropped, with added, through the update.
    const auto swapIn = [&](const std::set<int>& dropped, const QVariantList& extra) {
        QVariantList fonts;
        for (const QVariant& f : standardCatalogueFonts())
            if (!dropped.count(f.toMap().value("fontid").toInt())) fonts << f;
        const QString file = dir.filePath(QStringLiteral("new%1.sqlite").arg(++version));
        ASSERT_TRUE(writeCatalogue(file, fonts + extra));
        const QString url =
            StandinPackages::publish(standin.server(), QStringLiteral("data/whole%1.zip").arg(version),
                                     StandinPackages::wholePackage(file));
        KXGlobalDataBase::sharedKXGlobalDataBase().setPartialUpdate(false);
        KXGlobalDataBase::sharedKXGlobalDataBase().setUpdateDataDic(
            {{"data_version", QString::number(version)}, {"dataUrl", url}});
        std::optional<bool> applied;
        KXCatalogueDataUpdate::shared().updateAppData([&](bool ok) { applied = ok; });
        ASSERT_TRUE(waitUntil([&] { return applied.has_value(); }, 20000));
        ASSERT_TRUE(*applied);
    };
    const QVariantMap added{{"fontid", 950},
                            {"fontname", "新到宋体"},
                            {"sort_name", "xindao"},
                            {"is_show", 1},
                            {"codeid", 1},
                            {"tags", ",3,"},
                            {"heat", 1},
                            {"default_sort", 1}};

    // The first tag: the whole catalogue.
    std::set<int> whole = shownIds(list);
    ASSERT_TRUE(whole.count(101));
    ASSERT_NO_FATAL_FAILURE(swapIn({101}, {added}));
    whole.erase(101);
    whole.insert(950);
    EXPECT_TRUE(waitUntil([&] { return shownIds(list) == whole; }));

    // Another tag.
    KXBaseButton* serif = tagButton(list, "宋体");
    ASSERT_TRUE(serif);
    QTest::mouseClick(serif, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([list] { return shownIds(list) == std::set<int>{201, 301, 403, 950}; }));
    ASSERT_NO_FATAL_FAILURE(swapIn({101, 301}, {}));
    EXPECT_TRUE(waitUntil([list] { return shownIds(list) == std::set<int>{201, 403}; }));
    EXPECT_EQ(list->selectedTagTitle(), "宋体");
}

// A read of the catalogue that ended on the old file before a swap, whose
// answer reaches the list only after the list asked for the new file's rows:
// the list shows the new file's rows, not that late answer.
TEST_F(HomeCatalogueListTest, ARowsAnswerReadBeforeASwapIsNotShownAfterIt) {
    KXHomeListView* list = openWindow();
    ASSERT_TRUE(waitUntil([list] { return list->otherTagBtnA().size() >= 2; }));
    std::set<int> whole = shownIds(list);
    ASSERT_TRUE(whole.count(101));
    QVariantList fonts;
    for (const QVariant& f : standardCatalogueFonts())
        if (f.toMap().value("fontid").toInt() != 101) fonts << f;
    QTemporaryDir dir;
    const QString file = dir.filePath("new.sqlite");
    ASSERT_TRUE(writeCatalogue(file, fonts));
    whole.erase(101);
    catalogueReadsAskedSoFarAnswered();  // the start's reads are over

    // The gate: the main thread holds the old file's answer back (its delivery
    // waits in the event queue) until the swap is done and announced.
    QThreadPool* pool = QThreadPool::globalInstance();
    ASSERT_TRUE(pool->waitForDone(10000));
    KXCloudFonts::clear();
    KXCloudFonts::refreshInBackground();
    ASSERT_TRUE(pool->waitForDone(10000));
    ASSERT_TRUE(KXBaseDBManager::shareDBManager().replaceDatabaseFile(file));
    KXNotificationCenter::defaultCenter().post(KXCatalogueDataUpdate::kCatalogueChanged);

    EXPECT_TRUE(waitUntil([&] { return shownIds(list) == whole; }));
    catalogueReadsAskedSoFarAnswered();  // the held answer has been delivered
    EXPECT_EQ(shownIds(list), whole);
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
    KXBaseButton* serif = tagButton(list, "宋体");
    ASSERT_TRUE(serif);
    QTest::mouseClick(serif, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([list] { return shownIds(list) == std::set<int>{201, 301, 403}; }));
    home->refreshCurrentPage(false, false);
    standinAnswersHandled(standin.server());
    catalogueReadsAskedSoFarAnswered();
    EXPECT_EQ(shownIds(list), (std::set<int>{201, 301, 403}));

    // The membership bar belongs to "会员商用" only.
    home->refeshMemberMarkViewWithData(nullptr);
    EXPECT_FALSE(list->isMemberBarShown());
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

namespace {

TEST_F(HomeCatalogueListTest, TwoSecondsAfterTheListEntersItsWindowNoFieldKeepsTheKeyboard) {
    KXHomeListView* list = openWindow();
    THSearchField* field = list->bottomView()->customStrTF();
    ASSERT_TRUE(field && field->isVisible());
    field->setFocus();
    ASSERT_EQ(window->focusWidget(), field);

    clock.advance(1999);
    EXPECT_EQ(window->focusWidget(), field);
    clock.advance(1);
    EXPECT_EQ(window->focusWidget(), nullptr);
    EXPECT_FALSE(field->hasFocus());

    // Only entering the window releases the keyboard: a field chosen later keeps it.
    field->setFocus();
    clock.advance(5000);
    EXPECT_EQ(window->focusWidget(), field);
}

TEST_F(HomeCatalogueListTest, TheLastFontLeavingTheChosenOwnTagShowsTheEnterpriseNoMatchView) {
    companyFonts("101,301", "403");
    // The company user's own tag "海报" holds 101, until the user takes it out.
    auto ownTags = [](const QVariantList& fonts) {
        return StandinServer::envelope(QVariantMap{
            {"tag", QVariantList{QVariantMap{
                        {"id", "302"}, {"tag_name", "海报"}, {"fonts", fonts}, {"is_default", 0}}}}});
    };
    standin->setDefaultAnswer("getMyTag", ownTags({101}));
    // The services as the program wires them: the user's own tags reach the filter.
    installCoreServiceAdapters();
    signIn(KXUserCenterConfig::Enterprise);
    KXHomeListView* list = openWindow();
    ASSERT_TRUE(waitUntil([&] {
        return list->tabTypeNum() == 10 && shownIds(list) == std::set<int>{101, 301};
    }));
    EXPECT_TRUE(waitUntil([] { return !homeUser().vipFilterTags().isEmpty(); }));
    EXPECT_TRUE(waitUntil([] { return !homeUser().myfontFilterTags().isEmpty(); }));
    // The folders as the sign-in fetched them.
    homeUser().setGroupsInfo(ownTags({101}).value("quorvel_data").toMap().value("tag").toList());
    standinAnswersHandled(standin.server());  // the start's own requests settle
    catalogueReadsAskedSoFarAnswered();

    // The filter panel: the own tag "海报" chosen.
    QTest::mouseClick(list->enterTopView()->filterBtn(), Qt::LeftButton);
    ASSERT_TRUE(list->currentFilterView());
    KXFilterTagButton* poster = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (KXFilterTagButton* b : list->currentFilterView()->findChildren<KXFilterTagButton*>())
            if (b->identifier() == "302" && b->isVisible()) poster = b;
        return poster != nullptr;
    }));
    QTest::mouseClick(poster, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shownIds(list) == std::set<int>{101}; }));
    EXPECT_FALSE(list->enterPrisenodataView());

    // The row's collect button: "海报" unticked and confirmed.
    KXHomeListTableCellView* row = rowOf(list, 101);
    ASSERT_TRUE(row);
    QTest::mouseClick(row->collectionBtn(), Qt::LeftButton);
    auto* popover = list->findChild<KXFontGroupAddView*>();
    ASSERT_TRUE(popover);
    standin->setDefaultAnswer("getMyTag", ownTags({}));
    for (const QVariant& g : homeUser().groupsInfo())
        if (g.toMap().value("id").toString() == "302") popover->groupsItemButtonClick(g.toMap());
    popover->sureBtnClick();

    ASSERT_TRUE(waitUntil([&] { return list->dataArray().empty(); }));
    KXEnterpriseNodataView* empty = list->enterPrisenodataView();
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->showLable()->text(), "没找到您想要的字体");
    EXPECT_EQ(empty->geometry().top(), 40);
}

TEST_F(HomeCatalogueListTest, TheWindowsRefreshRunsTheNamedTagsQueryAgain) {
    standin->setDefaultAnswer("getTagV2", namedTagList());
    KXHomeListView* list = openWindow();
    ASSERT_TRUE(waitUntil([list] { return list->otherTagBtnA().size() == 5; }));
    const struct {
        const char* title;
        QString id;  // the tag's identifier, "" for all fonts
    } cases[] = {{"会员商用", "vip"}, {"新字推荐", "2"}, {"免费商用", "12"}, {"全部", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        KXBaseButton* button = tagButton(list, QString::fromUtf8(c.title));
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
        catalogueReadsAskedSoFarAnswered();  // the tag's rows have come
        const std::set<int> shown = shownIds(list);
        ASSERT_FALSE(shown.empty());
        // What the list shows went stale; the filter state with it.
        list->setDataArray({});
        global().setFilterD({{KXFilterData::kFontTagsGroup, QVariantList{"5"}}});
        global().setTagfFilterStr("5");

        // The web-activated fonts changed at midnight: the window refreshes the page.
        KXNotificationCenter::defaultCenter().post("UpdateWebFontListAtMidnight");
        ASSERT_TRUE(waitUntil([&] { return shownIds(list) == shown; }));
        EXPECT_EQ(global().TagfFilterStr(), c.id);
        if (c.id.isEmpty())
            EXPECT_TRUE(global().filterD().isEmpty());
        else
            EXPECT_EQ(global().filterD(), (QVariantMap{{KXFilterData::kFontTagsGroup, QVariantList{c.id}}}));
    }
}

// A live scroll of a scroll view that is not the list's own: the user drags its bar.
void dragTheBarOf(QAbstractScrollArea* area) {
    ASSERT_TRUE(area);
    area->verticalScrollBar()->setSliderDown(true);
    EXPECT_TRUE(global().scrollSate()) << "the list hears the start";
    area->verticalScrollBar()->setSliderDown(false);
    ASSERT_TRUE(waitUntil([] { return !global().scrollSate(); }));
}

TEST_F(HomeCatalogueListTest, AnyLiveScrollEndsWithTheListsBannerRule) {
    standin->setDefaultAnswer("getTagV2", namedTagList());
    signIn(KXUserCenterConfig::NoMembership);
    KXHomeListView* list = openWindow();
    ASSERT_TRUE(waitUntil([list] { return list->otherTagBtnA().size() == 5; }));
    QTest::mouseClick(tagButton(list, "新字推荐"), Qt::LeftButton);
    ASSERT_TRUE(
        waitUntil([list] { return list->NewWordActivtyView() && list->NewWordActivtyView()->isVisible(); }));
    QPointer<QWidget> banner = list->NewWordActivtyView();
    // The search page over the list: its results are another scroll view.
    list->searchingClick();
    auto* search = list->findChild<KXHomeSearchView*>();
    ASSERT_TRUE(search);

    // The banner rule at the end: shown on the new-fonts tag, hidden on any other.
    const struct {
        const char* tag;
        bool bannerBefore;
        bool bannerAfter;
    } banners[] = {{.tag = "新字推荐", .bannerBefore = false, .bannerAfter = true},
                   {.tag = "宋体", .bannerBefore = true, .bannerAfter = false}};
    for (const auto& c : banners) {
        SCOPED_TRACE(c.tag);
        QTest::mouseClick(tagButton(list, c.tag), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !list->dataArray().empty(); }));
        banner->setVisible(c.bannerBefore);
        dragTheBarOf(search->listTableView());
        EXPECT_TRUE(waitUntil([&] { return banner->isVisible() == c.bannerAfter; }));
    }
    delete search;
}

TEST_F(HomeCatalogueListTest, AnyLiveScrollEndsWithCustomPreviewsOnlyOnTheCatalogueAndTheCompanysFonts) {
    // A company account with a folder, so that every kind of list is at hand;
    // the folders are not fetched again, so the window never switches entries by itself.
    companyFonts("101,301", "");
    standin->scriptAnswer("getMyTag", StandinReply::error(10001, "稍后再试"), StandinServer::Times::Always);
    homeUser().setGroupsInfo(
        {QVariantMap{{"id", 7001}, {"tag_name", "海报"}, {"fonts", QVariantList{101, 301}}}});
    signIn(KXUserCenterConfig::Enterprise);
    KXHomeListView* list = openWindow();
    auto shows = [list](int kind, size_t moreThan = 0) {
        return waitUntil([=] { return list->tabTypeNum() == kind && list->dataArray().size() > moreThan; });
    };
    ASSERT_TRUE(shows(10));

    const struct {
        const char* where;
        int kind;
        std::function<QAbstractScrollArea*()> open;
        size_t rowsBefore = 0;  // rows shown before the kind's own have come
        bool asked;
    } cases[] = {
        {.where = "the company's fonts",
         .kind = 10,
         .open = [list] { return list->listTableView(); },
         .asked = true},
        {.where = "a folder",
         .kind = 4,
         .open = [this, list]() -> QAbstractScrollArea* {
             TableView* folders = home->sidebarTables()->collectionTableview();
             folders->selectRow(0);
             home->sidebarTables()->rowClicked(folders, 0);
             return list->listTableView();
         },
         .asked = false},
        {.where = "the catalogue",
         .kind = 1,
         .open =
             [this, list] {
                 home->tabViewTouched(home->entry(Id::cloud));
                 return list->listTableView();
             },
         .rowsBefore = 2,
         .asked = true},
        {.where = "the recent fonts",
         .kind = 3,
         .open =
             [list] {
                 list->setTabTypeNum(3);
                 return list->listTableView();
             },
         .asked = false},
        // The recommended collections: their own list is scrolled.
        {.where = "the recommended collections",
         .kind = 0,
         .open = [this]() -> QAbstractScrollArea* {
             home->tabViewTouched(home->entry(Id::recommend));
             auto* page = qobject_cast<KXHomeRecommendView*>(home->topmostView());
             return page ? page->tableview() : nullptr;
         },
         .asked = false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        QAbstractScrollArea* scrolled = c.open();
        ASSERT_TRUE(scrolled);
        ASSERT_TRUE(shows(c.kind, c.rowsBefore));
        standin->clearRequests();
        THSearchField* field = list->bottomView()->customStrTF();
        field->setText(QStringLiteral("永字八法"));
        QTest::keyClick(field, Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return !standin->requests("getFontsImg").isEmpty(); }));
        requestsSentSoFarAnswered();
        standin->clearRequests();
        dragTheBarOf(scrolled);
        if (c.asked) {
            EXPECT_TRUE(waitUntil([&] { return !standin->requests("getFontsImg").isEmpty(); }));
        } else {
            // The scroll's end asks at once, if at all.
            requestsSentSoFarAnswered();
            EXPECT_TRUE(standin->requests("getFontsImg").isEmpty());
        }
    }
    homeUser().setGroupsInfo({});
}

TEST_F(HomeCatalogueListTest, APageClosedMidScrollLeavesTheCatalogueRowsShowingTheirButtonsOnHover) {
    // Enough collections for the recommended page to scroll.
    QVariantList collections;
    for (int i = 0; i < 8; ++i)
        collections << QVariantMap{{"id", 601 + i},         {"collect_name", QStringLiteral("合集%1").arg(i)},
                                   {"user_name", "字体君"}, {"user_id", 7},
                                   {"font_num", 3},         {"follow_num", 1}};
    standin->setDefaultAnswer("getCollectList",
                              StandinServer::envelope(QVariantMap{{"collection", collections}}));
    KXHomeListView* list = openWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    home->tabViewTouched(home->entry(Id::recommend));
    QPointer<KXHomeRecommendView> page = qobject_cast<KXHomeRecommendView*>(home->topmostView());
    ASSERT_TRUE(page);
    QWidget* viewport = page->tableview()->viewport();
    ASSERT_TRUE(waitUntil([&] { return page->tableview()->verticalScrollBar()->maximum() > 0; }));

    // One notch, and at once the catalogue entry: the page goes while its list glides.
    wheelUnderPointer(viewport->mapToGlobal(viewport->rect().center()), -120);
    ASSERT_TRUE(global().scrollSate()) << "the list hears the start";
    home->tabViewTouched(home->entry(Id::cloud));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(page) << "the page is gone";
    EXPECT_FALSE(global().scrollSate());

    TableView* rows = list->listTableView();
    const auto row = [&] { return qobject_cast<KXHomeListTableCellView*>(rows->viewAtRow(0)); };
    ASSERT_TRUE(waitUntil([&] { return row() && row()->model(); }));
    // The pointer comes onto the row as the user brings it there, and again
    // each time the row moved while the list settles. The row decides its look
    // when the pointer arrives or the row moves: a pointer that got to the spot
    // while something else lay there (a window or view an earlier test left, a
    // view over the list) tells the row nothing once that goes, so the pointer
    // comes when the row itself is what lies under the spot. The list settles
    // after the page's change, slower on a busy machine: the wait is the
    // suite's own bound, not a shorter one.
    QPointer<QWidget> reached;
    QPoint reachedAt;
    EXPECT_TRUE(waitUntil([&] {
        KXHomeListTableCellView* r = row();
        if (!r) return false;
        if (r->verbBtn()->isVisible()) return true;
        const QPoint centre = r->mapToGlobal(r->rect().center());
        const QWidget* under = QApplication::widgetAt(centre);
        if ((under == r || r->isAncestorOf(under)) && (reached != r || reachedAt != centre)) {
            QCursor::setPos(window->mapToGlobal(QPoint(-100, -100)));  // off the window
            QCursor::setPos(centre);
            reached = r;
            reachedAt = centre;
        }
        return false;
    })) << "the row under the pointer shows its buttons";
}

TEST_F(HomeCatalogueListTest, TheNewFontsBannerFollowsTheWindowsCheckOfTheCoupon) {
    standin->setDefaultAnswer("getTagV2", namedTagList());
    // The stand-in offers the new-fonts coupon for 3 days.
    signIn(KXUserCenterConfig::NoMembership);
    KXHomeListView* list = openWindow();
    ASSERT_TRUE(waitUntil([list] { return list->otherTagBtnA().size() == 5; }));
    QTest::mouseClick(tagButton(list, "新字推荐"), Qt::LeftButton);
    ASSERT_TRUE(
        waitUntil([list] { return list->NewWordActivtyView() && list->NewWordActivtyView()->isVisible(); }));
    QPointer<QWidget> banner = list->NewWordActivtyView();

    const QVariantMap withCoupon = StandinServer::envelope(
        QVariantList{QVariantMap{{"name", "font_new_coupon"}, {"day", 3}, {"title", "新字体体验券"}}});
    const QVariantMap withoutCoupon =
        StandinServer::envelope(QVariantList{QVariantMap{{"name", "font_new_coupon"}, {"day", 0}}});
    const struct {
        const char* name;
        QVariantMap offers;
        bool shown;
    } cases[] = {{.name = "the coupon ended", .offers = withoutCoupon, .shown = false},
                 {.name = "a coupon again", .offers = withCoupon, .shown = true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        standin->setDefaultAnswer("userTrialActivity", c.offers);
        standin->clearRequests();
        home->checkLatestWordState();
        ASSERT_TRUE(waitUntil([&] { return !standin->requests("userTrialActivity").isEmpty(); }));
        ASSERT_TRUE(waitUntil([&] { return banner && banner->isVisible() == c.shown; }));
        standinAnswersHandled(standin.server(), "userTrialActivity");
        EXPECT_EQ(banner->isVisible(), c.shown);
        EXPECT_EQ(list->NewWordActivtyView(), banner.data());
    }

    // Another tag: the window's check leaves the banner hidden.
    QTest::mouseClick(tagButton(list, "宋体"), Qt::LeftButton);
    EXPECT_FALSE(banner->isVisible());
    home->refreshLatestWordState();
    EXPECT_FALSE(banner->isVisible());
}

}  // namespace

namespace {

// Whether a row shows its hover buttons (praise, collect, and see-examples
// where the record has examples): all means every one of them, else none.
bool showsHoverButtons(KXHomeListTableCellView* row, bool all) {
    const bool praise = row->hasPraiseButton() && row->verbBtn()->isVisible();
    const bool collect = row->collectionBtn()->isVisible();
    const bool examples = row->seeFontDemoBtn()->isVisible();
    if (!all) return !praise && !collect && !examples;
    return praise && (collect || row->look().collectHidden) && examples == bool(row->model()->has_info);
}

// The row of the list drawn at a point of the screen, found by the table's geometry.
KXHomeListTableCellView* rowAt(TableView* table, const QPoint& global) {
    const QPoint at = table->viewport()->mapFromGlobal(global);
    if (!table->viewport()->rect().contains(at)) return nullptr;
    const int row = table->rowAtPoint(at);
    return row < 0 ? nullptr : qobject_cast<KXHomeListTableCellView*>(table->viewAtRow(row));
}

// The row at the pointer shows all its buttons and every other row on screen none.
bool onlyRowAtShowsButtons(TableView* table, const QPoint& pointer) {
    KXHomeListTableCellView* hovered = rowAt(table, pointer);
    const RowRange shown = table->rowsInVisibleRect();
    for (int r = shown.location; r < shown.location + shown.length; ++r) {
        auto* row = qobject_cast<KXHomeListTableCellView*>(table->viewAtRow(r));
        if (row && row->model() && !showsHoverButtons(row, row == hovered)) return false;
    }
    return true;
}

}  // namespace

// The catalogue list under a real pointer on a real X server: the program in
// a child of the test, the pointer moved with the window system's own input.
TEST(HomeCatalogueUnderARealPointer, OnlyTheRowUnderThePointerShowsItsButtons) {
    Xvfb x("1280x1024x24");
    if (x.display.isEmpty() || !XInput(x.display).available()) GTEST_SKIP() << "needs Xvfb and xdotool";
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", x.display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    child.setProcessEnvironment(env);
    startAlone(child, "HomeCatalogueListTest.DISABLED_OnlyTheRowUnderARealPointerShowsItsButtons");
    expectPassedAlone(child, 120000);
}

// Run by the test above, on the X server.
TEST_F(HomeCatalogueListTest, DISABLED_OnlyTheRowUnderARealPointerShowsItsButtons) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    const XInput pointer(qEnvironmentVariable("DISPLAY"));
    const auto moveTo = [&](const QPoint& p) {
        pointer.run({"mousemove", QString::number(p.x()), QString::number(p.y())});
    };
    // Rows enough for the list to scroll, every other one with examples.
    QVariantList more;
    for (int i = 0; i < 12; ++i) {
        QVariantMap font = servedFont(9101 + i, QStringLiteral("悬停体%1").arg(i), 0, QString());
        font["has_info"] = i % 2 == 0 ? 1 : 0;
        more << font;
    }
    addFonts(more);
    KXHomeListView* list = openWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    TableView* table = list->listTableView();
    ASSERT_TRUE(waitUntil([&] { return table->verticalScrollBar()->maximum() > 0 && table->viewAtRow(2); }));
    // A row with examples and the one below it, whole on screen.
    int first = 0;
    for (int r = 0; r < table->rowsInVisibleRect().length - 2; ++r) {
        auto* row = qobject_cast<KXHomeListTableCellView*>(table->viewAtRow(r));
        if (row && row->model() && row->model()->has_info) {
            first = r;
            break;
        }
    }
    ASSERT_TRUE(qobject_cast<KXHomeListTableCellView*>(table->viewAtRow(first))->model()->has_info)
        << "a row with examples on screen";
    const auto centreOf = [&](int r) {
        QWidget* row = table->viewAtRow(r);
        return row->mapToGlobal(row->rect().center());
    };
    const QPoint onFirst = centreOf(first);
    const QPoint onNext = centreOf(first + 1);
    const QPoint outside(window->mapToGlobal(QPoint(window->width() + 60, window->height() / 2)));

    const struct {
        const char* step;
        QPoint at;
        bool onARow;
    } steps[] = {{"over a row", onFirst, true},
                 {"to the next row", onNext, true},
                 {"out of the window", outside, false},
                 {"back on a row", onFirst, true}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        moveTo(s.at);
        EXPECT_TRUE(waitUntil([&] {
            return (rowAt(table, s.at) != nullptr) == s.onARow && onlyRowAtShowsButtons(table, s.at);
        }));
    }

    // The wheel with the pointer still, and again: rows move under it without an
    // enter or a leave; once the list stops, the row now there shows its buttons.
    LiveScroll* live = LiveScroll::of(table);
    for (int notch = 1; notch <= 2; ++notch) {
        SCOPED_TRACE(notch);
        const int before = rowAt(table, onFirst)->model()->fontid;
        const int offset = table->contentOffset();
        pointer.run({"click", "--repeat", "3", "--delay", "30", "5"});  // three notches down
        ASSERT_TRUE(waitUntil([&] { return table->contentOffset() != offset && !live->isLive(); }));
        ASSERT_NE(rowAt(table, onFirst)->model()->fontid, before) << "another row lies under the pointer";
        EXPECT_TRUE(waitUntil([&] { return onlyRowAtShowsButtons(table, onFirst); }));
    }
    testing_support::screenshot(window, "catalogue-rows-under-a-real-pointer");
}

// A list whose bar's thumb is held as its window is minimised: the bar never
// hears the release, and the list's later scrolls must still be told as ended.
TEST_F(HomeCatalogueListTest, AListMinimisedWhileItsThumbIsHeldStillAnnouncesTheEndOfItsScrolls) {
    KXHomeListView* list = openWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    TableView* table = list->listTableView();
    QScrollBar* bar = table->verticalScrollBar();
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0 && bar->isVisible(); }));
    int ends = 0;
    KXNotificationCenter::defaultCenter().addObserver(ScrollViewDidEndLiveScrollNotification, this,
                                                      [&](const KXNotification& n) {
                                                          if (n.object == table) ++ends;
                                                      });

    // The thumb pressed where the style draws it.
    QStyleOptionSlider thumb;
    thumb.initFrom(bar);
    thumb.orientation = Qt::Vertical;
    thumb.minimum = bar->minimum();
    thumb.maximum = bar->maximum();
    thumb.sliderPosition = bar->sliderPosition();
    thumb.sliderValue = bar->value();
    thumb.pageStep = bar->pageStep();
    thumb.singleStep = bar->singleStep();
    const QRect knob =
        bar->style()->subControlRect(QStyle::CC_ScrollBar, &thumb, QStyle::SC_ScrollBarSlider, bar);
    QTest::mousePress(bar, Qt::LeftButton, {}, knob.center());
    ASSERT_TRUE(bar->isSliderDown());
    ASSERT_TRUE(global().scrollSate()) << "the list hears the start";

    window->showMinimized();
    EXPECT_TRUE(waitUntil([&] { return ends == 1; })) << "a hidden list's live scroll ends";
    window->showNormal();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    // A wheel notch on the list, now shown again: its end is announced.
    QWidget* viewport = table->viewport();
    wheelUnderPointer(viewport->mapToGlobal(viewport->rect().center()), -120);
    EXPECT_TRUE(global().scrollSate());
    EXPECT_TRUE(waitUntil([&] { return ends == 2 && !global().scrollSate(); }));
    KXNotificationCenter::defaultCenter().removeObserver(this);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, knob.center());  // the button the test holds
}
