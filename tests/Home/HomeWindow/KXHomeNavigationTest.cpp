// The main window's controller: the observers it registers, the navigation
// entries and their availability, page switching with its table, the modal
// pop-ups that stop a switch, the first-run steps and the hover check.

#include "HomeWindowTestSupport.h"

#include "Home/HomeListView/KXHomeListView.h"
#include "Login/KXLoginWindowController.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "ServiceCore/DataCore/KXFileManager.h"

#include <QLabel>
#include <QTest>

namespace Id = KXHomePageIdentifier;

// Compares the controller's table with the full list, order included, then checks through the
// notification centre that the table is really registered and removed again. A name added to the
// controller must be added here too.
TEST_F(HomeWindowTest, RegistersOneObserverOnEachNameOfItsTableAndRemovesThemWhenGone) {
    const QStringList expected = {"homeNotificationCenter",
                                  "createNewGroup",
                                  "updateappnoti",
                                  "KXBigFontsSet",
                                  "KXHomeRecomAttention",
                                  "myFocusToFoundMore",
                                  "cellBuyCartsClick",
                                  "homelistcellClick",
                                  "buyCartsGoToOrder",
                                  "addAppSettingView",
                                  "myfontToCloudView",
                                  "myPersonalViewToMyFonts",
                                  "serchViewtoAIfont",
                                  "myfocuslViewToMyfocus",
                                  "kxrecomDailviewOpenMember",
                                  "BuyMemberGoMemberPage",
                                  "BuyMemberToMemberPayed",
                                  "getActivityMemberSuccess",
                                  "UpdateWebFontListAtMidnight",
                                  "UpdateWebFontListAfterSetting",
                                  "settingDisplayIsActivedFont",
                                  "UpdateMembershipRemainingDaysRemind",
                                  "UpdateNewWordAtMidnight",
                                  "subMarkViewloginclick"};
    EXPECT_EQ(KXHomeViewController::observedNotificationNames(), expected);

    KXNotificationCenter& center = KXNotificationCenter::defaultCenter();
    // The centre is shared by the whole process and may already hold other observers for these
    // names, so the counts are taken first and only the difference is checked.
    QMap<QString, int> before;
    for (const QString& name : expected) before[name] = center.observerCount(name);
    makeHome();
    for (const QString& name : expected)
        EXPECT_EQ(center.observerCount(name), before[name] + 1) << name.toStdString();
    // Destroying the window must bring each count back to its earlier value; an observer left
    // behind would shift the count for that name.
    delete home;
    for (const QString& name : expected)
        EXPECT_EQ(center.observerCount(name), before[name]) << name.toStdString();
}

// Registers no pages at first, so it shows which entries depend on the page registry and which
// work without it.
TEST_F(HomeWindowTest, EntriesWithoutAPageAreDisabledUntilOneIsRegistered) {
    makeHome();
    // These two stay usable with nothing registered: the catalogue is the base list itself, and
    // the help entry opens a web address.
    EXPECT_TRUE(home->entry(Id::cloud)->isEnabled());
    EXPECT_TRUE(home->entry(Id::commonProblem)->isEnabled());
    for (const QString& id : {Id::recommend, Id::memberFonts, Id::myFonts, Id::recognition, Id::myFocus,
                              Id::settings, Id::userGuide})
        EXPECT_FALSE(home->entry(id)->isEnabled()) << id.toStdString();

    // A click on a disabled entry changes nothing.
    home->tabViewTouched(home->entry(Id::memberFonts));
    EXPECT_EQ(selected(), Id::cloud);
    EXPECT_EQ(home->subviews().size(), 2);

    // Registering while the window is open enables the entry at once, without a new window.
    registerPage(Id::memberFonts);
    EXPECT_TRUE(home->entry(Id::memberFonts)->isEnabled());
    home->tabViewTouched(home->entry(Id::memberFonts));
    EXPECT_EQ(selected(), Id::memberFonts);
    EXPECT_EQ(topIdentifier(), Id::memberFonts);
}

// Clicks each entry from the same starting state and checks everything a switch changes: the
// selection, the topmost view, the list's kind, the report sent and the page code.
TEST_F(HomeWindowTest, EachEntrySwitchesToItsPageWithItsListKindReportAndPageCode) {
    registerAllPages();
    signIn(KXUserCenterConfig::NoMembership);
    makeHome();
    struct Case {
        QString id;
        QString page;  // the page on top afterwards (empty: only the base list)
        int listKind;
        int report;
        int code;  // -1: unchanged
    };
    const QList<Case> cases = {
        {.id = Id::recommend, .page = Id::recommend, .listKind = 0, .report = 8, .code = 8},
        {.id = Id::cloud, .page = "", .listKind = 1, .report = 3, .code = -1},
        {.id = Id::memberFonts, .page = Id::memberFonts, .listKind = 1, .report = 4, .code = -1},
        {.id = Id::myFonts, .page = Id::myFonts, .listKind = 1, .report = 5, .code = 5},
        {.id = Id::recognition, .page = Id::recognition, .listKind = 1, .report = 6, .code = 6},
        {.id = Id::myFocus, .page = Id::myFocus, .listKind = 4, .report = 9, .code = 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        home->switchTo(Id::cloud);  // from a known state: kind 1, code unchanged
        // Minus seven is a marker value. Rows with code -1 expect to find it untouched, so the
        // catalogue and member fonts entries must leave the page code alone; the recommend row
        // must replace it with 8.
        KXHomeViewController::setCurrentPageCode(-7);
        // Must come after the reset to the catalogue and before the click, so that the report
        // found below was sent by this click.
        standin->clearRequests();
        home->tabViewTouched(home->entry(c.id));
        EXPECT_EQ(selected(), c.id);
        // The catalogue adds no page, so the list itself is on top. For the other entries the page
        // lies over the list, whose kind still changes underneath, to 0 for the recommended and 4
        // for the followed collections.
        EXPECT_EQ(topIdentifier(), c.page.isEmpty() ? QStringLiteral("KXHomeListView") : c.page);
        EXPECT_EQ(home->rightListview()->tabTypeNum(), c.listKind);
        EXPECT_TRUE(reported(c.report));
        EXPECT_EQ(KXHomeViewController::currentPageCode(), c.code == -1 ? -7 : c.code);
    }
    // The settings keep the selection and set their own page code.
    home->switchTo(Id::cloud);
    home->tabViewTouched(home->entry(Id::settings));
    EXPECT_EQ(selected(), Id::cloud);
    EXPECT_EQ(KXHomeViewController::currentPageCode(), KXHomeViewController::kSettingsPageCode);
}

TEST_F(HomeWindowTest, SwitchingBackToTheCatalogueLeavesTheColumnAndTheListOnly) {
    registerAllPages();
    signIn(KXUserCenterConfig::NoMembership);
    makeHome();
    home->switchTo(Id::recommend);
    home->addPage(Id::personalCenter, true);
    // Four views: the column, the list, the recommended collections and the personal centre added
    // over them.
    ASSERT_EQ(home->subviews().size(), 4);
    home->switchTo(Id::cloud);
    const QList<QWidget*> views = home->subviews();
    ASSERT_EQ(views.size(), 2);
    // The order matters as well as the count: the column is first and the list after it, so the
    // list is the topmost view again.
    EXPECT_EQ(views[0], home->leftMenu());
    EXPECT_EQ(views[1], home->rightListview());
}

// Puts each of the four modal pages on top in turn and clicks an entry that would otherwise
// switch. Selection, top page and number of views must stay as they were.
TEST_F(HomeWindowTest, AModalPopUpOnTopAbandonsTheSwitch) {
    registerAllPages();
    makeHome();
    for (const QString& blocker : {Id::updatePrompt, Id::validUntil, Id::diversionGroup, Id::trialOffer}) {
        SCOPED_TRACE(blocker.toStdString());
        home->switchTo(Id::cloud);
        home->addPage(blocker, true);
        home->tabViewTouched(home->entry(Id::recommend));
        EXPECT_EQ(selected(), Id::cloud);
        EXPECT_EQ(topIdentifier(), blocker);
        // The column, the list and the pop-up; a switch that went through would have added the
        // recommended collections.
        EXPECT_EQ(home->subviews().size(), 3);
        // Takes the pop-up away by hand, so the next round starts without a modal page that would
        // stop its switch.
        delete home->topmostView();
    }
}

// Settings are laid over the current page instead of replacing it, so the page beneath and its
// selected entry stay.
TEST_F(HomeWindowTest, SettingsOpenOverEverythingWithoutMovingTheSelection) {
    registerAllPages();
    makeHome();
    home->switchTo(Id::recommend);
    home->tabViewTouched(home->entry(Id::settings));
    EXPECT_EQ(selected(), Id::recommend);
    EXPECT_EQ(topIdentifier(), Id::settings);
    EXPECT_EQ(home->subviews().size(), 4);  // column, list, collections, settings
    // Settings cover the whole window, the column included, unlike the pages that fill only the
    // area beside it.
    EXPECT_EQ(home->topmostView()->geometry(), home->rect());
    EXPECT_EQ(KXHomeViewController::currentPageCode(), KXHomeViewController::kSettingsPageCode);
}

// Nobody signs in here. The entry is selected although its page is not added, so the selection
// alone does not tell which page is showing.
TEST_F(HomeWindowTest, PagesThatNeedSignInShowTheLoginWindowAndAddNoPage) {
    registerAllPages();
    makeHome();
    for (const QString& id : {Id::recognition, Id::myFocus}) {
        SCOPED_TRACE(id.toStdString());
        home->switchTo(Id::cloud);
        home->tabViewTouched(home->entry(id));
        EXPECT_EQ(selected(), id);
        EXPECT_EQ(home->subviews().size(), 2);
        // The login window may come up after the click has returned, so it is waited for.
        ASSERT_TRUE(waitUntil([] { return KXLoginWindowController::openLoginWindow() != nullptr; }));
    }
}

// Follows the address from the built-in default to a stored one and then to refused ones, with the
// fixture recording what would be opened.
TEST_F(HomeWindowTest, TheHelpPageOpensOnlyWebAddresses) {
    // No address of the service yet: an earlier run of this test left a refused one.
    UserDefaults::standard().remove(KXDefaultsKey::help_url);
    makeHome();
    home->tabViewTouched(home->entry(Id::commonProblem));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.last(), QUrl(KXHomeViewController::builtInHelpAddress()));
    // Help opens outside the window, so the catalogue stays selected.
    EXPECT_EQ(selected(), Id::cloud);

    UserDefaults::standard().setValue(KXDefaultsKey::help_url, QStringLiteral("https://help.example.com/a"));
    // The stored address takes the place of the built-in one at the next click, so it is read on
    // each click and not kept from the start.
    home->commonProblemBtnClick();
    EXPECT_EQ(opened.last(), QUrl("https://help.example.com/a"));
    for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "ftp://x.example.com/"}) {
        UserDefaults::standard().setValue(KXDefaultsKey::help_url, QString::fromLatin1(bad));
        home->commonProblemBtnClick();
    }
    // Two opens in all: the built-in address and the stored web address. The three other schemes
    // added none.
    EXPECT_EQ(opened.size(), 2);
}

TEST_F(HomeWindowTest, FirstRunWritesItsKeysAndShowsTheGuideOnce) {
    registerAllPages();
    UserDefaults& d = UserDefaults::standard();
    // Removing the three keys puts the stored settings back into the state before a first run.
    d.remove(KXDefaultsKey::install);
    d.remove(KXDefaultsKey::bigFontsSet);
    d.remove(KXDefaultsKey::GB12345Fonts);
    makeHome();
    EXPECT_EQ(d.string(KXDefaultsKey::install), "yes");
    EXPECT_EQ(d.string(KXDefaultsKey::bigFontsSet), "1");
    EXPECT_EQ(d.string(KXDefaultsKey::GB12345Fonts), "1");
    EXPECT_EQ(topIdentifier(), Id::userGuide);
    EXPECT_EQ(home->topmostView()->geometry(), home->rect());
    delete home;

    // Set to a value the first run would not write: if the steps ran again, this would be back at
    // 1.
    d.setValue(KXDefaultsKey::GB12345Fonts, QStringLiteral("0"));
    makeHome();
    EXPECT_EQ(home->subviews().size(), 2);
    EXPECT_EQ(d.string(KXDefaultsKey::GB12345Fonts), "0");
}

// Builds a window for a member and another for an enterprise account, and checks the starting
// entry and its place. QRect::bottom() is the last row inside the rectangle, so one is added to
// get below it and five more for the gap: an entry at y 100 with height 40 has bottom 139, which
// puts the button at 145.
TEST_F(HomeWindowTest, AnEnterpriseAccountStartsOnItsOwnEntryEveryoneElseOnTheCatalogue) {
    signIn(KXUserCenterConfig::Member);
    makeHome();
    EXPECT_EQ(selected(), Id::cloud);
    EXPECT_EQ(home->eVipBtn(), nullptr);
    // The first window goes before the account changes, so the second is built entirely for the
    // enterprise account.
    delete home;

    signIn(KXUserCenterConfig::Enterprise);
    // Cleared before the second window is built, so the two requests awaited at the end come from
    // its start.
    standin->clearRequests();
    makeHome();
    EXPECT_EQ(selected(), Id::enterprise);
    ASSERT_NE(home->eVipBtn(), nullptr);
    // Below the collections entry, with the followed collections under it.
    EXPECT_EQ(home->eVipBtn()->y(), home->entry(Id::recommend)->geometry().bottom() + 1 + 5);
    EXPECT_GT(home->entry(Id::myFocus)->y(), home->eVipBtn()->y());
    // Ten is the list kind of the enterprise entry. It is reached some time after construction, so
    // it is waited for, unlike the selection, which is checked at once.
    ASSERT_TRUE(waitUntil([this] { return home->rightListview()->tabTypeNum() == 10; }));
    EXPECT_TRUE(waitUntil([this] {
        return standin->lastRequest("eVipTag").has_value() && standin->lastRequest("getMyTag").has_value();
    }));
}

// Covers an answer whose listed part is empty: the list must then be filled from the unlisted ids.
TEST_F(HomeWindowTest, AnEnterpriseAnswerWithoutListedFontsShowsItsUnlistedOnes) {
    signIn(KXUserCenterConfig::Enterprise);
    // Scripted before the window exists, because the request goes out while it starts, and for all
    // requests, so that a repeated one gets the same answer. Both font arrays are empty; 301 is
    // given only in the unfont_ids text.
    standin->scriptAnswer("eVipInfoV2",
                          {.data = QVariantMap{{"font_ids", ""},
                                               {"fonts", QVariantList{}},
                                               {"unfont_ids", "301"},
                                               {"unfonts", QVariantList{}}}},
                          StandinServer::Times::Always);
    makeHome();
    // Also guards the next line, since front() on an empty list is undefined.
    ASSERT_TRUE(waitUntil([this] { return !home->rightListview()->dataArray().empty(); }));
    EXPECT_EQ(home->rightListview()->dataArray().front().first()->fontid, 301);
    EXPECT_EQ(home->rightListview()->tabTypeNum(), 10);
    // The ids are kept with the user as a list of strings, so the text 301 is expected here and
    // the number 301 in the list.
    EXPECT_EQ(homeUser().evipInfo().value("unevipFonts").toStringList(), QStringList({"301"}));
}

// The label exists only when an environment mark is stored. The mark is set between two windows,
// so the second finds it while being built.
TEST_F(HomeWindowTest, TheEnvironmentLabelShowsOutsideProduction) {
    makeHome();
    EXPECT_EQ(home->environmentLabel(), nullptr);
    delete home;
    UserDefaults::standard().setValue(KXDefaultsKey::envMark, QStringLiteral("测试环境"));
    makeHome();
    ASSERT_NE(home->environmentLabel(), nullptr);
    EXPECT_EQ(home->environmentLabel()->text(), "测试环境");
}

TEST_F(HomeWindowTest, HoverOpensTheFollowedCollectionsAfterOneSecondOnlyWhenSignedIn) {
    // Counts how often the hook opens the pop-up. The lambda holds a reference to this local, so
    // the shared hook must be emptied before the test returns.
    int opens = 0;
    KXHomeWindowHooks::shared().MouseOnMyFocus = [&](KXHomeViewController*) { ++opens; };
    makeHome();
    KXLeftTabView* focus = home->entry(Id::myFocus);
    // No page is registered in this test, so the entry would be disabled; it is enabled by hand to
    // receive the hover.
    focus->setEnabled(true);

    // Signed in, passing over in less than a second: nothing.
    signIn(KXUserCenterConfig::NoMembership);
    focus->mouseEntered();
    clock.advance(400);
    focus->mouseExited();
    EXPECT_EQ(home->hoverCount(), 0);
    // 400 and 700 make 1100 milliseconds since the pointer came in, so the one-second check is
    // already past and must have found the count back at zero.
    clock.advance(700);
    EXPECT_EQ(opens, 0);

    // Resting on it: the pop-up after one second.
    focus->mouseEntered();
    // Stops one millisecond short, then takes the last one, to pin the delay to exactly one
    // second.
    clock.advance(999);
    EXPECT_EQ(opens, 0);
    clock.advance(1);
    EXPECT_EQ(opens, 1);
    focus->mouseExited();

    // Signed out: never.
    signOut();
    focus->mouseEntered();
    clock.advance(1000);
    EXPECT_EQ(opens, 1);
    focus->mouseExited();

    // The selected entry neither lights up nor counts.
    focus->setSelected(true);
    focus->mouseEntered();
    EXPECT_EQ(home->hoverCount(), 0);
    focus->mouseExited();
    // Entering a selected entry added nothing, so leaving it must take nothing away; otherwise the
    // count would drop below zero.
    EXPECT_EQ(home->hoverCount(), 0);

    // Clicked while the pointer rests on it: leaving the selected entry takes
    // the count back, so a quick pass later opens nothing.
    signIn(KXUserCenterConfig::NoMembership);
    focus->setSelected(false);
    focus->mouseEntered();
    focus->setSelected(true);
    focus->mouseExited();
    EXPECT_EQ(home->hoverCount(), 0);
    // Lets the check started by this hover come due while the count is zero, so that it cannot
    // disturb the quick pass that follows.
    clock.advance(1000);
    focus->setSelected(false);
    const int before = opens;
    focus->mouseEntered();
    clock.advance(300);
    focus->mouseExited();
    // 300 and 1000 are again more than a second after entering. A count left at one by the earlier
    // click would open the pop-up here.
    clock.advance(1000);
    EXPECT_EQ(opens, before);
    EXPECT_EQ(home->hoverCount(), 0);
    // The hooks outlive the test, and the lambda refers to a variable that ends with it. Keep the
    // checks above as EXPECT: a failing ASSERT returns at once and would skip this line.
    KXHomeWindowHooks::shared().MouseOnMyFocus = {};
}

// Makes the vocabulary request fail in two ways, with and without an archived answer on disk, then
// lets a good answer through and checks that it overwrites the archive.
TEST_F(HomeWindowTest, TheVocabularyFallsBackToTheArchivedAnswer) {
    // The from field is a tracer: the test treats a vocabulary that carries it as the archived one
    // and a vocabulary without it as the service's.
    const QVariantMap archived = {
        {"errcode", 0},
        {"quorvel_data", QVariantMap{{"tags", QVariantList{}},
                                     {"show_list", QVariantList{QVariantMap{{"tagid", "0"}}}},
                                     {"from", "archive"}}}};
    struct Case {
        const char* name;
        StandinReply reply;
        bool archivePresent;
        QString expectedFrom;  // empty: the vocabulary stays unset
    };
    const QList<Case> cases = {
        {.name = "refused, archive",
         .reply = StandinReply::error(5, "busy"),
         .archivePresent = true,
         .expectedFrom = "archive"},
        {.name = "transport failure, archive",
         .reply = StandinReply::reset(),
         .archivePresent = true,
         .expectedFrom = "archive"},
        {.name = "refused, no archive",
         .reply = StandinReply::error(5, "busy"),
         .archivePresent = false,
         .expectedFrom = ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The user object outlives the window, so the vocabulary of the previous round is emptied
        // first; otherwise it could satisfy this round's check.
        homeUser().setBigTagInfo({});
        // The archive is a file and also lasts between rounds, so each round either writes it or
        // removes it.
        if (c.archivePresent)
            KXFileManager::sharedKXFileManager().writeEncryptDataWithDictionary(archived, "getInitTagData");
        else
            KXFileManager::sharedKXFileManager().removeFileByPathkey("getInitTagData");
        standin->scriptAnswer("getTagV2", c.reply);
        standin->clearRequests();
        makeHome();
        ASSERT_TRUE(waitUntil([this] { return standin->lastRequest("getTagV2").has_value(); }));
        // A request that has been seen is not yet an answer that has been handled. Without this
        // wait the row expecting an unset vocabulary could pass before the refusal arrived.
        testing_support::standinAnswersHandled(standin.server(), "getTagV2");
        EXPECT_EQ(homeUser().bigTagInfo().value("from").toString(), c.expectedFrom);
        // The fallback must reach the list's filter data too, not just the user object.
        if (!c.expectedFrom.isEmpty())
            EXPECT_EQ(home->rightListview()->filterDataDic().value("from").toString(), c.expectedFrom);
        delete home;
    }

    // A good answer replaces the archive.
    makeHome();
    ASSERT_TRUE(waitUntil([] {
        // Both conditions are needed: show_list says that a vocabulary is there, and the missing
        // from field that it is not the archived one.
        return homeUser().bigTagInfo().contains("show_list") && !homeUser().bigTagInfo().contains("from");
    }));
    // Reads the file back to show that the good answer was stored in place of the old one, ready
    // for the next failure.
    const auto stored = KXFileManager::sharedKXFileManager().returnDecryptDataByPathKey("getInitTagData");
    ASSERT_TRUE(stored.has_value());
    EXPECT_FALSE(stored->value("quorvel_data").toMap().contains("from"));
}

namespace {

// Counts the presses that reach a view, itself or passed up from a child.
class PressCounter : public QObject {
  public:
    // The counter is a child of the view it watches, so it is deleted with it and needs no owner
    // in the test.
    explicit PressCounter(QWidget* watched) : QObject(watched) { watched->installEventFilter(this); }
    int presses = 0;

  protected:
    // Qt offers a mouse press that a child ignores to its parent, and the parent's event filter
    // sees it then. Returning false lets every event go on, so counting does not change how the
    // view behaves.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) ++presses;
        return false;
    }
};

}  // namespace

// Sends presses to the avatar, to the column's other direct children and to its bare background,
// and counts how many arrive at the column. Only a press that arrives there can move the window,
// so a control that passes its press on would drag the window when clicked.
TEST_F(HomePagesTest, OnlyTheColumnsOwnBackgroundTakesAPressThatMovesTheWindow) {
    signIn(KXUserCenterConfig::NoMembership);
    homeUser().setUserinfo({{"uid", 5}, {"uname", "墨白"}, {"head", QVariant()}});
    makeHome();
    QWidget* column = home->leftMenu();
    auto* counter = new PressCounter(column);

    // The avatar opens the personal centre on release; its press stays its own.
    QTest::mouseClick(home->avatarImg(), Qt::LeftButton, {}, home->avatarImg()->rect().center());
    EXPECT_EQ(counter->presses, 0) << "the avatar's press reached the column";
    EXPECT_EQ(topIdentifier(), Id::personalCenter);

    // No other control of the column passes its press on, enabled or not.
    for (QWidget* control : column->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Hidden children cannot be pressed by a user, and the avatar has been checked above.
        if (!control->isVisible() || control == home->avatarImg()) continue;
        QTest::mousePress(control, Qt::LeftButton, {}, control->rect().center());
        QTest::mouseRelease(control, Qt::LeftButton, {}, control->rect().center());
        EXPECT_EQ(counter->presses, 0)
            << control->objectName().toStdString() << " " << control->metaObject()->className();
        // Starts again from zero, so one control that lets its press through does not make the
        // ones after it fail too.
        counter->presses = 0;
    }

    // The bare column between the two groups of entries moves the window.
    const QPoint bare(5, column->height() / 2 + 100);
    // Makes sure that the chosen point is really bare. It lies 100 below the middle, at y 400 for
    // a column 600 high; if an entry is ever placed there, the test stops here with a clear
    // reason.
    ASSERT_EQ(column->childAt(bare), nullptr);
    QTest::mousePress(column, Qt::LeftButton, {}, bare);
    QTest::mouseRelease(column, Qt::LeftButton, {}, bare);
    EXPECT_EQ(counter->presses, 1);
}
