// Around the catalogue list's rows: the tag row, tag and filter choices to
// queries (stale answers dropped), the notice bars with the half-hour
// count-down, custom previews drawn by the stand-in with the real fonts, and
// the enterprise mode with its download-all badge. Screenshots day and night.

#include "Home/HomeListView/KXCloudFonts.h"
#include "Home/HomeListView/KXEnterpriseLists.h"
#include "Home/HomeListView/KXHomeListPanels.h"
#include "Home/HomeListView/KXHomeListRules.h"
#include "Home/HomeListView/KXHomeListView.h"
#include "Home/HomeListView/KXRefreshCountDown.h"

#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Keychain/Keychain.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "ServiceCore/DataCore/KXCatalogueMemoryContext.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Alerts/KXBaseAlertCheckView.h"
#include "Widgets/Alerts/KXBaseAlertChooseView.h"
#include "standin/StandinDemoCatalogue.h"
#include "standin/StandinServer.h"
#include "support/CatalogueFixture.h"
#include "support/CatalogueReadAnswered.h"
#include "support/LaterMarkers.h"
#include "support/StandinAnswersHandled.h"
#include "support/TestFonts.h"
#include "support/TestScreenshot.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>

using namespace testing_support;

// Catches what the program hands to the desktop to open.
class AroundOpenedUrls : public QObject {
    Q_OBJECT
  public:
    // Handlers are looked up by scheme for the whole process, so from here on
    // QDesktopServices::openUrl lands in the slot below and no browser starts. The "file" scheme
    // is taken as well, so that a local address handed over by mistake would be recorded too.
    AroundOpenedUrls() {
        for (const char* scheme : {"http", "https", "file"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    // The handlers point at this object, so they have to go before it does; a later openUrl would
    // otherwise call into a destroyed receiver.
    ~AroundOpenedUrls() override {
        for (const char* scheme : {"http", "https", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    // Addresses in the order they were handed over. They pile up until a test clears them.
    QList<QUrl> urls;
  public Q_SLOTS:
    // Called by name through the meta-object, from the string given to setUrlHandler. It therefore
    // has to stay a slot called "open" that takes one QUrl.
    void open(const QUrl& url) { urls.append(url); }
};

// A filter panel that records what the list gives it.
class FakeFilterPanel : public KXHomeListFilterPanel {
  public:
    using KXHomeListFilterPanel::KXHomeListFilterPanel;
    void setTypeNum(int kind) override { typeNum = kind; }
    void setDataArray(const QVariantList& groups) override { data = groups; }
    void setListDelegate(KXHomeListView* list) override { owner = list; }
    // Only records the page, shows nothing. The default 0 of opened differs from the 4 the filter
    // button asks for, so a panel that was made but not opened is noticed.
    void selectedFilterType(int page) override { opened = page; }
    int typeNum = -1;
    QVariantList data;
    // A plain back pointer to the list that made the panel; the panel does not own it.
    KXHomeListView* owner = nullptr;
    int opened = 0;
};

namespace {

// Makes a fresh model on each call, so rows built from it share no state. The id is also in the
// name: 900 gives "字体900".
KXFontBaseModelPtr record(int fontid) {
    auto m = std::make_shared<KXFontBaseModel>();
    m->fontid = fontid;
    m->fontname = QStringLiteral("字体%1").arg(fontid);
    m->is_like = 1;
    m->is_install = 1;
    return m;
}

// Rows of one font each with consecutive ids: singles(2, 900) gives 900 and 901. The tests use
// these short lists as a fingerprint, since a loaded catalogue has at least six rows and other
// ids.
KXFontEntryList singles(int n, int firstId) {
    KXFontEntryList rows;
    for (int i = 0; i < n; ++i) rows.emplace_back(record(firstId + i));
    return rows;
}

// The service's answer for the header: show_list becomes the tag row, tags the groups of the
// filter panel. Two of the six tags carry a condition, use_type or support_vip_type, which decides
// by the user's membership whether they show.
QVariantMap tagList() {
    // The extra keys come in by value, so the name and id can be added to them without touching
    // the caller's map.
    auto tag = [](const char* name, const char* id, QVariantMap more = {}) {
        more.insert("tagname", QString::fromUtf8(name));
        more.insert("tagid", QString::fromLatin1(id));
        return QVariant(more);
    };
    // The id "3" of "黑体" is also the value the filter tests put under "字体标签", so the tag and that
    // filter choice lead to the same fonts.
    return {
        {"show_list", QVariantList{tag("全部", ""), tag("黑体", "3"), tag("企业隐藏", "8", {{"use_type", 2}}),
                                   tag("会员专享", "9", {{"support_vip_type", QVariantList{"member"}}}),
                                   tag("会员商用", "1"), tag("新字推荐", "2")}},
        {"tags", QVariantList{QVariantMap{{"classname", "风格"}}}}};
}

// Ticks driven by hand: the half hour passes in a loop.
struct ManualTicks {
    // Stands in for the running timer. cancel() only sets a flag, which run() reads before each
    // tick, so a count-down that has ended gets no further ticks.
    struct Source : KXTickSource {
        void cancel() override { cancelled = true; }
        bool cancelled = false;
    };
    // Puts a factory in place that keeps the callback instead of starting a clock. A new
    // count-down overwrites tick and source, so run() drives the latest one, and started tells how
    // many were begun.
    ManualTicks() {
        KXRefreshCountDown::setTickSourceFactory([this](std::function<void()> fn) {
            tick = std::move(fn);
            source = std::make_shared<Source>();
            ++started;
            return source;
        });
    }
    // The factory captures this object, so it is taken out again here; a count-down started later
    // would otherwise write into a dead one.
    ~ManualTicks() { KXRefreshCountDown::setTickSourceFactory({}); }
    // Fires up to n ticks in a plain loop, stopping early once the source is cancelled. A
    // count-down must have been started before, because source is null until then.
    void run(int n) {
        for (int i = 0; i < n && !source->cancelled; ++i) tick();
    }
    std::function<void()> tick;
    std::shared_ptr<Source> source;
    int started = 0;
};

class HomeListAroundTest : public ::testing::Test {
  protected:
    void SetUp() override {
        useTestFontconfig();
        ASSERT_TRUE(standin.isRunning());
        // The context, the user and the panel maker are all in place before the view is built, so
        // it finds them from its first call on.
        KXCatalogueContext::setCurrent(context);
        Keychain::shared().setValue(KXKeychainItem::token, "tok-around");
        user().setIslogin(true);
        user().setUserType(KXUserCenterConfig::NoMembership);
        // The membership is set in two places, the user object and the catalogue context, and the
        // two have to agree at the start.
        context->setUser("u1", KXUserCenterConfig::NoMembership, false);
        user().setEvipInfo({});
        KXCloudFonts::clear();
        global().setFilterD({});
        global().setTagfFilterStr({});
        KXHomeListView::setHomeListRowHeight(110);
        // The filter button test casts the current panel to FakeFilterPanel without a check; this
        // maker is what makes that cast valid.
        KXHomeListPanels::setFilterPanelMaker([](KXHomeListView*) { return new FakeFilterPanel; });
        // The probe points of the screenshots are counted in this 380 by 640 window, so another
        // size moves what they hit.
        window.resize(380, 640);
        view = new KXHomeListView(&window);
        view->setGeometry(0, 0, 380, 640);
        window.show();
    }
    // The view goes first, while the context and the panel maker it was built with are still
    // current. Deleting it also takes it out of its parent window, so the window does not delete
    // it again. The look is put back last, because shoot() may have left the dark one on.
    void TearDown() override {
        delete view;
        KXHomeListPanels::setFilterPanelMaker({});
        KXCatalogueContext::setCurrent(nullptr);
        KXThemeManager::themeManager().setIsNight(true);
    }
    // Finds a tag by its title, or gives nullptr when the row does not show it, which the tests
    // use to prove a tag is hidden. Setting the tag data rebuilds the row, so ask again afterwards
    // instead of keeping a pointer.
    KXBaseButton* tag(const QString& title) {
        for (KXBaseButton* b : view->otherTagBtnA())
            if (b->title() == title) return b;
        return nullptr;
    }
    // Writes the end of the membership as a date counted from today, so the days left come out the
    // same whenever the test runs. Zero or less stores an empty text, meaning no expiry.
    void setExpiry(int daysLeft) {
        UserDefaults::standard().setValue(
            KXDefaultsKey::user_expire,
            daysLeft > 0 ? QDate::currentDate().addDays(daysLeft).toString("yyyy-MM-dd") : QString());
    }
    // The helper's name has to be qualified: inside the class the plain name finds this member,
    // which takes no argument.
    QList<int> firstIds() const { return testing_support::firstIds(view->dataArray()); }
    // Grabs the window in one look and checks a pixel of what it drew (the
    // list's background beside the tag row unless a colour is given).
    void shoot(const QString& name, bool day, std::function<QColor()> colour = {}, QPoint probe = {370, 70}) {
        // The argument goes in as it is because true selects the light look here, despite the
        // setter's name.
        KXThemeManager::themeManager().setIsNight(day);
        view->homeListBottomViewThemeBtnClick();
        timersStartedBeforeFired(0);  // what the restyle posted has run
        const QImage shot = screenshot(&window, name + (day ? "-day" : "-night"));
        // A failed ASSERT leaves only this function; the calling test goes on with its next
        // picture.
        ASSERT_FALSE(shot.isNull());
        // The colour is asked for only now, after the look was switched, so a themed colour is the
        // one of the look in the picture. A plain QColor argument would have been read too early.
        const QColor expected = colour ? colour() : KXThemeManager::themeManager().RightBGC();
        EXPECT_TRUE(pixelIs(shot, probe, expected, 20)) << name.toStdString();
    }

    ScopedStandin standin;
    std::shared_ptr<KXCatalogueMemoryContext> context = std::make_shared<KXCatalogueMemoryContext>();
    QWidget window;
    KXHomeListView* view = nullptr;
};

TEST_F(HomeListAroundTest, TagRowShowsVisibleTagsTenPointsApartAndSelectsTheFirst) {
    // The stored kind word says member while the signed-in user has no membership. The two differ
    // on purpose: the first half of the test follows the user, the enterprise half the stored
    // word.
    UserDefaults::standard().setValue(KXDefaultsKey::vip_type, "member");
    view->setFilterDataDic(tagList());
    QStringList titles;
    for (KXBaseButton* b : view->otherTagBtnA()) titles << b->title();
    // "会员专享" needs a member; a signed-in user without membership is "common".
    EXPECT_EQ(titles, (QStringList{"全部", "黑体", "企业隐藏", "会员商用", "新字推荐"}));
    const QList<KXBaseButton*> buttons = view->otherTagBtnA();
    EXPECT_EQ(buttons.first()->x(), 10);
    // A tag's place follows from the text width of the one before it. With a first title 24 wide,
    // the second tag starts at 10 + 24 + 10 = 44.
    const QFontMetrics metrics(buttons.first()->normalFont());
    for (int i = 1; i < buttons.size(); ++i)
        EXPECT_EQ(buttons[i]->x(),
                  buttons[i - 1]->x() + metrics.horizontalAdvance(buttons[i - 1]->title()) + 10);
    EXPECT_EQ(view->selectedTagBtn(), buttons.first());
    EXPECT_TRUE(buttons.first()->selected());

    // An enterprise account loses the use_type 2 tag and nothing stands in its gap.
    user().setUserType(KXUserCenterConfig::Enterprise);
    // The user type is read when the row is built, so the same data is set once more to have the
    // tags chosen for an enterprise account.
    view->setFilterDataDic(tagList());
    // Looked up after the rebuild, since it is a button of the new row that the hover checks below
    // need.
    KXBaseButton* black = tag("黑体");
    ASSERT_TRUE(black);
    EXPECT_EQ(tag("企业隐藏"), nullptr);
    const QList<KXBaseButton*> again = view->otherTagBtnA();
    ASSERT_EQ(again.size(), 5);  // the stored kind word "member" lets "会员专享" through
    for (int i = 1; i < again.size(); ++i)
        EXPECT_EQ(again[i]->x(), again[i - 1]->x() + metrics.horizontalAdvance(again[i - 1]->title()) + 10);

    // Hover: leaving the selected tag keeps it selected, any other tag goes back.
    view->kxbasebuttonMouseEntered(black);
    EXPECT_TRUE(black->selected());
    view->kxbasebuttonMouseExited(black);
    EXPECT_FALSE(black->selected());
    view->kxbasebuttonMouseExited(view->selectedTagBtn());
    EXPECT_TRUE(view->selectedTagBtn()->selected());
}

TEST_F(HomeListAroundTest, FilterChoicesBecomeRowsDotNoResultViewAndNotice) {
    ASSERT_FALSE(installStandardCatalogue().isEmpty());
    // Licence 11 is said to have five fonts. That is where the 5 in the notice of the second case
    // comes from, while the 1 counts the rows left by the query, font 301 alone.
    global().setCopyrightCountDic({{"11", QVariantMap{{"name", "商用"}, {"count", 5}}}});
    view->setFilterDataDic(tagList());
    view->setTabTypeNum(1);
    // The first catalogue must have arrived before the cases start, or its answer could be taken
    // for that of the first tag click.
    ASSERT_TRUE(waitUntil([&] { return view->dataArray().size() >= 6; }));

    struct Case {
        const char* what;
        const char* tag;  // clicked first; null: stays
        QVariantMap filter;
        bool applyFilter;
        QList<int> ids;  // expected first ids, in any order; empty: the whole catalogue
        bool dot;
        bool noResult;
        QString notice;
    };
    // The cases build on each other and cannot be reordered. The second filters on top of the "黑体"
    // chosen by the first, the third clears that filter and must land on "黑体" again, and the last
    // has to take down the no-result view the fourth put up.
    const Case cases[] = {
        {.what = "a tag",
         .tag = "黑体",
         .filter = {},
         .applyFilter = false,
         .ids = {201, 301, 403},
         .dot = false,
         .noResult = false,
         .notice = {}},
        {.what = "the tag and a licence choice",
         .tag = nullptr,
         .filter = {{"字体标签", QVariantList{"3"}}, {"授权范围", QVariantList{"11"}}},
         .applyFilter = true,
         .ids = {301},
         .dot = true,
         .noResult = false,
         .notice = "所选筛选选项中包含商用字体5个，满足筛选条件字体1个"},
        {.what = "cleared falls back to the tag",
         .tag = nullptr,
         .filter = {},
         .applyFilter = true,
         .ids = {201, 301, 403},
         .dot = false,
         .noResult = false,
         .notice = {}},
        {.what = "no match offers the catalogue",
         .tag = nullptr,
         .filter = {{"字体标签", QVariantList{"999"}}},
         .applyFilter = true,
         .ids = {},
         .dot = true,
         .noResult = true,
         .notice = {}},
        {.what = "all fonts",
         .tag = "全部",
         .filter = {},
         .applyFilter = false,
         .ids = {},
         .dot = false,
         .noResult = false,
         .notice = {}},
    };
    for (const Case& c : cases) {
        const int before = int(view->dataArray().size());
        const KXFontBaseModelPtr firstBefore =
            view->dataArray().empty() ? nullptr : view->dataArray()[0].first();
        if (c.tag) view->outsideTagBtnClick(tag(QString::fromUtf8(c.tag)));
        if (c.applyFilter) view->filterViewTagsClick(c.filter);
        // Two cases end on the whole catalogue, one with the no-result view and one without. The
        // row count alone would already be met by the case before, so the wait looks at that view
        // too.
        if (c.ids.isEmpty()) {
            ASSERT_TRUE(waitUntil([&] {
                return view->dataArray().size() >= 6 && (view->isNoDataShown() == c.noResult);
            })) << c.what;
        } else {
            // The rows are sorted before comparing, so the ids in the table have to be in rising
            // order.
            ASSERT_TRUE(waitUntil([&] {
                QList<int> got = firstIds();
                std::sort(got.begin(), got.end());
                return got == c.ids;
            })) << c.what;
        }
        Q_UNUSED(before);
        Q_UNUSED(firstBefore);
        EXPECT_EQ(view->isFilterPointShown(), c.dot) << c.what;
        EXPECT_EQ(view->isNoDataShown(), c.noResult) << c.what;
        EXPECT_EQ(view->isNoticeShown(), !c.notice.isEmpty()) << c.what;
        if (!c.notice.isEmpty()) EXPECT_EQ(view->noticeTitleLabel()->text(), c.notice) << c.what;
    }
    // Clicking "全部" has also emptied the filter kept in the global object, which would otherwise
    // still narrow the next query.
    EXPECT_FALSE(global().isEnLanguage());
    EXPECT_TRUE(global().filterD().isEmpty());
}

// Each case starts a query and, before its answer is handled, changes the rows, the tag or the
// kind. The late answer must then be dropped, whether it brings rows or, as in the second case,
// none at all.
TEST_F(HomeListAroundTest, AStaleAnswerNeverReplacesOrEmptiesNewerRows) {
    ASSERT_FALSE(installStandardCatalogue().isEmpty());
    view->setFilterDataDic(tagList());
    struct Case {
        const char* what;
        std::function<void()> start;  // a query on its way
        std::function<void()> newer;  // something newer meanwhile
        int kind;
    };
    const Case cases[] = {
        {.what = "rows handed in after a filter",
         .start =
             [&] {
                 view->filterViewTagsClick({{"字体标签", QVariantList{"3"}}});
             },
         .newer = [&] { view->setDataArray(singles(2, 900)); },
         .kind = 1},
        {.what = "an empty filter answer after new rows",
         .start =
             [&] {
                 view->filterViewTagsClick({{"字体标签", QVariantList{"999"}}});
             },
         .newer = [&] { view->setDataArray(singles(2, 900)); },
         .kind = 1},
        {.what = "a catalogue read after a tag change",
         .start = [&] { view->setData(); },
         .newer =
             [&] {
                 // Both the rows and the tag change while the read is out. The rows must stay as
                 // handed in, although the read was begun for "全部".
                 view->setDataArray(singles(2, 900));
                 view->setSelectedTagTitle("黑体");
             },
         .kind = 1},
        {.what = "a filter answer after the kind changed",
         .start =
             [&] {
                 view->filterViewTagsClick({{"字体标签", QVariantList{"3"}}});
             },
         .newer =
             [&] {
                 view->list().setTabTypeNum(3);
                 view->setDataArray(singles(2, 900));
             },
         .kind = 1},
    };
    for (const Case& c : cases) {
        // The third case leaves another tag and the fourth another kind behind, so both are put
        // back before the next query starts.
        view->list().setTabTypeNum(c.kind);
        view->setSelectedTagTitle("全部");
        c.start();
        c.newer();
        // The list already holds 900 and 901 before this line, so checking at once would prove
        // nothing. Only when the overtaken read has been answered had it a chance to replace them.
        catalogueReadsAskedSoFarAnswered();
        EXPECT_EQ(firstIds(), (QList<int>{900, 901})) << c.what;
    }
}

TEST_F(HomeListAroundTest, TheFirstStartsCatalogueShowsWhenTheTagRowArrivesMeanwhile) {
    ASSERT_FALSE(installStandardCatalogue().isEmpty());
    // Nothing kept yet: the catalogue is read in the background...
    view->setTabTypeNum(1);
    // ...while the tag row arrives and selects its first tag, the whole catalogue.
    view->setFilterDataDic(tagList());
    EXPECT_TRUE(waitUntil([&] { return !view->dataArray().empty(); }, 10000)) << "the first list shows";

    // A narrowing tag chosen just before the row is rebuilt: the rebuilt row keeps
    // it, and the list ends on that last choice, not on the whole catalogue.
    const QList<int> whole = firstIds();
    // The click starts a query for the tag and the rebuild follows at once, before the answer. If
    // the rebuild selected the first tag again, the list would end on the whole catalogue.
    view->outsideTagBtnClick(tag("黑体"));
    view->setFilterDataDic(tagList());
    EXPECT_TRUE(waitUntil([&] { return firstIds() != whole; }, 10000)) << "the tag's rows show";
    // The tag's rows may show first and be overwritten by a slower read, so the outstanding
    // answers are let in before the final look.
    catalogueReadsAskedSoFarAnswered();
    EXPECT_EQ(view->selectedTagTitle(), "黑体");
    // Unlike in the filter test the order counts here: these are the rows as the list shows them,
    // not sorted.
    EXPECT_EQ(firstIds(), (QList<int>{301, 201, 403}));
}

TEST_F(HomeListAroundTest, NewDataBarCountsDownHalfAnHourWithAFakeClock) {
    ASSERT_FALSE(installStandardCatalogue().isEmpty());
    // Has to exist before the first report, because the tick source is made when a count-down
    // starts.
    ManualTicks ticks;
    view->setFilterDataDic(tagList());
    view->list().setTabTypeNum(1);
    view->setSelectedTagTitle("全部");

    // "全部": the bar shows; 1800 ticks later the catalogue reloads and the bar goes.
    view->setDataArray(singles(2, 900));
    view->haveNewRecommentData();
    EXPECT_TRUE(waitUntil([&] { return view->isRefreshDataViewShown(); }));
    // The boundary is checked from both sides. After 1800 ticks the bar and the two rows are still
    // there; the one tick more below ends the count-down.
    ticks.run(1800);
    catalogueReadsAskedSoFarAnswered();  // a reload begun too early would have answered
    EXPECT_TRUE(view->isRefreshDataViewShown());
    EXPECT_EQ(firstIds(), (QList<int>{900, 901}));
    ticks.run(1);
    ASSERT_TRUE(waitUntil([&] { return !view->isRefreshDataViewShown() && view->dataArray().size() >= 6; }));

    // A second report restarts the count-down.
    view->haveNewRecommentData();
    ticks.run(1000);
    view->haveNewRecommentData();
    // One start for the report at the top and two for the pair here.
    EXPECT_EQ(ticks.started, 3);
    // The 1000 ticks before the second report and these make 2000, more than the 1801 that end a
    // count-down. The bar still shows only because the second report began again from the start.
    ticks.run(1000);
    EXPECT_TRUE(waitUntil([&] { return view->isRefreshDataViewShown(); }));
    // A click reloads at once with a fresh catalogue query.
    view->setDataArray(singles(2, 900));
    // The click takes the bar away and ends the count-down in the same call; only the rows arrive
    // later.
    view->refreshDataViewClick();
    EXPECT_FALSE(view->isRefreshDataViewShown());
    EXPECT_FALSE(view->isCountingDown());
    ASSERT_TRUE(waitUntil([&] { return view->dataArray().size() >= 6; }));

    // Another tag: no bar, the count-down still runs and ends without a reload.
    view->setSelectedTagTitle("黑体");
    view->setDataArray(singles(2, 900));
    view->haveNewRecommentData();
    timersStartedBeforeFired(0);  // the bar is shown, if at all, by a call posted at the report
    EXPECT_FALSE(view->isRefreshDataViewShown());
    EXPECT_TRUE(view->isCountingDown());
    // Enough ticks to end the count-down, as the first part showed. With "黑体" selected the end
    // must leave the two rows alone, so the reads are let in before they are checked.
    ticks.run(1801);
    catalogueReadsAskedSoFarAnswered();
    EXPECT_FALSE(view->isCountingDown());
    EXPECT_EQ(firstIds(), (QList<int>{900, 901}));
}

TEST_F(HomeListAroundTest, MembershipBarFollowsTheMembership) {
    view->setFilterDataDic(tagList());
    view->list().setTabTypeNum(1);
    struct Case {
        const char* what;
        quint32 type;
        int daysLeft;  // 0: no expiry
        bool bar;
        bool renew;
    };
    // The order matters for the last case: it follows one with the renew button showing, so the
    // button has to disappear again while the bar stays, now as a promotion.
    const Case cases[] = {
        {.what = "member, six days left", .type = 4, .daysLeft = 6, .bar = false, .renew = false},
        {.what = "member, two days left", .type = 4, .daysLeft = 2, .bar = true, .renew = true},
        {.what = "no membership", .type = 2, .daysLeft = 0, .bar = true, .renew = false},
    };
    for (const Case& c : cases) {
        user().setUserType(c.type);
        setExpiry(c.daysLeft);
        view->refreshMemberlistNoticeTitleView();
        EXPECT_EQ(view->isMemberBarShown(), c.bar) << c.what;
        // The button may not have been made yet, hence the null check. isVisibleTo asks whether it
        // would show inside the view, so a hidden bar around it counts as hidden too.
        EXPECT_EQ(view->renewBtn() && view->renewBtn()->isVisibleTo(view), c.renew) << c.what;
        if (c.renew)
            EXPECT_TRUE(view->membershipDeadlineRemindLabel()->text().startsWith("您的会员服务还剩"))
                << c.what;
    }
}

TEST_F(HomeListAroundTest, FilterButtonOpensAndClosesThePanel) {
    view->setFilterDataDic(tagList());
    view->list().setTabTypeNum(1);
    view->advancedBtnClick();
    // The first click makes the panel and hands it the list, the "tags" groups and the page to
    // open, all of which the fake has kept.
    auto* panel = static_cast<FakeFilterPanel*>(view->currentFilterView());
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->opened, 4);
    EXPECT_EQ(panel->owner, view);
    EXPECT_EQ(panel->data, tagList().value("tags").toList());
    // The panel starts right under the tag row, whose underline the screenshots probe at y 78.
    EXPECT_EQ(panel->geometry().top(), 81);
    view->advancedBtnClick();
    EXPECT_EQ(view->currentFilterView(), nullptr);

    // A tag click hides the open panel; the next click only forgets it.
    view->advancedBtnClick();
    ASSERT_TRUE(view->currentFilterView());
    // A tag click leaves the panel hidden but still current. The button therefore needs two clicks
    // to bring one back: the first drops the hidden panel, the second opens a new one.
    view->outsideTagBtnClick(view->selectedTagBtn());
    EXPECT_TRUE(view->currentFilterView()->isHidden());
    view->advancedBtnClick();
    EXPECT_EQ(view->currentFilterView(), nullptr);
    view->advancedBtnClick();
    ASSERT_TRUE(view->currentFilterView());
    EXPECT_FALSE(view->currentFilterView()->isHidden());
}

TEST_F(HomeListAroundTest, CustomTextPreviewsAreDrawnWithTheRealFonts) {
    QDir().mkpath(testHome() + "/custom-built");
    QHash<int, QString> fonts{{7001, fixture("fonts/zh-en.ttf")}, {7002, fixture("fonts/en-zh.ttf")}};
    // A full Chinese face, when the machine has one, makes the picture readable.
    const QString cjk = QStringLiteral("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc");
    if (QFile::exists(cjk)) fonts.insert(7003, cjk);
    StandinDemoCatalogue::serveCustomPreviews(standin.server(), fonts, testHome() + "/custom-built");
    KXFontEntryList rows = singles(2, 7001);
    // A leftover mark on the rows, so that its absence further down proves the answer has cleared
    // it.
    for (KXFontEntry& e : rows) e.first()->isnew_imgage = "old";
    rows.emplace_back(record(7999));  // the service draws nothing for it
    rows.back().first()->image = "http://127.0.0.1/kept.png";
    if (fonts.contains(7003)) rows.emplace_back(record(7003));
    view->list().setTabTypeNum(1);
    view->setDataArray(std::move(rows));

    // The blanks around the text are there to be cut off; the request below must carry "你好Aa"
    // alone.
    view->homeListBttomViewChangeStr(QStringLiteral("  你好Aa "));
    ASSERT_TRUE(waitUntil([&] { return !view->dataArray()[1].first()->night_image.isEmpty(); }));
    const auto request = standin->lastRequest("getFontsImg");
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->form.value("str").toString(), "你好Aa");
    // The ids are asked for in one request, in row order and not by number, which is why 7003
    // stands after 7999. Font 7999 is asked for too, although no picture comes back for it.
    EXPECT_EQ(request->form.value("fids").toString(),
              fonts.contains(7003) ? "7001,7002,7999,7003" : "7001,7002,7999");
    // A font missing from the answer keeps the picture it had.
    EXPECT_EQ(view->dataArray()[2].first()->image, "http://127.0.0.1/kept.png");
    EXPECT_TRUE(view->dataArray()[0].first()->isnew_imgage.isEmpty());

    // Each image is the text drawn with its own font.
    QNetworkAccessManager network;
    for (int i = 0; i < 2; ++i) {
        const KXFontBaseModelPtr m = view->dataArray()[size_t(i)].first();
        QNetworkReply* reply = network.get(QNetworkRequest(QUrl(m->night_image)));
        ASSERT_TRUE(waitUntil([reply] { return reply->isFinished(); }));
        const QImage served = QImage::fromData(reply->readAll(), "PNG");
        delete reply;
        // The same text is drawn here directly from the font file, in the size and light grey
        // expected of the night picture. A row given another font's picture would differ.
        const QImage expected = StandinDemoCatalogue::renderPreview(fonts.value(m->fontid), 0, "你好Aa", 48,
                                                                    QColor(0xe6, 0xe6, 0xe6));
        ASSERT_FALSE(served.isNull());
        // QImage compares unequal when the pixel formats differ, and a decoded PNG need not have
        // the format of the drawn image, so both are converted first.
        EXPECT_EQ(served.convertToFormat(QImage::Format_ARGB32),
                  expected.convertToFormat(QImage::Format_ARGB32))
            << m->fontid;
    }
    // Rows drawn with the custom previews.
    spin(800);
    grabToPng(&window, "homelist-custom-previews");

    // An answer for a text no longer in force changes nothing.
    const QString shown = view->dataArray()[0].first()->night_image;
    // The answer is held back for 400 ms, long enough for the text to change from "旧" to "新" while
    // the request is out.
    standin->scriptAnswer("getFontsImg", StandinReply::delayed(400));
    const qsizetype asked = standin->requests("getFontsImg").size();
    view->homeListBttomViewChangeStr(QStringLiteral("旧"));
    view->setCustomStr(QStringLiteral("新"));
    ASSERT_TRUE(waitUntil([&] { return standin->requests("getFontsImg").size() > asked; }));
    // Only after the late answer has been handled does an unchanged picture mean that it was
    // dropped.
    standinAnswersHandled(standin.server(), "getFontsImg");
    EXPECT_EQ(view->dataArray()[0].first()->night_image, shown);
}

TEST_F(HomeListAroundTest, EnterpriseListsNoticesEmptyStateAndDownload) {
    // Made before anything can be opened, so the confirmed download ends in its list and not in a
    // browser.
    AroundOpenedUrls opened;
    // The size is chosen for the text below: 1500000 bytes read as 1.5M counted in thousands,
    // whereas units of 1024 would give 1.4.
    StandinDownload package;
    package.data = QByteArray(1500000, 'x');
    standin->addDownload("company.zip", package);
    user().setUserType(KXUserCenterConfig::Enterprise);
    user().setEvipInfo({{"fonts", KXEnterpriseLists::toVariant(singles(3, 800))},
                        {"unfonts", KXEnterpriseLists::toVariant(singles(2, 850))},
                        {"download_url", standin->downloadUrl("company.zip")},
                        {"unfont_download_url", ""}});
    view->setFilterDataDic(tagList());
    view->setTabTypeNum(10);
    view->setDataArray(KXEnterpriseLists::rows(user().evipInfo(), "fonts"));
    ASSERT_TRUE(view->enterTopView() && view->enterBottomView());
    EXPECT_FALSE(view->isEnterpriseWait());
    EXPECT_TRUE(view->isNoticeShown());
    EXPECT_EQ(view->noticeTitleLabel()->text(), "以下字体所属合同已生效，请放心使用");
    EXPECT_EQ(view->listTableView()->geometry().top(), 130);

    // The pending list: its notice, rows and the marker under its button.
    view->setCustomStr("预览");
    view->enterTopView()->topButtonClick(view->enterTopView()->waitEffectiveFontBtn());
    EXPECT_TRUE(view->isEnterpriseWait());
    EXPECT_EQ(firstIds(), (QList<int>{850, 851}));
    EXPECT_TRUE(view->customStr().isEmpty());
    EXPECT_EQ(view->noticeTitleLabel()->text(), "以下字体所属合同待生效，请在使用前确认");
    EXPECT_EQ(view->enterTopView()->targetLine()->x(), view->enterTopView()->waitEffectiveFontBtn()->x());

    // The pending package is still being prepared.
    view->KXEnterpriseBottomCoverViewDownloadFont();
    auto notices = window.findChildren<KXBaseAlertCheckView*>();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.first()->contentLabel()->text(), "下载链接正在生成中，请稍后再试");
    // Removed by hand, as nobody clicks it away here and it would stay over the window.
    delete notices.first();

    // The list in effect: its size from the server, then the browser.
    view->KXEnterpriseTopCoverViewWaitBtnClick(false);
    view->KXEnterpriseBottomCoverViewDownloadFont();
    KXBaseAlertChooseView* confirm = nullptr;
    // The size is asked from the server first, so the confirmation comes up some time after the
    // click.
    ASSERT_TRUE(waitUntil([&] { return (confirm = window.findChild<KXBaseAlertChooseView*>()) != nullptr; }));
    EXPECT_EQ(confirm->contentLabel2()->text(), "文件需要1.5M左右空间");
    view->KXEnterpriseBottomCoverViewDownloadFont();  // one confirmation at a time
    requestsSentSoFarAnswered();                      // a second size query would have been answered
    EXPECT_EQ(window.findChildren<KXBaseAlertChooseView*>().size(), 1);
    confirm->sureBtnClick();
    ASSERT_TRUE(waitUntil([&] { return !opened.urls.isEmpty(); }));
    EXPECT_EQ(opened.urls.first().toString(), standin->downloadUrl("company.zip"));

    // A package address that is not http(s) never reaches the desktop.
    opened.urls.clear();
    QVariantMap info = user().evipInfo();
    info.insert("download_url", "file:///etc/passwd");
    user().setEvipInfo(info);
    // Called directly with a length of 0, which skips the size query: a file address has no server
    // to ask.
    view->presentEnterpriseAlertWithFontsLength(0);
    // Children are listed in the order they were added, so the last one is the new confirmation
    // even if the first is still waiting to be deleted.
    auto* second = window.findChildren<KXBaseAlertChooseView*>().last();
    EXPECT_EQ(second->contentLabel2()->text(), "文件需要0.0KB左右空间");
    second->sureBtnClick();
    // The choice hands the address to the desktop's handler at once, or never.
    EXPECT_TRUE(opened.urls.isEmpty());

    // No fonts at all: the empty state covers the list.
    user().setEvipInfo({});
    // The rows are set again after the account data was emptied, as it is this call that brings up
    // the empty state.
    view->setDataArray({});
    ASSERT_TRUE(view->enterPrisenodataView());
    EXPECT_EQ(view->enterPrisenodataView()->showLable()->text(), "没有可用字体，请联系销售人员确认");

    // Leaving the mode removes the covers.
    view->setTabTypeNum(3);
    EXPECT_TRUE(waitUntil([&] { return !view->enterTopView() && !view->enterBottomView(); }));
}

// Kind 3 is the list of used fonts and kind 4 that of the collected ones; they share one empty
// view with a text of its own for each. The text is chosen when empty rows are set, so the kind
// has to be changed first, and the first row hides the view again.
TEST_F(HomeListAroundTest, EmptyCollectionSaysWhatIsMissing) {
    view->setTabTypeNum(3);
    view->setDataArray({});
    ASSERT_TRUE(view->groupNoDataLabel());
    EXPECT_FALSE(view->groupNoDataView()->isHidden());
    EXPECT_EQ(view->groupNoDataLabel()->text(), "还没有使用字体，赶快体验吧");
    view->setTabTypeNum(4);
    view->setDataArray({});
    EXPECT_EQ(view->groupNoDataLabel()->text(), "还未收藏字体，赶紧去收藏吧");
    view->setDataArray(singles(1, 900));
    EXPECT_TRUE(view->groupNoDataView()->isHidden());
}

TEST_F(HomeListAroundTest, ScreenshotsOfHeaderBarsEmptyStatesAndEnterpriseCover) {
    // Readable Chinese in the pictures when the machine has a font for it.
    const QString cjk = QStringLiteral("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc");
    const QFont before = QGuiApplication::font();
    if (QFile::exists(cjk)) {
        const int id = QFontDatabase::addApplicationFont(cjk);
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        // addApplicationFont gives -1 for a file it cannot load, and the families of that id are
        // an empty list; the pictures are then drawn with the usual font.
        if (!families.isEmpty())
            for (const QString& family : {before.family(), systemFontOfSize(12).family()})
                QFont::insertSubstitution(family, families.first());
    }
    view->setFilterDataDic(tagList());
    view->list().setTabTypeNum(1);
    view->setDataArray(singles(4, 900));
    auto fixed = [](QColor c) { return [c] { return c; }; };
    // Keeps the role, not its colour, and reads it when called. shoot() calls it after switching
    // the look, so one role serves the day and the night picture.
    auto themed = [](QColor (KXThemeManager::*role)() const) {
        return [role] { return (KXThemeManager::themeManager().*role)(); };
    };
    const auto yellow = fixed(QColor(255, 224, 43));
    for (bool day : {true, false}) {
        // Header with tags: the underline under the first tag.
        view->outsideTagBtnClick(view->otherTagBtnA().at(0));
        shoot("around-header-tags", day, yellow, {20, 78});

        // Membership promotion bar (no membership) and expiry bar.
        user().setUserType(2);
        view->refreshMemberlistNoticeTitleView();
        shoot("around-member-promotion", day, fixed(QColor(255, 250, 245)), {40, 92});
        user().setUserType(4);
        setExpiry(2);
        view->refreshMemberlistNoticeTitleView();
        // In the 380 wide window the point is x = 380 - 11 - 66 + 5 = 308, five points inside the
        // left edge of an area 66 wide that ends 11 before the window's right side.
        shoot("around-member-expiry", day, fixed(QColor(255, 212, 130)), {view->width() - 11 - 66 + 5, 106});
        setExpiry(0);
        view->refreshMemberlistNoticeTitleView();
        // Without an expiry the bar may still be up, and it would lie over the points probed in
        // the next pictures.
        if (view->isMemberBarShown()) view->memberTitleView()->hide();

        // New-data bar.
        view->setSelectedTagTitle("全部");
        // The bars from here on are shown by hand and hidden again after their picture: only their
        // look is checked, and one left open would cover the next.
        view->refreshDataView()->show();
        shoot("around-new-data", day, themed(&KXThemeManager::refreshDataViewColor), {4, 90});
        view->refreshDataView()->hide();

        // Licence notice and the no-result view.
        view->noticeTitleView()->show();
        view->noticeTitleLabel()->setText("所选筛选选项中包含商用字体5个，满足筛选条件字体1个");
        shoot("around-notice", day, themed(&KXThemeManager::memberlistRightBgColor), {4, 95});
        view->noticeTitleView()->hide();
        view->noDataView()->show();
        view->listTableView()->hide();
        shoot("around-no-result", day);
        view->noDataView()->hide();
        view->listTableView()->show();
    }

    // Empty collection and recent list.
    for (bool day : {true, false}) {
        // The kind and the empty rows are set anew in both rounds, so each look is drawn from a
        // freshly made empty state.
        view->setTabTypeNum(4);
        view->setDataArray({});
        // The table area without rows takes the theme as well (a viewport fills with Base).
        shoot("around-empty-collection", day, themed(&KXThemeManager::RightBGC), {190, 500});
    }

    // Enterprise cover: both lists, and the empty state.
    user().setUserType(KXUserCenterConfig::Enterprise);
    user().setEvipInfo({{"fonts", KXEnterpriseLists::toVariant(singles(3, 800))},
                        {"unfonts", KXEnterpriseLists::toVariant(singles(2, 850))}});
    view->setTabTypeNum(10);
    view->setDataArray(KXEnterpriseLists::rows(user().evipInfo(), "fonts"));
    for (bool day : {true, false})
        shoot("around-enterprise", day, yellow,
              {view->enterTopView()->companyBtn()->x() + 4,
               40 + 18 + view->enterTopView()->companyBtn()->height() - 4});
    // Comes last because it empties the account data the two enterprise pictures above needed.
    user().setEvipInfo({});
    view->setDataArray({});
    for (bool day : {true, false})
        shoot("around-enterprise-empty", day, themed(&KXThemeManager::RightBGC), {10, 300});
}

}  // namespace

#include "KXHomeListAroundTest.moc"
