// The followed collections page, the sidebar's pop-up lists and what their
// reports open, the collections side of the search page and the layer-drawn
// toggle, against the stand-in; and how the page and the list look.

#include "Home/Collections/KXHomeRecomDetailView.h"
#include "Home/Collections/KXHomeRecommendCell.h"
#include "Home/HomeWindow/KXHomePageRegistry.h"
#include "Home/HomeWindow/KXHomeWindowHooks.h"
#include "Home/MyCollections/KXCollectionDialogs.h"
#include "Home/MyCollections/KXCollectionRules.h"
#include "Home/MyCollections/KXGroupExtendView.h"
#include "Home/MyCollections/KXMyCollectionsPagesSetup.h"
#include "Home/MyCollections/KXMyFontsTagsButton.h"
#include "Home/MyCollections/KXMyfocusSetView.h"
#include "Home/MyCollections/KXPublishFavorites.h"
#include "Home/MyCollections/KXSearchRecomView.h"
#include "Home/MyCollections/KXSidebarCollections.h"
#include "Home/Search/KXHomeSearchView.h"
#include "KXMyCollectionsTestSupport.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "ServiceCore/DataCore/KXCatalogueMemoryContext.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/HomeList/KXHomeListTopView.h"
#include "Widgets/HomeList/THSearchField.h"
#include "Widgets/Hud/MLHudAlert.h"
#include "Widgets/Loading/KXNetErrorView.h"
#include "standin/StandinServer.h"
#include "support/CatalogueFixture.h"
#include "support/LaterMarkers.h"
#include "support/StandinAnswersHandled.h"
#include "support/TestScreenshot.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using namespace testing_support;
using namespace mycoll_test;
namespace Rules = KXCollectionRules;

namespace {

// Both collect_name and tag_name carry the given name, so one row can feed the followed page and
// the sidebar list, whose screenshot test reads the name back from a cell's title. The other
// counts are fixed, and the font list is empty.
QVariantMap followed(int id, const QString& name) {
    return {{"id", id},     {"collect_name", name}, {"tag_name", name},       {"user_name", "小楷"},
            {"visits", 10}, {"follow_num", 2},      {"fonts", QVariantList{}}};
}

// The rows go under the key "follow" of the answer's data. An empty list is a normal answer that
// says nothing is followed, not a failure.
StandinReply followList(const QVariantList& rows) {
    StandinReply r;
    r.data = QVariantMap{{"follow", rows}};
    return r;
}

class PagesTest : public ::testing::Test {
  protected:
    // A failed ASSERT here makes GoogleTest skip the test body, so no test runs without its
    // server. The folder and followed lists are emptied after signing in because the tests count
    // their entries from zero.
    void SetUp() override {
        ASSERT_TRUE(standin.isRunning());
        signIn(true);
        user().setGroupsInfo({});
        user().setFollowsArray({});
        // One minute keeps a message on screen far longer than a test needs to read it with
        // hudText().
        MLHudAlert::setDismissDelayMs(60000);
        clearHud();
        KXThemeManager::themeManager().setIsNight(true);
        window.resize(700, 680);
        window.show();
    }
    void TearDown() override {
        // Observers are registered with the fixture as their key and capture locals of the test
        // body by reference, so they have to be dropped before anything else posts.
        KXNotificationCenter::defaultCenter().removeObserver(this);
        // The screenshot loops finish with the flag at false. Setting it back keeps one test's
        // look from reaching the next through the shared theme manager.
        KXThemeManager::themeManager().setIsNight(true);
    }

    ScopedStandin standin;
    ServicesRecorder services;
    QWidget window;
};

// A window with a navigation column and its two entries, for the sidebar.
struct FakeWindow {
    // The children belong to their Qt parents, so the raw pointers need no delete. The column is
    // 56 wide and its entries start at y 200 and 260; the pop-up geometry checks are built on
    // these numbers. The column needs its own show() because its parent is already visible when it
    // is made.
    explicit FakeWindow(QWidget* parent) {
        view = new QWidget(parent);
        view->setGeometry(parent->rect());
        view->show();
        nav = new QWidget(view);
        nav->setGeometry(0, 0, 56, view->height());
        focus = new QWidget(nav);
        focus->setGeometry(0, 200, 56, 50);
        folders = new QWidget(nav);
        folders->setGeometry(0, 260, 56, 50);
        nav->show();
    }
    // The callbacks hold a pointer to this struct, so it has to live as long as the sidebar uses
    // them; the tests declare it before the sidebar. listKind is read at call time, which lets a
    // test change it between steps without building a new host.
    KXSidebarCollections::Host host() {
        KXSidebarCollections::Host h;
        h.view = view;
        h.navigation = nav;
        h.focusEntry = focus;
        h.foldersEntry = folders;
        h.switchTo = [this](const QString& id) { switched << id; };
        h.listKind = [this] { return listKind; };
        return h;
    }
    QWidget* view;
    QWidget* nav;
    QWidget* focus;
    QWidget* folders;
    QStringList switched;
    int listKind = 1;
};

// Runs the delays by hand: a fake clock for the sidebar's timers.
struct ManualTimers {
    // Takes the place of real timers: each request is stored with its delay and nothing fires by
    // itself. A test can then check the delay as a number and that nothing happened before it,
    // without waiting. The context object passed in is ignored.
    void install(KXSidebarCollections& sidebar) {
        sidebar.setScheduler([this](QObject*, int ms, std::function<void()> fn) {
            pending.push_back({ms, std::move(fn)});
        });
    }
    // The list is moved out before the callbacks run, so one that schedules again appends to a
    // fresh list instead of changing the one being walked. The clear() puts the moved-from vector
    // into a known empty state.
    void runAll() {
        auto due = std::move(pending);
        pending.clear();
        for (auto& [ms, fn] : due) fn();
    }
    std::vector<std::pair<int, std::function<void()>>> pending;
};

// Sends a move with no button held, carrying both local and global position, without touching the
// real pointer. sendEvent returns only after the event was handled, so the callers can look at the
// pending timers right away.
void moveMouse(QWidget* w, QPoint at) {
    QMouseEvent move(QEvent::MouseMove, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

}  // namespace

// ---------------------------------------------------------------- followed collections page

TEST_F(PagesTest, FollowedPageCountsItsCollectionsAndOffersDiscoveryWhenEmpty) {
    standin->scriptAnswer("getMyCollect",
                          followList({followed(1, "一"), followed(2, "二"), followed(3, "三")}));
    auto* page = new KXMyfocusSetView(&window);
    page->setGeometry(0, 0, 310, 680);
    page->show();
    // The data arrives before the layout is done, so the wait on the rows is followed by one for
    // the zero-delay timers. Without the second, texts and visibility could be read too early.
    ASSERT_TRUE(waitUntil([&] { return page->groupDataA().size() == 3; }));
    timersStartedBeforeFired(0);  // laid out
    EXPECT_EQ(page->titleLabel()->text(), "您已关注3个合集");
    EXPECT_TRUE(page->headView()->isVisible());
    EXPECT_TRUE(page->tableview()->isVisible());
    EXPECT_EQ(standin->lastRequest("getMyCollect")->form.value("type").toString(), "1");
    EXPECT_TRUE(waitUntil([&] { return user().groupsInfo().size() == 2; }));  // the tag list is stored too
    EXPECT_EQ(user().followsArray().size(), 3);

    // A card opens its collection; closing it after the last unfollow moves the list down to 504.
    page->tablecellClick(1);
    auto* detail = page->findChild<KXHomeRecomDetailView*>();
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->infoDic().value("id").toInt(), 2);
    // The empty answer has to be scripted before the detail view closes, because closing it makes
    // the page ask for its list again.
    standin->scriptAnswer("getMyCollect", followList({}));
    detail->backBtnClick();
    ASSERT_TRUE(waitUntil([&] { return page->groupDataA().isEmpty(); }));
    // The target position is known as soon as the data is empty, but the list widget only moves
    // with the next layout. That is why y() is read after the timers have run.
    EXPECT_EQ(page->scrollViewTop(), KXMyfocusSetView::kEmptyListTop);
    timersStartedBeforeFired(0);  // laid out
    EXPECT_EQ(page->tableview()->y(), 504);
    EXPECT_FALSE(page->headView()->isVisible());

    // The discover buttons post once per click.
    int posts = 0;
    KXNotificationCenter::defaultCenter().addObserver(QStringLiteral("myFocusToFoundMore"), this,
                                                      [&](const KXNotification&) { ++posts; });
    page->toFoundBtn()->click();
    page->toFoundBtn2()->click();
    EXPECT_EQ(posts, 2);
    // The whole call list is compared, so this also shows that the steps before it, such as
    // opening a card and pressing the discover buttons, asked nothing of the recorded services.
    page->topView()->searchBlock();
    EXPECT_EQ(services.calls, QStringList({"search:1"}));
}

TEST_F(PagesTest, FollowedPageWithNothingFollowedShowsTheDiscoverArea) {
    standin->scriptAnswer("getMyCollect", followList({}));
    auto* page = new KXMyfocusSetView(&window);
    page->setGeometry(0, 0, 310, 680);
    page->show();
    // The row list is empty before and after the answer, so it can't tell when the answer came.
    // The test waits for the request and then for the list to be hidden, which is the visible
    // result.
    ASSERT_TRUE(waitUntil([&] { return standin->requests("getMyCollect").size() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return page->tableview()->isHidden(); }));
    EXPECT_FALSE(page->headView()->isVisible());
    EXPECT_EQ(page->layerBackgroundColor(), QColor(Qt::white));
    // One page is used for both looks and has to stay white in each, so the theme switch must not
    // repaint its background.
    for (const bool day : {true, false}) {
        KXThemeManager::themeManager().setIsNight(day);
        const QImage shot =
            screenshot(page, QStringLiteral("KXMyfocusSetView-empty-%1").arg(day ? "day" : "night"));
        EXPECT_TRUE(pixelIs(shot, QPoint(5, 600), Qt::white, 4));
        // The discover link has no face of its own.
        EXPECT_TRUE(pixelIs(shot, page->toFoundBtn()->mapTo(page, QPoint(1, 1)), Qt::white, 4));
    }
}

TEST_F(PagesTest, FollowedPageScreenshotsDayAndNight) {
    // The answer is kept for repeated use because each pass builds a new page, and each page
    // fetches its own list.
    standin->scriptAnswer("getMyCollect", followList({followed(1, "海报标题字"), followed(2, "温柔手写")}),
                          StandinServer::Times::Always);
    for (const bool day : {true, false}) {
        KXThemeManager::themeManager().setIsNight(day);
        auto* page = new KXMyfocusSetView(&window);
        page->setGeometry(0, 0, 310, 680);
        page->show();
        ASSERT_TRUE(waitUntil([&] { return page->groupDataA().size() == 2; }));
        timersStartedBeforeFired(0);  // laid out
        const QImage shot =
            screenshot(page, QStringLiteral("KXMyfocusSetView-%1").arg(day ? "day" : "night"));
        EXPECT_TRUE(pixelIs(shot, page->headView()->geometry().topLeft() + QPoint(250, 5), Qt::white, 4));
        EXPECT_EQ(page->titleLabel()->text(), "您已关注2个合集");
        // The next pass puts its page at the same place in the same window, so the old one is
        // removed first.
        delete page;
    }
}

// ---------------------------------------------------------------- sidebar list

TEST_F(PagesTest, SidebarListReportsItsClicksWithTheirFlags) {
    // Writes each report as a short string so that order and arguments are checked in one
    // comparison. The bool becomes 0 or 1: the second button of row 302 gives "btn:302:1".
    struct Recorder : KXGroupExtendViewDelegate {
        void KXGroupExtendCellClik(const QVariantMap& r, const QString& from) override {
            calls << QStringLiteral("row:%1:%2").arg(r.value("id").toString(), from);
        }
        void KXGroupExtendBtnClik(const QVariantMap& r, bool second) override {
            calls << QStringLiteral("btn:%1:%2").arg(r.value("id").toString()).arg(second);
        }
        void KXGroupExtendBottomBtnClikFrom(const QString& from) override { calls << "bottom:" + from; }
        QStringList calls;
    } recorder;
    auto* list = new KXGroupExtendView(&window);
    list->setDelegate(&recorder);
    list->move(60, 100);
    list->show();

    // An empty list shows the heading and the bottom button; its clicks report nothing.
    list->setFrom("fontManage");
    list->setDataA({});
    // Row 0 does not exist in an empty list, so this click has to be dropped rather than reported
    // with an empty row.
    list->tableviewCellClick(0);
    EXPECT_TRUE(recorder.calls.isEmpty());
    EXPECT_EQ(list->groupExtendViewTitle()->text(), "我的字体管理");
    EXPECT_EQ(list->extendImageName(), "fontManagerNewG");

    for (const QString from : {"fontManage", "myfocus"}) {
        SCOPED_TRACE(from.toStdString());
        recorder.calls.clear();
        // A row click at the end of the previous pass hid the list, so it has to be shown again
        // before its cells can be hovered.
        list->show();
        list->setFrom(from);
        list->setDataA({tag(301, "喜欢的字体", {}), tag(302, "海报", {})});
        KXGroupExtendCell* cell = nullptr;
        // The cast gives null until the table has made a cell for row 1, hence the polling. The
        // result of the wait is not used; the ASSERT after it catches a cell that never came.
        waitUntil([&] { return (cell = qobject_cast<KXGroupExtendCell*>(list->tableView()->viewAtRow(1))); });
        ASSERT_NE(cell, nullptr);
        EXPECT_TRUE(cell->firstBtn()->isHidden());  // until hovered
        cell->mouseEntered();
        EXPECT_TRUE(cell->firstBtn()->isVisible() && cell->secBtn()->isVisible());
        EXPECT_EQ(cell->background(), QColor(223, 223, 223));
        cell->firstBtn()->click();
        cell->secBtn()->click();
        cell->mouseExited();
        EXPECT_TRUE(cell->firstBtn()->isHidden());
        EXPECT_EQ(cell->firstBtn()->property("kxImage").toString(),
                  from == "fontManage" ? "fontManagerEdit" : "cancelFocus");
        list->extendBtn()->click();
        // Row 5 is past the two rows. It must add nothing, which the comparison below shows
        // because only row 301 appears there as a row click.
        list->tableviewCellClick(5);  // below the last row
        list->tableviewCellClick(0);
        EXPECT_EQ(recorder.calls,
                  QStringList({"btn:302:0", "btn:302:1", "bottom:" + from, "row:301:" + from}));
        EXPECT_TRUE(list->isHidden());  // a row click hides the list
    }
    // The last pass used "myfocus", so heading and image must have changed from the "fontManage"
    // ones checked at the start.
    EXPECT_EQ(list->groupExtendViewTitle()->text(), "关注的合集");
    EXPECT_EQ(list->extendImageName(), "MyFocusToFound");
}

// Walks a pop-up through its life with the delays run by hand: fetched on hover, kept while the
// pointer is on it or on an entry, scheduled to close once the pointer is elsewhere, and gone
// after the delay.
TEST_F(PagesTest, SidebarPopupOpensBesideTheEntryAndClosesAfterThePointerLeaves) {
    FakeWindow w(&window);
    KXSidebarCollections sidebar(w.host());
    ManualTimers timers;
    timers.install(sidebar);

    sidebar.MouseOnMyFocus();
    ASSERT_TRUE(waitUntil([&] { return sidebar.groupExtendView() != nullptr; }));
    KXGroupExtendView* popup = sidebar.groupExtendView();
    // The left edge is the column's width, 56, and the top is the entry's own y, 200. The folders
    // list further down keeps the same size and x but takes y 260 from its entry.
    EXPECT_EQ(popup->geometry(), QRect(56, 200, 148, 204));
    EXPECT_EQ(popup->from(), "myfocus");
    EXPECT_EQ(popup->dataA().size(), 1);  // the stand-in's followed collection
    EXPECT_EQ(user().followsArray().size(), 1);
    EXPECT_TRUE(sidebar.monitoring());

    // Inside the pop-up or on either entry nothing is scheduled; elsewhere it goes 0.8 s later.
    moveMouse(popup, QPoint(20, 20));
    moveMouse(w.focus, QPoint(5, 5));
    moveMouse(w.folders, QPoint(5, 5));
    EXPECT_TRUE(timers.pending.empty());
    moveMouse(w.view, QPoint(500, 500));
    // The second move outside must not start a second countdown, so exactly one delay is pending
    // after both.
    moveMouse(w.view, QPoint(510, 500));
    ASSERT_EQ(timers.pending.size(), 1u);
    EXPECT_EQ(timers.pending[0].first, 800);
    EXPECT_EQ(sidebar.groupExtendView(), popup);  // not before the delay
    timers.runAll();
    EXPECT_EQ(sidebar.groupExtendView(), nullptr);
    EXPECT_FALSE(sidebar.monitoring());

    // Opening twice leaves one pop-up and one monitor; the folders list opens at its entry.
    sidebar.MouseOnMyCollection();
    sidebar.MouseOnMyCollection();
    // Both calls fetch, and the pop-up may already exist after the first answer. The count is only
    // meaningful once the second answer was handled too, since that is the one that could add a
    // second pop-up.
    ASSERT_TRUE(
        waitUntil([&] { return standin->requests("getMyTag").size() == 2 && sidebar.groupExtendView(); }));
    standinAnswersHandled(standin.server(), "getMyTag");
    EXPECT_EQ(w.view->findChildren<KXGroupExtendView*>().size(), 1);
    EXPECT_EQ(sidebar.groupExtendView()->geometry(), QRect(56, 260, 148, 204));
    EXPECT_EQ(sidebar.groupExtendView()->from(), "fontManage");

    // While the create dialog is on top no pop-up is fetched.
    standin->clearRequests();
    auto* dialog = new KXFontGroupCreate(w.view);
    dialog->setGeometry(w.view->rect());
    dialog->show();
    dialog->raise();
    sidebar.MouseOnMyFocus();
    // Gives a wrongly sent request time to reach the server, so that an empty request list means
    // something.
    requestsSentSoFarAnswered();
    EXPECT_TRUE(standin->requests("getMyCollect").isEmpty());
}

TEST_F(PagesTest, SidebarReportsOpenTheDialogsAndRefuseTheDefaultFolder) {
    FakeWindow w(&window);
    KXSidebarCollections sidebar(w.host());
    sidebar.MouseOnMyCollection();
    ASSERT_TRUE(waitUntil([&] { return sidebar.groupExtendView() != nullptr; }));
    // The rows are copied out because the pop-up they came from is replaced later in the test by
    // the one for followed collections.
    const QVariantList folders = sidebar.groupExtendView()->dataA();
    ASSERT_EQ(folders.size(), 2);

    // The first folder is the default one: neither renamed nor deleted.
    for (const bool second : {false, true}) {
        // Clearing the message before each pass makes sure the text read afterwards was caused by
        // this click and not left from the one before.
        clearHud();
        sidebar.KXGroupExtendBtnClik(folders[0].toMap(), second);
        EXPECT_EQ(hudText(), Rules::kDefaultFolderRefused);
        EXPECT_EQ(w.view->findChildren<KXCollectionDialog*>().size(), 0);
    }
    sidebar.KXGroupExtendBtnClik(folders[1].toMap(), false);
    auto* rename = w.view->findChild<KXFontGroupCreate*>();
    ASSERT_NE(rename, nullptr);
    EXPECT_EQ(rename->groupid(), "302");
    EXPECT_EQ(rename->showTF()->text(), "海报");
    EXPECT_EQ(rename->geometry(), w.view->rect());
    // Each dialog is deleted before the next step because findChild returns a match of the given
    // class without regard to age. Deleting a folder and unfollowing both use KXDeleteGroupView,
    // so a dialog left over could be taken for the new one.
    delete rename;
    sidebar.KXGroupExtendBtnClik(folders[1].toMap(), true);
    auto* remove = w.view->findChild<KXDeleteGroupView*>();
    ASSERT_NE(remove, nullptr);
    EXPECT_FALSE(remove->unfollows());
    EXPECT_EQ(remove->groupID(), "302");
    delete remove;

    // Followed collections: unfollow and share; the bottom button leads to the recommended ones.
    sidebar.MouseOnMyFocus();
    // The folders pop-up may still be there at this point, so waiting for a non-null pop-up would
    // succeed at once with the wrong list. The source name tells the two apart.
    ASSERT_TRUE(waitUntil(
        [&] { return sidebar.groupExtendView() && sidebar.groupExtendView()->from() == "myfocus"; }));
    const QVariantMap collection = sidebar.groupExtendView()->dataA().value(0).toMap();
    sidebar.KXGroupExtendBtnClik(collection, false);
    auto* unfollow = w.view->findChild<KXDeleteGroupView*>();
    ASSERT_NE(unfollow, nullptr);
    EXPECT_EQ(unfollow->info().value("id").toString(), "502");
    EXPECT_EQ(unfollow->contentLabel()->text(), "是否取消关注该合集");
    delete unfollow;
    sidebar.KXGroupExtendBtnClik(collection, true);
    auto* share = w.view->findChild<KXShareCollectionGroupView*>();
    ASSERT_NE(share, nullptr);
    EXPECT_EQ(share->groupID(), "502");
    delete share;
    sidebar.KXGroupExtendBottomBtnClikFrom("myfocus");
    EXPECT_EQ(w.switched, QStringList({"推荐合集"}));

    // A followed row switches to the followed page and opens the collection over it.
    sidebar.KXGroupExtendCellClik(collection, "myfocus");
    EXPECT_EQ(w.switched.last(), "关注的合集");
    auto* detail = w.view->findChild<KXHomeRecomDetailView*>();
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->infoDic().value("id").toInt(), 502);
}

// Creates a folder through the dialog, then checks which folders the font is filed into. The new
// id goes at the end of the ids ticked before: with "301,302" ticked and 303 created, addLike gets
// "301,302,303"; with nothing ticked it gets "303" with no leading comma.
TEST_F(PagesTest, ANewCollectionFromThePopoverFilesTheFontIntoItAndTheTickedOnes) {
    FakeWindow w(&window);
    KXSidebarCollections sidebar(w.host());
    ManualTimers timers;
    timers.install(sidebar);
    // An empty optional means no request is expected at all, which an empty string could not
    // express clearly. In these cases the my-fonts refresh is expected only where the list kind is
    // 2.
    const struct {
        QVariantMap payload;
        std::optional<QString> collectId;  // none: no font is filed
        int listKind;
        bool myFontsRefreshed;
    } cases[] = {
        {{{"fontid", "1001"}, {"rowNum", 3}, {"tagid", ""}}, "303", 1, false},
        {{{"fontid", "1001"}, {"rowNum", 3}, {"tagid", "301,302"}}, "301,302,303", 2, true},
        {{}, std::nullopt, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload.value("tagid").toString().toStdString());
        standin->clearRequests();
        w.listKind = c.listKind;
        QStringList posts;
        KXNotificationCenter& center = KXNotificationCenter::defaultCenter();
        // The lambdas refer to this pass's posts list, which dies with the pass. Both ways out of
        // the loop body, the continue and the normal end, therefore remove the observers first.
        // The name is captured by value because the loop variable changes.
        for (const char* name : {"newTagAddFontid", "refresHomefontViewCell", "refreshMyfontViewCell"})
            center.addObserver(QString::fromLatin1(name), this,
                               [&posts, name](const KXNotification&) { posts << QString::fromLatin1(name); });
        // Read anew in each pass, since the folder created by one pass stays in the user's list
        // for the next.
        const int before = int(user().groupsInfo().size());
        sidebar.addNewGroup(c.payload);
        auto* dialog = w.view->findChild<KXFontGroupCreate*>();
        ASSERT_NE(dialog, nullptr);
        dialog->showTF()->setText("新合集");
        dialog->sureClick();
        ASSERT_TRUE(waitUntil([&] { return int(user().groupsInfo().size()) == before + 1; }));
        EXPECT_EQ(user().groupsInfo().last().toMap().value("id").toInt(), 303);
        if (!c.collectId) {
            EXPECT_TRUE(timers.pending.empty());
            // Nothing is pending, but a request sent directly would also be wrong, so the server
            // is given time to see one before the check.
            requestsSentSoFarAnswered();
            EXPECT_TRUE(standin->requests("addLike").isEmpty());
            center.removeObserver(this);
            continue;
        }
        ASSERT_EQ(timers.pending.size(), 1u);
        EXPECT_EQ(timers.pending[0].first, 1000);
        EXPECT_TRUE(standin->requests("addLike").isEmpty());  // not before the delay
        timers.runAll();
        ASSERT_TRUE(waitUntil([&] { return standin->requests("addLike").size() == 1; }));
        EXPECT_EQ(standin->lastRequest("addLike")->form.value("collect_id").toString(), *c.collectId);
        EXPECT_EQ(standin->lastRequest("addLike")->form.value("font_ids").toString(), "1001");
        // The wait is on this one post, and the other two names are checked right after it without
        // a further wait. They are therefore expected to have been posted by then, or not at all.
        ASSERT_TRUE(waitUntil([&] { return posts.contains("refresHomefontViewCell"); }));
        EXPECT_TRUE(posts.contains("newTagAddFontid"));
        EXPECT_EQ(posts.contains("refreshMyfontViewCell"), c.myFontsRefreshed);
        center.removeObserver(this);
    }
}

TEST_F(PagesTest, SidebarScreenshotsDayAndNight) {
    for (const bool day : {true, false}) {
        KXThemeManager::themeManager().setIsNight(day);
        QWidget host(&window);
        host.setGeometry(0, 0, 260, 300);
        // The host paints the theme's background behind the list, so a white pixel inside the
        // list's rectangle comes from the list itself. The host lives on the stack and takes the
        // list with it at the end of each pass.
        host.setAutoFillBackground(true);
        QPalette p = host.palette();
        p.setColor(QPalette::Window, KXThemeManager::themeManager().RightBGC());
        host.setPalette(p);
        host.show();
        auto* list = new KXGroupExtendView(&host);
        list->setFrom("myfocus");
        list->setDataA({followed(1, "海报标题字"), followed(2, "温柔手写")});
        list->move(40, 40);
        list->show();
        KXGroupExtendCell* cell = nullptr;
        waitUntil([&] { return (cell = qobject_cast<KXGroupExtendCell*>(list->tableView()->viewAtRow(0))); });
        ASSERT_NE(cell, nullptr);
        cell->mouseEntered();
        timersStartedBeforeFired(0);  // the hover look is drawn
        const QImage shot =
            screenshot(&host, QStringLiteral("KXGroupExtendView-%1").arg(day ? "day" : "night"));
        EXPECT_TRUE(pixelIs(shot, list->geometry().topLeft() + QPoint(140, 8), Qt::white, 4));
        EXPECT_TRUE(pixelIs(shot, cell->mapTo(&host, QPoint(4, 4)), QColor(223, 223, 223), 4));
        EXPECT_EQ(cell->titleLabel()->text(), "海报标题字");
    }
}

// ---------------------------------------------------------------- search, collections side

class SearchSideTest : public PagesTest {
  protected:
    void SetUp() override {
        PagesTest::SetUp();
        KXHomeSearchView::setCollectionSideFactory(&KXSearchCollections::make);
    }
    void TearDown() override {
        KXHomeSearchView::setCollectionSideFactory({});
        PagesTest::TearDown();
    }
    // Only fills in the text. Each test starts the search itself, by changing sides or pressing
    // Return, so it can script the answer first.
    KXHomeSearchView* openSearch(const QString& text) {
        auto* page = new KXHomeSearchView(&window);
        page->setGeometry(0, 0, 310, 680);
        page->show();
        page->customStrTF()->setText(text);
        return page;
    }
    // The static cast is valid because this fixture's factory is what made the side. With another
    // factory set it would be undefined behaviour.
    static KXSearchCollections* side(KXHomeSearchView* page) {
        return static_cast<KXSearchCollections*>(page->collectionSide());
    }
};

TEST_F(SearchSideTest, OneRequestPerTextAndTheKeptResultShowsAgain) {
    KXHomeSearchView* page = openSearch("海报");
    // The argument says which side is wanted: true for fonts, false for collections.
    page->KXSearchResultTopViewFontsBtnClick(false);
    ASSERT_TRUE(waitUntil([&] { return side(page)->recomview()->dataA().size() == 1; }));
    EXPECT_EQ(standin->lastRequest("searchCollection")->form.value("str").toString(), "海报");
    EXPECT_EQ(page->searchResultTopView()->showNum(), 1);
    EXPECT_TRUE(side(page)->recomview()->isVisible());
    EXPECT_FALSE(page->isNoResultShown());

    page->KXSearchResultTopViewFontsBtnClick(true);
    EXPECT_TRUE(side(page)->recomview()->isHidden());
    page->KXSearchResultTopViewFontsBtnClick(false);
    requestsSentSoFarAnswered();
    // The text did not change, so returning to the collections shows the kept result and the
    // request count stays at 1.
    EXPECT_EQ(standin->requests("searchCollection").size(), 1);
    EXPECT_EQ(page->searchResultTopView()->showNum(), 1);

    // Nothing found: the no-result view, "推荐合集" and the recommended collections below.
    StandinReply none;
    none.data = QVariantMap{{"collection", QVariantList{}}};
    standin->scriptAnswer("searchCollection", none);
    // The text has to change as well as the scripted answer. With the old text the kept result
    // would be shown and the script never used.
    page->customStrTF()->setText("无此合集");
    page->KXSearchResultTopViewFontsBtnClick(false);
    ASSERT_TRUE(waitUntil([&] { return page->isNoResultShown(); }));
    EXPECT_EQ(page->searchResultTopView()->showNum(), 0);
    EXPECT_EQ(page->topicLabel()->text(), "推荐合集");
    EXPECT_TRUE(page->topicLabel()->isVisible());
    EXPECT_TRUE(waitUntil([&] { return side(page)->recomview()->groupA().size() >= 1; }));  // getCollectList
    // The list starts lower here, at 290, to leave room for the no-result view and the topic line.
    // With results it starts at 110, as the screenshot test checks.
    EXPECT_EQ(side(page)->recomview()->y(), 290);
    // The first card keeps clear of the topic above it.
    timersStartedBeforeFired(0);  // laid out
    auto* first = side(page)->recomview()->findChild<KXHomeRecommendCell*>();
    ASSERT_TRUE(first);
    // The card is smaller than or equal to its cell, so the card's own rectangle is mapped to the
    // page. QRect::bottom() is the last row inside the rectangle, and adding 1 gives the first row
    // below it; the card must start beyond that.
    const int cardTop = first->mapTo(page, first->cardRect().topLeft()).y();
    EXPECT_GT(cardTop, page->topicLabel()->geometry().bottom() + 1);
}

TEST_F(SearchSideTest, AFailureOffersRetryAndALateAnswerNeverLandsOnTheFontsSide) {
    KXHomeSearchView* page = openSearch("海报");
    standin->scriptAnswer("searchCollection", StandinReply::status(500));
    page->KXSearchResultTopViewFontsBtnClick(false);
    ASSERT_TRUE(waitUntil([&] { return side(page)->netErrorView() != nullptr; }));
    EXPECT_TRUE(page->collectionTitle().isEmpty());
    // The text is the same as before, yet a second request goes out, so a failed search is not
    // kept as a result for that text.
    side(page)->KXNetErrorViewRetryBtnClick();
    ASSERT_TRUE(waitUntil([&] { return standin->requests("searchCollection").size() == 2; }));
    EXPECT_TRUE(waitUntil([&] { return side(page)->netErrorView() == nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return side(page)->recomview()->dataA().size() == 1; }));

    // An answer that comes after the user went back to the fonts side changes nothing there.
    StandinReply slow = StandinReply::delayed(400);
    standin->scriptAnswer("searchCollection", slow);
    page->customStrTF()->setText("手写");
    page->KXSearchResultTopViewFontsBtnClick(false);
    page->KXSearchResultTopViewFontsBtnClick(true);
    // Taken after the switch back to fonts and before the slow answer arrives, so any change it
    // makes to the count would show.
    const qint64 fontsCount = page->searchResultTopView()->showNum();
    ASSERT_TRUE(waitUntil([&] { return standin->requests("searchCollection").size() == 3; }));
    // Without this wait the checks below would pass simply because the answer, held back by 400
    // ms, had not come yet.
    standinAnswersHandled(standin.server(), "searchCollection");
    EXPECT_EQ(page->searchResultTopView()->showNum(), fontsCount);
    EXPECT_TRUE(side(page)->recomview()->isHidden());
    EXPECT_TRUE(page->searchResultTopView()->titleLabel()->text().contains("字体"));
    // Its collections are kept: going back shows them without asking again.
    page->KXSearchResultTopViewFontsBtnClick(false);
    requestsSentSoFarAnswered();
    EXPECT_EQ(standin->requests("searchCollection").size(), 3);
    EXPECT_EQ(page->searchResultTopView()->showNum(), 1);
    const QImage shot = screenshot(page, "KXSearchRecomView-kept");
    EXPECT_TRUE(pixelIs(shot, QPoint(3, 400), KXThemeManager::themeManager().RightBGC(), 6));
}

// ---------------------------------------------------------------- layer-drawn toggle

TEST(TagsButtonTest, PlacementFollowsTheImagePosition) {
    const QSizeF frame(100, 40), image(20, 10), title(30, 16);
    using B = KXMyFontsTagsButton;
    const struct {
        int position;
        bool hug;
        std::optional<QPointF> image, title;
    } cases[] = {
        {B::NoImage, false, std::nullopt, QPointF(35, 12)},
        {B::ImageOnly, false, QPointF(40, 15), std::nullopt},
        {B::ImageLeft, false, QPointF(4, 15), QPointF(66, 12)},
        {B::ImageLeading, true, QPointF(21, 15), QPointF(49, 12)},
        {B::ImageRight, false, QPointF(76, 15), QPointF(4, 12)},
        {B::ImageTrailing, true, QPointF(59, 15), QPointF(21, 12)},
        {B::ImageBelow, false, QPointF(40, 26), QPointF(35, 4)},
        {B::ImageBelow, true, QPointF(40, 27), QPointF(35, 3)},
        {B::ImageAbove, false, QPointF(40, 4), QPointF(35, 20)},
        {B::ImageAbove, true, QPointF(40, 3), QPointF(35, 21)},
        {B::ImageOverlaps, false, QPointF(40, 15), QPointF(35, 12)},
        {42, false, QPointF(0, 0), QPointF(0, 0)},
    };
    for (const auto& c : cases) {
        const B::Placement p = B::placement(c.position, frame, image, title, 4, c.hug);
        EXPECT_EQ(p.image, c.image) << c.position << " hug " << c.hug;
        EXPECT_EQ(p.title, c.title) << c.position << " hug " << c.hug;
    }
    // The image below the title sits lower on screen.
    B button;
    button.resize(100, 40);
    QPixmap px(20, 10);
    px.fill(Qt::black);
    button.setImage(px);
    button.setTitle("标签");
    button.setSpacing(4);
    button.setImagePosition(B::ImageBelow);
    ASSERT_TRUE(button.imageRect() && button.titleRect());
    EXPECT_GT(button.imageRect()->top(), button.titleRect()->top());
    // The image's place does not depend on the title's size here, so it can be checked exactly:
    // top 26 plus height 10 is 36. The title's size depends on the font, so only its order is
    // compared.
    EXPECT_EQ(button.imageRect()->bottom(), 40 - 4);
}

TEST(TagsButtonTest, PressLeaveAndMomentarySemantics) {
    KXMyFontsTagsButton button;
    button.resize(80, 30);
    QSignalSpy actions(&button, &KXMyFontsTagsButton::triggered);

    // A press toggles at once; leaving before release toggles back and sends nothing.
    button.pressed();
    EXPECT_EQ(button.state(), 1);
    button.pointerExited();
    EXPECT_EQ(button.state(), 0);
    // The release that follows a leave must be ignored: it neither toggles again nor sends the
    // action.
    button.released();
    EXPECT_EQ(actions.count(), 0);

    // A plain press and release keeps the new state and sends the action.
    button.pressed();
    button.released();
    EXPECT_EQ(button.state(), 1);
    EXPECT_EQ(actions.count(), 1);

    // A momentary button returns to its state at release and still sends.
    button.setMomentary(true);
    button.pressed();
    EXPECT_EQ(button.state(), 0);
    button.released();
    EXPECT_EQ(button.state(), 1);
    EXPECT_EQ(actions.count(), 2);

    // The same colour again starts no animation; a new one does.
    button.setBackgroundHighlightColor(Qt::yellow);
    const int started = button.animationsStarted();
    button.setBackgroundHighlightColor(Qt::yellow);
    EXPECT_EQ(button.animationsStarted(), started);
    EXPECT_EQ(button.colourOf("backgroundColor"), QColor(Qt::yellow));
    button.setState(0);
    EXPECT_GT(button.animationsStarted(), started);

    // Disabled: no press, and clicks go through it.
    button.setEnabled(false);
    button.pressed();
    EXPECT_EQ(button.state(), 0);
    EXPECT_TRUE(button.testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(PagesTest, InstallRegistersTheFollowedPageAndTheWindowHooks) {
    // Removing the page first means that finding it afterwards is due to install() and not to an
    // earlier registration.
    KXHomePageRegistry::unregisterPage(KXHomePageIdentifier::myFocus);
    KXMyCollectionsPagesSetup::install();
    EXPECT_TRUE(KXHomePageRegistry::hasPage(KXHomePageIdentifier::myFocus));
    KXHomePageRequest request;
    request.parent = &window;
    request.info = {{"from", "关注的合集"}};
    auto* page = qobject_cast<KXMyfocusSetView*>(
        KXHomePageRegistry::createPage(KXHomePageIdentifier::myFocus, request));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->from(), "关注的合集");
    // The hooks are only tested for being set; none is called, so no sidebar is needed.
    const KXHomeWindowHooks& hooks = KXHomeWindowHooks::shared();
    EXPECT_TRUE(hooks.MouseOnMyFocus && hooks.MouseOnMyCollection && hooks.addNewGroup &&
                hooks.focusExpandNoti);
    KXHomeSearchView search;
    EXPECT_NE(dynamic_cast<KXSearchCollections*>(search.collectionSide()), nullptr);
    // install() also set the search page's static factory, and this fixture's tear-down does not
    // clear it, so the test does.
    KXHomeSearchView::setCollectionSideFactory({});
}

TEST_F(SearchSideTest, TheCollectionListTurnsTheFamilyDisplayOnWhenMadeAndPutsBackWhatItFound) {
    KXGlobalDataBase& shared = KXGlobalDataBase::sharedKXGlobalDataBase();
    const bool atStart = shared.familyFontState();
    for (const bool found : {false, true}) {
        SCOPED_TRACE(found);
        shared.setFamilyFontState(found);
        {
            KXSearchRecomView list(&window);
            EXPECT_TRUE(shared.familyFontState()) << "on once the list is made";
            EXPECT_EQ(list.isShowFamily(), found);
            // Flips the setting while the list lives, so the value found afterwards must come from
            // the list. In the pass that starts with true, the list turns on what was already on;
            // only this flip shows that true is really put back.
            shared.setFamilyFontState(!found);
        }
        EXPECT_EQ(shared.familyFontState(), found) << "put back when the list goes";
    }
    // The setting is shared by the whole process, so the value from before the loop is restored
    // for later tests.
    shared.setFamilyFontState(atStart);
}

TEST_F(SearchSideTest, ALateRecommendationNeverReplacesFoundCollections) {
    StandinReply late;
    // Half a second is enough for the second setDataA to come before this answer, which is the
    // order under test.
    late.delayMs = 500;
    standin->scriptAnswer("getCollectList", late);
    KXSearchRecomView view(&window);
    view.setDataA({});  // nothing found: the recommendations are asked for
    const QVariantList found{QVariantMap{{"id", 501}, {"collect_name", "海报标题字"}}};
    view.setDataA(found);  // the next search found one
    ASSERT_TRUE(waitUntil([&] { return !standin->requests("getCollectList").isEmpty(); }));
    // The late answer has to be handled before the rows are compared, or the check would pass
    // without testing anything.
    standinAnswersHandled(standin.server(), "getCollectList");
    EXPECT_EQ(view.groupA(), found);
}

TEST_F(SearchSideTest, SearchCollectionsScreenshotsDayAndNight) {
    // The catalogue, so that the search shows results and its switch.
    ASSERT_FALSE(installStandardCatalogue().isEmpty());
    auto context = std::make_shared<KXCatalogueMemoryContext>();
    KXCatalogueContext::setCurrent(context);
    for (const bool day : {true, false}) {
        KXThemeManager::themeManager().setIsNight(day);  // true selects the day look
        KXHomeSearchView* page = openSearch("海报");
        // Searches the fonts first, because the bar with the switch between the sides appears with
        // their results. The collections are then reached through the bar's own button, unlike the
        // tests above that call the page's handler directly.
        QTest::keyClick(page->customStrTF(), Qt::Key_Return);
        ASSERT_TRUE(waitUntil(
            [&] { return page->searchResultTopView() && page->searchResultTopView()->isVisible(); }));
        page->searchResultTopView()->topicBtnClick(page->searchResultTopView()->colleBtn());
        ASSERT_TRUE(waitUntil([&] { return side(page)->recomview()->dataA().size() == 1; }));
        timersStartedBeforeFired(0);  // laid out
        const QImage shot =
            screenshot(page, QStringLiteral("KXSearchRecomView-%1").arg(day ? "day" : "night"));
        const QColor background = KXThemeManager::themeManager().RightBGC();
        EXPECT_TRUE(pixelIs(shot, QPoint(3, 500), background, 6));
        EXPECT_EQ(side(page)->recomview()->y(), 110);
        EXPECT_TRUE(page->searchResultTopView()->titleLabel()->text().contains("合集"));
        delete page;
    }
    // The current context is shared state, so it is reset for the tests that follow.
    KXCatalogueContext::setCurrent(nullptr);
}

TEST_F(PagesTest, PublishWindowFetchesTheCollectionsOnceAndShowsACardEach) {
    // This local hides the fixture's window: the publish window stands alone and has no parent
    // here.
    KXPublishFavoritesWindowsController window;
    window.show();
    KXPublishFavoritesViewController* content = window.contentViewController();
    ASSERT_TRUE(waitUntil([&] { return content->items().size() == 2; }));
    // The cards alone could appear after the first of two fetches, so the count is taken only when
    // the answers to this request were handled.
    standinAnswersHandled(standin.server(), "getMyTag");  // a second fetch would have been answered
    EXPECT_EQ(standin->requests("getMyTag").size(), 1);
    EXPECT_EQ(user().groupsInfo().size(), 2);
    // The row of cards starts at its left end, so there is nothing to scroll back to.
    EXPECT_FALSE(content->leftScrollBtn()->isEnabled());
    EXPECT_EQ(content->items()[0]->size(), QSize(160, 212));
    for (const bool day : {true, false}) {
        KXThemeManager::themeManager().setIsNight(day);  // the window keeps its own light look
        const QImage shot =
            screenshot(content, QStringLiteral("KXPublishFavorites-%1").arg(day ? "day" : "night"));
        EXPECT_TRUE(pixelIs(shot, QPoint(5, 5), QColor(252, 252, 252), 3));
        EXPECT_TRUE(pixelIs(shot, QPoint(5, 600), Qt::white, 3));
    }
}
