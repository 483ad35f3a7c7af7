// The My fonts page as the program composes it: the real main window with the
// program's pages installed, the page opened from its navigation entry, and the
// row road that the program links to it. The search, the tag choice while the
// sections load, clearing the preview text, editing a font's tags, the toggle
// and the menu of a row, the marks of reused rows, the end of an activation and
// the toggle and spinner of rows handed another font while a request runs,
// the names of the machine's fonts shortened to their rows, the hover images of
// the upload and edit buttons, and the tips of names that look like markup.

#include "Home/HomeListView/KXActiveFontImageView.h"
#include "Home/HomeListView/KXHomeListTableCellView.h"
#include "Home/HomeWindow/KXHomePageRegistry.h"
#include "Home/HomeWindow/KXHomeViewController.h"
#include "Home/HomeWindow/KXHomeWindow.h"
#include "Home/MemberFonts/KXMemberFontsRoad.h"
#include "Home/MyCollections/KXFontGroupAddView.h"
#include "Home/MyFonts/KXMyFontsEditView.h"
#include "Home/MyFonts/KXMyFontsEditViewTag.h"
#include "Home/MyFonts/KXMyFontsListHeaderCell.h"
#include "Home/MyFonts/KXMyFontsTag.h"
#include "Home/MyFonts/KXMyFontsView.h"
#include "Home/Search/KXHomeSearchView.h"
#include "KXMyFontsTestSupport.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/FontServices/FontServices.h"
#include "Platform/Json/Json.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/Paths/KXPaths.h"
#include "Platform/UI/Fonts/FontPreviewView.h"
#include "Platform/UI/Windows/ContentView.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "ServiceCore/FontsCore/KXFontTransfers.h"
#include "ServiceCore/FontsCore/KXFontsCore.h"
#include "ServiceCore/FontsCore/KXMemberGatePages.h"
#include "TTFFontsAnalysis/KXLocalFontsAnalyzer.h"
#include "TTFFontsAnalysis/KXLocalFontsScanProgress.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Alerts/KXBaseAlertEditView.h"
#include "Widgets/HomeList/KXHomeListBottomView.h"
#include "Widgets/HomeList/KXHomeListTopView.h"
#include "Widgets/HomeList/THSearchField.h"
#include "Widgets/Hud/KXHudAlertPresenter.h"
#include "Widgets/Hud/MLHudAlert.h"
#include "Widgets/Images/KXImages.h"
#include "Widgets/Loading/KXScreenLoadingView.h"
#include "Widgets/Loading/KXSpinningImageView.h"
#include "Widgets/Menu/KXRightMenuAlertView.h"
#include "standin/StandinFaceNames.h"
#include "standin/StandinServer.h"
#include "support/ChildTest.h"
#include "support/FullDisk.h"
#include "support/LaterMarkers.h"
#include "support/MarkupNames.h"
#include "support/ShownToast.h"
#include "support/StandinAnswersHandled.h"
#include "support/TestPointer.h"
#include "support/TestScreenshot.h"
#include "support/TestSupport.h"
#include "support/TestZip.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <QApplication>
#include <QBuffer>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QScrollBar>
#include <QSemaphore>
#include <QTest>
#include <QToolTip>

using namespace myfonts_test;

namespace {

// A font of the user that this computer neither has nor can fetch.
QVariantMap otherComputersFont() {
    QVariantMap font = fontDict(1190, QStringLiteral("别处的字体"));
    font["download_url"] = QString();
    font["ps_name"] = QStringLiteral("NowhereHere-Regular");
    return font;
}

// The service's picture of a font's name, drawn as the service draws them: larger
// than a row shows it, with the ink of the look it is for.
QByteArray namePicture(const QString& text, const QColor& ink) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(48);
    const QFontMetrics metrics(font);
    QImage image(metrics.horizontalAdvance(text) + 12, metrics.height() + 12, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(image.rect(), Qt::AlignCenter, text);
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// The font with its two name pictures served by the stand-in: "image" in the day
// look's dark ink, "night_image" in the night look's light ink.
QVariantMap withServedPictures(StandinServer& standin, QVariantMap font) {
    const QString id = font.value("fontid").toString();
    for (const auto& [key, file, ink] :
         {std::tuple{"image", QStringLiteral("pictures/%1.png").arg(id), QColor(0x22, 0x22, 0x22)},
          std::tuple{"night_image", QStringLiteral("pictures/%1_n.png").arg(id), QColor(0xe6, 0xe6, 0xe6)}}) {
        StandinDownload picture;
        picture.data = namePicture(font.value("fontname").toString(), ink);
        picture.contentType = "image/png";
        standin.addDownload(file, picture);
        font[QLatin1String(key)] = standin.downloadUrl(file);
    }
    return font;
}

class MyFontsInProgram : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { installCatalogueAndLocalFonts(); }
    void SetUp() override {
        ASSERT_TRUE(standin.isRunning());
        UserDefaults::standard().setValue(KXDefaultsKey::install, QStringLiteral("yes"));
        signIn(true);
        user().setWebActiveFontList({});
        // Tags A (401) and B (402, the default); A also holds a font of another computer.
        standin->setDefaultAnswer(
            "getMyTag",
            StandinServer::envelope(QVariantMap{
                {"tag", QVariantList{tag("401", "A", {1101, 1190}), tag("402", "B", {1102}, 1)}}}));
        standin->setDefaultAnswer(
            "getTagInfo",
            StandinServer::envelope(QVariantMap{
                {"tag_info",
                 QVariantList{QVariantMap{{"tag_id", "402"}, {"fonts", QVariantList{fontDict(1102)}}},
                              QVariantMap{{"tag_id", "401"},
                                          {"fonts", QVariantList{fontDict(1101), otherComputersFont()}}}}}}));
        standin->setDefaultAnswer("getUseFonts", recentAnswer({1004, 1102}));
        openWindow();
    }
    void openWindow() {
        window = KXHomeWindow::openMainWindow();
        ASSERT_TRUE(window);
        window->resize(1000, 760);
        window->show();
    }
    void TearDown() override {
        delete window;
        for (QWidget* w : QApplication::topLevelWidgets()) w->close();
        testing_support::poolWorkDone();  // what the closing set off has run
    }

    KXHomeViewController* home() const { return window->contentViewController(); }
    // The page's loads are answers of the service, each read into rows on the pool.
    void settle() {
        testing_support::standinAnswersHandled(standin.server());
        testing_support::poolWorkDone();
    }
    // The page from its navigation entry, once the sections are in.
    KXMyFontsView* openMyFonts(const QStringList& sections = {"最近常用", "402", "401", "本地字体"}) {
        home()->tabViewTouched(home()->entry(KXHomePageIdentifier::myFonts));
        page = qobject_cast<KXMyFontsView*>(home()->topmostView());
        EXPECT_TRUE(page);
        if (!page) return nullptr;
        EXPECT_TRUE(waitUntil([&] { return headerIds(*page) == sections; }))
            << headerIds(*page).join(",").toStdString();
        return page;
    }
    KXFontBaseModelPtr record(const QString& tagId, int fontid) const {
        for (const auto& f : page->tagFonts(tagId))
            if (f->fontid == fontid) return f;
        return nullptr;
    }
    int rowOf(const KXFontBaseModelPtr& font) const {
        for (size_t i = 0; i < page->dataA().size(); ++i)
            if (page->dataA()[i].font == font) return int(i);
        return -1;
    }
    KXMyFontslistCell* cellAt(int row) const {
        return qobject_cast<KXMyFontslistCell*>(page->listView()->viewAtRow(row));
    }
    // A font of this machine, in the local-fonts table.
    static void addLocalFont(int fontid, const QString& name, const QString& psName) {
        KXLocalFontsAnalyzer().insertdateDataWithdDatas({QVariantMap{{"fontid", fontid},
                                                                     {"fontname", name},
                                                                     {"pName", psName},
                                                                     {"ttfPath", "/tmp/" + psName + ".ttf"},
                                                                     {"isLocalFont", 1}}});
    }
    // A font of this machine named so in its file's name table, as the scan records it.
    static void addLocalFontNamedInItsFile(int fontid, const QString& name) {
        QFile fixture(testing_support::fixture("fonts/no-version.ttf"));
        ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
        const QByteArray face = StandinFaceNames::renamedFace(
            fixture.readAll(), 0,
            {name, QStringLiteral("Regular"), name, QStringLiteral("Markup%1").arg(fontid)});
        QFile file(testing_support::testHome() + QStringLiteral("/markup-%1.ttf").arg(fontid));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(face) == face.size());
        file.close();
        KXLocalFontsAnalyzer analyzer;
        std::optional<QVariantMap> found = analyzer.fontDetailInfoWithFontPathStr(file.fileName());
        ASSERT_TRUE(found);
        ASSERT_EQ(found->value("fontname").toString(), name);
        found->insert("fontid", fontid);
        found->insert("isLocalFont", 1);
        analyzer.insertdateDataWithdDatas({*found});
    }
    // The row view of a section's font, scrolled into sight.
    KXMyFontslistCell* shownRow(const KXFontBaseModelPtr& font) {
        const int row = rowOf(font);
        page->listView()->scrollRowToVisible(row);
        waitUntil([&] { return cellAt(row) != nullptr; });
        return cellAt(row);
    }
    // A right click on the row, then the menu's "take out of this tag".
    static void takeOutOfItsTagThroughTheMenu(KXMyFontslistCell* cell) {
        QMouseEvent click(QEvent::MouseButtonPress, QPointF(20, 10), cell->mapToGlobal(QPointF(20, 10)),
                          Qt::RightButton, Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(cell, &click);
        KXRightMenuAlertView* menu = KXRightMenuAlertView::shareRightMenuAlertView();
        ASSERT_TRUE(menu->isShown());
        ASSERT_TRUE(menu->delegate());
        menu->delegate()->KXRightMenuAlertViewCancleCurrentFontTag();
        menu->removeAlertView();
    }
    void choose(const QString& tagId) {
        for (KXMyFontsTag* chip : page->topicsbgView()->tagsArray())
            if (chip->identifier() == tagId) return chip->click();
        ADD_FAILURE() << "no chip " << tagId.toStdString();
    }
    // Every row view turns or spins only as its own font stands: the font `active` is
    // activated, no other is, and no transfer runs.
    void expectRowsAtRest(int active) const {
        int seen = 0;
        for (size_t i = 0; i < page->dataA().size(); ++i) {
            KXMyFontslistCell* cell = cellAt(int(i));
            if (!cell || !cell->model()) continue;
            ++seen;
            const int fontid = cell->model()->fontid;
            EXPECT_FALSE(cell->isSpinning()) << "row " << i << " font " << fontid;
            EXPECT_EQ(cell->toggleState(), fontid == active ? 1 : 0) << "row " << i << " font " << fontid;
            EXPECT_TRUE(cell->toggleClickEnabled()) << "row " << i << " font " << fontid;
        }
        EXPECT_GT(seen, 3);
    }
    // The font's tag pop-over from the row's menu: the tag ticked too, then confirmed.
    bool addToTag(const KXFontBaseModelPtr& font, const QString& tagId) {
        page->KXMyFontslistCellEditFontFromTag(font);
        auto* popover = page->findChild<KXFontGroupAddView*>();
        if (!popover) return false;
        for (const QVariant& g : user().groupsInfo())
            if (g.toMap().value("id") == tagId) popover->groupsItemButtonClick(g.toMap());
        popover->sureBtnClick();
        return true;
    }
    bool chipOn(const QString& tagId) const {
        for (KXMyFontsTag* chip : page->topicsbgView()->tagsArray())
            if (chip->identifier() == tagId) return chip->state() != 0;
        return false;
    }

    ScopedStandin standin;
    QPointer<KXHomeWindow> window;
    QPointer<KXMyFontsView> page;
};

}  // namespace

TEST_F(MyFontsInProgram, SearchOpensOverThePageWithTheFontsOfItsRows) {
    openMyFonts();
    QList<int> rows;
    for (const KXMyFontsRow& row : page->dataA())
        if (row.font) rows << row.font->fontid;
    const auto searchPages = [&] { return page->findChildren<KXHomeSearchView*>(); };

    // The search button and the search field of the header open the same search.
    for (const std::function<void()>& open : std::initializer_list<std::function<void()>>{
             [&] { page->searchBtn()->click(); }, [&] { page->topView()->searchBlock(); }}) {
        open();
        ASSERT_EQ(searchPages().size(), 1);
        KXHomeSearchView* search = searchPages().first();
        EXPECT_EQ(search->tabTypeNum(), 2);  // the My fonts scope
        EXPECT_EQ(search->geometry(), page->rect());
        QList<int> handed;
        for (const KXFontEntry& e : search->dataA()) handed << e.first()->fontid;
        EXPECT_EQ(handed, rows);
        delete search;
    }
}

// A font of this machine that the search finds: its row, icon included, lies
// within the list's margin (where the row's bottom line starts), by day and by night.
TEST_F(MyFontsInProgram, SearchRowsOfThisMachinesFontsStayWithinTheListsMargin) {
    addLocalFont(2600006, QStringLiteral("DejaVu Sans Bold"), "DejaVuSans-Bold");
    for (const char* look : {"0", "1"}) {
        SCOPED_TRACE(look);
        UserDefaults::standard().setValue(KXDefaultsKey::the, QString::fromLatin1(look));
        delete window;
        openWindow();
        openMyFonts();
        page->searchBtn()->click();
        KXHomeSearchView* search = page->findChild<KXHomeSearchView*>();
        ASSERT_TRUE(search);
        QTest::keyClicks(search->customStrTF(), QStringLiteral("DejaVu"));
        QTest::keyClick(search->customStrTF(), Qt::Key_Return);
        KXHomeListTableCellView* row = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (int i = 0; i < 4 && !row; ++i) {
                auto* r = qobject_cast<KXHomeListTableCellView*>(search->listTableView()->viewAtRow(i));
                if (r && r->isVisible() && r->model() && r->model()->isMyfontsSearch) row = r;
            }
            return row != nullptr;
        }));
        // The name in the font's own face, once drawn.
        FontPreviewView* face = row->centerFacePreview();
        ASSERT_TRUE(face->isVisible());
        ASSERT_TRUE(waitUntil([&] { return face->showsFace(); }));
        const auto own = FontServices::shared().fontWithPostScriptName(row->model()->pName);
        ASSERT_TRUE(own) << row->model()->pName.toStdString();
        EXPECT_EQ(face->preview()->file, own->path);
        testing_support::timersStartedBeforeFired(0);  // laid out
        QLabel* icon = row->state2ImgView();
        ASSERT_TRUE(icon->isVisible());
        const int margin = row->bottomLine()->x();
        EXPECT_GE(icon->x(), margin);
        EXPECT_LE(icon->geometry().right(), row->titleLabel()->x());
        const QImage shot =
            testing_support::screenshot(window, QStringLiteral("my-fonts-search-local-row-%1").arg(look));
        const QRect drawn(row->mapTo(window, QPoint()), row->size());
        const QColor paper = shot.pixelColor(drawn.topLeft() + QPoint(1, 1));
        int leftInk = 0;
        for (int y = drawn.top(); y <= drawn.bottom(); ++y)
            for (int x = drawn.left(); x < drawn.left() + margin; ++x)
                leftInk += testing_support::pixelIs(shot, QPoint(x, y), paper, 40) ? 0 : 1;
        EXPECT_EQ(leftInk, 0) << "drawn left of the margin";
        const QRect iconArea(icon->mapTo(window, QPoint()), icon->size());
        EXPECT_GT(testing_support::inkWidth(shot, iconArea), 4) << "the icon is drawn";
    }
    UserDefaults::standard().setValue(KXDefaultsKey::the, "0");
    KXThemeManager::themeManager().setIsNight(true);
}

TEST_F(MyFontsInProgram, ClearingThePreviewTextWithATagChosenKeepsAnotherComputersFontThere) {
    openMyFonts();
    const auto loaded = record("401", 1190);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->isOtherPcFont);
    choose("401");
    page->homeListBttomViewChangeStr(QStringLiteral("永"));
    page->homeListBttomViewChangeStr(QString());
    // The chosen section is rebuilt from fresh records, prepared as a load prepares them.
    ASSERT_TRUE(waitUntil([&] {
        const auto font = record("401", 1190);
        return font && font != loaded && rowOf(font) >= 0;
    }));
    EXPECT_EQ(headerIds(*page), QStringList{"401"});
    EXPECT_TRUE(record("401", 1190)->isOtherPcFont);
}

TEST_F(MyFontsInProgram, AChipChosenWhileTheSectionsLoadShowsItsFontsWhenTheyArrive) {
    StandinReply slow = StandinReply::delayed(1500);
    standin->scriptAnswer("getTagInfo", slow);
    home()->tabViewTouched(home()->entry(KXHomePageIdentifier::myFonts));
    page = qobject_cast<KXMyFontsView*>(home()->topmostView());
    ASSERT_TRUE(page);
    // The recently used fonts are in; the tags' fonts are not.
    ASSERT_TRUE(waitUntil([&] { return !page->tagFonts("最近常用").empty(); }));
    ASSERT_TRUE(page->tagFonts("401").empty());
    choose("401");
    EXPECT_FALSE(page->addFontsButton()->isVisible()) << "no fonts claimed before the tag's fonts came";

    ASSERT_TRUE(waitUntil([&] { return !page->tagFonts("401").empty(); }));
    settle();  // the local fonts come after the tags' fonts
    EXPECT_EQ(headerIds(*page), QStringList{"401"});
    EXPECT_FALSE(page->addFontsButton()->isVisible());
    EXPECT_TRUE(chipOn("401"));

    // A reload of the page (the window's refresh) keeps the choice, its chip and its rows.
    page->refreshListData();
    const quint64 before = page->generation();
    ASSERT_TRUE(waitUntil([&] { return page->generation() > before; }));
    // The reload's sections come in steps, a request after another's rows: its end is the choice's
    // section alone, and what comes late changes nothing.
    EXPECT_TRUE(waitUntil([&] { return headerIds(*page) == QStringList{"401"}; }))
        << headerIds(*page).join(",").toStdString();
    settle();
    EXPECT_EQ(headerIds(*page), QStringList{"401"});
    EXPECT_TRUE(chipOn("401"));
    EXPECT_EQ(page->seletedTagArray().size(), 1);
}

TEST_F(MyFontsInProgram, EditingAFontsTagsMovesItAndKeepsTheChoice) {
    openMyFonts();
    choose("402");
    ASSERT_EQ(headerIds(*page), QStringList{"402"});
    const auto font = record("402", 1102);
    ASSERT_TRUE(font);
    // The service's tags for the pop-over: 1102 in B; A gets it too.
    user().setGroupsInfo({tag("402", "B", {1102}, 1), tag("401", "A", {1101, 1190})});
    ASSERT_TRUE(addToTag(font, "401"));
    ASSERT_TRUE(waitUntil([&] { return record("401", 1102) != nullptr; }));
    EXPECT_TRUE(record("402", 1102));
    EXPECT_EQ(headerIds(*page), QStringList{"402"});
    EXPECT_TRUE(chipOn("402"));
}

TEST_F(MyFontsInProgram, ARefusedTagEditShowsTheServicesMessageAndMovesNothing) {
    installKXHudAlertPresenter();
    openMyFonts();
    choose("402");
    const auto font = record("402", 1102);
    ASSERT_TRUE(font);
    standin->scriptAnswer("addLike", StandinReply::error(40021, "标签字体已达上限"));
    ASSERT_TRUE(addToTag(font, "401"));
    ASSERT_TRUE(waitUntil([] {
        return MLHudAlert::exists() && MLHudAlert::shared().isShown() &&
               MLHudAlert::shared().messageField()->text() == "标签字体已达上限";
    }));
    EXPECT_EQ(standin->lastRequest("addLike")->form.value("collect_id"), "401,402");
    settle();  // what an accepted edit would have changed by now
    EXPECT_EQ(record("401", 1102), nullptr);
    EXPECT_TRUE(record("402", 1102));
    EXPECT_EQ(headerIds(*page), QStringList{"402"});
    EXPECT_TRUE(chipOn("402"));
}

TEST_F(MyFontsInProgram, AToggleShowsOnEveryRowOfTheFont) {
    openMyFonts();
    const auto recent = record("最近常用", 1102);
    const auto tagged = record("402", 1102);
    ASSERT_TRUE(recent && tagged);
    KXMyFontslistCell* cell = cellAt(rowOf(recent));
    ASSERT_TRUE(cell);
    cell->activeBtnClicked();
    ASSERT_TRUE(waitUntil([&] { return user().webActiveFontList().contains("1102"); }));
    ASSERT_TRUE(waitUntil([&] { return tagged->isActivedFont; }));
    KXMyFontslistCell* other = cellAt(rowOf(tagged));
    ASSERT_TRUE(other);
    EXPECT_TRUE(waitUntil([&] { return other->toggleState() == 1; }));
}

TEST_F(MyFontsInProgram, TheMenuActsOnTheFontItOpenedFor) {
    standin->setDefaultAnswer("getUseFonts", recentAnswer({1003, 1102}));
    openMyFonts();
    const auto font = record("最近常用", 1003);
    ASSERT_TRUE(font);
    const int row = rowOf(font);
    KXMyFontslistCell* cell = cellAt(row);
    ASSERT_TRUE(cell);
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(20, 10), cell->mapToGlobal(QPointF(20, 10)),
                      Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(cell, &click);
    KXRightMenuAlertView* menu = KXRightMenuAlertView::shareRightMenuAlertView();
    ASSERT_TRUE(menu->isShown());
    // While the menu is open the list is rebuilt and the row view is handed another font.
    cell->setModel(record("最近常用", 1102));
    standin->clearRequests();
    ASSERT_TRUE(menu->activeDelegate());
    menu->activeDelegate()->KXRightMenuAlertViewActiveFont();
    ASSERT_TRUE(waitUntil([&] { return standin->lastRequest("fontActivate").has_value(); }));
    EXPECT_EQ(standin->lastRequest("fontActivate")->form.value("add_fonts"), "1003");
    EXPECT_NE(cell->toggleState(), 2) << "the row view shows another font: it does not spin";
    menu->removeAlertView();
}

TEST_F(MyFontsInProgram, AReusedRowShowsTheMarksOfItsOwnFont) {
    openMyFonts();
    const auto member = record("最近常用", 1004);  // marked "vip" in the catalogue
    ASSERT_TRUE(member);
    KXMyFontslistCell* cell = cellAt(rowOf(member));
    ASSERT_TRUE(cell);
    EXPECT_FALSE(cell->isHiddenMember());
    // The table hands the row view to a font of this machine, which has no marks.
    const auto local = record("本地字体", 2600001);
    ASSERT_TRUE(local);
    cell->setModel(local);
    EXPECT_TRUE(cell->isHiddenMember());
    EXPECT_TRUE(cell->isHiddenFree());
    EXPECT_FALSE(cell->memberFlagImageView()->isVisibleTo(cell));
}

TEST_F(MyFontsInProgram, TheEndOfAnActivationIsHandledOnceByTheRoad) {
    KXNotificationCenter& center = KXNotificationCenter::defaultCenter();
    KXFontTransfers::shared();  // the process's transfer state observes the ends from its start
    const int before = center.observerCount(KXEndCellLoadingNotification);
    openMyFonts();
    // A font on this machine without a file path: activated by its PostScript name.
    const auto font = record("401", 1101);
    ASSERT_TRUE(font);
    font->download_url.clear();
    KXGlobalDataBase::sharedKXGlobalDataBase().setLastActivationTime(QString());  // no click just before
    KXMyFontsView::rowClickHandler()->myFontsRowClicked(page, font);
    EXPECT_EQ(center.observerCount(KXEndCellLoadingNotification), before + 1) << "one ending for the page";
    ASSERT_TRUE(font->isLoading);
    center.post(KXEndCellLoadingNotification, {{"ttfPath", font->ttfPath}});
    ASSERT_TRUE(waitUntil([&] { return !font->isLoading; }));
    ASSERT_TRUE(waitUntil([&] { return page->tagFonts("最近常用").front()->fontid == 1101; }));
}

TEST_F(MyFontsInProgram, FoldingTheRecentSectionAfterItsLateAnswerTakesOnlyItsOwnRows) {
    // The recently used fonts are held back until the test lets them go.
    auto gate = std::make_shared<QSemaphore>();
    const struct Open {
        std::shared_ptr<QSemaphore> gate;
        ~Open() { gate->release(1000); }
    } openAtEnd{gate};
    const QVariantMap recent = recentAnswer({1004, 1102});
    standin->setDefaultAnswer("getUseFonts", [gate, recent](const StandinRequest&) {
        gate->tryAcquire(1, 30000);
        return recent;
    });
    home()->tabViewTouched(home()->entry(KXHomePageIdentifier::myFonts));
    page = qobject_cast<KXMyFontsView*>(home()->topmostView());
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitUntil([&] { return headerIds(*page) == QStringList{"402", "401", "本地字体"}; }));

    // An activation ends first: the section starts with that one font.
    const auto font = record("401", 1101);
    ASSERT_TRUE(font);
    font->download_url.clear();
    KXGlobalDataBase::sharedKXGlobalDataBase().setLastActivationTime(QString());
    KXMyFontsView::rowClickHandler()->myFontsRowClicked(page, font);
    KXNotificationCenter::defaultCenter().post(KXEndCellLoadingNotification, {{"ttfPath", font->ttfPath}});
    ASSERT_TRUE(waitUntil([&] { return headerIds(*page).value(0) == "最近常用"; }));
    gate->release();
    ASSERT_TRUE(waitUntil([&] { return page->tagFonts("最近常用").size() == 2; }));
    auto sectionRows = [&](const QString& tagId) {
        QList<int> ids;
        bool in = false;
        for (const KXMyFontsRow& row : page->dataA()) {
            if (row.isHeader())
                in = row.tagId() == tagId;
            else if (in)
                ids << row.font->fontid;
        }
        return ids;
    };
    ASSERT_EQ(sectionRows("最近常用"), QList<int>{1101});
    const QList<int> tagA = sectionRows("401"), tagB = sectionRows("402"), local = sectionRows("本地字体");

    // Folded from its header: its one row fades out, the sections below keep theirs.
    auto header = [&] { return qobject_cast<KXMyFontsListHeaderCell*>(page->listView()->viewAtRow(0)); };
    ASSERT_TRUE(header());
    header()->arrowBtnClick();
    EXPECT_TRUE(page->isFolded("最近常用"));
    EXPECT_EQ(headerIds(*page), (QStringList{"最近常用", "402", "401", "本地字体"}));
    EXPECT_TRUE(sectionRows("最近常用").isEmpty());
    EXPECT_EQ(sectionRows("402"), tagB);
    EXPECT_EQ(sectionRows("401"), tagA);
    EXPECT_EQ(sectionRows("本地字体"), local);
    EXPECT_EQ(page->listView()->findChildren<QLabel*>("fadingRow").size(), 1);
    EXPECT_TRUE(waitUntil([&] { return page->listView()->findChildren<QLabel*>("fadingRow").isEmpty(); }));

    // Unfolded: the section's fonts come back under its header, fading in.
    ASSERT_TRUE(header());
    header()->arrowBtnClick();
    QList<int> listed;
    for (const auto& f : page->tagFonts("最近常用")) listed << f->fontid;
    EXPECT_EQ(sectionRows("最近常用"), listed);
    EXPECT_EQ(sectionRows("402"), tagB);
    for (int row = 1; row <= int(listed.size()); ++row) {
        auto* effect =
            qobject_cast<QGraphicsOpacityEffect*>(page->listView()->viewAtRow(row)->graphicsEffect());
        ASSERT_TRUE(effect) << "row " << row;
        EXPECT_LT(effect->opacity(), 1.0);
    }
    EXPECT_FALSE(page->listView()->viewAtRow(int(listed.size()) + 1)->graphicsEffect());
}

TEST_F(MyFontsInProgram, TakingAFontOutOfItsTagFadesItsRowAndTheEmptiedHeaderOut) {
    openMyFonts();
    const auto font = record("402", 1102);  // the tag's only font
    ASSERT_TRUE(font);
    const int row = rowOf(font);
    KXMyFontslistCell* cell = cellAt(row);
    ASSERT_TRUE(cell);
    ASSERT_TRUE(page->listView()->viewAtRow(row - 1));
    const QList<int> shownAt{page->listView()->viewAtRow(row - 1)->y(), cell->y()};
    takeOutOfItsTagThroughTheMenu(cell);
    if (HasFatalFailure()) return;
    EXPECT_FALSE(headerIds(*page).contains("402"));
    // Pictures of the row and of its header fade where they stood.
    const auto fading = page->listView()->findChildren<QLabel*>("fadingRow");
    ASSERT_EQ(fading.size(), 2);
    QList<int> tops;
    for (QLabel* picture : fading) tops << picture->y();
    std::sort(tops.begin(), tops.end());
    EXPECT_EQ(tops, shownAt);
    EXPECT_TRUE(waitUntil([&] { return page->listView()->findChildren<QLabel*>("fadingRow").isEmpty(); }));
    ASSERT_TRUE(waitUntil([&] { return standin->lastRequest("deleteLike").has_value(); }));
    EXPECT_EQ(standin->lastRequest("deleteLike")->form.value("collect_id").toString(), "402");
}

TEST_F(MyFontsInProgram, TakingAFontOutOfATagShowsTheTagsNewChipInItsSectionsHeader) {
    openMyFonts();
    const auto font = record("401", 1101);  // the section keeps the other computer's font
    ASSERT_TRUE(font);
    KXMyFontslistCell* cell = shownRow(font);
    ASSERT_TRUE(cell);
    takeOutOfItsTagThroughTheMenu(cell);
    if (HasFatalFailure()) return;

    QVariantMap chip;
    for (const QVariant& c : page->headerData())
        if (c.toMap().value("tag_id").toString() == "401") chip = c.toMap();
    ASSERT_EQ(chip.value("fonts").toList(), QVariantList{1190});
    int row = -1;
    for (size_t i = 0; i < page->dataA().size(); ++i)
        if (page->dataA()[i].isHeader() && page->dataA()[i].tagId() == "401") row = int(i);
    ASSERT_GE(row, 0);
    EXPECT_EQ(page->dataA()[size_t(row)].header, chip);
    page->listView()->scrollRowToVisible(row);
    auto* header = qobject_cast<KXMyFontsListHeaderCell*>(page->listView()->viewAtRow(row));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->infoDic(), chip) << "the header row shows the chip as it is now";

    // The header renames its tag from what it shows.
    header->editBtnClick();
    auto* rename = page->window()->findChild<KXBaseAlertEditView*>();
    ASSERT_TRUE(rename);
    rename->returnBlock({{"name", "A2"}});
    ASSERT_TRUE(waitUntil([&] { return !standin->requests("modifyCollect").isEmpty(); }));
    EXPECT_TRUE(waitUntil([&] {
        auto* shown = qobject_cast<KXMyFontsListHeaderCell*>(page->listView()->viewAtRow(row));
        return shown && shown->titleLabel()->text() == "A2";
    }));
    delete rename;
}

TEST_F(MyFontsInProgram, ARowClickOnAFontOfThisMachineLeavesNoRowTurning) {
    // The service answers the activation after the font joined the recently used fonts.
    standin->scriptAnswer("fontActivate", StandinReply::delayed(800));
    openMyFonts();
    const auto font = record("401", 1101);  // not among the recently used fonts
    ASSERT_TRUE(font);
    font->download_url.clear();  // on this machine: activated by its PostScript name
    KXGlobalDataBase::sharedKXGlobalDataBase().setLastActivationTime(QString());
    KXMyFontslistCell* cell = cellAt(rowOf(font));
    ASSERT_TRUE(cell);
    cell->coverBtnClick();
    ASSERT_TRUE(font->isLoading);
    EXPECT_TRUE(cell->isSpinning());
    // The font core ends the hand-over: the font enters the recently used section and every row
    // below moves, so the row view that was clicked shows another font.
    KXNotificationCenter::defaultCenter().post(KXEndCellLoadingNotification, {{"ttfPath", font->ttfPath}});
    ASSERT_TRUE(waitUntil([&] { return page->tagFonts("最近常用").front()->fontid == 1101; }));
    ASSERT_TRUE(waitUntil([&] { return user().webActiveFontList().contains("1101"); }));
    testing_support::standinAnswersHandled(standin.server(), "fontActivate");
    testing_support::timersStartedBeforeFired(300);  // the success look's moment
    expectRowsAtRest(1101);
}

TEST_F(MyFontsInProgram, AToggleEndsOnTheRowsOfItsFontAfterAReload) {
    // Long enough for the reload below to end first, however slow the build.
    standin->scriptAnswer("fontActivate", StandinReply::delayed(testing_support::scaledMs(1200)));
    openMyFonts();
    const auto font = record("402", 1102);
    ASSERT_TRUE(font);
    KXMyFontslistCell* cell = cellAt(rowOf(font));
    ASSERT_TRUE(cell);
    cell->activeBtnClicked();
    EXPECT_EQ(cell->toggleState(), 2);
    // Before the answer the page reloads: its rows show fresh records of the same fonts.
    const quint64 before = page->generation();
    page->refreshListData();
    ASSERT_TRUE(waitUntil([&] { return page->generation() > before; }));
    for (const auto& section : {"最近常用", "402"}) {
        KXMyFontslistCell* row = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (row = cellAt(rowOf(record(section, 1102)))) != nullptr; }))
            << section;
        EXPECT_EQ(row->toggleState(), 2) << section << ": the request still runs";
    }
    ASSERT_TRUE(waitUntil([&] { return user().webActiveFontList().contains("1102"); }));
    testing_support::standinAnswersHandled(standin.server(), "fontActivate");
    testing_support::timersStartedBeforeFired(300);  // the success look's moment
    expectRowsAtRest(1102);
}

TEST_F(MyFontsInProgram, ClosingThePageMidDownloadLeavesTheFontNotDownloading) {
    StandinDownload slow;
    slow.data = QByteArray(400000, 'x');
    slow.bytesPerSecond = 4000;
    standin->addDownload("1101.zip", slow);
    openMyFonts();
    const auto font = record("401", 1101);
    ASSERT_TRUE(font);
    font->download_url = standin->downloadUrl("1101.zip");
    KXGlobalDataBase::sharedKXGlobalDataBase().setLastActivationTime(QString());
    KXMyFontsView::rowClickHandler()->myFontsRowClicked(page, font);
    ASSERT_TRUE(KXFontTransfers::shared().isRunning(1101));
    delete window;
    EXPECT_FALSE(KXFontTransfers::shared().isRunning(1101)) << "nothing is left to end the download";
}

// Every font of this machine in the local section shows its name in its own
// face once that is drawn: each row the face of its own font's file, the
// Chinese of a name whose face has none in the interface font beside it.
TEST_F(MyFontsInProgram, EveryLocalRowShowsItsNameInItsOwnFaceOnceDrawn) {
    const QList<std::pair<int, QString>> faces{{2600031, "DejaVuSans-Bold"},
                                               {2600032, "DejaVuSerif"},
                                               {2600033, "DejaVuSansMono"},
                                               {2600034, "WenQuanYiMicroHei"}};
    for (const auto& [id, ps] : faces) addLocalFont(id, QStringLiteral("本机 %1").arg(ps), ps);
    openMyFonts();
    QList<QImage> drawn;
    for (const auto& [id, ps] : faces) {
        SCOPED_TRACE(ps.toStdString());
        const auto font = record("本地字体", id);
        ASSERT_TRUE(font);
        KXMyFontslistCell* cell = shownRow(font);
        ASSERT_TRUE(cell);
        FontPreviewView* label = cell->centerLabel();
        ASSERT_TRUE(label->isVisibleTo(cell));
        EXPECT_EQ(label->text(), QStringLiteral("本机 %1").arg(ps));
        ASSERT_TRUE(waitUntil([&] { return label->showsFace(); }));
        const auto face = FontServices::shared().fontWithPostScriptName(ps);
        ASSERT_TRUE(face);
        EXPECT_EQ(label->preview()->file, face->path);
        EXPECT_FALSE(drawn.contains(label->shownImage())) << "a face drawn twice";
        drawn << label->shownImage();
    }
    waitUntil([] { return !KXScreenLoadingView::sharedLoading().parentWidget(); });
    testing_support::grabToPng(window, QStringLiteral("my-fonts-local-faces"));
}

TEST_F(MyFontsInProgram, TheLaunchScanShowsHowFarItHasComeThenTheLocalSectionListsWhatItFound) {
    // Fonts the user put in their font folder that no scan has seen yet.
    const QString folder = KXPaths::userFontsDir() + "/scan";
    QDir().mkpath(folder);
    QStringList files;
    QFile fixture(testing_support::fixture("fonts/no-version.ttf"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray source = fixture.readAll();
    const QStringList names{"扫描字体一", "扫描字体二", "扫描字体三"};
    for (int i = 0; i < names.size(); ++i) {
        const QByteArray face = StandinFaceNames::renamedFace(
            source, 0, {names[i], QStringLiteral("Regular"), names[i], QStringLiteral("VelvoScan%1").arg(i)});
        QFile file(folder + QStringLiteral("/scan-%1.ttf").arg(i));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(face) == face.size());
        files << file.fileName();
    }
    FontServices::shared().userFontFilesAdded(files);
    // The service answers the report once the test lets it, with an id for each of these fonts.
    auto gate = std::make_shared<QSemaphore>(0);
    auto reported = std::make_shared<std::atomic<bool>>(false);
    standin->setDefaultAnswer("sendLocalFonts", [gate, reported, names](const StandinRequest& request) {
        QVariantList ids;
        for (const QVariant& v : Json::parse(request.form.value("font_info").toString().toUtf8()).toList()) {
            const QVariantMap item = v.toMap();
            const int index = int(names.indexOf(item.value("font_name").toString()));
            if (index >= 0)
                ids << QVariantMap{{"font_md5", item.value("font_md5")}, {"font_id", 2700001 + index}};
        }
        if (!ids.isEmpty()) {
            *reported = true;
            gate->tryAcquire(1, 60000);
        }
        return StandinServer::envelope(QVariantMap{{"fonts", ids}});
    });
    // The cloud rows above the local section draw their served name pictures in the grabs below.
    auto served = [&](const QVariantMap& font) { return withServedPictures(standin.server(), font); };
    standin->setDefaultAnswer(
        "getTagInfo",
        StandinServer::envelope(QVariantMap{
            {"tag_info",
             QVariantList{QVariantMap{{"tag_id", "402"}, {"fonts", QVariantList{served(fontDict(1102))}}},
                          QVariantMap{{"tag_id", "401"},
                                      {"fonts", QVariantList{served(fontDict(1101)),
                                                             served(otherComputersFont())}}}}}}));
    standin->setDefaultAnswer(
        "getUseFonts", StandinServer::envelope(QVariantMap{
                           {"active_info", QVariantList{served(fontDict(1004)), served(fontDict(1102))}}}));
    openMyFonts();
    KXMyFontsScanProgressView* bar = page->scanProgressView();
    EXPECT_FALSE(bar->isVisibleTo(page));

    KXLocalFontsAnalyzer analyzer;
    analyzer.setFontFolders({folder});
    analyzer.insertLocalFontsToDB();
    ASSERT_TRUE(waitUntil([&] { return reported->load(); }, 30000));
    // Every file is analysed, the report is not answered: half way, and shown.
    ASSERT_TRUE(waitUntil([&] { return bar->isVisibleTo(page) && bar->fraction() >= 0.5; }));
    EXPECT_LT(bar->fraction(), 1.0);
    EXPECT_EQ(bar->geometry().bottom(), page->listView()->geometry().top() - 1);
    waitUntil([] { return !KXScreenLoadingView::sharedLoading().parentWidget(); });
    for (const bool day : {true, false}) {
        KXThemeManager::themeManager().setIsNight(day);  // true: the day look
        page->homeListBottomViewThemeBtnClick();
        testing_support::timersStartedBeforeFired(0);  // restyled
        for (const auto& [tagId, fontid] :
             {std::pair{"最近常用", 1004}, std::pair{"最近常用", 1102}, std::pair{"402", 1102},
              std::pair{"401", 1101}, std::pair{"401", 1190}}) {
            SCOPED_TRACE(fontid);
            KXMyFontslistCell* cell = cellAt(rowOf(record(QString::fromUtf8(tagId), fontid)));
            ASSERT_TRUE(cell);
            EXPECT_TRUE(waitUntil([&] { return !cell->centerIMgView()->pixmap().isNull(); }))
                << "the row's name picture for the " << (day ? "day" : "night") << " look";
        }
        testing_support::grabToPng(window, QStringLiteral("my-fonts-scan-progress-%1")
                                               .arg(day ? QStringLiteral("day") : QStringLiteral("night")));
    }
    KXThemeManager::themeManager().setIsNight(true);

    gate->release(100);
    ASSERT_TRUE(waitUntil(
        [&] {
            return !bar->isVisibleTo(page) && record("本地字体", 2700001) && record("本地字体", 2700002) &&
                   record("本地字体", 2700003);
        },
        30000));
    EXPECT_FALSE(KXLocalFontsScanProgress::shared().state().running);
    const auto found = record("本地字体", 2700002);
    EXPECT_EQ(found->fontname, names[1]);
    EXPECT_GE(rowOf(found), 0) << "listed in the section's rows";
}

TEST_F(MyFontsInProgram, ALongLocalFontNameEndsInAnEllipsisWithinItsRow) {
    const QString name = QStringLiteral("本机一款名字很长很长很长很长的宋体 Extra Condensed Bold Italic");
    addLocalFont(2600003, name, "WenQuanYiMicroHei");
    for (bool day : {true, false}) {
        // The user's choice of look ("1": night), which the pages apply as they open.
        UserDefaults::standard().setValue(KXDefaultsKey::the, day ? "0" : "1");
        KXThemeManager::themeManager().setIsNight(day);  // true: the day look
        if (!day) {
            delete window;
            openWindow();
        }
        openMyFonts();
        const auto font = record("本地字体", 2600003);
        ASSERT_TRUE(font);
        KXMyFontslistCell* cell = shownRow(font);
        ASSERT_TRUE(cell);
        FontPreviewView* label = cell->centerLabel();
        ASSERT_TRUE(label->isVisibleTo(cell));
        EXPECT_EQ(label->text(), name);
        // Drawn in its own face, cut where the row ends, with an ellipsis.
        ASSERT_TRUE(waitUntil([&] { return label->showsFace(); }));
        EXPECT_TRUE(label->preview()->elided);
        EXPECT_TRUE(label->rect().contains(label->shownRect()));
        EXPECT_EQ(cell->coverBtn()->toolTip(), name);
        // A short name is shown whole.
        const auto song = record("本地字体", 2600001);
        ASSERT_TRUE(song);
        cell->setModel(song);
        EXPECT_EQ(label->text(), "本机宋体");
        cell->setModel(font);
        ASSERT_TRUE(waitUntil([&] { return label->showsFace(); }));
        waitUntil([] { return !KXScreenLoadingView::sharedLoading().parentWidget(); });
        testing_support::grabToPng(window,
                                   QStringLiteral("my-fonts-long-local-name-%1").arg(day ? "day" : "night"));
    }
    UserDefaults::standard().setValue(KXDefaultsKey::the, "0");
    KXThemeManager::themeManager().setIsNight(true);
}

// The wheel turned where the pointer is scrolls the list, whatever part of the
// page lies under it.
TEST_F(MyFontsInProgram, TheWheelOverARowOrASectionHeaderScrollsTheList) {
    QVariantList many;
    QVariantList manyIds;
    for (int id = 1101; id <= 1140; ++id) {
        many << fontDict(id);
        manyIds << id;
    }
    standin->setDefaultAnswer(
        "getMyTag", StandinServer::envelope(QVariantMap{{"tag", QVariantList{tag("402", "B", manyIds, 1)}}}));
    standin->setDefaultAnswer(
        "getTagInfo", StandinServer::envelope(QVariantMap{
                          {"tag_info", QVariantList{QVariantMap{{"tag_id", "402"}, {"fonts", many}}}}}));
    openMyFonts({"最近常用", "402", "本地字体"});
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitUntil([] { return !KXScreenLoadingView::sharedLoading().parentWidget(); }));
    QScrollBar* bar = page->listView()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    int headerRow = -1, fontRow = -1;
    for (size_t i = 0; i < page->dataA().size(); ++i) {
        if (page->dataA()[i].isHeader() && headerRow < 0) headerRow = int(i);
        if (!page->dataA()[i].isHeader() && fontRow < 0) fontRow = int(i);
    }
    for (const auto& [what, row] :
         {std::pair{"a font row", fontRow}, std::pair{"a section header", headerRow}}) {
        SCOPED_TRACE(what);
        // Back at the top once the earlier glide has ended.
        ASSERT_TRUE(waitUntil([&] {
            bar->setValue(0);
            testing_support::spin(50);
            return bar->value() == 0 && page->listView()->viewAtRow(row);
        }));
        QWidget* view = page->listView()->viewAtRow(row);
        ASSERT_TRUE(view);
        QWidget* under = testing_support::wheelUnderPointer(view->mapToGlobal(view->rect().center()), -120);
        ASSERT_TRUE(under && (under == view || view->isAncestorOf(under)))
            << (under ? under->metaObject()->className() : "nothing") << " under the pointer";
        EXPECT_TRUE(waitUntil([&] { return bar->value() > 0; }));
    }
}

TEST_F(MyFontsInProgram, TheUploadAndEditButtonsShowTheirHoverImagesUnderThePointer) {
    KXThemeManager& theme = KXThemeManager::themeManager();
    auto shows = [](KXBaseButton* button, const QString& image) {
        return !button->image().isNull() &&
               button->image().toImage() == KXImages::pixmap(image, QSize(22, 22)).toImage();
    };
    for (bool day : {true, false}) {
        SCOPED_TRACE(day ? "day" : "night");
        UserDefaults::standard().setValue(KXDefaultsKey::the, day ? "0" : "1");
        theme.setIsNight(day);  // true: the day look
        if (!day) {
            delete window;
            openWindow();
        }
        openMyFonts();
        const struct {
            KXBaseButton* button;
            QString hover;
            QString normal;
        } cases[] = {{page->uploadBtn(), theme.myFontuploadingHoverImgStr(), theme.myfontupLoadBtnStr()},
                     {page->editBtn(), theme.myfontSetHoverImgStr(), theme.myfontSetImgStr()}};
        const QPoint away = page->mapTo(window, QPoint(page->width() / 2, page->height() / 2));
        for (const auto& c : cases) {
            SCOPED_TRACE(c.button->objectName().toStdString());
            EXPECT_TRUE(shows(c.button, c.normal));
            QTest::mouseMove(window, c.button->mapTo(window, c.button->rect().center()));
            EXPECT_TRUE(waitUntil([&] { return shows(c.button, c.hover); }));
            if (c.button == page->editBtn())
                testing_support::grabToPng(
                    window, QStringLiteral("my-fonts-edit-hover-%1").arg(day ? "day" : "night"));
            QTest::mouseMove(window, away);
            EXPECT_TRUE(waitUntil([&] { return shows(c.button, c.normal); }));
        }
    }
    // While the uploading picture stands over it, the upload button keeps no picture of its own.
    page->receiveduploadingBegain();
    QTest::mouseMove(window, page->uploadBtn()->mapTo(window, page->uploadBtn()->rect().center()));
    testing_support::timersStartedBeforeFired(0);  // the hover has been handled
    EXPECT_TRUE(page->uploadBtn()->image().isNull());
    EXPECT_TRUE(page->uploadImageview()->isVisible());
    page->receiveduploadingEnd();
    UserDefaults::standard().setValue(KXDefaultsKey::the, "0");
    theme.setIsNight(true);
}

// The sync button lies at the right edge of the window at the size the program
// opens it: its tip opens by the pointer and ends inside the window, in either look.
TEST_F(MyFontsInProgram, TheSyncButtonsTipEndsInsideTheWindow) {
    for (const char* look : {"0", "1"}) {
        SCOPED_TRACE(look);
        UserDefaults::standard().setValue(KXDefaultsKey::the, QString::fromLatin1(look));
        delete window;
        window = KXHomeWindow::openMainWindow();
        ASSERT_TRUE(window);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        openMyFonts();
        KXBaseButton* sync = page->uploadBtn();
        const QPoint at = sync->rect().center();
        QTest::mouseMove(window, sync->mapTo(window, at));
        QHelpEvent help(QEvent::ToolTip, at, sync->mapToGlobal(at));
        QApplication::sendEvent(sync, &help);
        QLabel* tip = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "qtooltip_label" && w->isVisible()) tip = qobject_cast<QLabel*>(w);
        ASSERT_TRUE(tip);
        EXPECT_EQ(testing_support::drawnText(tip), "同步字体至云端");
        const QRect shown(window->mapToGlobal(QPoint()), window->size());
        EXPECT_TRUE(shown.contains(tip->geometry()))
            << "tip from " << tip->geometry().left() << " to " << tip->geometry().right() << ", window to "
            << shown.right();
        // By the pointer still: below it, reaching left of it.
        EXPECT_GT(tip->geometry().top(), help.globalPos().y());
        EXPECT_LE(tip->geometry().top(), help.globalPos().y() + 30);
        EXPECT_LE(tip->geometry().left(), help.globalPos().x());
        testing_support::grabToPng(window, QStringLiteral("my-fonts-sync-tip-window-%1").arg(look));
        testing_support::grabToPng(tip, QStringLiteral("my-fonts-sync-tip-%1").arg(look));
        QToolTip::hideText();
    }
    UserDefaults::standard().setValue(KXDefaultsKey::the, "0");
    KXThemeManager::themeManager().setIsNight(true);
}

namespace {

// Pixels of the image inside rect that differ from the colour at its top-left corner.
int inkIn(const QImage& image, const QRect& rect, const QColor& background) {
    int ink = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                    std::abs(c.blue() - background.blue()) >
                40)
                ++ink;
        }
    return ink;
}

}  // namespace

TEST_F(MyFontsInProgram, CatalogueRowsShowTheirWholePictureAndTheirToggleByDayAndByNight) {
    const QString name = QStringLiteral("Velvo Sample 1102");
    const QSize pictureSize = QImage::fromData(namePicture(name, Qt::black)).size();
    const QVariantMap font = withServedPictures(standin.server(), fontDict(1102, name));
    standin->setDefaultAnswer(
        "getTagInfo",
        StandinServer::envelope(QVariantMap{
            {"tag_info",
             QVariantList{QVariantMap{{"tag_id", "402"}, {"fonts", QVariantList{font}}},
                          QVariantMap{{"tag_id", "401"}, {"fonts", QVariantList{fontDict(1101)}}}}}}));
    openMyFonts();
    for (bool day : {true, false}) {
        SCOPED_TRACE(day ? "day" : "night");
        // The user's switch of the look in the bottom bar.
        if (!day) page->bottomView()->themeBtnClick();
        ASSERT_EQ(KXThemeManager::themeManager().isNight(), day);  // true: the day look
        testing_support::timersStartedBeforeFired(0);              // restyled
        const auto record = this->record("402", 1102);
        ASSERT_TRUE(record);
        KXMyFontslistCell* cell = cellAt(rowOf(record));
        ASSERT_TRUE(cell);
        QLabel* picture = cell->centerIMgView();
        ASSERT_TRUE(waitUntil([&] { return !picture->pixmap().isNull() && !picture->size().isEmpty(); }));
        waitUntil([] { return !KXScreenLoadingView::sharedLoading().parentWidget(); });

        // The picture whole, in its proportions, inside the row and left of its right-hand area.
        const QRect drawn = picture->geometry();
        EXPECT_TRUE(cell->rect().contains(drawn))
            << drawn.x() << "," << drawn.y() << " " << drawn.width() << "x" << drawn.height();
        EXPECT_LE(drawn.right(), cell->width() - 60);
        EXPECT_NEAR(double(drawn.width()) / drawn.height(),
                    double(pictureSize.width()) / pictureSize.height(), 0.1);
        EXPECT_LE(drawn.height(), int(record->cellHeight) + 1) << "no taller than the name's type";
        EXPECT_FALSE(cell->centerLabel()->isVisibleTo(cell)) << "the picture carries the name";

        // The toggle where the row puts it, drawn.
        EXPECT_TRUE(cell->activeImageView()->isVisibleTo(cell));
        EXPECT_EQ(cell->activeImageView()->geometry(), QRect(10, 17, 14, 10));
        const QImage shot = cell->grab().toImage();
        const QColor background = shot.pixelColor(2, 2);
        EXPECT_GE(inkIn(shot, QRect(10, 17, 14, 10), background), 40) << "the toggle shows";
        // The picture's ink lies inside its frame and fills a good part of its height.
        const int inside = inkIn(shot, drawn, background);
        EXPECT_GT(inside, drawn.width() * drawn.height() / 20);
        EXPECT_EQ(inkIn(shot, QRect(drawn.left(), 0, drawn.width(), std::max(0, drawn.top())), background), 0)
            << "nothing of it above its frame";
        testing_support::grabToPng(window,
                                   QStringLiteral("my-fonts-picture-row-%1").arg(day ? "day" : "night"));
    }
    page->bottomView()->themeBtnClick();  // back to the day look
}

TEST_F(MyFontsInProgram, TheRowMenuAndTheTagPopUpOpenAtThePointer) {
    openMyFonts();
    KXRightMenuAlertView* menu = KXRightMenuAlertView::shareRightMenuAlertView();
    QWidget* content = contentViewOf(window);
    const struct {
        const char* what;
        QString section;
        int fontid;
        int x;  // in the row
    } cases[] = {
        {.what = "a tag's row", .section = "402", .fontid = 1102, .x = 60},
        {.what = "the recent fonts' row", .section = "最近常用", .fontid = 1004, .x = 120},
        {.what = "by the right edge", .section = "401", .fontid = 1101, .x = -20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto font = record(c.section, c.fontid);
        ASSERT_TRUE(font);
        KXMyFontslistCell* cell = shownRow(font);
        testing_support::timersStartedBeforeFired(0);  // laid out
        ASSERT_TRUE(cell);
        const QPoint at(c.x >= 0 ? c.x : cell->width() + c.x, 20);
        QTest::mouseClick(cell, Qt::RightButton, {}, at);
        ASSERT_TRUE(menu->isShown());
        ASSERT_TRUE(menu->targetView());
        testing_support::timersStartedBeforeFired(0);  // laid out
        const QPoint pointer = cell->mapTo(content, at);
        const QRect panel(menu->targetView()->mapTo(content, QPoint(0, 0)), menu->targetView()->size());
        // Its top edge at the pointer, never past the window's right edge.
        EXPECT_EQ(panel.top(), pointer.y());
        EXPECT_EQ(panel.left(), std::min(pointer.x(), content->width() - 150));

        // The tag pop-up from the menu's first entry, chosen where the pointer now is.
        QList<KXBaseView*> items = menu->menuItems();
        ASSERT_FALSE(items.isEmpty());
        KXBaseView* edit = items.first();
        const QPoint onEntry = edit->rect().center();
        QCursor::setPos(edit->mapToGlobal(onEntry));
        QTest::mouseClick(edit, Qt::LeftButton, {}, onEntry);
        auto* popover = page->findChild<KXFontGroupAddView*>();
        ASSERT_TRUE(popover);
        testing_support::timersStartedBeforeFired(0);  // laid out
        const int pointerY = window->mapFromGlobal(QCursor::pos()).y();
        const QRect box(popover->listBgView()->mapTo(window, QPoint(0, 0)), popover->listBgView()->size());
        const int overlayBottom = popover->mapTo(window, QPoint(0, popover->height())).y();
        EXPECT_EQ(box.bottom() + 1, std::min(pointerY + 180, overlayBottom)) << "180 below the pointer";
        EXPECT_GE(box.top(), 0) << "its title inside the window";
        testing_support::grabToPng(window, QStringLiteral("my-fonts-tag-pop-up-%1").arg(c.fontid));
        popover->cancelClick();
        testing_support::timersStartedBeforeFired(0);  // closed
    }
}

TEST_F(MyFontsInProgram, TheMenuOfAReusedRowActivatesWithItsOwnFontsPurchase) {
    // The enterprise bought the members' font 1004; 1102 is not bought.
    user().setEvipInfo({{"evipFonts", QVariantList{"1004"}}});
    openMyFonts();
    const auto member = record("最近常用", 1004);
    ASSERT_TRUE(member);
    KXMyFontslistCell* cell = cellAt(rowOf(member));
    ASSERT_TRUE(cell);
    // A click on the row reads the font's members' mark; the service refuses that activation.
    standin->scriptAnswer("fontActivate", StandinReply::error(500, "稍后再试"));
    cell->coverBtnClick();
    ASSERT_TRUE(waitUntil([&] { return cell->toggleClickEnabled(); }));
    ASSERT_TRUE(member->isMemberFont);
    ASSERT_FALSE(KXMemberGatePages::current()->topmostDialog() == KXMemberGatePages::Dialog::JoinOffer);

    QTest::mouseClick(cell, Qt::RightButton, {}, QPoint(60, 20));
    KXRightMenuAlertView* menu = KXRightMenuAlertView::shareRightMenuAlertView();
    ASSERT_TRUE(menu->isShown());
    // The row view is handed another font while the menu is open.
    cell->setModel(record("最近常用", 1102));
    standin->clearRequests();
    menu->activeDelegate()->KXRightMenuAlertViewActiveFont();
    ASSERT_TRUE(waitUntil([&] { return standin->lastRequest("fontActivate").has_value(); }));
    EXPECT_EQ(standin->lastRequest("fontActivate")->form.value("add_fonts"), "1004");
    testing_support::standinAnswersHandled(standin.server(), "fontActivate");
    EXPECT_NE(KXMemberGatePages::current()->topmostDialog(), KXMemberGatePages::Dialog::JoinOffer)
        << "the bought font needs no membership";
    EXPECT_NE(KXMemberGatePages::current()->topmostDialog(), KXMemberGatePages::Dialog::TrialOffer);
    menu->removeAlertView();
    user().setEvipInfo({});
}

TEST_F(MyFontsInProgram, ALongLocalNameUsesItsRowsRoomInTheWindowsOwnSize) {
    const QString name = QStringLiteral("DejaVu Sans Mono Bold Extra Condensed Oblique");
    addLocalFont(2600004, name, "DejaVuSansMono-Bold");
    delete window;
    window = KXHomeWindow::openMainWindow();  // the size the program opens it at
    ASSERT_TRUE(window);
    window->show();
    openMyFonts();
    const auto font = record("本地字体", 2600004);
    ASSERT_TRUE(font);
    KXMyFontslistCell* cell = shownRow(font);
    ASSERT_TRUE(cell);
    FontPreviewView* label = cell->centerLabel();
    ASSERT_TRUE(label->isVisibleTo(cell));
    ASSERT_TRUE(waitUntil([&] { return label->showsFace(); }));
    EXPECT_TRUE(label->preview()->elided);
    // The name runs up to the strip before the marks' area, and the ellipsis comes only there.
    EXPECT_EQ(label->geometry().right() + 1, cell->width() - 60);
    EXPECT_TRUE(label->rect().contains(label->shownRect()));
    EXPECT_GE(label->shownRect().width(), label->width() - 2 * label->pixelSize());
    waitUntil([] { return !KXScreenLoadingView::sharedLoading().parentWidget(); });
    testing_support::grabToPng(window, QStringLiteral("my-fonts-local-name-window-size"));
}

namespace {

// The catalogue as the service fills it: every font with its archive and pictures.
class MyFontsRecents : public MyFontsInProgram {
  protected:
    static void SetUpTestSuite() { installCatalogueAndLocalFonts(true); }
};

}  // namespace

// The service lists recent fonts with their whole records. A catalogue font booked
// without being fetched (My fonts' switch, the member page) shows in "最近常用"
// as the catalogue font it is, with its picture, not as another computer's name.
TEST_F(MyFontsRecents, FontsBookedWithoutTheirFileShowAsCatalogueFontsInTheRecentSection) {
    openMyFonts();
    ASSERT_TRUE(page);
    const auto recents = page->tagFonts(KXMyFontsView::kRecentTag);
    ASSERT_EQ(recents.size(), 2u);
    for (const auto& font : recents) {
        SCOPED_TRACE(font->fontid);
        EXPECT_FALSE(font->isOtherPcFont);
        EXPECT_EQ(font->image, fontDict(font->fontid).value("image").toString());
        EXPECT_EQ(font->night_image, fontDict(font->fontid).value("night_image").toString());
        EXPECT_FALSE(font->download_url.isEmpty());
    }
}

TEST_F(MyFontsInProgram, TheResetButtonsBorderShowsWhetherTagsAreChosenByDayAndByNight) {
    openMyFonts();
    for (bool day : {true, false}) {
        SCOPED_TRACE(day ? "day" : "night");
        if (!day) page->bottomView()->themeBtnClick();
        waitUntil([] { return !KXScreenLoadingView::sharedLoading().parentWidget(); });
        KXBaseButton* reset = page->resetBtn();
        const QPoint leftEdge = reset->mapTo(page, QPoint(0, reset->height() / 2));
        const KXThemeManager& theme = KXThemeManager::themeManager();
        QImage shot = testing_support::screenshot(
            page, QStringLiteral("my-fonts-reset-border-%1").arg(day ? "day" : "night"));
        EXPECT_TRUE(pixelIs(shot, leftEdge, theme.myFontsResetBtnNorColor(), 8));
        choose("401");
        testing_support::timersStartedBeforeFired(0);  // restyled
        shot = testing_support::screenshot(
            page, QStringLiteral("my-fonts-reset-border-chosen-%1").arg(day ? "day" : "night"));
        EXPECT_TRUE(pixelIs(shot, leftEdge, theme.myFontsResetButtonColor(), 8));
        choose("401");
        testing_support::timersStartedBeforeFired(0);  // restyled
    }
    page->bottomView()->themeBtnClick();  // back to the day look
}

TEST_F(MyFontsInProgram, TheMainWindowsPageKeepsTheOwnersBlockAndCanHideItsList) {
    openMyFonts();
    EXPECT_TRUE(page->LoginAndMemberBlock) << "set by the main window";
    ASSERT_TRUE(page->listView()->isVisible());
    page->selectedNodata();
    EXPECT_FALSE(page->listView()->isVisible());
    EXPECT_EQ(home()->topmostView(), page.data());
}

TEST_F(MyFontsInProgram, TheTagPopUpsNewCollectionEntryHasItsOwnImages) {
    // The service's tag list carries an entry for a new collection.
    standin->setDefaultAnswer(
        "getMyTag", StandinServer::envelope(QVariantMap{
                        {"tag", QVariantList{tag("401", "A", {1101, 1190}), tag("402", "B", {1102}, 1),
                                             tag("403", QStringLiteral("创建分组"), {})}}}));
    openMyFonts();
    const auto font = record("402", 1102);
    ASSERT_TRUE(font);
    KXMyFontslistCell* cell = shownRow(font);
    ASSERT_TRUE(cell);
    QTest::mouseClick(cell, Qt::RightButton, {}, QPoint(60, 20));
    KXRightMenuAlertView* menu = KXRightMenuAlertView::shareRightMenuAlertView();
    ASSERT_TRUE(menu->isShown());
    QList<KXBaseView*> items = menu->menuItems();
    ASSERT_FALSE(items.isEmpty());
    QTest::mouseClick(items.first(), Qt::LeftButton, {}, items.first()->rect().center());
    auto* popover = page->findChild<KXFontGroupAddView*>();
    ASSERT_TRUE(popover);
    TableView* list = popover->grouoList();
    auto cellNamed = [&](const QString& name) -> KXFontGroupAddCell* {
        for (int r = 0; r < list->numberOfRows(); ++r)
            if (auto* c = qobject_cast<KXFontGroupAddCell*>(list->viewAtRow(r)))
                if (c->infoD().value("tag_name") == name) return c;
        return nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return cellNamed(QStringLiteral("创建分组")) != nullptr; }));
    testing_support::timersStartedBeforeFired(0);  // laid out
    for (bool day : {true, false}) {
        SCOPED_TRACE(day ? "day" : "night");
        if (!day) KXThemeManager::themeManager().setIsNight(false);
        // The image's top left inside its frame, and its middle, in the row.
        auto at = [](KXFontGroupAddCell* c, QPoint inImage) {
            return c->itemButton()->geometry().topLeft() + QPoint(0, (c->height() - 12) / 2) + inImage;
        };
        KXFontGroupAddCell* create = cellNamed(QStringLiteral("创建分组"));
        KXFontGroupAddCell* holder = cellNamed("B");
        KXFontGroupAddCell* other = cellNamed("A");
        ASSERT_TRUE(create && holder && other);
        EXPECT_EQ(create->imageName(), "added-normal");
        EXPECT_EQ(create->alternateImageName(), "added-hover");
        EXPECT_EQ(holder->imageName(), "addTagcheckBox");
        EXPECT_EQ(holder->alternateImageName(), "addTagcheckBoxSelect");
        const QImage created = testing_support::screenshot(
            create, QStringLiteral("tag-pop-up-create-entry-%1").arg(day ? "day" : "night"));
        EXPECT_TRUE(pixelIs(created, at(create, QPoint(6, 6)), QColor(0x54, 0x87, 0xfa), 24)) << "the plus";
        const QImage ticked = testing_support::screenshot(
            holder, QStringLiteral("tag-pop-up-ticked-%1").arg(day ? "day" : "night"));
        EXPECT_TRUE(pixelIs(ticked, at(holder, QPoint(2, 2)), QColor(0xff, 0xe0, 0x2b), 6)) << "ticked";
        const QImage unticked = testing_support::screenshot(
            other, QStringLiteral("tag-pop-up-unticked-%1").arg(day ? "day" : "night"));
        EXPECT_TRUE(pixelIs(unticked, at(other, QPoint(3, 3)), Qt::white, 6)) << "not ticked";
        testing_support::grabToPng(window,
                                   QStringLiteral("tag-pop-up-entries-%1").arg(day ? "day" : "night"));
    }
    KXThemeManager::themeManager().setIsNight(true);
    popover->cancelClick();
}

// Names from the service and from font files that look like markup: every tip
// of the page shows them as typed and opens no file they name. Tags (and the
// folders of the tag pop-up) carry them, a catalogue font of each tag is named
// so, and so is a font of this machine by its file's name table.
TEST_F(MyFontsInProgram, TipsShowNamesThatLookLikeMarkupAsTypedAndOpenNoFile) {
    testing_support::MarkupNames markup;
    ASSERT_TRUE(markup.isValid());
    const QStringList names = markup.names();
    QVariantList tags, infos;
    QStringList sections{QStringLiteral("最近常用")};
    for (int i = 0; i < names.size(); ++i) {
        const QString id = QString::number(501 + i);
        tags << tag(id, names[i], {1101 + i}, i == 0 ? 1 : 0);
        infos << QVariantMap{{"tag_id", id}, {"fonts", QVariantList{fontDict(1101 + i, names[i])}}};
        sections << id;
        addLocalFontNamedInItsFile(2600011 + i, names[i]);
    }
    sections << QStringLiteral("本地字体");
    standin->setDefaultAnswer("getMyTag", StandinServer::envelope(QVariantMap{{"tag", tags}}));
    standin->setDefaultAnswer("getTagInfo", StandinServer::envelope(QVariantMap{{"tag_info", infos}}));
    ASSERT_TRUE(openMyFonts(sections));
    // The whole page within the screen, where the pointer can reach it.
    window->move(window->screen()->geometry().topLeft());

    // The pointer rests on the middle of the widget: its tip draws the name as typed.
    auto expectTip = [&](QWidget* under, const QString& name, const char* where) {
        SCOPED_TRACE(where);
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(under);
        // The page's loading cover takes the pointer while it lies over the page.
        ASSERT_TRUE(waitUntil([] { return !KXScreenLoadingView::sharedLoading().parentWidget(); }));
        QLabel* tip = testing_support::toolTipUnderPointer(under->mapToGlobal(under->rect().center()));
        ASSERT_TRUE(tip);
        EXPECT_EQ(testing_support::drawnText(tip), name);
        EXPECT_FALSE(markup.takeFileRead());
        QToolTip::hideText();
    };
    for (int i = 0; i < names.size(); ++i) {
        const QString id = QString::number(501 + i);
        KXMyFontsTag* chip = nullptr;
        for (KXMyFontsTag* c : page->topicsbgView()->tagsArray())
            if (c->identifier() == id) chip = c;
        expectTip(chip, names[i], "tag chip");
        KXMyFontslistCell* row = shownRow(record(id, 1101 + i));
        expectTip(row ? row->coverBtn() : nullptr, names[i], "catalogue font row");
        const auto local = record(QStringLiteral("本地字体"), 2600011 + i);
        ASSERT_TRUE(local);
        row = shownRow(local);
        expectTip(row ? row->coverBtn() : nullptr, names[i], "local font row");
    }

    // The folders of the tag pop-up, from a row's menu.
    KXMyFontslistCell* cell = shownRow(record("501", 1101));
    ASSERT_TRUE(cell);
    QTest::mouseClick(cell, Qt::RightButton, {}, QPoint(60, 20));
    QList<KXBaseView*> items = KXRightMenuAlertView::shareRightMenuAlertView()->menuItems();
    ASSERT_FALSE(items.isEmpty());
    QTest::mouseClick(items.first(), Qt::LeftButton, {}, items.first()->rect().center());
    auto* popover = page->findChild<KXFontGroupAddView*>();
    ASSERT_TRUE(popover);
    TableView* list = popover->grouoList();
    ASSERT_TRUE(waitUntil([&] { return list->numberOfRows() >= int(names.size()); }));
    QStringList folders;
    for (int r = 0; r < list->numberOfRows(); ++r) {
        list->scrollRowToVisible(r);
        auto* entry = qobject_cast<KXFontGroupAddCell*>(list->viewAtRow(r));
        ASSERT_TRUE(entry);
        folders << entry->infoD().value("tag_name").toString();
        expectTip(entry->itemButton(), folders.last(), "folder of the tag pop-up");
    }
    for (const QString& name : names) EXPECT_TRUE(folders.contains(name)) << name.toStdString();
    popover->cancelClick();

    // The tags of the editing panel: every tag but the default one (501).
    page->editBtnClick();
    auto boxes = [&] {
        QList<KXMyFontsEditViewTag*> shown;
        if (page->editView())
            for (KXMyFontsEditViewTag* box : page->editView()->findChildren<KXMyFontsEditViewTag*>())
                if (box->isVisible()) shown << box;
        return shown;
    };
    ASSERT_TRUE(waitUntil([&] { return boxes().size() == names.size() - 1; }));
    for (KXMyFontsEditViewTag* box : boxes())
        expectTip(box, names.value(box->identifier().toInt() - 501), "tag of the editing panel");
}

// Run alone in a mount namespace of its own (see below): the program's cache
// folder is a full file system. A font of the user's clicked in My fonts
// fails to arrive: the user reads once that the disk has no room and where,
// the row ends its busy state, and nothing half-written stays.
TEST_F(MyFontsInProgram, DISABLED_AFontClickedWithTheCacheOnAFullDisk) {
    QFile font(testing_support::fixture("fonts/en-zh.ttf"));
    ASSERT_TRUE(font.open(QIODevice::ReadOnly));
    const QString zip = testing_support::testHome() + "/served/1101.zip";
    ASSERT_TRUE(testing_support::writeZip(zip, {{"VelvoFullMine.ttf", font.readAll()}}));
    StandinDownload archive;
    archive.filePath = zip;
    standin->addDownload("1101.zip", archive);
    openMyFonts();
    const auto record = this->record("401", 1101);
    ASSERT_TRUE(record);
    record->download_url = standin->downloadUrl("1101.zip");
    KXGlobalDataBase::sharedKXGlobalDataBase().setLastActivationTime(QString());

    ASSERT_EQ(testing_support::mountSmallDisk(KXPaths::cacheDir()), QString());
    ASSERT_TRUE(QDir().mkpath(KXPaths::downloadsDir()));
    ASSERT_EQ(testing_support::fillDisk(KXPaths::cacheDir()), QString());
    int ends = 0;
    QObject::connect(&KXFontTransfers::shared(), &KXFontTransfers::ended, window,
                     [&ends](int id) { ends += id == 1101; });
    KXMyFontslistCell* cell = cellAt(rowOf(record));
    ASSERT_TRUE(cell);
    QTest::mouseClick(cell->coverBtn(), Qt::LeftButton, {}, cell->coverBtn()->rect().center());
    ASSERT_TRUE(KXFontTransfers::shared().isRunning(1101));
    QStringList toasts;
    auto look = [&] {
        const QString text = shownToast();
        if (!text.isEmpty() && !toasts.contains(text)) toasts << text;
    };
    EXPECT_TRUE(waitUntil([&] {
        look();
        return !KXFontTransfers::shared().isRunning(1101);
    }));
    testing_support::timersStartedBeforeFired(0);  // what the end posted has run
    look();
    EXPECT_TRUE(toasts.contains("no room on the disk: " + KXPaths::downloadsDir()))
        << toasts.join(" | ").toStdString();
    EXPECT_FALSE(toasts.contains(KXMyFontslistCell::kNetworkBad)) << toasts.join(" | ").toStdString();
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(record->isLoading);
    EXPECT_TRUE(waitUntil([&] {
        const auto last = standin->lastRequest("fontActivate");
        return last && last->form.value("un_add_fonts") == "1101";
    })) << "left on on the service";
    EXPECT_TRUE(
        waitUntil([&] { return KXFontTransfers::shared().request(1101) == KXFontTransfers::Request::None; }));
    EXPECT_FALSE(user().webActiveFontList().contains("1101"));
    EXPECT_FALSE(record->isActivedFont);
    EXPECT_FALSE(QFileInfo::exists(KXPaths::userFontsDir() + "/VelvoFullMine.ttf"));
    EXPECT_EQ(QDir(KXPaths::downloadsDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
}

TEST_F(MyFontsInProgram, AFontClickedWithTheCacheOnAFullDiskSaysWhy) {
    if (!testing_support::canMountInAChild())
        GTEST_SKIP() << "a file system is mounted for the test: root only";
    QProcess child;
    testing_support::startAloneWithOwnMounts(child,
                                             "MyFontsInProgram.DISABLED_AFontClickedWithTheCacheOnAFullDisk");
    testing_support::expectPassedAlone(child, 120000);
}
