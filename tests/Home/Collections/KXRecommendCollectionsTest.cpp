// The recommended collections and a collection's detail page against the
// stand-in: the list and what a signed-in user fetches besides, the counters,
// opening a collection, its header, following (also when signed out first),
// the theme while a detail page is open, activating a font of the collection,
// and how the pages look.

#include "Home/Collections/KXHomeRecomDetailCell.h"
#include "Home/Collections/KXHomeRecomDetailTopCell.h"
#include "Home/Collections/KXHomeRecomDetailView.h"
#include "Home/Collections/KXHomeRecommendCell.h"
#include "Home/Collections/KXHomeRecommendView.h"
#include "KXCollectionsTestSupport.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/Paths/KXPaths.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "ServiceCore/FontsCore/KXFontPathsFile.h"
#include "ServiceCore/FontsCore/KXFontTransfers.h"
#include "ServiceCore/FontsCore/KXFontsCore.h"
#include "ServiceCore/NetCore/KXHomeNotification.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/HomeList/KXHomeListTopView.h"
#include "standin/StandinServer.h"
#include "support/LaterMarkers.h"
#include "support/StandinAnswersHandled.h"
#include "support/TestFonts.h"
#include "support/TestScreenshot.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QTest>

using namespace testing_support;
using namespace collections_test;

namespace {

// Appends a word for each delegate call in the order received, so a test compares one list and a
// missing, extra or misplaced call fails the same check.
class Owner : public KXHomeRecommendViewDelegate {
  public:
    void loginClick() override { calls << "login"; }
    void KXMemberListViewOpenMemberClick() override { calls << "member"; }
    QStringList calls;
};

class RecommendTest : public ::testing::Test {
  protected:
    // The user, the defaults and the theme are shared by the whole process, so each test starts by
    // putting them back: signed out, nothing followed, no folders. A test that needs a signed-in
    // user calls signIn(true) before it opens its page.
    void SetUp() override {
        ASSERT_TRUE(standin.isRunning());
        installCollectionCatalogue();
        signIn(false);
        user().setFollowsArray({});
        user().setGroupsInfo({});
        UserDefaults::standard().setValue(KXDefaultsKey::the, QStringLiteral("0"));
        KXThemeManager::themeManager().setIsNight(true);
        window.resize(310, 680);
        window.show();
    }
    void TearDown() override {
        // Tests register observers under this fixture, with lambdas that hold references to their
        // own locals. Those locals are gone once the test body returns, so the observers must go
        // before anything else posts.
        KXNotificationCenter::defaultCenter().removeObserver(this);
        KXThemeManager::themeManager().setIsNight(true);
    }

    // The window owns the page. A test may delete the page earlier, otherwise it goes with the
    // window. The page shows the list only after its fetch is answered, so callers wait for the
    // rows.
    KXHomeRecommendView* openPage() {
        auto* page = new KXHomeRecommendView(&window);
        page->setDelegate(&owner);
        page->setGeometry(window.rect());
        page->show();
        return page;
    }
    // A detail page of the stand-in's first collection with its fonts loaded.
    KXHomeRecomDetailView* openDetail(const QVariantMap& record) {
        auto* detail = new KXHomeRecomDetailView(&window);
        detail->setGeometry(window.rect());
        detail->show();
        detail->setInfoDic(record);
        EXPECT_TRUE(waitUntil([&] { return detail->groupDataA().size() == 3; }));
        return detail;
    }
    QVariantMap collection(int index = 0) {
        return defaultAnswerOf(standin.server(), "getCollectList")
            .value("quorvel_data")
            .toMap()
            .value("collection")
            .toList()
            .at(index)
            .toMap();
    }
    // The type of each follow request in the order sent, \"1\" for follow and \"0\" for unfollow;
    // its length therefore also tells how many requests went out.
    QList<QString> followTypes() {
        QList<QString> types;
        for (const StandinRequest& r : standin->requests("followCollect"))
            types << r.form.value("type").toString();
        return types;
    }

    ScopedStandin standin;
    ServicesRecorder services;
    Owner owner;
    QWidget window;
};

}  // namespace

// The two counters have different limits, and each limit itself is still shown in full: 99 follows
// read \"99\" and 100 read \"99+\", while 9999 visits read \"9999\" and 10000 read \"9999+\".
TEST_F(RecommendTest, CountersCapAtTheirLimits) {
    // Each limit is tried on both sides, and the values just past it also as text, since a record
    // may hold its counters as numbers or as strings.
    const struct {
        QVariant value;
        QString visits, follows;
    } cases[] = {
        {.value = 99, .visits = "99", .follows = "99"},
        {.value = 100, .visits = "100", .follows = "99+"},
        {.value = "100", .visits = "100", .follows = "99+"},
        {.value = 9999, .visits = "9999", .follows = "99+"},
        {.value = 10000, .visits = "9999+", .follows = "99+"},
        {.value = "10000", .visits = "9999+", .follows = "99+"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KXHomeRecommendCell::visitsText(c.value), c.visits) << c.value.toString().toStdString();
        EXPECT_EQ(KXHomeRecommendCell::followText(c.value), c.follows) << c.value.toString().toStdString();
    }
    // The same rules through a whole record: the number 12000 is past the visits limit and gives
    // \"9999+\", the string \"7\" is below the follow limit and stays as it is.
    KXHomeRecommendCell card;
    card.setDataDic(
        {{"visits", 12000}, {"follow_num", "7"}, {"collect_name", "海报"}, {"user_name", "字体君"}});
    EXPECT_EQ(card.wantedBtn()->title(), "9999+");
    EXPECT_EQ(card.collectionBtn()->title(), "7");
    EXPECT_EQ(card.titleLabel()->text(), "海报");
}

TEST_F(RecommendTest, SignedOutOnlyTheListIsFetchedAndCardsShowIt) {
    KXHomeRecommendView* page = openPage();
    ASSERT_TRUE(waitUntil([&] { return page->groupDataA().size() == 2; }));
    standinAnswersHandled(standin.server());  // what the list's answer would ask next has come
    EXPECT_EQ(standin->requests("getCollectList").size(), 1);
    EXPECT_TRUE(standin->requests("getMyCollect").isEmpty());
    EXPECT_TRUE(standin->requests("getMyTag").isEmpty());
    // Rows count from 0, so row 1 is the second collection of the list, 502.
    auto* card = qobject_cast<KXHomeRecommendCell*>(page->tableview()->viewAtRow(1));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->titleLabel()->text(), "温柔手写");
    EXPECT_EQ(card->authorNameLabel()->text(), "小楷");
    EXPECT_EQ(card->wantedBtn()->title(), "860");
    EXPECT_EQ(card->collectionBtn()->title(), "21");

    // A refused list leaves the page as it was.
    standin->scriptAnswer("getCollectList", StandinReply::error(500, "busy"));
    page->setUPData();
    // Waiting for two rows would prove nothing here, as they are there already. The refused answer
    // has to be handled first; only then does an unchanged count mean that the page kept its list.
    standinAnswersHandled(standin.server(), "getCollectList");
    EXPECT_EQ(page->groupDataA().size(), 2);
}

// The list page stores the followed collections and the folders with the user, and the detail page
// reads its follow state and collected marks from there. Both must have arrived before a card is
// opened, hence the wait on the two lists first.
TEST_F(RecommendTest, SignedInTheFollowedCollectionsAndFoldersAreStoredForTheDetailPages) {
    signIn(true);
    KXHomeRecommendView* page = openPage();
    ASSERT_TRUE(
        waitUntil([&] { return user().followsArray().size() == 1 && user().groupsInfo().size() == 2; }));
    // value(0) gives an empty request when none was sent, so a missing fetch fails the comparison
    // instead of stopping the run.
    EXPECT_EQ(standin->requests("getMyCollect").value(0).form.value("type"), "1");

    // A click on a card opens its collection; 502 is followed, 1003 is in a folder.
    ASSERT_TRUE(waitUntil([&] { return page->groupDataA().size() == 2; }));
    // The click handler takes the row from the table's selection, so the row is selected before
    // the handler is called.
    page->tableview()->selectRow(1);
    page->tablecellClick(page->tableview());
    auto* detail = page->findChild<KXHomeRecomDetailView*>();
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->geometry(), page->rect());
    EXPECT_EQ(detail->infoDic().value("id").toInt(), 502);
    ASSERT_TRUE(waitUntil([&] { return detail->groupDataA().size() == 3; }));
    const StandinRequest info = *standin->lastRequest("getCollectInfo");
    EXPECT_EQ(info.form.value("id"), "502");
    EXPECT_EQ(info.form.value("source"), "0");
    timersStartedBeforeFired(0);  // laid out
    ASSERT_NE(detail->topCell(), nullptr);
    EXPECT_TRUE(detail->topCell()->attentionBtn()->isChecked());
    // The collection's order is kept: 1001, 1003, 1002; 1003 carries the collected mark.
    QList<int> ids;
    for (const auto& f : detail->groupDataA()) ids << f->fontid;
    EXPECT_EQ(ids, QList<int>({1001, 1003, 1002}));
    // Row 0 of the detail table is the header, so the fonts start at row 1: row 2 is the second
    // font, 1003, the one in a folder.
    auto* row = qobject_cast<KXHomeListTableCellView*>(detail->detailTableView()->viewAtRow(2));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->cellType(), 2u);
    EXPECT_TRUE(row->model()->isCollected);

    // With no row selected a click opens nothing more.
    detail->backBtnClick();
    // The selection outlives the detail page. Without clearing it, the next click would open
    // collection 502 again.
    page->tableview()->deselectAll();
    page->tablecellClick(page->tableview());
    timersStartedBeforeFired(0);  // a page the click opened would be there
    // Zero also covers the page closed just before: going back must have taken it out of the list
    // page.
    EXPECT_EQ(page->findChildren<KXHomeRecomDetailView*>().size(), 0);
}

// The address comes from the stored defaults and is read at the click, so each case only stores a
// new one. Just http and https addresses are handed on; an empty one or another scheme does
// nothing at all.
TEST_F(RecommendTest, TheLinkOpensOnlyWebAddressesAndSearchAndMembershipReachTheirOwners) {
    KXHomeRecommendView* page = openPage();
    const struct {
        QString address;
        bool opens;
    } cases[] = {
        {.address = "https://example.com/my/collect", .opens = true},
        {.address = "http://example.com/c", .opens = true},
        {.address = "", .opens = false},
        {.address = "file:///etc/passwd", .opens = false},
        {.address = "javascript:alert(1)", .opens = false},
        {.address = "ftp://example.com/c", .opens = false},
    };
    for (const auto& c : cases) {
        // The whole list of calls is compared, so a call left from the previous address would fail
        // the next case.
        services.calls.clear();
        UserDefaults::standard().setValue(KXDefaultsKey::my_collect, c.address);
        page->upLoadBtnClick();
        EXPECT_EQ(services.calls, c.opens ? QStringList{"open:" + c.address} : QStringList{})
            << c.address.toStdString();
    }
    services.calls.clear();
    page->topView()->searchBlock();
    EXPECT_EQ(services.calls, QStringList{"search:1:0"});

    // A font row of a detail page asking for membership reaches the owner's membership flow.
    page->memberButtonClicked();
    EXPECT_EQ(owner.calls, QStringList{"member"});
}

// Heights are compared with each other rather than with fixed numbers once there is a description,
// because they depend on the font in use. Only the header without a description has a known
// height, 372.
TEST_F(RecommendTest, TheHeaderFollowsTheRecord) {
    KXHomeRecomDetailTopCell header;
    QVariantMap record = collection(0);
    record.remove("collect_desc");
    EXPECT_EQ(KXHomeRecomDetailTopCell::heightForRecord(record), 372);
    record.insert("collect_desc", "适合海报的大标题字体");
    const double oneLine = KXHomeRecomDetailTopCell::heightForRecord(record);
    EXPECT_GT(oneLine, 372);
    // 7 characters repeated 20 times make 140, too many for one line, so the height must grow by
    // more than two line spacings.
    record.insert("collect_desc", QString("很长的描述文字").repeated(20));
    const double lines = KXHomeRecomDetailTopCell::heightForRecord(record);
    EXPECT_GT(lines, oneLine + 2 * KXLineSpacedLabel::kLineSpacing);
    // A wrapped text can measure to a fraction of a point; the height is rounded up to a whole one
    // so that the last line isn't cut.
    EXPECT_EQ(lines, std::ceil(lines));

    // The full record goes in first, as the check of the short date below depends on the date this
    // call leaves in the label.
    header.setDataDic(record);
    EXPECT_EQ(header.titleLabel()->text(), "海报标题字");
    EXPECT_EQ(header.timeLabel()->text(), "2023-03-02");
    EXPECT_EQ(header.groupDetailLabel()->text(), "字体 3 · 关注 56 · 浏览 1280");
    EXPECT_EQ(header.detailContentLabel()->textColor(), QColor(72, 72, 72));
    record.insert("add_time", "2023-03-0");  // too short: the date stays
    header.setDataDic(record);
    EXPECT_EQ(header.timeLabel()->text(), "2023-03-02");

    // The signed-in user's own collection shows no follow button, whatever is followed.
    signIn(true);
    // The user follows 501 and, through user_id, also owns it. Ownership decides whether the
    // button is shown and the follow list whether it is checked, so it ends up hidden and checked
    // at once.
    user().setFollowsArray({QVariantMap{{"id", 501}}});
    KXHomeRecomDetailTopCell own;
    own.show();
    record.insert("user_id", "10086");
    own.setDataDic(record);
    EXPECT_TRUE(own.attentionBtn()->isHidden());
    EXPECT_TRUE(own.attentionBtn()->isChecked());
}

// The same record given through setUserinfoDic instead of setInfoDic marks the page as one of the
// user's own lists. The button is hidden from the start, not only after the fonts have loaded.
TEST_F(RecommendTest, APageOfTheUsersOwnListsShowsNoFollowButton) {
    auto* detail = new KXHomeRecomDetailView(&window);
    detail->setGeometry(window.rect());
    detail->show();
    detail->setUserinfoDic(collection(1));
    timersStartedBeforeFired(0);            // laid out
    ASSERT_NE(detail->topCell(), nullptr);  // the header shows before the fonts arrive
    EXPECT_TRUE(detail->topCell()->attentionBtn()->isHidden());
    EXPECT_TRUE(waitUntil([&] { return detail->groupDataA().size() == 3; }));
}

// A click switches the button and sends the request; the notice to other pages follows only when
// the service accepts it.
TEST_F(RecommendTest, FollowAndUnfollowSendTheirTypeAndAnnounceIt) {
    signIn(true);
    KXHomeRecomDetailView* detail = openDetail(collection(0));
    QList<QVariantMap> announced;
    KXNotificationCenter::defaultCenter().addObserver(
        "KXHomeRecomAttention", this, [&](const KXNotification& n) { announced << n.userInfo; });
    timersStartedBeforeFired(0);  // laid out
    KXBaseButton* follow = detail->topCell()->attentionBtn();
    ASSERT_FALSE(follow->isChecked());
    QTest::mouseClick(follow, Qt::LeftButton);
    // The second click waits for the first notice, so the two requests can't overlap and their
    // order is certain.
    ASSERT_TRUE(waitUntil([&] { return announced.size() == 1; }));
    QTest::mouseClick(follow, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return announced.size() == 2; }));
    EXPECT_EQ(followTypes(), QList<QString>({"1", "0"}));
    EXPECT_EQ(standin->lastRequest("followCollect")->form.value("collect_id"), "501");
    EXPECT_EQ(announced[0].value("groupState"), "1");
    EXPECT_EQ(announced[1].value("groupState"), "0");
    EXPECT_EQ(announced[0].value("groupID").toInt(), 501);

    // A refused follow announces nothing and the button keeps the click's state.
    standin->scriptAnswer("followCollect", StandinReply::error(300, "稍后再试"));
    QTest::mouseClick(follow, Qt::LeftButton);
    // A notice that doesn't come can't be waited for. The third request is awaited, then the
    // handling of its answer, and only then is the count of notices known to stay at two.
    ASSERT_TRUE(waitUntil([&] { return standin->requests("followCollect").size() == 3; }));
    standinAnswersHandled(standin.server(), "followCollect");
    EXPECT_EQ(announced.size(), 2);
    EXPECT_TRUE(follow->isChecked());
}

// A follow without a user is kept as a wish in the header and sent after sign-in. The wish is a
// single value, not a queue: two clicks ask for sign-in twice but leave one follow to send.
TEST_F(RecommendTest, AFollowAskedForWhileSignedOutIsSentOnceAfterSignIn) {
    KXHomeRecomDetailView* detail = openDetail(collection(0));
    timersStartedBeforeFired(0);  // laid out
    KXHomeRecomDetailTopCell* header = detail->topCell();
    KXBaseButton* follow = header->attentionBtn();
    QTest::mouseClick(follow, Qt::LeftButton);
    QTest::mouseClick(follow, Qt::LeftButton);  // asked twice while signed out
    EXPECT_EQ(services.calls, QStringList({"login", "login"}));
    // The button stays unchecked while the wish waits, because nothing has been followed yet; a
    // second click therefore asks for a follow again, not for an unfollow.
    EXPECT_FALSE(follow->isChecked());
    EXPECT_EQ(header->pendingFollow(), std::optional<bool>(true));
    requestsSentSoFarAnswered();
    EXPECT_TRUE(standin->requests("followCollect").isEmpty());

    // The user is signed in before the notice is posted, since the header's reaction to the notice
    // sends a request that needs one.
    signIn(true);
    KXHomeNotification::post(KXHomeNotification::loginMessagePayload({{"uid", 10086}}));
    ASSERT_TRUE(waitUntil([&] { return standin->requests("followCollect").size() == 1; }));
    // A later refresh of the user posts the same key: nothing more is sent.
    KXHomeNotification::post(KXHomeNotification::loginMessagePayload({{"uid", 10086}}));
    // Two waits in this order: first the notices reach the header, then whatever they made it send
    // is answered. The other way round, a second follow could leave after the check.
    timersStartedBeforeFired(0);  // the sign-in's notice reaches the header through the main queue
    standinAnswersHandled(standin.server(), "followCollect");
    EXPECT_EQ(followTypes(), QList<QString>({"1"}));
    EXPECT_TRUE(follow->isChecked());
    // Sending uses up the wish, which is why the second notice finds nothing to send.
    EXPECT_FALSE(header->pendingFollow().has_value());
}

// While a detail page is open the theme flag is true, whatever it was. On closing, the flag
// follows the stored value and not the one from before: in the second case it was false, the
// stored value is \"0\", and it ends true. \"1\" gives false; \"0\" or an empty value gives true.
TEST_F(RecommendTest, TheDetailPageHoldsItsThemeSetAndPutsTheUsersChoiceBack) {
    KXThemeManager& theme = KXThemeManager::themeManager();
    const struct {
        const char* name;
        bool before;
        QString the;
        bool byBack;
        bool after;
    } cases[] = {
        {.name = "back, the 1", .before = false, .the = "1", .byBack = true, .after = false},
        {.name = "back, the 0", .before = false, .the = "0", .byBack = true, .after = true},
        {.name = "page switch, the 1", .before = true, .the = "1", .byBack = false, .after = false},
        {.name = "page switch, no the", .before = false, .the = "", .byBack = false, .after = true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UserDefaults::standard().setValue(KXDefaultsKey::the, c.the);
        // Set before the page exists, because the page notes the flag it found and then changes
        // it.
        theme.setIsNight(c.before);
        int closed = 0;
        // Counts how often the page reports being closed. The page holds a pointer to this local
        // object, so each round waits until the page is deleted before the object leaves its
        // scope.
        struct Opener : KXHomeRecomDetailViewDelegate {
            int* closed;
            void recomDetailViewclosed() override { ++*closed; }
        } opener;
        opener.closed = &closed;
        // The pointer turns null when the page is deleted, which lets the loop see a deletion that
        // the page itself schedules.
        QPointer<KXHomeRecomDetailView> detail = new KXHomeRecomDetailView(&window);
        detail->setDelegate(&opener);
        detail->setInfoDic(collection(0));
        EXPECT_TRUE(theme.isNight());
        EXPECT_EQ(detail->oriState(), c.before);
        if (c.byBack) {
            detail->backBtnClick();
            EXPECT_EQ(closed, 1);
        } else {
            // Switching pages closes the detail page through a notice. Its opener is not told,
            // unlike with the back button, so the count stays 0.
            KXNotificationCenter::defaultCenter().post("removeRecomDetail");
            ASSERT_TRUE(waitUntil([&] { return !detail || !detail->parentWidget(); }));
            EXPECT_EQ(closed, 0);
        }
        EXPECT_EQ(theme.isNight(), c.after);
        // Deferred deletions normally wait for the event loop they were asked in. They are
        // delivered by hand here, so that the page is really gone before the next case sets the
        // theme.
        EXPECT_TRUE(waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return detail.isNull();
        }));
    }
}

TEST_F(RecommendTest, AFontOfACollectionIsDownloadedAndActivated) {
    // An earlier run in this process installed the font: this one fetches it afresh.
    QFile::remove(KXPaths::userFontsDir() + "/VelvoTestSong.ttf");
    // The file and its entry in the list of font paths go together; an entry left behind would
    // still name a font that is no longer there.
    KXFontPathsFile::fontsPlist().removeValue("VelvoTestSong");
    useTestFontconfig();
    signIn(true);
    installCollectionCatalogue();
    // A collection of one font: 1004.
    standin->scriptAnswer("getCollectInfo", StandinReply{.data = QVariantMap{{"font_ids", "1004"}}});
    // Built by hand instead of with openDetail, which waits for three fonts where this collection
    // has one.
    auto* detail = new KXHomeRecomDetailView(&window);
    detail->setGeometry(window.rect());
    detail->show();
    detail->setInfoDic({{"id", 503}, {"collect_name", "测试"}});
    ASSERT_TRUE(waitUntil([&] { return detail->groupDataA().size() == 1; }));
    KXFontBaseModelPtr m = detail->groupDataA().front();
    // The pointer leads to the model the page itself holds, so the new address takes effect there.
    // It has to be set before the click that starts the download.
    m->download_url = serveFontArchive(standin.server(), 1004, "VelvoTestSong.ttf");
    int ended = 0;
    KXNotificationCenter::defaultCenter().addObserver(KXEndCellLoadingNotification, this,
                                                      [&](const KXNotification&) { ++ended; });
    detail->cellMouseDown(m);
    EXPECT_EQ(detail->selectedRow(), 0);  // the list's first font, under the header row
    EXPECT_TRUE(m->is_seleted);
    // Both signs are needed: the notice that ends the row's loading state and the transfer's own
    // Done phase. The longer limit leaves time for the download, the unpacking and the activation.
    ASSERT_TRUE(waitUntil(
        [&] {
            return ended > 0 && KXFontTransfers::shared().state(1004).phase == KXFontTransfers::Phase::Done;
        },
        20000));
    const QString installed = KXPaths::userFontsDir() + "/VelvoTestSong.ttf";
    EXPECT_TRUE(QFileInfo(installed).isFile());
    EXPECT_EQ(m->ttfPath, installed);
    // Exactly one fetch of the archive: the single click must not start the download twice.
    EXPECT_EQ(standin->downloadCount("1004.zip"), 1);

    // A signed-out click only asks for sign-in.
    signIn(false);
    // The font is installed by now, yet the click still asks for sign-in: the user is checked
    // before the state of the font.
    services.calls.clear();
    detail->cellMouseDown(m);
    EXPECT_EQ(services.calls, QStringList{"login"});
}

TEST_F(RecommendTest, RowButtonsReachTheDialogsAndTheShareDialogGetsTheCollection) {
    signIn(true);
    KXHomeRecomDetailView* detail = openDetail(collection(0));
    // The collection's order is 1001, 1003, 1002, so index 1 is font 1003. The row number set next
    // is passed on to the dialog, which gives \"add:1003:2\".
    KXFontBaseModelPtr second = detail->groupDataA().at(1);
    second->rowNum = 2;
    detail->collectionBtnClick(second);
    detail->fontTitleClick(second);
    detail->shareBtnClick();
    EXPECT_EQ(services.calls, QStringList({"add:1003:2", "detail:1003", "share:501"}));
    // The page hands its redraw callback to the add dialog, and the recorder keeps it. It is
    // checked first because calling an empty one would end the test with an exception.
    ASSERT_TRUE(services.refresh);
    services.refresh(2);   // the pop-over's add redraws that row
    services.refresh(99);  // an out-of-range row is ignored
}

TEST_F(RecommendTest, ScreenshotsOfTheListAndADetailPage) {
    KXHomeRecommendView* page = nullptr;
    QImage shot;
    for (const bool day : {false, true}) {
        SCOPED_TRACE(day ? "day" : "night");
        KXThemeManager::themeManager().setIsNight(day);  // true selects the day look
        // The page of the night round goes before a new one is made, so that only one lies in the
        // window. The first round deletes a null pointer, which C++ allows. The day page stays for
        // the detail checks after the loop.
        delete page;
        page = openPage();
        ASSERT_TRUE(waitUntil([&] { return page->groupDataA().size() == 2; }));
        timersStartedBeforeFired(0);  // laid out
        shot = screenshot(&window, day ? "KXHomeRecommendView-day" : "KXHomeRecommendView-night");
        EXPECT_TRUE(pixelIs(shot, QPoint(2, 300), QColor(245, 245, 245), 4));  // page beside the cards
        EXPECT_TRUE(pixelIs(shot, QPoint(150, 60), Qt::white, 4));             // upper area
        auto* card = qobject_cast<KXHomeRecommendCell*>(page->tableview()->viewAtRow(0));
        ASSERT_NE(card, nullptr);
        EXPECT_TRUE(
            pixelIs(shot, card->mapTo(&window, QPoint(40, 268)), Qt::white, 4));  // under the counters
        // The stand-in's cover picture replaces the grey placeholder once it has arrived.
        const QPoint cover = card->mapTo(&window, QPoint(40, 60));
        // The picture arrives some time after the card is laid out, so the window is drawn anew on
        // each try until the point no longer has the placeholder's grey.
        EXPECT_TRUE(
            waitUntil([&] { return !pixelIs(window.grab().toImage(), cover, QColor(238, 240, 243), 4); }));
    }

    page->tableview()->selectRow(0);
    page->tablecellClick(page->tableview());
    auto* detail = page->findChild<KXHomeRecomDetailView*>();
    ASSERT_TRUE(waitUntil([&] { return detail->groupDataA().size() == 3; }));
    timersStartedBeforeFired(0);  // laid out
    shot = screenshot(&window, "KXHomeRecomDetailView");
    EXPECT_TRUE(pixelIs(shot, QPoint(150, 20), Qt::white, 4));      // the bar
    EXPECT_TRUE(pixelIs(shot, QPoint(5, 40 + 200), Qt::white, 4));  // the header
    const QPoint followBtn = detail->topCell()->attentionBtn()->mapTo(&window, QPoint(6, 17));
    EXPECT_TRUE(pixelIs(shot, followBtn, QColor(59, 118, 255), 6));
    // 5 points of the page's grey between the header and the fonts, and between fonts.
    TableView* table = detail->detailTableView();
    const QRect header = table->rectOfRow(0), first = table->rectOfRow(1), second = table->rectOfRow(2);
    // QRect's bottom() is the last line inside the rectangle, hence the 1 before the gap of 5: a
    // header that ends at 371 puts the first font at 377.
    EXPECT_EQ(first.top(), header.bottom() + 1 + 5);
    EXPECT_EQ(first.height(), 100);
    EXPECT_EQ(second.top(), first.bottom() + 1 + 5);
    ASSERT_TRUE(table->viewAtRow(1));
    EXPECT_EQ(table->viewAtRow(1)->height(), 100);
    // The gap takes up the 5 lines above the font row, so 3 above its top is the middle one. Row
    // rectangles are in the table's content; taking off the scroll offset gives the place in the
    // viewport.
    const QPoint gap =
        table->viewport()->mapTo(&window, QPoint(150, first.top() - 3 - table->contentOffset()));
    EXPECT_TRUE(pixelIs(shot, gap, QColor(245, 245, 245), 4));
}

TEST_F(RecommendTest, ThePlainFontRowShowsTheNameAndThePictureOnWhite) {
    // Emptied first, so the name found after the next line can only have been set by creating the
    // cell.
    KXGlobalDataBase::sharedKXGlobalDataBase().setCurrentModule(QString());
    auto* cell = new KXHomeRecomDetailCell(&window);
    EXPECT_EQ(KXGlobalDataBase::sharedKXGlobalDataBase().currentModule(), "合集字体显示错误");
    cell->setGeometry(0, 0, 310, 100);
    cell->show();
    QString root = standin->baseUrl();  // pictures lie beside the API
    // Takes off the 4 characters of \"api/\" and keeps the slash before them, so the picture's
    // path can be appended directly.
    if (root.endsWith("api/")) root.chop(4);
    cell->setDataDic({{"fontname", "墨韵宋体"}, {"image", root + "img/collect/502.png"}});
    EXPECT_EQ(cell->titleBtn()->title(), "墨韵宋体");
    ASSERT_TRUE(waitUntil([&] { return !cell->fontImg()->pixmap().isNull(); }));
    // The title is no link: a click opens nothing, asks nothing and leaves the row as it was.
    const QImage picture = cell->fontImg()->pixmap().toImage();
    // Requests of the program's, not the markers' probes.
    auto asked = [&] {
        // Each comparison adds 1 or 0, so this counts the requests whose path doesn't end in the
        // probe's name. The wait after the click sends probes of its own, which would otherwise
        // look like requests of the cell.
        qsizetype n = 0;
        for (const StandinRequest& r : standin->requests()) n += !r.path.endsWith("testProbe");
        return n;
    };
    const qsizetype before = asked();
    // The click is compared against three snapshots: requests, the window's child widgets and the
    // number of top-level windows. A page opened inside the window shows in the second, a separate
    // dialog in the third.
    const QList<QWidget*> views = window.findChildren<QWidget*>();
    const qsizetype windows = QApplication::topLevelWidgets().size();
    QTest::mouseClick(cell->titleBtn(), Qt::LeftButton);
    standinAnswersHandled(standin.server());  // a request the click asked would have come
    EXPECT_EQ(asked(), before);
    EXPECT_EQ(window.findChildren<QWidget*>(), views);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windows);
    EXPECT_EQ(cell->titleBtn()->title(), "墨韵宋体");
    EXPECT_EQ(cell->fontImg()->pixmap().toImage(), picture);
    const QImage shot = screenshot(cell, "KXHomeRecomDetailCell");
    EXPECT_TRUE(pixelIs(shot, QPoint(5, 95), Qt::white, 2));
    delete cell;
}
