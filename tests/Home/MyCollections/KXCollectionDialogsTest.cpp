// The add-to-collections popover and the create, rename, delete, unfollow and
// share dialogs against the stand-in: what each sends, what the user is told,
// when a dialog stays, and how they look by day and by night.

#include "Home/MyCollections/KXCollectionDialogs.h"
#include "Home/MyCollections/KXCollectionRules.h"
#include "Home/MyCollections/KXFontGroupAdd.h"
#include "Home/MyCollections/KXFontGroupAddView.h"
#include "KXMyCollectionsTestSupport.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/UI/Popover/KXPopover.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Hud/MLHudAlert.h"
#include "standin/StandinServer.h"
#include "support/LaterMarkers.h"
#include "support/StandinAnswersHandled.h"
#include "support/TestScreenshot.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

using namespace testing_support;
using namespace mycoll_test;
namespace Rules = KXCollectionRules;

namespace {

// Turns the popover's delegate calls into strings in order of arrival, so a test can look for
// "row:4" or for the lack of any "tags:" entry. The font model that comes with a tag refresh is
// not recorded.
class Opener : public QObject, public KXFontGroupAddViewDelegate {
  public:
    void refreshowCell(int row) override { calls << QStringLiteral("row:%1").arg(row); }
    void refreshTags(const QString& ids, int fontid, int row, const KXFontBaseModelPtr&) override {
        calls << QStringLiteral("tags:%1:%2:%3").arg(ids).arg(fontid).arg(row);
    }
    QStringList calls;
};

class DialogsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(standin.isRunning());
        signIn(true);
        // A minute is longer than the waits here should take, so a message is still up when a test
        // reads it. Clearing afterwards removes one left by an earlier test, which would otherwise
        // pass for this test's own.
        MLHudAlert::setDismissDelayMs(60000);
        clearHud();
        KXThemeManager::themeManager().setIsNight(true);
        window.resize(420, 600);
        window.show();
    }
    void TearDown() override {
        // The notification centre outlives the test. An observer left registered under this
        // fixture would later call a lambda whose captured locals are gone.
        KXNotificationCenter::defaultCenter().removeObserver(this);
        KXThemeManager::themeManager().setIsNight(true);
    }
    // The service's tag list for the popover: the font 1001 is in 3 and 7.
    void serveTags(const QVariantList& tags) {
        StandinReply r;
        r.data = QVariantMap{{"tag", tags}};
        // The list is asked for again after a confirmation, so the answer has to hold for each
        // request and not just for the first.
        standin->scriptAnswer("getMyTag", r, StandinServer::Times::Always);
        // The user's groups are filled directly as well, since tick() looks them up there and the
        // tests tick without waiting for a tag answer.
        user().setGroupsInfo(tags);
    }
    // The window owns the popover, but confirming takes it away and deletes it. A test that looks
    // at it after that has to hold it in a QPointer.
    KXFontGroupAddView* openPopover(const QString& fontid, int row = 4) {
        auto* popover = new KXFontGroupAddView(&window);
        popover->setFontid(fontid);
        popover->setRowNum(row);
        popover->setDelegate(&opener);
        popover->setGeometry(window.rect());
        popover->show();
        return popover;
    }
    // Clicks the group with this id by handing over its whole map, as the popover expects. Ticking
    // the same id twice toggles it back, and an id that no group has does nothing.
    void tick(KXFontGroupAddView* popover, const QVariant& id) {
        for (const QVariant& g : user().groupsInfo())
            if (g.toMap().value("id") == id) popover->groupsItemButtonClick(g.toMap());
    }

    ScopedStandin standin;
    ServicesRecorder services;
    Opener opener;
    QWidget window;
};

// Taken out of its list (deleted once the event loop gets to it).
bool gone(const QPointer<KXFontGroupAddView>& popover) {
    return popover.isNull() || !popover->parentWidget();
}

// Font 1001 is in 3 and 7, font 1002 in 7 and 5, and 9 is empty. Group 7 lists 1001 as text while
// 3 lists it as a number, so the tests hold only if both forms count as the same font. The order
// 3, 7, 9, 5 matters too: it decides the order of the holders in what is sent.
const QVariantList kTags{tag(3, "三", {1001}), tag(7, "七", {"1001", 1002}), tag(9, "九", {}),
                         tag(5, "五", {1002})};

}  // namespace

// The request carries the full set that is to hold the font, not the difference: newly ticked
// groups first, then the remaining holders. For font 1001 the ticks 9, 5, 9, 3 add 9 and 5, take 9
// back and drop the holder 3, which leaves "5,7".
TEST_F(DialogsTest, ConfirmNamesExactlyTheCollectionsThatAreToHoldTheFont) {
    serveTags(kTags);
    const struct {
        const char* name;
        QString fontid;
        QVariantList ticks;
        // An empty string is not the same as none: unticking both 7 and 5 for font 1002 leaves no
        // collection, and that empty list must still be sent for the font to be taken out.
        std::optional<QString> collectId;  // none: nothing is sent
    } cases[] = {
        {.name = "no change", .fontid = "1001", .ticks = {}, .collectId = std::nullopt},
        {.name = "tick and untick", .fontid = "1001", .ticks = {9, 9}, .collectId = std::nullopt},
        {.name = "the ticked then the holders", .fontid = "1001", .ticks = {9}, .collectId = "9,3,7"},
        {.name = "an untick leaves a holder out",
         .fontid = "1001",
         .ticks = {9, 5, 9, 3},
         .collectId = "5,7"},
        {.name = "the only holder unticked", .fontid = "1002", .ticks = {5, 7}, .collectId = ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The requests are counted per case; without this the wait for exactly one addLike would
        // also see those of the cases before.
        standin->clearRequests();
        QPointer<KXFontGroupAddView> popover = openPopover(c.fontid);
        for (const QVariant& id : c.ticks) tick(popover, id);
        popover->sureBtnClick();
        EXPECT_TRUE(waitUntil([&] { return gone(popover); }));  // gone at once, answer or not
        if (!c.collectId) {
            // That nothing was sent can't be waited for, so whatever did go out is let through
            // first; checking at once could miss a request still on its way.
            requestsSentSoFarAnswered();
            EXPECT_TRUE(standin->requests("addLike").isEmpty());
            continue;
        }
        // This assertion also guards the next line, which dereferences the last request and needs
        // one to exist.
        ASSERT_TRUE(waitUntil([&] { return standin->requests("addLike").size() == 1; }));
        const StandinRequest sent = *standin->lastRequest("addLike");
        EXPECT_EQ(sent.form.value("collect_id").toString(), *c.collectId);
        EXPECT_EQ(sent.form.value("font_ids").toString(), c.fontid);
    }
    // The opener's row is refreshed after the tag list came again.
    EXPECT_TRUE(waitUntil([&] { return opener.calls.contains("row:4"); }));
    EXPECT_FALSE(opener.calls.join(' ').contains("tags:"));  // only the My fonts page gives a model
}

// With a record instead of a bare font id the caller gets the resulting collection ids and not a
// row number. It is the same string as the request's collect_id: the tick 9, then the holders 3
// and 7.
TEST_F(DialogsTest, TheOpenerOfARecordHearsTheCollectionsThatHoldTheFont) {
    serveTags(kTags);
    QWidget list(&window);
    list.setGeometry(window.rect());
    list.show();
    auto record = std::make_shared<KXFontBaseModel>();
    record->fontid = 1001;
    QStringList heard;
    KXCollectionServices::current().showFontGroupAddForRecord(
        &list, record, 2, [&](const QString& collectIds) { heard << collectIds; });
    auto* popover = list.findChild<KXFontGroupAddView*>();
    ASSERT_TRUE(popover);
    EXPECT_EQ(popover->fontid(), "1001");
    EXPECT_EQ(popover->model(), record);
    tick(popover, 9);
    popover->sureBtnClick();
    ASSERT_TRUE(waitUntil([&] { return !heard.isEmpty(); }));
    standinAnswersHandled(standin.server());  // a second call would come with an answer
    // Comparing the whole list checks the number of calls along with the value, so a second call
    // with the same ids would fail here.
    EXPECT_EQ(heard, QStringList{"9,3,7"});
}

TEST_F(DialogsTest, NewCollectionHandsTheTicksToTheWindowAndSendsNothing) {
    serveTags(kTags);
    QList<QVariantMap> posted;
    // The lambda writes to a local by reference, which is valid only while this test body runs;
    // TearDown removes the observer by its owner.
    KXNotificationCenter::defaultCenter().addObserver(QStringLiteral("createNewGroup"), this,
                                                      [&](const KXNotification& n) { posted << n.userInfo; });
    QPointer<KXFontGroupAddView> popover = openPopover("1001", 6);
    popover->newgroupClick();
    // Checked without a wait: the notification has to be posted within the click itself. No tick
    // was made, so the ids handed over are just the current holders, 3 and 7.
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].value("fontid").toString(), "1001");
    EXPECT_EQ(posted[0].value("rowNum").toInt(), 6);
    EXPECT_EQ(posted[0].value("tagid").toString(), "3,7");
    EXPECT_TRUE(waitUntil([&] { return gone(popover); }));
    requestsSentSoFarAnswered();
    EXPECT_TRUE(standin->requests("addLike").isEmpty());
}

TEST_F(DialogsTest, TheBoxOpensNearThePointerAndAClickBesideItConfirms) {
    serveTags(kTags);
    KXFontGroupAddView* popover = openPopover("1001");
    // The expected values follow the pointer height less 180, and not below zero: 179 and 180 both
    // give 0, and 300 gives 120.
    for (const auto& [height, bottom] : {std::pair{100.0, 0}, {179.0, 0}, {180.0, 0}, {300.0, 120}}) {
        popover->setPointerHeight(height);
        EXPECT_EQ(popover->bottomH(), bottom) << height;
    }
    timersStartedBeforeFired(0);  // laid out
    // QRect::bottom() is the last row inside the rectangle, hence the added one. With the window
    // 600 high and the last height of 300, the box has to end at 480.
    EXPECT_EQ(popover->listBgView()->geometry().bottom() + 1, window.height() - 120);

    // Cancel discards the ticks; a click on the overlay beside the box confirms them.
    tick(popover, 9);
    popover->cancelBtn()->click();
    requestsSentSoFarAnswered();
    EXPECT_TRUE(standin->requests("addLike").isEmpty());
    // A new popover starts again from the stored groups, so the tick that was cancelled must not
    // show up in it; 9 is ticked anew below.
    popover = openPopover("1001");
    popover->setPointerHeight(400);
    tick(popover, 9);
    QTest::mouseClick(popover, Qt::LeftButton, {}, QPoint(3, 3));
    // Exactly one request in total also shows that the cancelled popover did not send its ticks
    // late.
    ASSERT_TRUE(waitUntil([&] { return standin->requests("addLike").size() == 1; }));
    EXPECT_EQ(standin->lastRequest("addLike")->form.value("collect_id").toString(), "9,3,7");
}

// The limit counts UTF-16 units, as QString does. "abcdefg😀" has nine, since the emoji takes two;
// a plain cut at eight would leave half a surrogate pair, so only the seven letters stay.
TEST_F(DialogsTest, NameRulesKeepEightUnitsAndWholeCharacters) {
    const struct {
        QString typed, kept;
        bool warned;
    } typing[] = {
        {.typed = "一二三四五六七八九十壹贰", .kept = "一二三四五六七八", .warned = true},
        {.typed = "abcdefg😀", .kept = "abcdefg", .warned = true},  // the pair would be split
        {.typed = "一二三四五六七八", .kept = "一二三四五六七八", .warned = false},
    };
    auto* dialog = new KXFontGroupCreate(&window);
    dialog->setGeometry(window.rect());
    dialog->show();
    for (const auto& t : typing) {
        clearHud();
        dialog->showTF()->setText(t.typed);
        // Called by hand because setText() is not typing: QLineEdit emits textChanged for it but
        // not textEdited.
        dialog->controlTextDidChange();
        EXPECT_EQ(dialog->showTF()->text(), t.kept) << t.typed.toStdString();
        EXPECT_EQ(hudText(), t.warned ? Rules::kNameTooLongWhileTyping : QString()) << t.typed.toStdString();
    }

    // Confirm and Return check again; nothing is sent for a refused name.
    const struct {
        QString name;
        bool byReturn;
        // The same nine characters give different warnings by route: the button has its own text,
        // while Return uses the one shown while typing. Three spaces count as a name and are sent
        // untrimmed.
        QString warning;  // empty: sent
    } confirm[] = {
        {.name = "", .byReturn = false, .warning = Rules::kNameEmpty},
        {.name = "一二三四五六七八九", .byReturn = false, .warning = Rules::kNameTooLong},
        {.name = "一二三四五六七八九", .byReturn = true, .warning = Rules::kNameTooLongWhileTyping},
        {.name = "   ", .byReturn = false, .warning = ""},
        {.name = "一二三四五六七八", .byReturn = true, .warning = ""},
    };
    for (const auto& c : confirm) {
        SCOPED_TRACE(c.name.toStdString());
        clearHud();
        standin->clearRequests();
        QPointer<KXFontGroupCreate> d = new KXFontGroupCreate(&window);
        d->show();
        // The typing check is not run here, so a name over the limit stays in the field and
        // reaches the check made on confirming.
        d->showTF()->setText(c.name);
        if (c.byReturn) {
            // The return value tells whether the name was accepted, so it is true exactly for the
            // rows that expect no warning.
            EXPECT_EQ(d->insertNewline(), c.warning.isEmpty());
        } else {
            d->sureClick();
        }
        if (!c.warning.isEmpty()) {
            EXPECT_EQ(hudText(), c.warning);
            EXPECT_EQ(hudType(), MLHudAlert::Warning);
            requestsSentSoFarAnswered();
            EXPECT_TRUE(standin->requests("createCollect").isEmpty());
            continue;
        }
        ASSERT_TRUE(waitUntil([&] { return standin->requests("createCollect").size() == 1; }));
        EXPECT_EQ(standin->lastRequest("createCollect")->form.value("name").toString(), c.name);  // as typed
        EXPECT_TRUE(waitUntil([&] { return d.isNull(); }));
    }
}

TEST_F(DialogsTest, CreateAndRenameReportSuccessRefusalAndFailure) {
    // A creation hands back the new id, closes, then asks for the tag list.
    QVariantMap result;
    QPointer<KXFontGroupCreate> d = new KXFontGroupCreate(&window);
    d->show();
    // The block has to be set before confirming. It is called on success with the new id and name,
    // and the wait below relies on the map no longer being empty.
    d->GroupBlock = [&](const QVariantMap& r) { result = r; };
    d->showTF()->setText("海报字");
    d->sureClick();
    ASSERT_TRUE(waitUntil([&] { return !result.isEmpty(); }));
    EXPECT_EQ(result.value("id").toInt(), 303);
    EXPECT_EQ(result.value("tag_name").toString(), "海报字");
    EXPECT_EQ(hudText(), "创建成功！");
    EXPECT_EQ(hudType(), MLHudAlert::Success);
    EXPECT_TRUE(waitUntil([&] { return d.isNull() && !standin->requests("getMyTag").isEmpty(); }));

    // A refusal is a warning with the service's words, never the success look; the dialog stays.
    for (const char* endpoint : {"createCollect", "modifyCollect"}) {
        SCOPED_TRACE(endpoint);
        clearHud();
        standin->scriptAnswer(endpoint, StandinReply::error(2, "名称已存在"));
        d = new KXFontGroupCreate(&window);
        d->show();
        // The group id selects the request: with "302" the same dialog renames through
        // modifyCollect, and without one it creates.
        if (QLatin1String(endpoint) == QLatin1String("modifyCollect")) d->setGroupid("302");
        d->showTF()->setText("重名");
        d->sureClick();
        ASSERT_TRUE(waitUntil([&] { return hudText() == "名称已存在"; }));
        EXPECT_EQ(hudType(), MLHudAlert::Warning);
        timersStartedBeforeFired(0);  // a close the refusal set off would have run
        EXPECT_FALSE(d.isNull());
        // A refused dialog stays open, so the test removes it itself before the pointer is used
        // for the next one.
        delete d;
    }

    // A failed creation says so and stays.
    clearHud();
    standin->scriptAnswer("createCollect", StandinReply::status(500));
    d = new KXFontGroupCreate(&window);
    d->show();
    d->showTF()->setText("x");
    d->sureClick();
    ASSERT_TRUE(waitUntil([&] { return hudText() == Rules::kNetworkFailed; }));
    EXPECT_EQ(hudType(), MLHudAlert::Error);
    EXPECT_FALSE(d.isNull());
    delete d;

    // Renaming keeps the cover empty and hands back the name; groupid "0" creates even with a title.
    standin->clearRequests();
    result.clear();
    d = new KXFontGroupCreate(&window);
    d->setTitle("旧名");
    EXPECT_EQ(d->titleLabel()->text(), "分组重命名");
    d->setGroupid("302");
    d->GroupBlock = [&](const QVariantMap& r) { result = r; };
    d->showTF()->setText("新名");
    d->sureClick();
    ASSERT_TRUE(waitUntil([&] { return !result.isEmpty(); }));
    const StandinRequest rename = *standin->lastRequest("modifyCollect");
    EXPECT_EQ(rename.form.value("id").toString(), "302");
    EXPECT_EQ(rename.form.value("name").toString(), "新名");
    // A missing field would also read as an empty string, so its presence is checked apart from
    // its value.
    EXPECT_TRUE(rename.form.contains("collect_img"));
    EXPECT_EQ(rename.form.value("collect_img").toString(), "");
    // The whole map is compared: a rename hands back only the name, where a creation also hands
    // back an id.
    EXPECT_EQ(result, QVariantMap({{"tag_name", "新名"}}));
    d = new KXFontGroupCreate(&window);
    d->setTitle("旧名");
    d->setGroupid("0");
    // No name is typed: setTitle() has put the old name into the field, which is why the check for
    // an empty name lets this through.
    d->sureClick();
    EXPECT_TRUE(waitUntil([&] { return standin->requests("createCollect").size() == 1; }));
    delete d;
}

// A deletion and an unfollow share this dialog but end differently. A deletion reports success and
// calls the block, while an unfollow closes silently without calling it; a refusal keeps the
// deletion open but closes the unfollow. A failed request leaves both open.
TEST_F(DialogsTest, DeleteAndUnfollowModes) {
    const QVariantMap unfollow{{"title", "取消关注的合集"}, {"content", "是否取消关注该合集"}, {"id", "502"}};
    const struct {
        const char* name;
        QVariantMap info;
        const char* endpoint;
        StandinReply reply;
        bool closes;
        QString hud;
        // The value -1 goes with an empty text and stands for no message being shown.
        int hudKind;
        bool block;
    } cases[] = {
        {"delete", {}, "deleCollect", StandinReply(), true, "删除成功", MLHudAlert::Success, true},
        {"delete refused",
         {},
         "deleCollect",
         StandinReply::error(3, "不能删除"),
         false,
         "不能删除",
         MLHudAlert::Warning,
         false},
        {"delete fails",
         {},
         "deleCollect",
         StandinReply::status(500),
         false,
         Rules::kNetworkFailed,
         MLHudAlert::Error,
         false},
        {"info wins: unfollow", unfollow, "followCollect", StandinReply(), true, "", -1, false},
        {"unfollow refused closes anyway", unfollow, "followCollect", StandinReply::error(4, "稍后再试"),
         true, "稍后再试", MLHudAlert::Warning, false},
        {"unfollow fails and stays", unfollow, "followCollect", StandinReply::status(500), false,
         Rules::kNetworkFailed, MLHudAlert::Error, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearHud();
        standin->clearRequests();
        standin->scriptAnswer(c.endpoint, c.reply);
        bool called = false;
        QPointer<KXDeleteGroupView> d = new KXDeleteGroupView(&window);
        d->show();
        // The group id is set in each case, also for an unfollow, so those rows show that the id
        // 502 from the info is sent and not 302.
        d->setGroupID("302");
        if (!c.info.isEmpty()) {
            d->setInfo(c.info);
            EXPECT_EQ(d->showLabel()->text(), "取消关注的合集");
        }
        d->GroupBlock = [&](const QVariantMap&) { called = true; };
        d->sureBtnClick();
        ASSERT_TRUE(waitUntil([&] { return standin->requests(c.endpoint).size() == 1; }));
        const StandinRequest sent = *standin->lastRequest(c.endpoint);
        if (c.info.isEmpty()) {
            EXPECT_EQ(sent.form.value("id").toString(), "302");
        } else {
            EXPECT_EQ(sent.form.value("collect_id").toString(), "502");
            EXPECT_EQ(sent.form.value("type").toString(), "0");
            EXPECT_TRUE(standin->requests("deleCollect").isEmpty());
        }
        // Waits for the effect the case should end with, as closing and the message need not come
        // together. The full state is compared only after pending timers have run, so a late close
        // of a dialog that should stay is caught too.
        if (c.closes)
            EXPECT_TRUE(waitUntil([&] { return d.isNull(); }));
        else
            EXPECT_TRUE(waitUntil([&] { return hudText() == c.hud; }));
        timersStartedBeforeFired(0);  // what the answer set off has run
        EXPECT_EQ(d.isNull(), c.closes);
        EXPECT_EQ(hudText(), c.hud);
        EXPECT_EQ(hudType(), c.hudKind);
        EXPECT_EQ(called, c.block);
        // Where the dialog has closed, the QPointer is null by now and deleting it does nothing.
        delete d;
    }
}

// The parameters are joined with "?" or, where the address already has a query, with "&". The
// group id is percent-encoded, so "12&direct=x" becomes "12%26direct%3Dx" and can't add a
// parameter of its own.
TEST_F(DialogsTest, ShareOpensTheEncodedSharePageOfAWebAddressOnly) {
    const struct {
        QString base, group, opened;  // opened empty: nothing opens
    } cases[] = {
        {.base = "https://share.example.com/c",
         .group = "12",
         .opened = "https://share.example.com/c?id=12&direct=wechat"},
        {.base = "https://share.example.com/c?v=2",
         .group = "12",
         .opened = "https://share.example.com/c?v=2&id=12&direct=wechat"},
        {.base = "https://share.example.com/c",
         .group = "12&direct=x",
         .opened = "https://share.example.com/c?id=12%26direct%3Dx&direct=wechat"},
        {.base = "javascript:alert(1)", .group = "12", .opened = ""},
        {.base = "", .group = "12", .opened = ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base.toStdString());
        services.calls.clear();
        // The share address comes from the stored defaults and not through the dialog, so it has
        // to be there before the button is clicked.
        UserDefaults::standard().setValue(KXDefaultsKey::coll_share, c.base);
        QPointer<KXShareCollectionGroupView> d = new KXShareCollectionGroupView(&window);
        d->show();
        d->setGroupID(c.group);
        ASSERT_EQ(d->shareButtons().size(), 3);
        d->shareButtons().first()->click();
        EXPECT_EQ(services.calls, c.opened.isEmpty() ? QStringList() : QStringList{"open:" + c.opened});
        EXPECT_FALSE(d.isNull());  // sharing leaves the dialog open
        delete d;
    }
    EXPECT_EQ(Rules::shareAddress("https://s.example.com/p", "12", "qq"),
              "https://s.example.com/p?id=12&direct=qq");
}

TEST_F(DialogsTest, ScreenshotsDayAndNight) {
    serveTags(kTags);
    for (const bool day : {true, false}) {
        SCOPED_TRACE(day ? "day" : "night");
        KXThemeManager::themeManager().setIsNight(day);  // true selects the day look
        const QString look = day ? "day" : "night";
        const QColor page = KXThemeManager::themeManager().RightBGC();
        auto* host = new QWidget(&window);
        host->setGeometry(window.rect());
        host->setAutoFillBackground(true);
        QPalette p = host->palette();
        p.setColor(QPalette::Window, page);
        host->setPalette(p);
        host->show();
        // What the page colour should become under a dialog's overlay: 80 percent of each channel,
        // so 255 turns into 204.
        const QColor dimmed((page.red() * 8) / 10, (page.green() * 8) / 10, (page.blue() * 8) / 10);

        QList<QWidget*> dialogs;
        auto* popover = new KXFontGroupAddView(host);
        popover->setFontid("1001");
        popover->setGeometry(host->rect());
        popover->setPointerHeight(500);
        auto* create = new KXFontGroupCreate(host);
        create->setTitle("海报");
        auto* remove = new KXDeleteGroupView(host);
        auto* share = new KXShareCollectionGroupView(host);
        share->setGroupID("12");
        dialogs << popover << create << remove << share;
        // All are made up front and hidden, then shown one at a time; two at once would darken the
        // page twice and spoil the colour check.
        for (QWidget* d : dialogs) {
            d->setGeometry(host->rect());
            d->hide();
        }
        for (QWidget* d : dialogs) {
            SCOPED_TRACE(d->objectName().toStdString());
            d->show();
            d->raise();
            timersStartedBeforeFired(0);  // shown and laid out
            const QImage shot = screenshot(host, d->objectName() + "-" + look);
            const bool dims = d != popover;
            // A pixel near the bottom left corner lies outside the boxes, so it shows the overlay
            // alone: dimmed for the dialogs, unchanged for the popover.
            EXPECT_TRUE(pixelIs(shot, QPoint(4, host->height() - 4), dims ? dimmed : page, 6));
            QWidget* box =
                d == popover ? popover->listBgView() : static_cast<KXCollectionDialog*>(d)->centerBgView();
            // The point lies six pixels in from the box's right edge at mid height, near the
            // border and away from the content in the middle. The box is expected to be white in
            // both looks.
            EXPECT_TRUE(
                pixelIs(shot, box->geometry().center() + QPoint(box->width() / 2 - 6, 0), Qt::white, 6));
            d->hide();
        }
        // Deleting the host deletes its dialogs with it, so the next look is built from new
        // widgets in the other theme.
        delete host;
    }
}

TEST_F(DialogsTest, TheCollectionPagesReachTheRealPopoverAndDialogs) {
    serveTags(kTags);
    QWidget list(&window);
    list.setGeometry(window.rect());
    list.show();
    int refreshed = -1;
    KXCollectionServices::current().showFontGroupAdd(&list, 1001, 7, [&](int row) { refreshed = row; });
    // The second call for the same list must not add a popover. The row 7 awaited below can only
    // come from the first call's callback, as this one's does nothing.
    KXCollectionServices::current().showFontGroupAdd(&list, 1001, 7, [&](int) {});  // one per list
    const auto popovers = list.findChildren<KXFontGroupAddView*>();
    ASSERT_EQ(popovers.size(), 1);
    EXPECT_EQ(popovers[0]->fontid(), "1001");
    EXPECT_EQ(popovers[0]->geometry(), list.rect());
    tick(popovers[0], 9);
    popovers[0]->sureBtnClick();
    EXPECT_TRUE(waitUntil([&] { return refreshed == 7; }));

    QVariantMap created;
    // The numeric id has to arrive in the dialog as the text "302", which makes it a rename; the
    // given title also fills the name field, so it can be confirmed unchanged.
    KXCollectionServices::current().showFontGroupCreate(&list, "海报", QVariant(302),
                                                        [&](const QVariantMap& r) { created = r; });
    auto* rename = list.findChild<KXFontGroupCreate*>();
    ASSERT_NE(rename, nullptr);
    EXPECT_EQ(rename->groupid(), "302");
    EXPECT_EQ(rename->showTF()->text(), "海报");
    rename->sureClick();
    EXPECT_TRUE(waitUntil([&] { return created.value("tag_name") == "海报"; }));
    KXCollectionServices::current().showDeleteGroup(&list, QVariant(302), {});
    KXCollectionServices::current().showShareCollection(&list, QVariant(12));
    EXPECT_EQ(list.findChild<KXDeleteGroupView*>()->groupID(), "302");
    EXPECT_EQ(list.findChild<KXShareCollectionGroupView*>()->groupID(), "12");

    // Signed out the login window comes instead.
    signIn(false);
    // A widget without a popover is needed here, because the list above already holds one and
    // would not show whether a new one was refused.
    QWidget other(&window);
    KXCollectionServices::current().showFontGroupAdd(&other, 1001, 0, {});
    EXPECT_TRUE(other.findChildren<KXFontGroupAddView*>().isEmpty());
    EXPECT_EQ(services.calls, QStringList({"login"}));
}

// The popover controller, which no list opens: one popover, reused, above the view it is shown for.
TEST_F(DialogsTest, TheCollectionsPopoverControllerMakesOnePopoverAboveItsView) {
    auto* anchor = new QWidget(&window);
    anchor->setGeometry(150, 300, 80, 24);
    anchor->show();
    KXFontGroupAdd controller;
    controller.addfontsGroupWithSelectedTitle(QStringLiteral("不显示"), anchor);
    QPointer<KXPopover> first = controller.popover();
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->isShown());
    EXPECT_EQ(first->contentWidget(), controller.view());
    EXPECT_TRUE(controller.view()->children().isEmpty()) << "its own view stays empty";
    EXPECT_EQ(first->arrowEdge(), Qt::TopEdge);
    // The popover's geometry is in screen coordinates, so the anchor's top left corner is mapped
    // to the screen before the two are compared.
    EXPECT_LE(first->geometry().bottom(), anchor->mapToGlobal(QPoint(0, 0)).y());
    first->close();
    controller.addfontsGroupWithSelectedTitle(QString(), anchor);
    // Closing only hides the popover. The same object has to come back, which the QPointer
    // confirms by still being set.
    EXPECT_EQ(controller.popover(), first.data()) << "made once";
    EXPECT_TRUE(first->isShown());
    first->close();
}
