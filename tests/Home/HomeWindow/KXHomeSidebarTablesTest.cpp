// The column's folder and followed-collection tables as the main window makes
// them (signed in, not shown), with the program's pages installed: their rows,
// the highlight, the menus, the new folder, the expand action, and every
// operation once more with the tables gone (signed out).

#include "HomeWindowTestSupport.h"

#include "Home/Collections/KXHomeRecomDetailView.h"
#include "Home/HomeWindow/KXHomeGroupCell.h"
#include "Home/HomeWindow/KXHomeSidebarTables.h"
#include "Home/MyCollections/KXCollectionDialogs.h"
#include "Home/MyCollections/KXGroupExtendView.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/DataCore/KXMLogManager.h"
#include "ServiceCore/DataCore/KXMLogger.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "ServiceCore/NetCore/KXHomeNotification.h"
#include "Widgets/Hud/MLHudAlert.h"
#include "support/TestScreenshot.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <mutex>
#include <utility>

namespace Id = KXHomePageIdentifier;

namespace {

// Builds a folder record as the service sends it. The name is stored under both tag_name and
// collect_name, so the record reads the same whichever key is used.
QVariantMap folder(int id, const QString& name, const QVariantList& fonts) {
    return {{"id", id}, {"tag_name", name}, {"collect_name", name}, {"fonts", fonts}};
}

// The order matters: row 0 is treated as the default folder, which can be neither renamed nor
// deleted, so tests that change a folder use row 1. The fonts are bare ids that have to be looked
// up in the catalogue.
const QVariantList kFolders{folder(7001, "喜欢的字体", {101, 102}), folder(7002, "海报", {301})};
// Unlike the folders, a followed collection brings whole font records, so its list can be shown
// without a catalogue lookup.
const QVariantList kFollowed{
    QVariantMap{{"id", 502},
                {"tag_name", "温柔手写"},
                {"collect_name", "温柔手写"},
                {"fonts", QVariantList{QVariantMap{{"fontid", 9001}, {"fontname", "手写体"}},
                                       QVariantMap{{"fontid", 9002}, {"fontname", "行书"}}}}}};

// Empty when no message is up, so a comparison with an empty string means that nothing was
// reported. exists() comes first, and the short circuit keeps shared() from being touched when
// there is no alert.
QString hudText() {
    if (!MLHudAlert::exists() || !MLHudAlert::shared().isShown() || !MLHudAlert::shared().messageField())
        return {};
    return MLHudAlert::shared().messageField()->text();
}

// Returns the first item whose text matches exactly. A null menu counts as one without items, so
// both a missing menu and a missing item come back as null, which choose() turns into a failure.
QAction* itemOf(QMenu* menu, const QString& title) {
    for (QAction* a : menu ? menu->actions() : QList<QAction*>())
        if (a->text() == title) return a;
    return nullptr;
}

// Statements of the log while it lives.
class LogCapture : public KXMLogger {
  public:
    // Keeps only the text of a statement. The lock is shared with taken(), because statements may
    // arrive while the test is reading.
    void logMessage(const KXMLogMessage& m) override {
        std::lock_guard lock(mutex);
        lines << m.message;
    }
    // Hands over the lines and leaves the list empty in one step under the lock, so each statement
    // is returned once and none is lost between reading and clearing.
    QStringList taken() {
        std::lock_guard lock(mutex);
        return std::exchange(lines, {});
    }
    std::mutex mutex;
    QStringList lines;
};

// Fixture for a signed-in window with two folders and one followed collection. The tables are not
// shown, so its helpers call the handlers of KXHomeSidebarTables directly instead of sending mouse
// events, and ask it for cells and menus as the tables would. Delays run on the fixture's clock
// and pass only when a test advances it.
class SidebarTablesTest : public HomePagesTest {
  protected:
    // The lists are set before the sign-in and before the window is made, so the tables find their
    // rows as soon as they exist.
    void SetUp() override {
        HomePagesTest::SetUp();
        homeUser().setGroupsInfo(kFolders);
        homeUser().setFollowsArray(kFollowed);
        signIn(KXUserCenterConfig::NoMembership);
        makeHome();
        // The alert is one shared object; a message still up from before would be read by
        // hudText() as the answer to this test's action.
        if (MLHudAlert::exists()) MLHudAlert::shared().dismiss();
    }
    // The user object outlives the window, so the lists put there by SetUp are emptied for the
    // next test.
    void TearDown() override {
        HomePagesTest::TearDown();
        homeUser().setGroupsInfo({});
        homeUser().setFollowsArray({});
    }
    KXHomeSidebarTables* tables() const { return home->sidebarTables(); }
    // Asked for anew on each call, and null once a sign-out has taken the tables away. A pointer
    // kept across a sign-out would dangle, so tests go through these helpers every time.
    TableView* folders() const { return tables()->collectionTableview(); }
    TableView* followed() const { return tables()->followTableview(); }
    void touch(const QString& identifier) { home->tabViewTouched(home->entry(identifier)); }
    // A left click on a row, as the table reports it.
    void click(TableView* table, int row) {
        // The selection has to come first: the click handler works from the table's selected row
        // and leaves the list alone when there is none.
        table->selectRow(row);
        tables()->rowClicked(table, row);
    }
    // The menu of a right click on a row, and one of its items chosen.
    void choose(TableView* table, int row, const QString& title) {
        // The ASSERT leaves only this helper, not the calling test, so callers still check the
        // outcome. trigger() runs the connected handlers before it returns, which is why a dialog
        // can be looked for straight afterwards.
        QAction* item = itemOf(tables()->menuForRow(table, row), title);
        ASSERT_NE(item, nullptr) << title.toStdString();
        item->trigger();
    }
    // The row's cell as the table asks for it.
    bool highlighted(TableView* table, int row) {
        // The caller owns the cell that viewForRow returns, so it is deleted here. Asking for a
        // fresh one shows the highlight as it would be drawn now, not as it was when the table
        // last asked.
        std::unique_ptr<QWidget> cell(tables()->viewForRow(table, row));
        return static_cast<KXHomeGroupCell*>(cell.get())->selected();
    }
    // The catalogue list shows these fonts of a list (first font of each row).
    ::testing::AssertionResult listShows(const QString& groupID, const QList<int>& fonts) {
        // Waits until the group id, the list's kind and the fonts all match, since they need not
        // change at the same moment. Only the first font of each row is compared: fonts 101 and
        // 102 of folder 7001 are one family and share a row, so that folder is expected as {101}.
        KXHomeListView* list = home->rightListview();
        if (waitUntil([&] {
                return list->groupID() == groupID && list->tabTypeNum() == 4 &&
                       testing_support::firstIds(list->dataArray()) == fonts;
            }))
            return ::testing::AssertionSuccess();
        QStringList shown;
        for (int id : testing_support::firstIds(list->dataArray())) shown << QString::number(id);
        return ::testing::AssertionFailure() << "the list shows " << list->groupID().toStdString() << " kind "
                                             << list->tabTypeNum() << ": " << shown.join(',').toStdString();
    }
};

TEST_F(SidebarTablesTest, TheTablesAreMadeUnshownAndServeTheListsInTwentyFivePointRows) {
    ASSERT_TRUE(folders() && followed());
    EXPECT_TRUE(folders()->isHidden());
    EXPECT_TRUE(followed()->isHidden());
    EXPECT_EQ(followed()->property("tag").toInt(), 2222);
    EXPECT_FALSE(tables()->isFollowTable(folders()));
    // Not among the window's pages: the catalogue list stays the top.
    EXPECT_EQ(home->topmostView(), home->rightListview());

    const struct {
        TableView* table;
        QString identifier;
        QStringList titles;
    } cases[] = {
        {.table = folders(), .identifier = "groupcellID", .titles = {"喜欢的字体", "海报"}},
        {.table = followed(), .identifier = "followcellID", .titles = {"温柔手写"}},
    };
    // Rows are served even though the tables are hidden. At 25 points a row, the two folders must
    // give a content height of 50 and the single collection 25.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.identifier.toStdString());
        EXPECT_EQ(tables()->numberOfRowsInTableView(c.table), c.titles.size());
        EXPECT_EQ(c.table->contentHeight(), 25 * c.titles.size());
        for (int row = 0; row < c.titles.size(); ++row) {
            std::unique_ptr<QWidget> cell(tables()->viewForRow(c.table, row));
            auto* groupCell = qobject_cast<KXHomeGroupCell*>(cell.get());
            ASSERT_NE(groupCell, nullptr);
            EXPECT_EQ(RecyclingScrollArea::viewIdentifier(groupCell), c.identifier);
            // The stored title and the label's text are checked apart, because the first could be
            // right while the label shows something else.
            EXPECT_EQ(groupCell->title(), c.titles[row]);
            EXPECT_EQ(groupCell->titleLabel()->text(), c.titles[row]);
        }
    }
}

// Follows one highlight through three owners: a followed row, a folder row and a navigation entry.
// At most one of them may look selected at a time, although each table keeps a selection of its
// own.
TEST_F(SidebarTablesTest, AClickShowsTheRowsFontsAndTheHighlightMovesBetweenTheTables) {
    // A page over the list and its entry selected: the click takes both away.
    touch(Id::recommend);
    ASSERT_EQ(topIdentifier(), Id::recommend);

    click(followed(), 0);
    EXPECT_EQ(home->topmostView(), home->rightListview());
    EXPECT_EQ(home->selectedTabView(), nullptr);
    // These two values are static, shared by the class rather than kept per table; together they
    // tell which row was clicked last and in which table.
    EXPECT_EQ(KXHomeSidebarTables::lastClickedRow(), 0);
    EXPECT_TRUE(KXHomeSidebarTables::lastClickedInFollowTable());
    EXPECT_TRUE(highlighted(followed(), 0));
    // The collection's own font records, as the service sent them.
    EXPECT_TRUE(listShows("502", {9001, 9002}));

    // A folder row: the followed row loses the highlight, the folder row has it;
    // the folder's fonts come from the catalogue.
    folders()->selectRow(-1);
    click(folders(), 1);
    EXPECT_FALSE(KXHomeSidebarTables::lastClickedInFollowTable());
    // Nothing in the test deselects the followed row. It loses the highlight because the last
    // click was in the other table, so the selection alone does not decide how a cell is drawn.
    EXPECT_FALSE(highlighted(followed(), 0));
    EXPECT_TRUE(highlighted(folders(), 1));
    EXPECT_FALSE(highlighted(folders(), 0));
    EXPECT_TRUE(listShows("7002", {301}));

    // A navigation entry selected again: no row is drawn highlighted.
    touch(Id::cloud);
    EXPECT_FALSE(highlighted(folders(), 1));
    // A click with no row selected does nothing more than take the pages off.
    folders()->selectRow(-1);
    tables()->tableViewCellClick(folders());
    // A click on a real row would have cleared the selected entry, as the first click above did;
    // that it stays shows the handler stopped at the missing row.
    EXPECT_EQ(selected(), Id::cloud);
}

// Runs a table of cases in one window. Each case has an action and a check, and the loop at the
// end puts the shared state back before each, so a case can be added or moved without regard to
// its neighbours.
TEST_F(SidebarTablesTest, TheFolderMenusAndTheNewFolder) {
    const struct {
        const char* name;
        std::function<void()> act;
        std::function<void()> check;
    } cases[] = {
        {.name = "delete the default folder: refused",
         .act = [&] { choose(folders(), 0, "删除分组"); },
         .check =
             [&] {
                 // The refusal is a warning in the alert and nothing else: the confirming dialog
                 // must not even be made.
                 EXPECT_EQ(hudText(), "默认分组不支持修改");
                 EXPECT_EQ(MLHudAlert::shared().alertType(), MLHudAlert::Warning);
                 EXPECT_EQ(home->findChild<KXDeleteGroupView*>(), nullptr);
             }},
        {.name = "rename the default folder: refused",
         .act = [&] { choose(folders(), 0, "分组重命名"); },
         .check =
             [&] {
                 EXPECT_EQ(hudText(), "默认分组不支持修改");
                 EXPECT_EQ(home->findChild<KXFontGroupCreate*>(), nullptr);
             }},
        {.name = "delete a folder: then the default folder is shown",
         .act =
             [&] {
                 // Clears the selection, so that row 0 can become selected later only through the
                 // handler that follows the deletion.
                 folders()->selectRow(-1);
                 choose(folders(), 1, "删除分组");
             },
         .check =
             [&] {
                 auto* dialog = home->findChild<KXDeleteGroupView*>();
                 ASSERT_NE(dialog, nullptr);
                 EXPECT_EQ(dialog->groupID(), "7002");
                 EXPECT_EQ(dialog->geometry(), home->rect());
                 dialog->sureBtnClick();
                 // The success message marks the moment the answer was handled and the delay of
                 // 500 ms began. That delay runs on the fixture's clock: after 499 ms nothing may
                 // have changed, and one more makes it fire.
                 ASSERT_TRUE(waitUntil([&] { return hudText() == "删除成功"; }));
                 EXPECT_EQ(standin->lastRequest("deleCollect")->form.value("id").toString(), "7002");
                 // Not at once: the default folder's row is selected only when the delay is over.
                 clock.advance(499);
                 EXPECT_NE(folders()->selectedRow(), 0);
                 EXPECT_NE(home->rightListview()->groupID(), "7001");
                 clock.advance(1);
                 EXPECT_EQ(folders()->selectedRow(), 0);
                 EXPECT_TRUE(listShows("7001", {101}));  // one family
             }},
        {.name = "rename a folder: its name and id in the dialog, the list unchanged",
         .act = [&] { choose(folders(), 1, "分组重命名"); },
         .check =
             [&] {
                 auto* dialog = home->findChild<KXFontGroupCreate*>();
                 ASSERT_NE(dialog, nullptr);
                 EXPECT_EQ(dialog->title(), "海报");
                 EXPECT_EQ(dialog->groupid(), "7002");
                 dialog->showTF()->setText("新海报");
                 dialog->sureClick();
                 ASSERT_TRUE(waitUntil([&] { return !standin->requests("modifyCollect").isEmpty(); }));
                 EXPECT_EQ(standin->lastRequest("modifyCollect")->form.value("id").toString(), "7002");
                 // Waits until the answer has been dealt with. Without this the next check could
                 // pass simply because the answer had not arrived yet.
                 testing_support::standinAnswersHandled(standin.server(), "modifyCollect");
                 EXPECT_EQ(tables()->groupArray(), kFolders);
             }},
        {.name = "no title: a new folder, not a rename",
         .act = [&] { tables()->addNewGroupByTitle(QString()); },
         .check =
             [&] {
                 // Both uses share one dialog class; an empty group id is what makes it create a
                 // folder instead of renaming one.
                 auto* dialog = home->findChild<KXFontGroupCreate*>();
                 ASSERT_NE(dialog, nullptr);
                 EXPECT_TRUE(dialog->groupid().isEmpty());
             }},
        {.name = "a new folder from the column goes to the end of both lists",
         .act = [&] { tables()->newgroupClick(); },
         .check =
             [&] {
                 auto* dialog = home->findChild<KXFontGroupCreate*>();
                 ASSERT_NE(dialog, nullptr);
                 EXPECT_TRUE(dialog->groupid().isEmpty());
                 dialog->showTF()->setText("标题字");
                 dialog->sureClick();
                 ASSERT_TRUE(waitUntil([&] { return tables()->groupArray().size() == 3; }));
                 EXPECT_EQ(tables()->groupArray().last().toMap().value("id").toInt(), 303);
                 EXPECT_EQ(tables()->groupArray().last().toMap().value("tag_name").toString(), "标题字");
                 // The user's list and the tables' list have to stay equal, or the new folder
                 // would be missing wherever the other one is read.
                 EXPECT_EQ(homeUser().groupsInfo(), tables()->groupArray());
             }},
    };
    // Folders, alert and recorded requests are reset before each action, since the checks ask for
    // the last request and the current message and would otherwise accept those of the case
    // before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        homeUser().setGroupsInfo(kFolders);
        if (MLHudAlert::exists()) MLHudAlert::shared().dismiss();
        standin->clearRequests();
        c.act();
        c.check();
        // A dialog left open would be the one findChild returns in the next case, or would break a
        // check that none exists.
        for (QWidget* dialog : home->findChildren<KXCollectionDialog*>()) delete dialog;
    }
}

// Unfollowing does not edit the list in place: an accepted request makes the program fetch the
// followed collections again, while a refused one must leave the list as it is and fetch nothing.
TEST_F(SidebarTablesTest, UnfollowingFetchesTheFollowedCollectionsAgainAndDetailsOpenTheCollection) {
    const struct {
        const char* name;
        StandinReply answer;
        bool refetched;
    } cases[] = {
        {.name = "accepted", .answer = StandinReply{}, .refetched = true},
        {.name = "refused", .answer = StandinReply::error(10001, "稍后再试"), .refetched = false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        standin->clearRequests();
        standin->scriptAnswer("followCollect", c.answer);
        // Answers a new fetch with an empty list, so whether one took place can be read from
        // followsArray: empty after it, kFollowed without it.
        standin->scriptAnswer("getMyCollect", StandinReply{.data = QVariantMap{{"follow", QVariantList{}}}});
        choose(followed(), 0, "取消关注");
        ASSERT_TRUE(waitUntil([&] { return !standin->requests("followCollect").isEmpty(); }));
        EXPECT_EQ(standin->lastRequest("followCollect")->form.value("collect_id").toString(), "502");
        EXPECT_EQ(standin->lastRequest("followCollect")->form.value("type").toString(), "0");
        EXPECT_EQ(KXGlobalDataBase::sharedKXGlobalDataBase().currentModule(), "添加/取消收藏错误");
        if (c.refetched) {
            ASSERT_TRUE(waitUntil([&] { return homeUser().followsArray().isEmpty(); }));
        } else {
            // Nothing visible follows a refusal, so the test waits for the answer to be handled
            // before it claims that no fetch came after it.
            testing_support::standinAnswersHandled(standin.server(), "followCollect");
            EXPECT_TRUE(standin->requests("getMyCollect").isEmpty());
            EXPECT_EQ(homeUser().followsArray(), kFollowed);
        }
        // The accepted case has emptied the list; without this the next case would have no row to
        // right-click.
        homeUser().setFollowsArray(kFollowed);
        standin->clearScripts();
    }

    // Details: the collection's page beside the column, made once and kept; the row selected.
    choose(followed(), 0, "查看详情");
    auto* page = qobject_cast<KXHomeRecomDetailView*>(home->topmostView());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page, tables()->recomDetailView());
    ASSERT_TRUE(page->userinfoDic());
    EXPECT_EQ(page->userinfoDic()->value("id").toInt(), 502);
    // The page begins at 56, where the column ends: the unfolded table below is given the same
    // width of 56.
    EXPECT_EQ(page->geometry(), QRect(56, 0, 310, home->height()));
    EXPECT_EQ(followed()->selectedRow(), 0);
    // Choosing the details a second time must reuse the page; the count would be 2 if each choice
    // made its own.
    choose(followed(), 0, "查看详情");
    EXPECT_EQ(home->findChildren<KXHomeRecomDetailView*>().size(), 1);
}

// Each call to focusExpandAction toggles the followed table and, when signed in, also asks the
// service for new follows. Folding does not wait for that answer, so the height comes from the
// collections known at the time of the call, and the test goes through unfold, fold, unfold and
// signed out.
TEST_F(SidebarTablesTest, TheExpandActionChecksForNewFollowsSignedInAndFoldsOrUnfolds) {
    // The stored version is what the check sends along, so the same 12 is looked for in the
    // request further down.
    UserDefaults::standard().setValue(KXDefaultsKey::collect_version, QStringLiteral("12"));
    // New follows on the service: seven collections now.
    QVariantList seven;
    for (int i = 0; i < 7; ++i)
        seven << QVariantMap{
            {"id", 600 + i}, {"tag_name", QString::number(i)}, {"collect_name", QString::number(i)}};
    // Neither answer is scripted for all times, so they serve the first check and its fetch; the
    // second check gets the service's usual answer, which reports nothing new.
    standin->scriptAnswer("checkCollectUpdate", StandinReply{.data = QVariantMap{{"is_new", 1}}});
    standin->scriptAnswer("getMyCollect", StandinReply{.data = QVariantMap{{"follow", seven}}});
    // Both entries are measured before anything unfolds, to have fixed positions to compare with.
    // QRect::bottom() is the last row inside the entry, so bottom() + 1 is the first row below it,
    // where the table starts.
    const QRect focusEntry = home->entry(Id::myFocus)->geometry();
    const QRect foldersEntry = home->fontManagerBtn()->geometry();
    // Folded under the followed entry at first.
    EXPECT_EQ(followed()->geometry(), QRect(0, focusEntry.bottom() + 1, 56, 0));

    // Unfolded at the height of the one collection known so far.
    tables()->focusExpandAction();
    EXPECT_EQ(followed()->geometry(), QRect(0, focusEntry.bottom() + 1, 56, 25));
    EXPECT_EQ(folders()->geometry(), QRect(0, foldersEntry.bottom() + 1, 56, 0));
    // A folded table has height 0 but still knows its rows, so its content height stays at 2 * 25
    // = 50.
    EXPECT_EQ(folders()->contentHeight(), 2 * 25);
    EXPECT_EQ(home->fontManagerBtn()->geometry(), foldersEntry);
    ASSERT_TRUE(waitUntil([&] { return !standin->requests("checkCollectUpdate").isEmpty(); }));
    EXPECT_EQ(standin->lastRequest("checkCollectUpdate")->form.value("collect_version").toString(), "12");
    EXPECT_EQ(KXGlobalDataBase::sharedKXGlobalDataBase().currentModule(), "合集检测更新错误");
    EXPECT_EQ(KXGlobalDataBase::sharedKXGlobalDataBase().error_tag(), "合集字体更新");
    // The followed collections' pop-up, freshly fetched.
    ASSERT_TRUE(waitUntil([&] { return home->findChild<KXGroupExtendView*>() != nullptr; }));
    EXPECT_EQ(home->findChild<KXGroupExtendView*>()->dataA(), seven);
    EXPECT_EQ(tables()->followArray(), seven);

    // Again: folded; nothing new this time, no fetch.
    delete home->findChild<KXGroupExtendView*>();
    standin->clearRequests();
    tables()->focusExpandAction();
    EXPECT_EQ(followed()->height(), 0);
    ASSERT_TRUE(waitUntil([&] { return !standin->requests("checkCollectUpdate").isEmpty(); }));
    // The absence of a fetch says something only once the check's answer has been handled.
    testing_support::standinAnswersHandled(standin.server(), "checkCollectUpdate");
    EXPECT_TRUE(standin->requests("getMyCollect").isEmpty());

    // Seven and more scroll in 150 points.
    standin->clearRequests();
    tables()->focusExpandAction();
    // Seven rows need 7 * 25 = 175 points, more than the limit of 150, so the table stops at 150
    // and the rest is reached by scrolling.
    EXPECT_EQ(followed()->height(), 150);
    EXPECT_EQ(followed()->contentHeight(), 7 * 25);
    // Lets this check arrive before the sign-out; arriving after the requests are cleared below,
    // it would look like one sent while signed out.
    ASSERT_TRUE(waitUntil([&] { return !standin->requests("checkCollectUpdate").isEmpty(); }));

    // Signed out: no check, and no tables to fold.
    homeUser().setIslogin(false);
    KXHomeNotification::post(KXHomeNotification::loginOutPayload());
    // The sign-out has removed the table by the time the notification call returns; no event loop
    // runs in between.
    ASSERT_EQ(followed(), nullptr);
    standin->clearRequests();
    tables()->focusExpandAction();
    testing_support::requestsSentSoFarAnswered();
    EXPECT_TRUE(standin->requests("checkCollectUpdate").isEmpty());
}

// Every operation is called with null arguments after the tables are gone. The row clicked and the
// menu asked for beforehand leave a remembered row behind, so the handlers are tested with stale
// state and not just with none.
TEST_F(SidebarTablesTest, WithTheTablesGoneEveryOperationDoesNothingHarmful) {
    // A row clicked and a menu used while signed in, then the sign-out takes the tables.
    click(followed(), 0);
    tables()->menuForRow(folders(), 1);
    KXHomeNotification::post(KXHomeNotification::loginOutPayload());
    ASSERT_EQ(folders(), nullptr);
    ASSERT_EQ(followed(), nullptr);
    testing_support::requestsSentSoFarAnswered();  // what was sent before has arrived
    standin->clearRequests();
    // Compared with the subviews at the end, so any page, dialog or overlay that an operation adds
    // to or takes from home is noticed.
    const QList<QWidget*> before = home->subviews();

    tables()->tableViewCellClick(nullptr);
    tables()->deleteGroupAction(nullptr);
    tables()->renameGroupAction(nullptr);
    tables()->addNewGroupByTitle(QStringLiteral("分组重命名"));
    tables()->canceFollowAction(nullptr);
    tables()->detailFollowAction(nullptr);
    tables()->focusExpandAction();
    tables()->extendViewClicks();
    // Longer than the 500 ms after a deletion and the one second of the help overlay, so a delayed
    // step started by mistake would have run before the checks.
    clock.advance(2000);
    testing_support::requestsSentSoFarAnswered();
    EXPECT_EQ(home->subviews(), before);
    EXPECT_TRUE(standin->requests("followCollect").isEmpty());
    EXPECT_TRUE(standin->requests("checkCollectUpdate").isEmpty());
    EXPECT_EQ(hudText(), QString());
    EXPECT_EQ(tables()->menuForRow(nullptr, 0), nullptr);

    // Signed out, a new folder asks for the sign-in first.
    tables()->newgroupClick();
    EXPECT_TRUE(home->loginWindow());
    EXPECT_EQ(home->findChild<KXFontGroupCreate*>(), nullptr);
}

TEST_F(SidebarTablesTest, TheHelpOverlayGoesOneSecondAfterItsClick) {
    auto* overlay = new QWidget(home);
    overlay->setGeometry(home->rect());
    overlay->show();
    QPointer<QWidget> watched(overlay);
    tables()->setExtendView(overlay);
    tables()->extendViewClicks();
    // One millisecond short of the second, the overlay must still be a child of home; the next
    // advance completes it.
    clock.advance(999);
    EXPECT_EQ(overlay->parentWidget(), home.data());
    clock.advance(1);
    // Either end is accepted: the overlay deleted, which clears the QPointer, or only detached
    // from its parent.
    EXPECT_TRUE(!watched || !watched->parentWidget());
}

// Adding a font to a new folder takes two requests, addLike and then getMyTag. The cases fail the
// first, then the second, then neither, and each must leave its own statement in the log,
// recognised by how it begins.
TEST_F(SidebarTablesTest, AddingAFontToANewFolderLogsEachAnswerAndFailureWithItsDetails) {
    KXMLogManager::start();
    // The log level belongs to the whole process; it is kept here and put back at the end together
    // with the removal of the capture.
    const unsigned level = KXMLogManager::logLevel();
    auto capture = std::make_shared<LogCapture>();
    KXMLogManager::sharedInstance().addLogger(capture);
    // Adds the debug flag to the current level, so whatever was logged before is still logged.
    KXMLogManager::sharedInstance().switchLogLevel(level | KXLogFlagDebug);
    const struct {
        const char* failing;  // the request answered 500, or none
        const char* prefix;
        QStringList details;
    } cases[] = {
        {"addLike", "---------错误", {"statusCode", "500", "addLike"}},
        {"getMyTag", "---------172错误", {"statusCode", "500", "getMyTag"}},
        {nullptr, "---------172最后信息", {"errcode", "tag"}},
    };
    // Counts the folders made, so the dialogs get the titles 标题字1, 标题字2 and 标题字3 and no two cases
    // ask for the same name.
    int folder = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix);
        standin->clearRequests();
        standin->clearScripts();
        if (c.failing)
            standin->scriptAnswer(c.failing, StandinReply::status(500), StandinServer::Times::Always);
        // Throws away what was logged so far, so that a line from an earlier case cannot match.
        capture->taken();

        // A new folder for a font, as the add-to-folder popover asks for it.
        KXNotificationCenter::defaultCenter().post(
            QStringLiteral("createNewGroup"), nullptr,
            QVariantMap{{"fontid", "101"}, {"rowNum", 0}, {"tagid", ""}});
        // Held in a QPointer because the dialog may delete itself when its request is done; the
        // delete at the end of the case then acts on null and does nothing.
        QPointer<KXFontGroupCreate> dialog = home->findChild<KXFontGroupCreate*>();
        ASSERT_NE(dialog, nullptr);
        dialog->showTF()->setText(QStringLiteral("标题字%1").arg(++folder));
        dialog->sureClick();
        ASSERT_TRUE(waitUntil([&] { return !standin->requests("addLike").isEmpty(); }));
        QString logged;
        // Each try flushes the log and takes only the lines that came since the last one. The
        // match is kept outside the lambda, because a line once taken is not returned again.
        EXPECT_TRUE(waitUntil([&] {
            KXMLogManager::sharedInstance().flush();
            for (const QString& line : capture->taken())
                if (line.startsWith(QString::fromUtf8(c.prefix))) logged = line;
            return !logged.isEmpty();
        }));
        for (const QString& detail : c.details) EXPECT_TRUE(logged.contains(detail)) << logged.toStdString();
        delete dialog;
    }

    KXMLogManager::sharedInstance().removeLogger(capture);
    KXMLogManager::sharedInstance().switchLogLevel(level);
}

// Draws a plain and a chosen row on a dark column once per look, checks layout and colours in each
// picture, and finally compares the two pictures pixel by pixel. The bool serves as index: day is
// shots[0], night shots[1].
TEST_F(SidebarTablesTest, TheRowLooksTheSameByDayAndByNight) {
    QImage shots[2];
    for (const bool night : {false, true}) {
        KXThemeManager::themeManager().setIsNight(night);
        QWidget column;
        // Without this the widget would not paint its palette's window colour, and the rows would
        // lie on an unknown background.
        column.setAutoFillBackground(true);
        QPalette p = column.palette();
        p.setColor(QPalette::Window, QColor(47, 47, 49));
        column.setPalette(p);
        column.resize(120, 50);
        auto* plain = new KXHomeGroupCell(&column);
        plain->setGeometry(0, 0, 120, 25);
        auto* chosen = new KXHomeGroupCell(&column);
        chosen->setGeometry(0, 25, 120, 25);
        chosen->setTitle("一个很长很长很长的收藏夹名字");
        chosen->setSelected(true);
        column.show();
        testing_support::timersStartedBeforeFired(0);  // laid out
        // The plain cell is never given a title, so this is the text a new cell starts with.
        EXPECT_EQ(plain->titleLabel()->text(), "疾风知劲草");
        const QRect label = plain->titleLabel()->geometry();
        EXPECT_EQ(label.left(), 7);
        // QRect::right() is the last column inside, hence the extra 1: with an inset of 10 the
        // label ends at 109 and covers 7 to 109.
        EXPECT_EQ(label.right(), 120 - 10 - 1);
        // Avoids halves by doubling: a label of height 17 at top 4 gives 2 * 4 + 17 - 25 = 0. With
        // an even height the spare space is odd, as 18 at top 3 gives -1, so a difference of 1 is
        // allowed.
        EXPECT_LE(std::abs(2 * label.top() + label.height() - 25), 1) << "centred vertically";
        shots[night] =
            testing_support::screenshot(&column, night ? "sidebar-rows-night" : "sidebar-rows-day");
        ASSERT_FALSE(shots[night].isNull());
        const QImage& shot = shots[night];
        EXPECT_EQ(shot.pixelColor(2, 2), QColor(47, 47, 49));
        // White at 0.2 over the column.
        const QColor band = shot.pixelColor(2, 27);
        // The point (2, 27) is 2 points into the second row and left of its text. Red is 47 + 0.2
        // * (255 - 47) = 88.6 and blue 49 + 0.2 * (255 - 49) = 90.2, rounded to 89 and 90, with 2
        // to spare for rounding while painting.
        EXPECT_NEAR(band.red(), 89, 2);
        EXPECT_NEAR(band.blue(), 90, 2);
        // Grey text on the plain row, white text on the chosen one, none in the insets.
        int plainLightest = 0, chosenLightest = 0, inInsets = 0;
        for (int x = 0; x < 120; ++x)
            for (int y = 3; y < 22; ++y) {
                // Reads the same spot in both rows, as the chosen row lies 25 below the plain one.
                const int a = shot.pixelColor(x, y).lightness(), b = shot.pixelColor(x, y + 25).lightness();
                // The insets are the columns outside the label, 0 to 6 and 110 to 119. The bare
                // backgrounds have a lightness of about 48 and 89, so values above 60 and 110 can
                // only be text running out of the label, which the overlong title would do if it
                // were not cut.
                if (x < 7 || x >= 110) inInsets += (a > 60) + (b > 110);
                plainLightest = std::max(plainLightest, a);
                chosenLightest = std::max(chosenLightest, b);
            }
        EXPECT_EQ(inInsets, 0);
        EXPECT_GT(plainLightest, 120);
        // The upper bound tells grey from white. The lightest pixel is used because the edges of
        // letters are blended with the background and come out darker than the text colour.
        EXPECT_LT(plainLightest, 190);
        EXPECT_GT(chosenLightest, 230);
    }
    EXPECT_EQ(shots[0], shots[1]);
    KXThemeManager::themeManager().setIsNight(true);
}

}  // namespace
