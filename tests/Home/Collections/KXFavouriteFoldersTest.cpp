// The favourites folders and the fonts of one folder against the stand-in:
// fetching the list, the state images, the default folder that cannot be
// changed, delete and rename through their dialogs, opening a folder, the
// no-data view, the preview text entry and the preset picker, and how the
// pages look by day and by night.

#include "Home/Collections/KXFontManagerCell.h"
#include "Home/Collections/KXFontManagerDetailView.h"
#include "Home/Collections/KXFontManagerView.h"
#include "Home/Collections/KXHomeRecomDetailView.h"
#include "Home/HomeData/KXFilterData.h"
#include "Home/HomeData/KXRecentFonts.h"
#include "KXCollectionsTestSupport.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "ServiceCore/DataCore/KXFileManager.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/HomeList/KXHomePreImageView.h"
#include "Widgets/HomeList/THSearchField.h"
#include "Widgets/Hud/MLHudAlert.h"
#include "standin/StandinServer.h"
#include "support/LaterMarkers.h"
#include "support/StandinAnswersHandled.h"
#include "support/TestScreenshot.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>

using namespace testing_support;
using namespace collections_test;

namespace {

// One folder in the shape the pages take. font_num is text counted from the fonts themselves, so
// it cannot disagree with them: two fonts give "2".
QVariantMap folder(const QVariant& id, const QString& name, const QVariantList& fonts, int publish = 0,
                   int encrypt = 0) {
    return {{"id", id},
            {"tag_name", name},
            {"fonts", fonts},
            {"font_num", QString::number(fonts.size())},
            {"is_publish", publish},
            {"is_encrypt", encrypt}};
}

// Each id becomes an entry of its own with a single installed model, named after the id (1001
// gives 字体1001). No picture is set, which the test of the drawn font name depends on.
KXFontEntryList rowsOf(const QList<int>& ids) {
    KXFontEntryList rows;
    for (int id : ids) {
        auto m = std::make_shared<KXFontBaseModel>();
        m->fontid = id;
        m->fontname = QStringLiteral("字体%1").arg(id);
        m->is_install = 1;
        rows.emplace_back(m);
    }
    return rows;
}

class FoldersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(standin.isRunning());
        installCollectionCatalogue();
        signIn(true);
        // Rows are marked as collected from the folders stored with the user, so folders left by
        // an earlier test would change the marks.
        user().setGroupsInfo({});
        // Five seconds keep an alert up long enough for a test to read its text and type.
        MLHudAlert::setDismissDelayMs(5000);
        // Despite the name, true selects the day look.
        KXThemeManager::themeManager().setIsNight(true);
        window.resize(310, 680);
        window.show();
    }
    // Two tests end their loops with the flag at false, and the theme manager outlives the
    // fixture.
    void TearDown() override { KXThemeManager::themeManager().setIsNight(true); }

    KXFontManagerView* openFolders() {
        auto* page = new KXFontManagerView(&window);
        page->setGeometry(window.rect());
        page->setFrom("收藏的字体");
        page->show();
        EXPECT_TRUE(waitUntil([&] { return page->groupDataA().size() == 2; }));
        return page;
    }
    // The kind is set before the rows because the rows are treated according to it: kind 2 stamps
    // a cell type on them and keeps an empty list as a table, while kind 4, a folder's fonts,
    // shows the no-data view instead.
    KXFontManagerDetailView* openFonts(KXFontEntryList rows) {
        auto* page = new KXFontManagerDetailView(&window);
        page->setGeometry(window.rect());
        page->show();
        page->setTabTypeNum(4);
        page->setDataArray(std::move(rows));
        return page;
    }

    ScopedStandin standin;
    ServicesRecorder services;
    QWidget window;
};

}  // namespace

TEST_F(FoldersTest, StateImageFollowsPublicationAndEncryption) {
    // Encryption makes no difference for 0 and 3, but turns both 1 and 2 into the half-published
    // image. The last case takes a publish value beyond 0 to 3 and still expects an image for it.
    const struct {
        int publish, encrypt;
        const char* image;
    } cases[] = {
        {0, 0, "fontManagerStateWait"},     {0, 1, "fontManagerStateWait"},
        {1, 0, "fontManagerStateChecking"}, {1, 1, "fontManagerStatehalfPub"},
        {2, 0, "fontManagerStateallPub"},   {2, 1, "fontManagerStatehalfPub"},
        {3, 0, "fontManagerStateNoPass"},   {3, 1, "fontManagerStateNoPass"},
        {7, 1, "fontManagerStatehalfPub"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KXFontManagerCell::stateImageName(folder(1, "x", {}, c.publish, c.encrypt)), c.image)
            << c.publish << "/" << c.encrypt;

    // One cell is given two folders in turn, so the second setInfo has to take back what the first
    // one showed, the corner image included.
    KXFontManagerCell cell;
    cell.setInfo(folder(301, "喜欢的字体", {1001, 1002}));
    EXPECT_FALSE(cell.CornerIMg()->isHidden());
    // The label holds markup, and the brackets make the match exact: ">2<" is not found in ">12<".
    EXPECT_TRUE(cell.countLabel()->text().contains(">2<"));
    cell.setInfo(folder(302, "海报", {1003}, 2));
    EXPECT_TRUE(cell.CornerIMg()->isHidden());
    EXPECT_EQ(cell.stateImage(), "fontManagerStateallPub");
}

TEST_F(FoldersTest, TheListIsFetchedStoredAndCounted) {
    KXFontManagerView* page = openFolders();
    // The fetch fills two places, the page's own list and the folders stored with the user.
    EXPECT_EQ(user().groupsInfo().size(), 2);
    EXPECT_TRUE(page->headerView()->isHidden());  // opened from the main window
    EXPECT_EQ(page->headviewHeight(), 10);
    EXPECT_EQ(page->addgroupTop(), 14);
    EXPECT_TRUE(page->coutLabel()->text().contains(">2<"));
    EXPECT_EQ(page->coutLabel()->text().left(3), "已创建");

    // Setting the list by hand refreshes the table and the count without a fetch. It also prepares
    // the next step: from an empty list, two folders appearing would give away an answer that was
    // taken over.
    page->setGroupDataA({});
    EXPECT_EQ(page->tableview()->numberOfRows(), 0);
    EXPECT_TRUE(page->coutLabel()->text().contains(">0<"));

    // A refused fetch keeps what the page shows.
    standin->scriptAnswer("getMyTag", StandinReply::error(500, "busy"));
    page->setUPData();
    // Without this wait the check below would pass before the refusal had even arrived.
    standinAnswersHandled(standin.server(), "getMyTag");
    EXPECT_TRUE(page->groupDataA().isEmpty());
}

TEST_F(FoldersTest, TheDefaultFolderIsNeitherRenamedNorDeleted) {
    KXFontManagerView* page = openFolders();
    const QVariantMap first = page->groupDataA().at(0).toMap();
    for (int i = 0; i < 2; ++i) {
        // Clears the alert of the previous round, which would otherwise satisfy the exists() check
        // for the delete.
        MLHudAlert::dismisWindow();
        if (i == 0)
            page->KXFontManagerCellRenameBtnClick(first);
        else
            page->KXFontManagerCellDeleteBtnClick(first);
        ASSERT_TRUE(MLHudAlert::exists());
        EXPECT_EQ(MLHudAlert::shared().messageField()->text(), "默认分组不支持修改");
        EXPECT_EQ(MLHudAlert::shared().alertType(), MLHudAlert::Warning);
    }
    // The recorder notes each dialog asked for, so an empty list means the page stopped before
    // opening one.
    EXPECT_TRUE(services.calls.isEmpty());
    // With one folder only, that folder is the default one too.
    page->setGroupDataA({folder(7, "海报", {})});
    // A folder named 海报 can be deleted when it stands second, as the next test does; here it is
    // alone and the request is refused.
    page->KXFontManagerCellDeleteBtnClick(page->groupDataA().at(0).toMap());
    EXPECT_TRUE(services.calls.isEmpty());
}

TEST_F(FoldersTest, DeleteAndRenameChangeTheListAfterTheirDialogsSucceed) {
    KXFontManagerView* page = openFolders();
    const QVariantMap poster = page->groupDataA().at(1).toMap();  // is_publish 2

    page->KXFontManagerCellRenameBtnClick(poster);
    ASSERT_EQ(services.calls, QStringList{"create:海报:302"});
    // The recorder kept the completion the page passed in, and calling it plays the dialog's
    // success. The answer carries just the new name; the page itself moves is_publish from 2 back
    // to 1.
    services.done({{"tag_name", "新海报"}});
    const QVariantMap renamed = page->groupDataA().at(1).toMap();
    EXPECT_EQ(renamed.value("tag_name"), "新海报");
    EXPECT_EQ(renamed.value("is_publish"), "1");  // checked again
    // Rows are laid out from a timer, so viewAtRow has the new cell to give once that has fired.
    timersStartedBeforeFired(0);                  // laid out
    auto* cell = qobject_cast<KXFontManagerCell*>(page->tableview()->viewAtRow(1));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->stateImage(), "fontManagerStateChecking");
    EXPECT_EQ(cell->titleLabel()->text(), "新海报");
    // A rename touches the page's list and leaves the stored folders alone, whereas the delete
    // below shortens both.
    EXPECT_EQ(user().groupsInfo().at(1).toMap().value("tag_name"), "海报");  // until the next fetch

    services.calls.clear();
    page->KXFontManagerCellDeleteBtnClick(renamed);
    ASSERT_EQ(services.calls, QStringList{"delete:302"});
    services.done({});
    EXPECT_EQ(page->groupDataA().size(), 1);
    EXPECT_EQ(user().groupsInfo().size(), 1);
    EXPECT_TRUE(page->coutLabel()->text().contains(">1<"));

    // A new folder: the list is fetched again and brings it.
    services.calls.clear();
    page->uploadBtnClick();
    ASSERT_EQ(services.calls, QStringList{"create::"});
    // Counted before the completion runs, because that call starts the fetch the wait looks for.
    const int fetches = standin->requests("getMyTag").size();
    services.done({{"id", 303}, {"tag_name", "新建"}});
    EXPECT_TRUE(waitUntil([&] { return standin->requests("getMyTag").size() == fetches + 1; }));
}

TEST_F(FoldersTest, OpeningAFolderShowsItsFontsAndClosingItFetchesTheFoldersAgain) {
    KXFontManagerView* page = openFolders();
    // The click handler is given the table and no row, so the selection has to be made first.
    page->tableview()->selectRow(0);
    page->tableviewCellClick(page->tableview());
    ASSERT_TRUE(waitUntil([&] { return page->detailView() != nullptr; }));
    KXFontManagerDetailView* fonts = page->detailView();
    EXPECT_EQ(fonts->geometry(), page->rect());
    EXPECT_EQ(fonts->tabTypeNum(), 4);
    // The folder's ids have become font rows, in the folder's order; both ids are in the catalogue
    // SetUp wrote.
    ASSERT_EQ(fonts->dataArray().size(), 2u);
    EXPECT_EQ(fonts->dataArray()[0].first()->fontid, 1001);
    EXPECT_EQ(fonts->dataArray()[1].first()->fontid, 1002);
    timersStartedBeforeFired(0);  // laid out
    auto* row = qobject_cast<KXHomeListTableCellView*>(fonts->listTableView()->viewAtRow(0));
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->model()->isCollected);  // its own folder holds it

    const int fetches = standin->requests("getMyTag").size();
    // The page goes away while it is being waited for. The guard turns null at that moment, where
    // the plain pointer would dangle.
    QPointer<KXFontManagerDetailView> guard(fonts);
    fonts->backBtnClick();
    EXPECT_TRUE(waitUntil([&] {
        // Deferred deletes wait for control to return to an event loop, which does not happen
        // inside a test body, so they are delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return guard.isNull();
    }));
    EXPECT_TRUE(waitUntil([&] { return standin->requests("getMyTag").size() == fetches + 1; }));

    // The manage button of a row opens that row's folder; an empty folder shows the invitation.
    page->setGroupDataA({folder(301, "喜欢的字体", {1001}), folder(305, "空的", {})});
    // This way in takes the folder's map and needs no selected row.
    page->KXFontManagerCellFontManagerBtnClick(page->groupDataA().at(1).toMap());
    ASSERT_TRUE(waitUntil([&] { return page->detailView() != nullptr; }));
    EXPECT_TRUE(page->detailView()->listTableView()->isHidden());
    ASSERT_NE(page->detailView()->groupNoDataView(), nullptr);
    EXPECT_TRUE(page->detailView()->groupNoDataView()->isVisible());
}

TEST_F(FoldersTest, TheNoDataViewGivesWayToRows) {
    KXFontManagerDetailView* fonts = openFonts({});
    ASSERT_NE(fonts->groupNoDataView(), nullptr);
    EXPECT_TRUE(fonts->groupNoDataView()->isVisible());
    EXPECT_EQ(fonts->groupNoDataView()->findChild<QLabel*>("noDataText")->text(),
              "还未收藏字体，赶紧去收藏吧");
    // The same page switches from the no-data view to the table, so both have to be updated when
    // rows arrive.
    fonts->setDataArray(rowsOf({1001, 1002}));
    EXPECT_FALSE(fonts->groupNoDataView()->isVisible());
    EXPECT_TRUE(fonts->listTableView()->isVisible());
    EXPECT_EQ(fonts->listTableView()->numberOfRows(), 2);

    // Kind 2: every row draws as a row of a collection; an empty list stays a table.
    fonts->setTabTypeNum(2);
    fonts->setDataArray(rowsOf({1003}));
    EXPECT_EQ(fonts->dataArray()[0].first()->cellType, 2u);
    fonts->setDataArray({});
    EXPECT_TRUE(fonts->listTableView()->isVisible());
}

TEST_F(FoldersTest, PreviewTextIsCutToTwelveUnitsOnACharacterBoundary) {
    KXFontManagerDetailView* fonts = openFonts(rowsOf({1001, 1002}));
    // The limit counts UTF-16 units. Twenty characters of one unit each keep twelve. In the second
    // case eleven letters are followed by a character of two units, the 12th and 13th; cutting at
    // twelve would leave half of it, so the text ends at eleven.
    const struct {
        const char* name;
        QString typed, kept;
    } cases[] = {
        {.name = "twenty characters",
         .typed = "一二三四五六七八九十甲乙丙丁戊己庚辛壬癸",
         .kept = "一二三四五六七八九十甲乙"},
        {.name = "a pair across the cut", .typed = "abcdefghijk\U0001F600xyz", .kept = "abcdefghijk"},
        {.name = "short", .typed = "字由", .kept = "字由"},
        {.name = "empty", .typed = "", .kept = ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fonts->customStrTF()->setText(c.typed);
        fonts->customStrTF()->setFocus();
        // setText only fills the field; Return is what makes the page take the text and cut it.
        QTest::keyClick(fonts->customStrTF(), Qt::Key_Return);
        // The shortened text must reach both the field and the page's own value, or the user would
        // see one text and get pictures of another.
        EXPECT_EQ(fonts->customStrTF()->text(), c.kept);
        EXPECT_EQ(fonts->customStr(), c.kept);
    }
    EXPECT_TRUE(KXFontManagerDetailView::previewTextChanged());
    // A preview text asks the service for the rows' pictures of it.
    fonts->customStrTF()->setText("永字八法");
    QTest::keyClick(fonts->customStrTF(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return standin->lastRequest("getFontsImg").has_value(); }));
}

TEST_F(FoldersTest, EnterOnAnEmptyFieldBringsBackTheCataloguesPictures) {
    // The rows come from the catalogue here, since it is the catalogue's picture that has to come
    // back.
    KXFontManagerDetailView* fonts = openFonts(KXFilterData().recentDataWithIDs("1001,1002"));
    ASSERT_EQ(fonts->dataArray().size(), 2u);
    KXFontBaseModelPtr first = fonts->dataArray()[0].first();
    // The order of the rows is not relied on; 1001 is looked for in both places.
    if (first->fontid != 1001) first = fonts->dataArray()[1].first();
    const QString own = first->image;
    fonts->customStrTF()->setText("永字八法");
    QTest::keyClick(fonts->customStrTF(), Qt::Key_Return);
    // The answer writes the picture's address into the model itself, which this test shares with
    // the page through the pointer.
    ASSERT_TRUE(waitUntil([&] { return first->image.endsWith("img/preview/1001.png"); }));

    fonts->customStrTF()->setText("");
    QTest::keyClick(fonts->customStrTF(), Qt::Key_Return);
    // No wait is needed: the old picture is back as soon as the key press returns.
    EXPECT_EQ(first->image, own);
    EXPECT_TRUE(first->night_image.isEmpty());
}

TEST_F(FoldersTest, TheFamilyButtonOpensTheFamilyInPlaceWithNewPreviews) {
    KXFontEntry family;
    // Both models go into one entry, so the list starts with a single row standing for a family of
    // two.
    for (const KXFontEntry& e : rowsOf({1001, 1002})) family.fonts.push_back(e.first());
    family.fonts.front()->familyNum = 2;
    KXFontManagerDetailView* fonts = openFonts({family});
    fonts->customStrTF()->setText("永字八法");
    QTest::keyClick(fonts->customStrTF(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return standin->lastRequest("getFontsImg").has_value(); }));
    // Forgets the request for the typed text, so that the wait at the end can be met only by one
    // sent after the family opened.
    standin->clearRequests();

    KXBaseButton button;
    button.setCheckable(true);
    button.setChecked(true);
    // The handler gets nothing but the button, so the row index travels in the object name and the
    // wish to expand in the checked state.
    button.setObjectName("0");
    fonts->familyExpandBtnClick(&button);
    // The one entry has become two: the first font stays at index 0, marked as expanded, and the
    // second follows it.
    ASSERT_EQ(fonts->dataArray().size(), 2u);
    EXPECT_EQ(fonts->dataArray()[1].first()->fontid, 1002);
    EXPECT_EQ(fonts->dataArray()[0].first()->is_family_Expand, 1);
    // The rows now shown get the preview text's pictures.
    EXPECT_TRUE(waitUntil([&] { return standin->lastRequest("getFontsImg").has_value(); }));
}

TEST_F(FoldersTest, ThePresetButtonOpensAndClosesThePickerAndDefaultClearsTheText) {
    KXFontManagerDetailView* fonts = openFonts(rowsOf({1001}));
    fonts->preImgBtnClick();
    // The picker is looked for among the window's direct children, because it covers the whole
    // window and is no child of the page.
    auto* picker = window.findChild<KXHomePreImageView*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->geometry(), window.rect());
    fonts->preImgBtnClick();
    EXPECT_EQ(window.findChild<KXHomePreImageView*>(QString(), Qt::FindDirectChildrenOnly), nullptr);

    fonts->textLabelClickWithText("永和九年");
    EXPECT_EQ(fonts->customStr(), "永和九年");
    EXPECT_EQ(fonts->customStrTF()->text(), "永和九年");
    // Checked by hand, so that the check below shows the button being reset.
    fonts->preImgBtn()->setChecked(true);
    // 默认 is a command here and not a preview text: it empties both the field and the page's value.
    fonts->textLabelClickWithText("默认");
    EXPECT_EQ(fonts->customStr(), "");
    EXPECT_EQ(fonts->customStrTF()->text(), "");
    EXPECT_FALSE(fonts->preImgBtn()->isChecked());

    fonts->searchBtnClick();
    // The search page is passed the kind, 4, and the rows now shown, one.
    EXPECT_EQ(services.calls, QStringList{"search:4:1"});
}

TEST_F(FoldersTest, AFontInTwoFoldersIsMarkedOnceAndOnlyFromTheStoredFolders) {
    // Font 1002 is in both folders, once as text and once as a number, and 1001 is in neither.
    // 1003 is stored too but is not among the rows opened.
    user().setGroupsInfo({folder(1, "a", {"1002", 1003}), folder(2, "b", {1002})});
    KXFontManagerDetailView* fonts = openFonts(rowsOf({1001, 1002}));
    timersStartedBeforeFired(0);  // laid out
    auto* first = qobject_cast<KXHomeListTableCellView*>(fonts->listTableView()->viewAtRow(0));
    auto* second = qobject_cast<KXHomeListTableCellView*>(fonts->listTableView()->viewAtRow(1));
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(first->model()->isCollected);
    EXPECT_TRUE(second->model()->isCollected);
    // The model also carries its position in the list, counted from 0.
    EXPECT_EQ(second->model()->rowNum, 1);
}

TEST_F(FoldersTest, ScreenshotsDayAndNight) {
    for (const bool day : {true, false}) {
        SCOPED_TRACE(day ? "day" : "night");
        KXThemeManager::themeManager().setIsNight(day);  // true selects the day look
        const QString look = day ? "day" : "night";
        KXFontManagerView* page = openFolders();
        timersStartedBeforeFired(0);  // laid out
        QImage shot = screenshot(&window, "KXFontManagerView-" + look);
        // The folder list is expected to look alike by day and by night, so its grey ground and
        // white cell are fixed colours, while the font page below is compared with the theme's
        // own.
        EXPECT_TRUE(pixelIs(shot, QPoint(5, 400), QColor(245, 245, 245), 4));
        auto* cell = qobject_cast<KXFontManagerCell*>(page->tableview()->viewAtRow(0));
        ASSERT_NE(cell, nullptr);
        // The shot is of the whole window, so the point inside the cell is converted to window
        // coordinates.
        EXPECT_TRUE(pixelIs(shot, cell->bgView()->mapTo(&window, QPoint(120, 70)), Qt::white, 4));

        KXFontManagerDetailView* fonts = openFonts(rowsOf({1001, 1002, 1003}));
        timersStartedBeforeFired(0);  // laid out
        shot = screenshot(&window, "KXFontManagerDetailView-" + look);
        // Read inside the loop, after the look is set, because the theme gives the colour of the
        // current look.
        const QColor page_bg = KXThemeManager::themeManager().RightBGC();
        EXPECT_TRUE(pixelIs(shot, QPoint(300, 5), page_bg, 4));
        EXPECT_TRUE(
            pixelIs(shot, QPoint(150, 15 + 45 + 2), KXThemeManager::themeManager().preIMgBGColor(), 4));

        KXFontManagerDetailView* empty = openFonts({});
        timersStartedBeforeFired(0);  // laid out
        shot = screenshot(&window, "KXFontManagerDetailView-empty-" + look);
        EXPECT_TRUE(pixelIs(shot, QPoint(5, 300), page_bg, 4));
        // The window serves both rounds, so pages left in it would still be there when the next
        // look is drawn.
        delete empty;
        delete fonts;
        delete page;
    }
}

TEST_F(FoldersTest, TheFontNameOfARowWithoutPictureIsDrawnInTheRowsTextColour) {
    for (const bool day : {true, false}) {
        SCOPED_TRACE(day ? "day" : "night");
        KXThemeManager::themeManager().setIsNight(day);  // true selects the day look
        KXFontManagerDetailView* fonts = openFonts(rowsOf({1001}));
        timersStartedBeforeFired(0);  // laid out
        auto* row = qobject_cast<KXHomeListTableCellView*>(fonts->listTableView()->viewAtRow(0));
        ASSERT_NE(row, nullptr);
        QLabel* name = row->centerTitleLabel();
        // rowsOf sets no picture, and the row then shows the font's name in its place.
        ASSERT_TRUE(name->isVisible());
        const QColor expected = KXThemeManager::themeManager().locallistcellLabel();
        // The strongest ink of the drawn name is the row's text colour.
        const QImage shot =
            screenshot(row, QStringLiteral("KXFontManagerDetailView-row-%1").arg(day ? "day" : "night"));
        // Clipped to the row, because the pixels are read from a shot of the row alone.
        const QRect area = name->geometry().intersected(row->rect());
        ASSERT_FALSE(area.isEmpty());
        // Starts at the far end of the scale: by day the darkest pixel is sought from 255 down, by
        // night the brightest from 0 up.
        int best = day ? 255 : 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                // Widget coordinates are logical and the shot is in device pixels: at a ratio of
                // 2, the point (10, 5) is read at (20, 10).
                const int v = qGray(shot.pixel(QPoint(x, y) * shot.devicePixelRatio()));
                best = day ? std::min(best, v) : std::max(best, v);
            }
        // The margin is wide because smoothed edges of thin strokes may not reach the full text
        // colour.
        EXPECT_NEAR(best, qGray(expected.rgb()), 40);
        delete fonts;
    }
}

TEST_F(FoldersTest, RowsOfTheUsersOwnFontsDrawThePreviewTextAndNothingIsAsked) {
    // Built by hand because openFonts would set kind 4, and this behaviour belongs to kind 2.
    auto* fonts = new KXFontManagerDetailView(&window);
    fonts->setGeometry(window.rect());
    fonts->show();
    fonts->setTabTypeNum(2);
    fonts->setDataArray(rowsOf({1001, 1002, 1003}));
    standin->clearRequests();

    // The empty text comes second, so it has to clear the title the first round put on each row.
    for (const QString& text : {QStringLiteral("永字八法"), QString()}) {
        SCOPED_TRACE(text.toStdString());
        fonts->customStrTF()->setText(text);
        fonts->customStrTF()->setFocus();
        QTest::keyClick(fonts->customStrTF(), Qt::Key_Return);
        for (const KXFontEntry& entry : fonts->dataArray()) EXPECT_EQ(entry.first()->localTitle, text);
    }
    // A request still on its way would be missed, so those sent so far are answered before their
    // absence is checked.
    requestsSentSoFarAnswered();
    EXPECT_FALSE(standin->lastRequest("getFontsImg").has_value());
}

TEST_F(FoldersTest, AddRecentUsedTogglesTheFontInTheActiveUsedArchive) {
    KXFontManagerDetailView* fonts = openFonts(rowsOf({1001}));
    // Both kinds of page work on the same archive, so each case is run on the one and then on the
    // other.
    auto* collection = new KXHomeRecomDetailView(&window);
    KXFileManager& files = KXFileManager::sharedKXFileManager();
    // The id is toggled: 9 added to "5,7" goes to the front and gives 9,5,7, and 5 given to
    // "9,5,7" is removed and leaves 9,7. Empty pieces vanish on the way, so ",,3," with 4 becomes
    // 4,3.
    const struct {
        const char* name;
        QString before;
        QString id;
        QStringList after;
    } cases[] = {
        {.name = "an empty list takes the id", .before = QString(), .id = "5", .after = {"5"}},
        {.name = "a new id goes first", .before = "5,7", .id = "9", .after = {"9", "5", "7"}},
        {.name = "a listed id leaves", .before = "9,5,7", .id = "5", .after = {"9", "7"}},
        {.name = "the last id leaves", .before = "5", .id = "5", .after = {}},
        {.name = "empty pieces are no ids", .before = ",,3,", .id = "4", .after = {"4", "3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool onCollection : {false, true}) {
            // Written anew for each page; otherwise the second page would toggle the first one's
            // result back.
            files.writeEncryptDataWithDictionary({{"active", c.before}}, KXRecentFonts::kActiveUsedKey);
            if (onCollection)
                collection->addRecentUsed(c.id);
            else
                fonts->addRecentUsed(c.id);
            EXPECT_EQ(KXRecentFonts::activeUsedIds(), c.after);
            // The stored text is compared as well, since a reader that skips empty pieces would
            // hide a stray comma.
            EXPECT_EQ(files.returnDecryptDataByPathKey(KXRecentFonts::kActiveUsedKey)->value("active"),
                      c.after.join(','));
        }
    }
}
