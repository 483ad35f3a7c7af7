// The search page as the program composes it: the main window with its pages
// installed, the page opened from the catalogue list's search field, and the
// header of a family found alone laid inside its row.

#include "Home/HomeListView/KXActiveFontImageView.h"
#include "Home/HomeListView/KXHomeListTableCellView.h"
#include "Home/HomeListView/KXHomeListView.h"
#include "Home/HomeWindow/HomeWindowTestSupport.h"
#include "Home/Search/KXHomeSearchView.h"
#include "Home/Search/KXSearchResultTopView.h"
#include "Platform/UI/TableView/TableView.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "TTFFontsAnalysis/KXLocalFontsAnalyzer.h"
#include "TTFFontsAnalysis/KXLocalFontsStore.h"
#include "Widgets/Base/KXBaseTextField.h"
#include "Widgets/HomeList/KXHomeListTopView.h"
#include "Widgets/HomeList/THSearchField.h"
#include "support/LaterMarkers.h"
#include "support/TestScreenshot.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QTest>

namespace {

class SearchInWindowTest : public HomePagesTest {
  protected:
    void SetUp() override {
        // No font of the machine but those a test stores: the store is the process's.
        KXLocalFontsStore::shared()->removeRowsNotOffered({}, {});
        HomePagesTest::SetUp();
    }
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
        KXHomeSearchView* page = openSearch();
        if (page) showResult(page, text, foundIds);
        return page;
    }
    KXHomeSearchView* openSearch() {
        KXHomeListView* list = home->rightListview();
        QTest::mouseClick(list->findChild<KXHomeListTopView*>()->textFiled(), Qt::LeftButton);
        return list->findChild<KXHomeSearchView*>();
    }
    void showResult(KXHomeSearchView* page, const QString& text, const QString& foundIds) {
        StandinReply reply;
        reply.data = QVariantMap{{"fids", foundIds}};
        standin->scriptAnswer("getSearch", reply);
        page->customStrTF()->setText(text);
        QTest::keyClick(page->customStrTF(), Qt::Key_Return);
        EXPECT_TRUE(waitUntil(
            [page] { return KXHomeSearchView::shared().isShowResult && !page->groupArray().empty(); }));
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

TEST_F(SearchInWindowTest, AFontOfTheMachineShowsItsMarkWholeBeforeItsName) {
    KXLocalFontsAnalyzer().insertdateDataWithdDatas(
        {QVariantMap{{"fontid", 9001}, {"fontname", "青柳本机体"}, {"pName", "QingliuLocal"}}});
    for (bool day : {true, false}) {
        SCOPED_TRACE(day ? "day" : "night");
        makeHome();
        if (!day) chooseNightLook();
        KXHomeSearchView* page = search("青柳", "101,102,103");
        ASSERT_TRUE(page);
        KXHomeListTableCellView* row = nullptr;
        for (int r = 0; r < page->listTableView()->numberOfRows() && !row; ++r) {
            auto* v = qobject_cast<KXHomeListTableCellView*>(page->listTableView()->viewAtRow(r));
            if (v && v->model() && v->model()->isMyfontsSearch) row = v;
        }
        ASSERT_TRUE(row) << "the machine's font is a row of the result";
        QLabel* mark = row->state2ImgView();
        ASSERT_TRUE(mark->isVisible());
        // The picture as the mark draws it, right-aligned in the mark.
        const QSize icon = mark->pixmap().deviceIndependentSize().toSize();
        const QRect drawn(mark->geometry().right() + 1 - icon.width(),
                          mark->geometry().top() + (mark->height() - icon.height()) / 2, icon.width(),
                          icon.height());
        // Whole inside its row, so inside the search page beside the navigation column.
        EXPECT_TRUE(row->rect().contains(drawn)) << drawn.x() << "," << drawn.y();
        const QRect onHome(row->mapTo(home, drawn.topLeft()), drawn.size());
        EXPECT_GE(onHome.left(), home->leftMenu()->width());
        // Before the font's name, clear of it.
        EXPECT_LE(drawn.right(), row->titleLabel()->x());
        testing_support::spin(200);
        testing_support::grabToPng(home, QStringLiteral("search-machine-font-%1").arg(day ? "day" : "night"));
        delete home;
    }
}

// The words typed into the search page's field, drawn: the lightest and the
// darkest grey of the field's text (its ink, away from the box's edges).
static std::pair<int, int> typedInk(QWidget* window, THSearchField* field) {
    const QImage image = window->grab(QRect(field->mapTo(window, QPoint(0, 0)), field->size())).toImage();
    int lightest = 0, darkest = 255;
    const int textWidth = field->fontMetrics().horizontalAdvance(field->text());
    for (int y = 2; y < image.height() - 2; ++y)
        for (int x = 2; x < std::min(textWidth, image.width() - 2); ++x) {
            const int grey = qGray(image.pixel(x, y));
            lightest = std::max(lightest, grey);
            darkest = std::min(darkest, grey);
        }
    return {lightest, darkest};
}

// The look switched while the search page shows: the words in its field take
// the look's text colour (dark by day, light by night), readable on its box.
TEST_F(SearchInWindowTest, TheSearchFieldsWordsFollowTheLookSwitchedOnThePage) {
    makeHome();
    KXHomeSearchView* page = search("青柳", "101,102,103");
    ASSERT_TRUE(page);
    page->customStrTF()->clearFocus();  // no insertion point among the words
    testing_support::spin(100);
    const auto [dayLightest, dayDarkest] = typedInk(home, page->customStrTF());
    EXPECT_LT(dayDarkest, 0x60) << "dark words by day";
    testing_support::grabToPng(home, "search-field-words-day");

    // The look switch of the bar under the page, as the user finds it there.
    KXBaseButton* lookSwitch = page->bottomView()->themeChangeBtn();
    ASSERT_TRUE(lookSwitch->isVisible());
    QTest::mouseClick(lookSwitch, Qt::LeftButton, {}, lookSwitch->rect().center());
    testing_support::spin(100);
    ASSERT_FALSE(KXThemeManager::themeManager().isNight()) << "the night look";
    const auto [nightLightest, nightDarkest] = typedInk(home, page->customStrTF());
    EXPECT_GT(nightLightest, 0xd0) << "light words by night (darkest " << nightDarkest << ")";
    testing_support::grabToPng(home, "search-field-words-night");
}

// The search field takes a font's name with room to spare, not a page of
// text: a long paste is cut at the bound and typing stops there.
TEST_F(SearchInWindowTest, TheSearchFieldTakesAHundredCharactersAtMost) {
    makeHome();
    KXHomeListView* list = home->rightListview();
    ASSERT_TRUE(waitUntil([list] { return !list->filterDataDic().isEmpty() && !list->dataArray().empty(); }));
    KXHomeSearchView* page = openSearch();
    ASSERT_TRUE(page);
    THSearchField* field = page->customStrTF();
    QApplication::clipboard()->setText(QString(5000, QChar(u'字')));
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->text(), QString(100, QChar(u'字')));
    QTest::keyClicks(field, "ab");
    EXPECT_EQ(field->text(), QString(100, QChar(u'字')));
}

// A click on a result row's switch leaves the keyboard with the search field:
// the next letters the user types still go into it.
TEST_F(SearchInWindowTest, TheFieldKeepsTheKeyboardAfterAClickOnARowsSwitch) {
    signIn(KXUserCenterConfig::NoMembership);  // the switch acts instead of asking to sign in
    makeHome();
    KXHomeSearchView* page = search("青柳", "101,102,103");
    ASSERT_TRUE(page);
    THSearchField* field = page->customStrTF();
    ASSERT_EQ(home->focusWidget(), field) << "the page opens with the keyboard in its field";
    KXHomeListTableCellView* row = nullptr;
    for (int r = 0; r < page->listTableView()->numberOfRows() && !row; ++r) {
        auto* v = qobject_cast<KXHomeListTableCellView*>(page->listTableView()->viewAtRow(r));
        if (v && v->activeImageView()->isVisible()) row = v;
    }
    ASSERT_TRUE(row) << "a result row with its switch";
    QWidget* toggle = row->activeImageView();
    QTest::mouseClick(home->windowHandle(), Qt::LeftButton, {}, toggle->mapTo(home, toggle->rect().center()));
    testing_support::timersStartedBeforeFired(50);  // a focus moved later would have moved
    EXPECT_EQ(home->focusWidget(), field);
    QWidget* keyboard = home->focusWidget();
    ASSERT_TRUE(keyboard);
    QTest::keyClick(keyboard, Qt::Key_End);
    QTest::keyClicks(keyboard, "ab");
    EXPECT_EQ(field->text(), QStringLiteral("青柳ab"));
}

TEST_F(SearchInWindowTest, ATagRowArrivingLateStaysUnderTheOpenSearchPage) {
    // The service's tag vocabulary comes while the user already searches.
    standin->scriptAnswer("getTagV2", StandinReply::delayed(3000));
    makeHome();
    KXHomeListView* list = home->rightListview();
    ASSERT_TRUE(waitUntil([list] { return !list->dataArray().empty(); }));
    KXHomeSearchView* page = openSearch();
    ASSERT_TRUE(page);
    ASSERT_TRUE(list->otherTagBtnA().isEmpty()) << "the tag row came before the search page opened";
    showResult(page, "青柳", "101,102,103");
    ASSERT_TRUE(waitUntil([list] { return !list->otherTagBtnA().isEmpty(); }));
    testing_support::spin(100);  // for the picture below

    // Where a tag button lies, the search page shows. The row is made, stacked
    // and shown in the one call that fills the list above: nothing later raises it.
    for (KXBaseButton* tag : list->otherTagBtnA()) {
        QWidget* shown = home->childAt(tag->mapTo(home, tag->rect().center()));
        EXPECT_TRUE(shown == page || page->isAncestorOf(shown)) << tag->title().toStdString();
    }
    testing_support::grabToPng(home, QStringLiteral("search-over-late-tag-row"));

    // The results switch takes the user's click, also where a tag lies under it.
    auto* top = page->findChild<KXSearchResultTopView*>();
    ASSERT_TRUE(top && top->isVisible());
    ASSERT_TRUE(top->isFontsSide());
    QPointer<KXBaseButton> collections = top->colleBtn();
    const auto frame = [this](QWidget* w) { return QRect(w->mapTo(home, QPoint()), w->size()); };
    QRect under;
    for (KXBaseButton* tag : list->otherTagBtnA())
        if (under.isEmpty()) under = frame(tag) & frame(collections);
    ASSERT_FALSE(under.isEmpty()) << "no tag lies under the switch";
    const QPoint at = under.center();
    EXPECT_EQ(home->childAt(at), collections);
    QTest::mouseClick(home->windowHandle(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(collections && collections->isVisible());
    EXPECT_FALSE(top->isFontsSide());
}

// Switched to the collections side with none found, the "推荐合集" title and the
// recommended collections stand alone: no font row of the fonts side shows
// under them, by day and by night; back on the fonts side the rows are there.
TEST_F(SearchInWindowTest, TheCollectionsSideShowsNoFontRowUnderItsTitle) {
    makeHome();
    for (const bool day : {true, false}) {
        SCOPED_TRACE(day ? "day" : "night");
        UserDefaults::standard().setValue(KXDefaultsKey::the, day ? "0" : "1");
        KXThemeManager::themeManager().setIsNight(day);  // true: the day look
        KXHomeSearchView* page = search("青柳", "101,102,103");
        ASSERT_TRUE(page);
        auto* top = page->findChild<KXSearchResultTopView*>();
        ASSERT_TRUE(top);
        StandinReply none;
        none.data = QVariantMap{{"collection", QVariantList()}};
        standin->scriptAnswer("searchCollection", none);
        QTest::mouseClick(top->colleBtn(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([page] {
            return page->topicLabel()->isVisible() &&
                   page->topicLabel()->text() == QStringLiteral("推荐合集");
        }));
        testing_support::spin(300);
        testing_support::grabToPng(home,
                                   QStringLiteral("search-collections-none-%1").arg(day ? "day" : "night"));
        const QRect title(page->topicLabel()->mapTo(page, QPoint()), page->topicLabel()->size());
        const auto rowsUnder = [&](const QRect& area) {
            int n = 0;
            for (auto* row : page->findChildren<KXHomeListTableCellView*>())
                if (row->isVisible() && QRect(row->mapTo(page, QPoint()), row->size()).intersects(area)) ++n;
            return n;
        };
        EXPECT_EQ(rowsUnder(title), 0);
        EXPECT_EQ(rowsUnder(page->rect()), 0) << "no font row on the collections side";

        QTest::mouseClick(top->fontsBtn(), Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return rowsUnder(page->rect()) > 0; }));
        page->cancelBtnClick();
        page->cancelBtnClick();
        testing_support::spin(100);
    }
}

TEST_F(SearchInWindowTest, TheNewCatalogueBarStaysUnderTheOpenSearchPage) {
    // The bar is offered while the whole catalogue ("全部") is listed.
    StandinReply tags;
    tags.data = QVariantMap{{"tags", QVariantList{}},
                            {"show_list", QVariantList{QVariantMap{{"tagname", "全部"}, {"tagid", "1"}},
                                                       QVariantMap{{"tagname", "宋体"}, {"tagid", "3"}}}}};
    standin->scriptAnswer("getTagV2", tags);
    makeHome();
    KXHomeListView* list = home->rightListview();
    KXHomeSearchView* page = search("青柳", "101,102,103");
    ASSERT_TRUE(page);
    // The background check finds a newer catalogue while the user searches.
    list->haveNewRecommentData();
    ASSERT_TRUE(waitUntil([list] { return list->isRefreshDataViewShown(); }));
    QWidget* bar = list->refreshDataView();
    const QPoint middle = bar->mapTo(home, bar->rect().center());
    QWidget* shown = home->childAt(middle);
    EXPECT_TRUE(shown == page || page->isAncestorOf(shown)) << "the bar shows through the search page";
    testing_support::grabToPng(home, QStringLiteral("search-over-new-catalogue-bar"));

    // Back on the list, the bar is there to be clicked.
    delete page;
    testing_support::spin(50);
    shown = home->childAt(middle);
    EXPECT_TRUE(shown == bar || bar->isAncestorOf(shown));
}

// Text typed into the field as an input method hands it over (Chinese words
// come whole), each change an edit of the user.
static void typeInto(THSearchField* field, const QString& text) {
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(field, &commit);
}

// The views of the page the user sees that say something of a result: the
// switch and its count line.
static QStringList visibleResultTexts(KXHomeSearchView* page) {
    QStringList shown;
    for (auto* top : page->findChildren<KXSearchResultTopView*>())
        if (top->isVisible()) shown << QStringLiteral("the fonts/collections switch");
    for (QLabel* label : page->findChildren<QLabel*>())
        if (label->isVisible() && label->text().startsWith(QStringLiteral("搜索到相关")))
            shown << label->text();
    return shown;
}

// Typing after a search: the results, their count and their switch go with the
// text they were for; a text with nothing to suggest says so (also before any
// search), and Enter then searches it.
TEST_F(SearchInWindowTest, TypingAfterAResultLeavesNoStaleHeaderAndSaysWhenNothingIsSuggested) {
    for (const bool day : {true, false}) {
        SCOPED_TRACE(day ? "day" : "night");
        makeHome();
        if (!day) chooseNightLook();
        KXHomeSearchView* page = search("青柳", "101,102,103");
        ASSERT_TRUE(page);
        ASSERT_FALSE(visibleResultTexts(page).isEmpty()) << "the result's switch and count";
        THSearchField* field = page->customStrTF();

        // One more letter, for which nothing is suggested.
        quint64 reloads = page->reloadCount();
        QTest::keyClick(field, Qt::Key_End);
        QTest::keyClicks(field, "q");
        ASSERT_EQ(field->text(), QStringLiteral("青柳q"));
        ASSERT_TRUE(waitUntil([&] { return page->reloadCount() > reloads; }));
        testing_support::poolWorkDone();
        testing_support::requestsSentSoFarAnswered();  // suggestions read or asked for would have come
        EXPECT_EQ(visibleResultTexts(page), QStringList());
        EXPECT_EQ(page->listTableView()->numberOfRows(), 0);
        QLabel* none = page->noSuggestionLabel();
        ASSERT_TRUE(none->isVisible());
        EXPECT_EQ(none->text(), QStringLiteral("没有找到相关的搜索建议，按回车键搜索"));
        EXPECT_TRUE(textFits(none));
        EXPECT_FALSE(page->noDataView()->isVisible());
        testing_support::grabToPng(home,
                                   QStringLiteral("search-typed-after-result-%1").arg(day ? "day" : "night"));

        // Back to a text with suggestions: they show, and the line goes.
        reloads = page->reloadCount();
        QTest::keyClick(field, Qt::Key_Backspace);
        ASSERT_TRUE(waitUntil([&] { return page->reloadCount() > reloads; }));
        EXPECT_EQ(page->mode(), KXHomeSearchView::Mode::Line);
        EXPECT_GT(page->listTableView()->numberOfRows(), 0);
        EXPECT_FALSE(none->isVisible());
        EXPECT_EQ(visibleResultTexts(page), QStringList());
        delete home;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // A word with nothing to suggest, typed before any search.
        makeHome();
        if (!day) chooseNightLook();
        page = openSearch();
        ASSERT_TRUE(page);
        reloads = page->reloadCount();
        typeInto(page->customStrTF(), QStringLiteral("海报"));
        ASSERT_EQ(page->customStrTF()->text(), QStringLiteral("海报"));
        ASSERT_TRUE(waitUntil([&] { return page->reloadCount() > reloads; }));
        testing_support::poolWorkDone();
        testing_support::requestsSentSoFarAnswered();
        EXPECT_TRUE(page->noSuggestionLabel()->isVisible());
        EXPECT_EQ(visibleResultTexts(page), QStringList());
        EXPECT_FALSE(page->hotSearchView() && page->hotSearchView()->isVisible());
        testing_support::grabToPng(home,
                                   QStringLiteral("search-nothing-suggested-%1").arg(day ? "day" : "night"));

        // Enter searches it: nothing found, the page says that instead.
        StandinReply nothing;
        nothing.data = QVariantMap{{"fids", ""}};
        standin->scriptAnswer("getSearch", nothing);
        QTest::keyClick(page->customStrTF(), Qt::Key_Return);
        ASSERT_TRUE(waitUntil([page] { return page->noDataView()->isVisible(); }));
        EXPECT_FALSE(page->noSuggestionLabel()->isVisible());
        delete home;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace
