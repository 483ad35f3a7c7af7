// The search page against the stand-in and the standard catalogue: history
// and hot words, suggestions while typing, results with the machine's fonts,
// the no-result fallback, a lone family opened, late answers dropped, the
// preview size, closing, the website hand-over and what the page looks like.

#include "Home/FontDetail/KXFontDetailView.h"
#include "Home/HomeData/KXSearchQueries.h"
#include "Home/Search/KXHomeSearchView.h"

#include "Home/HomeData/KXSearchHistory.h"
#include "Home/Search/KXHomeSearchCell.h"
#include "Home/Search/KXHomeSearchHistoryCell.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "ServiceCore/DataCore/KXCatalogueMemoryContext.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "TTFFontsAnalysis/KXLocalFontsAnalyzer.h"
#include "TTFFontsAnalysis/KXLocalFontsStore.h"
#include "Widgets/Alerts/KXBaseAlertChooseView.h"
#include "Widgets/HomeList/THSearchField.h"
#include "standin/StandinServer.h"
#include "support/AnswerArrivals.h"
#include "support/CatalogueFixture.h"
#include "support/LaterMarkers.h"
#include "support/QueuedBehindRun.h"
#include "support/TestScreenshot.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QTest>

using namespace testing_support;

namespace {

// Takes the first font of each row, so a family of three counts as one id, and each row must hold
// at least one font.
QList<int> shownIds(const KXFontEntryList& rows) {
    QList<int> ids;
    for (const KXFontEntry& e : rows) ids << e.first()->fontid;
    return ids;
}

// Tests share state that outlives them: KXHomeSearchView::shared(), the global database, the
// theme, the local fonts and the history file. SetUp resets part of it; a test that changes the
// row height or the theme puts that back itself. The page is made by open() and not by SetUp, so a
// test can first write the history or store local fonts for the page to find.
class SearchPageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(standin.isRunning());
        ASSERT_FALSE(installStandardCatalogue().isEmpty());
        // The history is a file and would carry words over from an earlier test.
        QFile::remove(KXSearchHistory::filePath());
        KXCatalogueContext::setCurrent(context);
        // Starts switched off, so a test can see the page switch it on when opened and off again
        // when closed.
        KXGlobalDataBase::sharedKXGlobalDataBase().setFamilyFontState(false);
        // The page alone: nothing supplies its collections side, also when a
        // main-window test of this process installed the program's pages.
        KXHomeSearchView::setCollectionSideFactory({});
        // No font of the machine but those a test stores: the store is the process's.
        KXLocalFontsStore::shared()->removeRowsNotOffered({}, {});
        window.resize(310, 640);
        window.show();
    }
    // The page goes while its catalogue is still current. A test that already closed the page
    // leaves the QPointer null, and deleting null does nothing.
    void TearDown() override {
        delete page.data();
        KXCatalogueContext::setCurrent(nullptr);
    }
    // Replaces the pointer without deleting an earlier page, which would stay a child of the
    // window; delete that one before opening again.
    KXHomeSearchView* open(int kind = 1) {
        page = new KXHomeSearchView(&window);
        page->setGeometry(0, 0, 310, 640);
        page->setTabTypeNum(kind);
        page->show();
        return page;
    }
    // Calls the change handler directly and presses no Return, so this asks for suggestions and
    // not for a search.
    void type(const QString& text) {
        page->customStrTF()->setText(text);
        page->controlTextDidChange();
    }
    // Sends a real Return key, so the search starts by the same way as a user's. Script the answer
    // first.
    void enter(const QString& text) {
        page->customStrTF()->setText(text);
        QTest::keyClick(page->customStrTF(), Qt::Key_Return);
    }
    // Both conditions also hold for results already on show, so after a second search on the same
    // page this can return at once with the old rows. Such tests wait for something that only the
    // new answer brings.
    bool waitResult() {
        return waitUntil(
            [this] { return KXHomeSearchView::shared().isShowResult && !page->groupArray().empty(); });
    }
    // Ids go as one comma-separated string, and an empty string means nothing was found. The delay
    // keeps an answer back long enough for the test to act before it arrives.
    void answerIds(const QString& fids, int delayMs = 0) {
        StandinReply reply;
        reply.data = QVariantMap{{"fids", fids}};
        reply.delayMs = delayMs;
        standin->scriptAnswer("getSearch", reply);
    }

    ScopedStandin standin;
    std::shared_ptr<KXCatalogueMemoryContext> context = std::make_shared<KXCatalogueMemoryContext>();
    QWidget window;
    // Turns null when the page is deleted by anyone, which is how the tests see that it closed.
    QPointer<KXHomeSearchView> page;
};

TEST_F(SearchPageTest, OpensOnTheHistoryWithHotWordsAndAHotWordSearches) {
    ASSERT_TRUE(KXSearchHistory::write({"宋体", "黑体"}));
    open();
    EXPECT_EQ(page->mode(), KXHomeSearchView::Mode::History);
    EXPECT_EQ(page->topicLabel()->text(), "搜索历史");
    EXPECT_EQ(page->historyArray(), (QStringList{"宋体", "黑体"}));
    EXPECT_EQ(KXHomeSearchView::shared().historyCellHeight, 34) << "two narrow words measure one line";
    EXPECT_EQ(page->listTableView()->numberOfRows(), 1);
    ASSERT_TRUE(page->hotSearchView());
    EXPECT_TRUE(page->hotSearchView()->isVisible());
    // The hot words sit 90 below the measured height of the history: 34 + 90 = 124. With an empty
    // history they move up to 50, as the clearing test checks.
    EXPECT_EQ(page->hotSearchView()->y(), 34 + 90);
    // The hot words come some time after the page opens, so their buttons have to be waited for
    // before one is clicked.
    ASSERT_TRUE(waitUntil([this] { return page->hotWordsRow()->btnA().size() == 4; }));
    EXPECT_TRUE(KXGlobalDataBase::sharedKXGlobalDataBase().familyFontState()) << "on while the page is open";

    answerIds("301");
    page->hotWordsRow()->btnClick(page->hotWordsRow()->btnA()[0]);
    EXPECT_EQ(page->customStrTF()->text(), "宋体");
    // No events have been processed since the click, so the answer cannot have been handled yet.
    EXPECT_FALSE(KXHomeSearchView::shared().isShowResult) << "result mode only when the answer arrives";
    ASSERT_TRUE(waitResult());
    EXPECT_EQ(standin->lastRequest("getSearch")->form.value("str"), "宋体");
    EXPECT_EQ(standin->lastRequest("getSearch")->form.value("page"), "cloud");
    // The searched word was already first, so the list keeps its order; a second 宋体 would show
    // that the old entry was not taken out.
    EXPECT_EQ(KXSearchHistory::read(), (QStringList{"宋体", "黑体"})) << "moved to the front, not repeated";
    delete page.data();
    EXPECT_FALSE(KXGlobalDataBase::sharedKXGlobalDataBase().familyFontState()) << "put back on close";
}

// Three steps down: 黑 matches a keyword, 青柳 matches no keyword but a family in the catalogue, and
// the last text matches neither and leaves the list empty.
TEST_F(SearchPageTest, TypingShowsKeywordsOrElseFontNamesAsLines) {
    open();
    type("黑");
    ASSERT_TRUE(waitUntil([this] { return page->mode() == KXHomeSearchView::Mode::Line; }));
    EXPECT_EQ(page->topicLabel()->text(), "搜索建议");
    ASSERT_EQ(page->groupArray().size(), 1u);
    EXPECT_EQ(page->groupArray()[0].first()->fontname, "黑体");
    auto* line = qobject_cast<KXHomeSearchCell*>(page->listTableView()->viewAtRow(0));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->title(), "黑体");

    type("青柳");  // no keyword: the catalogue's names
    // The page is already in line mode from the first text, so the wait has to look at the rows
    // and not at the mode.
    ASSERT_TRUE(
        waitUntil([this] { return page->groupArray().size() == 1 && page->groupArray()[0].isFamily(); }));
    type("没有这个字");
    ASSERT_TRUE(waitUntil([this] { return page->groupArray().empty(); }));
    EXPECT_EQ(page->listTableView()->numberOfRows(), 0);
}

TEST_F(SearchPageTest, ResultsAppendTheMachinesFontsAndDropTheirDuplicates) {
    // Both local names contain the searched 黑. Font 301 is also in the service's answer and 9001
    // is not, so one is merged and the other appended.
    KXLocalFontsAnalyzer local;
    local.insertdateDataWithdDatas(
        {QVariantMap{{"fontid", 301}, {"fontname", "独体黑 本机"}, {"ttfPath", "/x/a.ttf"}},
         QVariantMap{{"fontid", 9001}, {"fontname", "本机黑"}, {"ttfPath", "/x/b.ttf"}}});
    open();
    answerIds("301,401,101,102,103");
    enter("黑");
    ASSERT_TRUE(waitResult());
    const QList<int> ids = shownIds(page->groupArray());
    // Five ids from the service make three rows, as 101, 102 and 103 fold into one family; the
    // local 9001 makes the fourth.
    ASSERT_EQ(ids.size(), 4);
    EXPECT_EQ(ids[0], 301);
    EXPECT_EQ(ids[1], 401);
    EXPECT_EQ(page->groupArray()[2].count(), 3u) << "the family";
    EXPECT_EQ(ids[3], 9001) << "only the machine font the catalogue part does not hold";
    // Counts fonts and not rows: 301, 401, three in the family and 9001 give 6 over 4 rows, and
    // the title shows the same 6.
    EXPECT_EQ(page->fontnum(), 1 + 1 + 3 + 1);
    EXPECT_EQ(page->searchResultTopView()->titleLabel()->text(), "搜索到相关字体6款~");
    EXPECT_TRUE(page->searchResultTopView()->isVisible());
    EXPECT_FALSE(page->topicLabel()->isVisible());
    EXPECT_FALSE(page->noDataView()->isVisible());
    EXPECT_EQ(page->groupArray()[0].first()->ttfPath, "/x/a.ttf")
        << "the catalogue row carries the machine's file";
    EXPECT_EQ(page->listTableView()->numberOfRows(), 4);
    EXPECT_EQ(page->listTop(), 120);

    // A result's title opens its detail page over the search page.
    page->fontTitleClick(page->groupArray()[1].first());
    ASSERT_TRUE(waitUntil([&] { return page->findChild<KXFontDetailView*>() != nullptr; }));
    EXPECT_EQ(standin->lastRequest("getInfo")->form.value("fontid").toString(), "401");
}

TEST_F(SearchPageTest, NothingFoundShowsTheRecommendedCatalogueUnderTheNoResultTexts) {
    open();
    answerIds("");
    enter("无此字体");
    // Works here too, since the recommended fonts fill the rows when the search itself finds none.
    ASSERT_TRUE(waitResult());
    EXPECT_TRUE(page->noDataView()->isVisible());
    EXPECT_EQ(page->noDataLabel()->text(), "没找到您要的字体\n我们给您找到了您可能喜欢的字体");
    EXPECT_EQ(page->noDataImageName(), "nodataCloud");
    EXPECT_EQ(page->topicLabel()->text(), "推荐字体");
    EXPECT_TRUE(page->topicLabel()->isVisible());
    // Recommended rows are not counted as found, so the number stays 0 although the list is
    // filled.
    EXPECT_EQ(page->fontnum(), 0);
    EXPECT_TRUE(KXHomeSearchView::shared().isNoResult);
    EXPECT_EQ(page->searchResultTopView()->titleLabel()->text(), "搜索到相关字体0款~");
    EXPECT_GT(page->groupArray().size(), 3u) << "the catalogue in its recommended order";
    // The list starts at 320 instead of 120, below the no-result texts.
    EXPECT_EQ(page->listTop(), 320);

    // The collections side (nothing supplies collections here) says so in its own words.
    page->searchResultTopView()->topicBtnClick(page->searchResultTopView()->colleBtn());
    EXPECT_TRUE(KXHomeSearchView::shared().isShowCollection);
    EXPECT_EQ(page->noDataLabel()->text(), "云字库没找到您要的合集\n我们给您找到了您可能喜欢的合集");
    EXPECT_EQ(page->noDataImageName(), "localFont");
    EXPECT_EQ(page->searchResultTopView()->titleLabel()->text(), "搜索到相关合集0款~");
    // The family flag follows the side on show: off for collections, on again when the fonts side
    // returns.
    EXPECT_FALSE(KXGlobalDataBase::sharedKXGlobalDataBase().familyFontState());
    page->searchResultTopView()->topicBtnClick(page->searchResultTopView()->fontsBtn());
    EXPECT_EQ(page->noDataLabel()->text(), "没找到您要的字体\n我们给您找到了您可能喜欢的字体");
    EXPECT_TRUE(page->noDataView()->isVisible());
    EXPECT_TRUE(KXGlobalDataBase::sharedKXGlobalDataBase().familyFontState());
}

TEST_F(SearchPageTest, ALoneFamilyArrivesOpened) {
    open();
    answerIds("101,102,103");
    enter("青柳");
    ASSERT_TRUE(waitResult());
    const KXFontEntryList& rows = page->groupArray();
    // One family would be a single row when closed. Opened, it takes three: the family itself in
    // row 0 and two more rows after it, while the font count stays 3.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[0].isFamily());
    EXPECT_EQ(rows[0].first()->is_family_Expand, 1);
    EXPECT_EQ(page->fontnum(), 3);
    // The family's row is 35 higher than a plain one. The 110 is the shared row height, which the
    // slider test sets back at its end for this reason.
    EXPECT_EQ(page->listTableView()->rectOfRow(0).height(), 110 + 35);
    EXPECT_EQ(page->listTableView()->rectOfRow(1).height(), 110);
}

// Checks that something does not happen, so each half first makes sure that the late answer has
// arrived and that the catalogue queue has run. Without these waits the checks would pass simply
// by being early.
TEST_F(SearchPageTest, ALateAnswerForAnOlderTextOrTheOtherSideIsDropped) {
    open();
    answerIds("301", 600);
    // Set up before the search is sent, so the arrival cannot be missed.
    AnswerArrivals late("getSearch");
    enter("独体");
    type("楷");  // the user goes on typing before the answer comes
    // Makes sure the search really went out; otherwise there would be no late answer to drop.
    ASSERT_TRUE(waitUntil([this] { return standin->requests("getSearch").size() == 1; }));
    ASSERT_TRUE(waitUntil([this] { return page->mode() == KXHomeSearchView::Mode::Line; }));
    late.waitFor(1);
    queuedBeforeRun(KXSearchQueries::catalogueQueue());  // its rows would have been read and shown
    EXPECT_EQ(page->mode(), KXHomeSearchView::Mode::Line)
        << "the late result did not replace the suggestions";
    EXPECT_EQ(page->groupArray()[0].first()->fontname, "楷书");

    // Results shown, a slow second search, then the collections side chosen.
    answerIds("301");
    enter("独体");
    ASSERT_TRUE(waitResult());
    // This answer would replace 301 by 401 if it were accepted. The switch to collections comes
    // within its 600 ms, so the rows must stay at 301.
    answerIds("401", 600);
    AnswerArrivals slow("getSearch");
    enter("繁体");
    page->searchResultTopView()->topicBtnClick(page->searchResultTopView()->colleBtn());
    slow.waitFor(1);
    queuedBeforeRun(KXSearchQueries::catalogueQueue());
    EXPECT_EQ(shownIds(page->groupArray()), QList<int>{301});
}

TEST_F(SearchPageTest, EnterOnBlanksAndPasting) {
    open();
    enter(" \t ");
    // Blanks alone lead straight to the no-result state, and the field is emptied.
    EXPECT_TRUE(KXHomeSearchView::shared().isNoResult);
    EXPECT_EQ(page->customStrTF()->text(), "");
    enter("  黑体\t");
    EXPECT_EQ(page->customStrTF()->text(), "黑体") << "blanks trimmed at both ends";
    // Exactly one request after two Returns: the blank text sent none.
    ASSERT_TRUE(waitUntil([this] { return standin->requests("getSearch").size() == 1; }));
    EXPECT_EQ(KXSearchHistory::read(), QStringList{"黑体"}) << "blank texts never reach the history";

    QApplication::clipboard()->setText("粘贴的字");
    page->customStrTF()->setText("原来");
    // Pasting replaces the whole text. An ordinary paste at the cursor would have kept 原来 and
    // given both words together.
    QTest::keySequence(page->customStrTF(), QKeySequence::Paste);
    EXPECT_EQ(page->customStrTF()->text(), "粘贴的字");
}

TEST_F(SearchPageTest, ThePreviewSizeSliderAndItsHeightsLastIntoTheNextPage) {
    struct Case {
        double x;
        double height;
    };
    open();
    // The two points below one half fit 75 + 20x: 0.25 gives 80 and 0.49 gives 84.8. At 0.5 the
    // height is 90 and not 85, so another rule begins there; 0.49 and 0.5 guard that border.
    for (const Case c : {Case{0.25, 80}, Case{0.5, 90}, Case{0.75, 135}, Case{0.49, 84.8}}) {
        page->homeListBottomViewSliderValueChange(float(c.x));
        EXPECT_NEAR(KXHomeSearchView::shared().searchRowHeight, c.height, 0.01) << c.x;
    }
    // The loop ended on 0.49, so a height that is easy to recognise is set before the page goes.
    // It reaches the next page through shared().
    page->homeListBottomViewSliderValueChange(0.75f);
    delete page.data();
    open();
    answerIds("301,401");
    enter("体");
    ASSERT_TRUE(waitResult());
    EXPECT_EQ(page->listTableView()->rectOfRow(0).height(), 135);
    // The font keeps the row height divided by 3.2, here 42.1875.
    EXPECT_DOUBLE_EQ(page->groupArray()[0].first()->cellHeight, 135 / 3.2);
    // The shared height outlives this test, and others measure rows against 110.
    KXHomeSearchView::shared().searchRowHeight = 110;
}

TEST_F(SearchPageTest, CloseEmptiesTheResultTextFirstAndClosesSecond) {
    int closedNotices = 0;
    KXNotificationCenter::defaultCenter().addObserver("removeFromSuperviewWithoutNeedingDisplay", this,
                                                      [&](const KXNotification&) { ++closedNotices; });
    open();
    answerIds("301");
    enter("独体");
    ASSERT_TRUE(waitResult());
    // Sets a custom preview text as well, to show that the first close clears both texts.
    page->homeListBttomViewChangeStr("自定义");
    page->cancelBtnClick();
    // The page must survive the first close; the pointer would be null otherwise.
    ASSERT_TRUE(page);
    EXPECT_EQ(page->customStrTF()->text(), "");
    EXPECT_EQ(page->customStr(), "");
    EXPECT_EQ(closedNotices, 0);
    page->cancelBtnClick();
    EXPECT_EQ(closedNotices, 1);
    EXPECT_TRUE(waitUntil([this] {
        // Qt holds deferred deletions until control returns to the right event loop, so they are
        // delivered by hand here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return page.isNull();
    }));
    EXPECT_FALSE(KXHomeSearchView::shared().isShowResult);
    // The observer writes to a local variable by reference and must not outlive this test.
    KXNotificationCenter::defaultCenter().removeObserver(this);
}

TEST_F(SearchPageTest, AWebsiteFontIsTheOnlyResultWithoutARequest) {
    // A known word in the history shows later that the website font's name was not added to it.
    ASSERT_TRUE(KXSearchHistory::write({"甲"}));
    open();
    auto font = std::make_shared<KXFontBaseModel>();
    font->fontid = 401;
    font->fontname = "繁体明朝";
    page->setWebFontModel(font);
    EXPECT_EQ(page->mode(), KXHomeSearchView::Mode::Result);
    EXPECT_EQ(page->groupArray().size(), 1u);
    EXPECT_EQ(page->fontnum(), 1);
    EXPECT_EQ(page->searchResultTopView()->titleLabel()->text(), "搜索到相关字体1款~");
    EXPECT_EQ(page->customStrTF()->text(), "繁体明朝");
    // The page marks the very object it was given, which the test still shares.
    EXPECT_TRUE(font->isActivedFont);
    EXPECT_EQ(page->listTableView()->numberOfRows(), 1);
    // An empty request list proves something only after background work and requests on their way
    // have finished.
    poolWorkDone();
    requestsSentSoFarAnswered();  // a search sent would have reached the service
    EXPECT_TRUE(standin->requests("getSearch").isEmpty());
    EXPECT_EQ(KXSearchHistory::read(), QStringList{"甲"});
    page->setWebFontModel(nullptr);  // ignored
    EXPECT_EQ(page->groupArray().size(), 1u);
}

TEST_F(SearchPageTest, ClearingAsksAndOnlyTheClearChoiceEmptiesTheFile) {
    ASSERT_TRUE(KXSearchHistory::write({"甲", "乙"}));
    open();
    ASSERT_TRUE(page->hotSearchView());
    // Opens the question and takes the last sheet found, since the window may hold more than one
    // when asked again.
    auto sheet = [this] {
        page->clearBtnClick();
        const auto sheets = window.findChildren<KXBaseAlertChooseView*>();
        return sheets.isEmpty() ? nullptr : sheets.last();
    };
    KXBaseAlertChooseView* ask = sheet();
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->contentLabel()->text(), "清空所有搜索记录");
    EXPECT_EQ(ask->btn1()->title(), "取消");
    // Cancelling must leave both the file and the page's list as they were.
    ask->btn1Click();
    EXPECT_EQ(KXSearchHistory::read(), (QStringList{"甲", "乙"}));
    EXPECT_EQ(page->historyArray().size(), 2);
    ask = sheet();
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->btn2()->title(), "清除");
    ask->sureBtnClick();
    ASSERT_TRUE(waitUntil([this] { return page->historyArray().isEmpty(); }));
    EXPECT_TRUE(KXSearchHistory::read().isEmpty());
    // Clearing empties the file and does not remove it.
    EXPECT_TRUE(QFileInfo::exists(KXSearchHistory::filePath()));
    EXPECT_EQ(page->hotSearchView()->y(), 50);
    EXPECT_FALSE(page->clearBtn()->isVisible());
    EXPECT_EQ(page->mode(), KXHomeSearchView::Mode::History);
}

TEST_F(SearchPageTest, ScreenshotsOfHistorySuggestionsResultsAndNoResult) {
    ASSERT_TRUE(KXSearchHistory::write({"宋体", "手写体", "黑体", "一个很长很长的搜索词"}));
    for (bool day : {true, false}) {
        KXThemeManager::themeManager().setIsNight(day);  // true selects the day look
        open();
        ASSERT_TRUE(waitUntil([this] { return page->hotWordsRow()->btnA().size() == 4; }));
        const QString look = day ? "day" : "night";
        QImage shot = screenshot(&window, "search-history-" + look);
        ASSERT_FALSE(shot.isNull());
        EXPECT_TRUE(pixelIs(shot, {5, 20}, KXThemeManager::themeManager().homelistTopBgColor()));
        EXPECT_TRUE(pixelIs(shot, {300, 400}, KXThemeManager::themeManager().RightBGC()));
        // The word's place is read from the button and not fixed: in the second round the history
        // also holds the words searched in the first, so another word comes first.
        const QRect firstWord =
            page->listTableView()->viewAtRow(0)->findChildren<KXBaseButton*>()[0]->geometry();
        // The button's position is used as a viewport position, which fits while the first row
        // lies at the top left. The 3 pixels lead from the corner into the button.
        const QPoint inWord =
            page->listTableView()->viewport()->mapTo(&window, firstWord.topLeft()) + QPoint(3, 3);
        EXPECT_TRUE(pixelIs(shot, inWord, KXThemeManager::themeManager().searchViewBtnNormalColor()));

        type("体");
        ASSERT_TRUE(waitUntil([this] { return page->mode() == KXHomeSearchView::Mode::Line; }));
        screenshot(&window, "search-suggestions-" + look);

        answerIds("301,401,101,102,103");
        enter("体");
        ASSERT_TRUE(waitResult());
        // The condition never holds, so this just lets events run for 300 ms; its result is
        // ignored on purpose.
        waitUntil([] { return false; }, 300);  // previews of the rows
        shot = screenshot(&window, "search-results-" + look);
        EXPECT_TRUE(pixelIs(shot, {300, 90}, KXThemeManager::themeManager().RightBGC())) << "the switch";

        answerIds("");
        enter("无此字体");
        // Rows of the previous search are still on show, so waitResult() could return too early;
        // the no-result view appears only with the new answer.
        ASSERT_TRUE(
            waitUntil([this] { return page->noDataView()->isVisible() && !page->groupArray().empty(); }));
        shot = screenshot(&window, "search-noresult-" + look);
        EXPECT_TRUE(pixelIs(shot, {20, 200}, KXThemeManager::themeManager().RightBGC()));
        // The next round needs a fresh page built under the other look.
        delete page.data();
    }
    // The theme belongs to the whole process, so the day look is set again for later tests.
    KXThemeManager::themeManager().setIsNight(true);
}

}  // namespace

TEST_F(SearchPageTest, ACustomTextDrawsTheResultsAndClearingItSearchesAgain) {
    open();
    answerIds("301,401");
    enter("独体");
    ASSERT_TRUE(waitResult());
    // Forgets the first search, so the requests seen below can only come from the custom text.
    standin->clearRequests();
    page->homeListBttomViewChangeStr("预览");
    ASSERT_TRUE(waitUntil([&] { return standin->lastRequest("getFontsImg").has_value(); }));
    const StandinRequest asked = *standin->lastRequest("getFontsImg");
    EXPECT_EQ(asked.form.value("str").toString(), "预览");
    // Split before comparing, so that 301 must be a whole id and not a part of a longer one.
    EXPECT_TRUE(asked.form.value("fids").toString().split(',').contains("301"));
    // A custom text asks for new pictures of the rows already found and does not search again.
    EXPECT_TRUE(standin->requests("getSearch").isEmpty());

    // Cleared: the results again, with the catalogue's own pictures.
    answerIds("301,401");
    page->homeListBttomViewChangeStr("");
    // The request is waited for first, because the old results could satisfy waitResult() by
    // themselves.
    EXPECT_TRUE(waitUntil([&] { return !standin->requests("getSearch").isEmpty(); }));
    EXPECT_TRUE(waitResult());
}
