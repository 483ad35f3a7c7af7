// The personal centre page against the stand-in: what it asks when it opens and
// what it does with the answers, the actions of its controls, the team dialogs,
// logout, and how it looks for each kind of account.

#include "Home/Membership/KXVipAlertView.h"
#include "Home/PersonalCenter/KXOpenTeamAndPersonalMemberAlert.h"
#include "Home/PersonalCenter/KXPersonalAboutUS.h"
#include "Home/PersonalCenter/KXPersonalCenterManageCell.h"
#include "Home/PersonalCenter/KXPersonalCenterMyView.h"
#include "Home/PersonalCenter/KXPersonalChangePwd.h"
#include "Home/PersonalCenter/KXPersonalSettingView.h"
#include "Home/PersonalCenter/KXQuitTeamMemberAlertView.h"
#include "Home/PersonalCenter/KXQuitView.h"
#include "Home/PersonalCenter/KXTeamMemberCannotManageAlert.h"
#include "PersonalCenterTestSupport.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "UPDateAPP/KXUPDateAPPView.h"
#include "Widgets/Alerts/KXBaseAlertChooseView.h"
#include "Widgets/Hud/MLHudAlert.h"
#include "Widgets/Toast/KXToast.h"
#include "support/ShownToast.h"
#include "support/TestScreenshot.h"

#include <QLabel>
#include <QPointer>

namespace {

using View = KXPersonalCenterMyView;

// A page over a host the size of the main window.
struct Page {
    // The host is shown before the page is built and the page takes the host's full rectangle. The
    // tests read isVisible(), which in Qt is true only when the ancestors are shown too. The host
    // owns the page as its parent, so leaving the scope destroys both.
    Page() {
        host.resize(366, 860);
        host.show();
        page = new View(&host);
        page->setGeometry(host.rect());
        page->show();
    }
    QWidget host;
    // Turns null when the page is deleted, so a test may delete the page itself while the host is
    // still alive. The deleted child has left its parent by then, and the host's destructor does
    // not meet it again.
    QPointer<View> page;
};

// An answer with a phone number, handed straight to setUPDataWithDic so that a test can fill the
// page without waiting for the refresh. Tests that need the phone-less list blank the telephone
// entry in a copy.
QVariantMap payload(const QString& expire = "2027-03-01") {
    return {{"telephone", "13800138000"},
            {"head", QVariant()},
            {"user_expire", expire},
            {"my_order", "https://www.velvo.app/order"}};
}

// Gives null both when the view has no topmost child and when that child is of another type, so
// callers assert the result before using it.
template <typename T>
T* topOf(QWidget* view) {
    return qobject_cast<T*>(KXMembershipOpeners::topmostChild(view));
}

// Each row opens a new page with its own stored order flag and its own scripted unpaid count, then
// checks the requests sent and the badge. The page opened after the loop checks the card and the
// service list.
TEST_F(PersonalCenterTest, OpeningRefreshesTheUserAndFillsCountsAndTheOrdersBadge) {
    struct Row {
        QString orderClick;
        QVariant num;
        bool shown;
        QString text;
    };
    // 9999 shows the badge without a number, 0 and -2 hide it, and 3 shows "3". In the last row
    // the empty order flag keeps the page from asking, so its scripted 3 must not appear.
    const QList<Row> rows = {{"1", 9999, true, ""},
                             {"1", 0, false, ""},
                             {"1", -2, false, ""},
                             {"1", 3, true, "3"},
                             {"", 3, false, ""}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message()
                     << "num " << r.num.toString().toStdString() << " click " << r.orderClick.toStdString());
        // The request log outlives a row. Without clearing it, the wait for exactly one login
        // below would also count the refreshes of earlier pages.
        standin->clearRequests();
        // The flag and the scripted answer must be in place before the page exists, because the
        // page sends its requests as it opens.
        UserDefaults::standard().setValue(KXDefaultsKey::my_orderClick, r.orderClick);
        standin->scriptAnswer("getUnpaid", {.data = QVariantMap{{"num", r.num}}});
        Page p;
        ASSERT_TRUE(waitUntil([&] { return p.page->collectedNum()->text() == "3"; }));
        EXPECT_EQ(p.page->praiseNum()->text(), "12");
        ASSERT_TRUE(waitUntil([&] { return standin->requests("login").size() == 1; }));
        // The default value makes a missing name and an empty one equal here; either passes, while
        // a filled name fails.
        EXPECT_EQ(standin->requests("login").first().form.value("name", "").toString(), "");
        if (r.orderClick.isEmpty()) {
            EXPECT_TRUE(standin->requests("getUnpaid").isEmpty());
        } else {
            ASSERT_TRUE(waitUntil([&] { return !standin->requests("getUnpaid").isEmpty(); }));
            // Applied: the badge shows the answer's count (none for 9999) and is shown or hidden.
            const QString applied = r.num.toInt() == 9999 ? QString() : r.num.toString();
            // Text and visibility are awaited together. For a count of 0 the label holds "0" but
            // stays hidden, so a hidden label alone could be mistaken for an applied answer before
            // any answer has come.
            ASSERT_TRUE(waitUntil([&] {
                return p.page->orderNumLabel()->text() == applied &&
                       p.page->orderNumLabel()->isVisible() == r.shown;
            }));
        }
        // For the row that does not ask, this is the check that the badge stayed hidden; the waits
        // above apply to the other rows.
        EXPECT_EQ(p.page->orderNumLabel()->isVisible(), r.shown);
        if (r.shown) EXPECT_EQ(p.page->orderNumLabel()->text(), r.text);
    }
    // The stand-in's user is a personal member with a stored phone number.
    Page p;
    ASSERT_TRUE(waitUntil([&] { return !p.page->dic().isEmpty(); }));
    EXPECT_EQ(p.page->leftVipTitle()->property("cardKind").toInt(), int(View::Card::RenewPersonal));
    // A service row is 46 high: four rows make 184 here, and the five rows of an account without a
    // phone number make 230 in the tests below.
    EXPECT_EQ(p.page->serviceRows().size(), 4);
    EXPECT_EQ(p.page->secBgviewHeight(), 184);
}

TEST_F(PersonalCenterTest, ARefreshPostsOnlyWhenATypeChangedAndAFailedOneFallsBackToTheCachedRecord) {
    auto& user = KXUserCenterConfig::sharedKXUserCenterConfig();
    // The stand-in answers a personal member without secondary type.
    actAs(4, 2);
    {
        Page p;
        ASSERT_TRUE(waitUntil([&] { return !p.page->dic().isEmpty(); }));
        // Checked after dic() is filled, when the refresh has been applied. Any earlier, an empty
        // list would prove nothing.
        EXPECT_TRUE(home.isEmpty()) << "same types: nothing posted";
    }
    actAs(4, 128);
    {
        Page p;
        ASSERT_TRUE(waitUntil([&] { return !home.isEmpty(); }));
        EXPECT_EQ(home.first().value("loginMessage").toMap().value("uid").toInt(), 10086);
    }
    // A refused or failed refresh shows the cached user record itself.
    const QVariantMap cached{{"telephone", ""}, {"user_expire", "2026-01-01"}, {"nick_name", "缓存"}};
    // One reply is an answer carrying an error code, the other a broken connection. Both have to
    // end in the same fallback.
    for (const StandinReply& reply : {StandinReply::error(1001, "失败"), StandinReply::reset()}) {
        user.setUserinfo(cached);
        standin->scriptAnswer("login", reply);
        Page p;
        // Compares the whole record, so a page that mixed the cached fields with anything from the
        // failed answer would not pass.
        ASSERT_TRUE(waitUntil([&] { return p.page->dic() == cached; }));
        EXPECT_EQ(p.page->serviceRows().size(), 5) << "no phone in the cached record: the binding row";
        EXPECT_EQ(p.page->secBgviewHeight(), 230);
    }
    // Observers are registered once per page, whatever the number of reloads.
    const int before = KXNotificationCenter::defaultCenter().observerCount("homeOlduserBindPhone");
    Page p;
    // Two reloads on top of the page's opening. If a reload registered the observer again, the
    // count would rise by more than one, and a single notification would be handled several times.
    p.page->setUPData();
    p.page->setUPData();
    EXPECT_EQ(KXNotificationCenter::defaultCenter().observerCount("homeOlduserBindPhone"), before + 1);
    // Deleting the page has to take its observer out of the shared notification centre, which
    // lives on. The count returning to its earlier value shows that no registration is left
    // behind.
    delete p.page;
    EXPECT_EQ(KXNotificationCenter::defaultCenter().observerCount("homeOlduserBindPhone"), before);
}

// Seats are requested for a main type of 128 and for type 16 with secondary type 128. Types 4 and
// 256 must not ask.
TEST_F(PersonalCenterTest, SeatsAreAskedForTeamOwnersOnly) {
    struct Row {
        quint32 type, secondary;
        bool asks;
    };
    // Those that do not ask first: an answered page's request may still be on its way.
    for (const Row& r : QList<Row>{{4, 1, false}, {256, 1, false}, {128, 1, true}, {16, 128, true}}) {
        SCOPED_TRACE(testing::Message() << r.type << "/" << r.secondary);
        standin->clearRequests();
        Keychain::shared().remove(KXKeychainItem::token);  // no refresh: the types stay
        actAs(r.type, r.secondary);
        Page p;
        p.page->setUPDataWithDic(payload());
        if (r.asks) {
            ASSERT_TRUE(waitUntil([&] { return p.page->rightVipTitle()->text().contains("已购人数5人"); }));
            // The count from the answer is also stored in the user defaults, so it can be read
            // there apart from the card's text.
            EXPECT_EQ(UserDefaults::standard().integer(KXDefaultsKey::member_num), 5);
        } else {
            // The result of this wait is ignored on purpose. It gives an unwanted request up to
            // 500 ms to arrive and returns early if one does; the expectation after it decides.
            waitUntil([&] { return !standin->requests("userExtend").isEmpty(); }, 500);
            EXPECT_TRUE(standin->requests("userExtend").isEmpty());
        }
    }
}

// For each account kind the test clicks both cards, team management and invoices on one page. It
// then goes through the button grid of an enterprise account by title.
TEST_F(PersonalCenterTest, CardsTeamManagementAndInvoicesGoWhereTheAccountKindSays) {
    Keychain::shared().remove(KXKeychainItem::token);
    const QString team = teamPage + "&type=";
    struct Row {
        quint32 type, secondary;
        QStringList cardPurchases;  // left, right
        QString teamBrowser;        // what team management opens ("" none)
        const char* teamDialog;     // or the dialog it shows
        bool invoiceIsOrder;
    };
    // The two owner kinds, 128/1 and 16/128, get team purchases 13 and 14 and manage their team in
    // the browser under type 10. The others get the personal purchase on the left, team purchase
    // 12 on the right, and a dialog for management. Invoices depend on the main type alone: 16
    // goes to the orders, the rest to type 11.
    const QList<Row> rows = {
        {4, 1, {buyPage, team + "12"}, "", "KXOpenTeamAndPersonalMemberAlert", false},
        {128, 1, {team + "13", team + "14"}, team + "10", nullptr, false},
        {16, 128, {team + "13", team + "14"}, team + "10", nullptr, true},
        {16, 256, {buyPage, team + "12"}, "", "KXTeamMemberCannotManageAlert", true},
        {256, 1, {buyPage, team + "12"}, "", "KXTeamMemberCannotManageAlert", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.type << "/" << r.secondary);
        actAs(r.type, r.secondary);
        // The recorded addresses and posts pile up across rows, and the expectations below compare
        // whole lists, so both start empty.
        browser.clear();
        posts.clear();
        Page p;
        p.page->setUPDataWithDic(payload());
        // Each card opens one purchase window, closed before the next.
        p.page->leftVipButtonClick();
        // The left card's window is taken before the right card is clicked. The joined list
        // therefore keeps the order left, right that cardPurchases is written in.
        QStringList purchases = takePurchaseWindows();
        p.page->rightVipButtonClick();
        purchases += takePurchaseWindows();
        EXPECT_EQ(purchases, r.cardPurchases);
        p.page->teamManagement();
        if (r.teamDialog) {
            QWidget* dialog = KXMembershipOpeners::topmostChild(p.page);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->objectName(), QString::fromLatin1(r.teamDialog));
            EXPECT_TRUE(browser.isEmpty());
            // Only the offer dialog has a purchase to follow; for the other dialog the cast gives
            // null and the block is skipped.
            if (auto* offer = qobject_cast<KXOpenTeamAndPersonalMemberAlert*>(dialog)) {
                EXPECT_EQ(offer->imageName(), "teamMemberAlertImage");
                // Accepting the offer leads to team purchase 12, the same window this account's
                // right card opens.
                offer->btn1Click();
                EXPECT_EQ(takePurchaseWindows(), QStringList{team + "12"});
            }
        } else {
            EXPECT_EQ(browser, QStringList{r.teamBrowser});
        }
        // Team management may just have opened an address for an owner; it must not be taken for
        // the invoice address.
        browser.clear();
        p.page->jumpToInvoiceView();
        if (r.invoiceIsOrder) {
            // The list was last cleared at the start of the row, so a single entry also shows that
            // the cards and team management posted nothing. The post is expected at once, while
            // the order address is waited for.
            EXPECT_EQ(posts, QStringList{"buyCartsGoToOrder"});
            ASSERT_TRUE(waitUntil([&] { return !browser.isEmpty(); }));
            EXPECT_EQ(browser, QStringList{"https://www.velvo.app/order"});
        } else {
            EXPECT_EQ(browser, QStringList{team + "11"});
        }
    }
    // An enterprise account with the advertising secondary type: the grid of that type, and a
    // click on a button does what its title says.
    actAs(16, 32);
    // Stored before the page is built and clicked: this is the address the first grid button is
    // expected to open.
    UserDefaults::standard().setValue(KXDefaultsKey::vqk_auth, QStringLiteral("https://www.velvo.app/auth"));
    Page p;
    p.page->setUPDataWithDic(payload());
    EXPECT_EQ(p.page->gridTitles().first()->text(), "报备设计案");
    const struct {
        QString title;
        QStringList posts, browser;
    } clicks[] = {
        {"报备设计案", {}, {"https://www.velvo.app/auth"}},
        {"我的订单", {"buyCartsGoToOrder"}, {}},
        {"开具发票", {"buyCartsGoToOrder"}, {}},  // an enterprise account's invoices are under its orders
        {"我的字库", {"myPersonalViewToMyFonts"}, {}},
    };
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.title.toStdString());
        // Stays -1 when no title matches, and the assertion after the loop then stops the test
        // before the value is used as an index. Searching by title keeps the cases independent of
        // the grid's order.
        qsizetype index = -1;
        for (qsizetype i = 0; i < p.page->gridTitles().size(); ++i)
            if (p.page->gridTitles().at(i)->text() == c.title) index = i;
        ASSERT_GE(index, 0);
        posts.clear();
        browser.clear();
        p.page->gridButtons().at(index)->click();
        // Both lists are compared right after the click, without a wait. For the order buttons
        // that means the post has been made and no address has been opened yet.
        EXPECT_EQ(posts, c.posts);
        EXPECT_EQ(browser, c.browser);
    }
}

TEST_F(PersonalCenterTest, BadgesOpenOneCardAndTheServiceListFollowsThePhoneAndTheTrialFlag) {
    Keychain::shared().remove(KXKeychainItem::token);
    auto& user = KXUserCenterConfig::sharedKXUserCenterConfig();
    // The two rule texts differ so that the card's text tells which one was used. Type 16 has to
    // show the enterprise one.
    user.setVipinfo({{"content", "个人会员规则"}});
    user.setEvipInfo({{"content", "企业规则"}});
    actAs(16, 4);
    Page p;
    p.page->setUPDataWithDic(payload());
    p.page->signTypeButtonClick();
    // The second click must not stack another card on the first; the count of one below checks
    // this.
    p.page->signTypeButtonClick();
    auto* card = topOf<KXVipAlertView>(p.page);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(p.page->findChildren<KXVipAlertView*>().size(), 1);
    EXPECT_EQ(card->bgImageName(), "adMemberInfoBg");
    EXPECT_EQ(card->infoPlainText(), "企业规则");
    card->cancelBtnClick();
    QCoreApplication::processEvents();

    // Without a phone number: five rows, the subtitle only once the banner rule set its flag.
    user.setIsShowReceiveMember(false);
    QVariantMap noPhone = payload();
    noPhone["telephone"] = "";
    p.page->setUPDataWithDic(noPhone);
    QList<KXPersonalCenterManageCell*> rows = p.page->serviceRows();
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(p.page->secBgviewHeight(), 230);
    // isHidden() reads the label's own state and, unlike isVisible(), does not depend on whether
    // its parents are shown.
    EXPECT_TRUE(rows.first()->subLabel()->isHidden());
    user.setIsShowReceiveMember(true);
    p.page->checkBusinessView();
    // The rows are fetched again after checkBusinessView, since the pointers from the first list
    // need not be the rows now on the page.
    rows = p.page->serviceRows();
    EXPECT_EQ(rows.first()->subLabel()->text(), "赠5天会员试用");
    EXPECT_FALSE(rows.first()->subLabel()->isHidden());
    EXPECT_TRUE(rows.first()->rightArrow()->isHidden());
    // Index 2 holds for the five-row list of an account without a phone number; the four-row list
    // is laid out differently.
    rows.at(2)->arrowBtnClick();  // customer service
    EXPECT_EQ(KXMembershipOpeners::topmostChild(p.page)->objectName(), "KXPersonalFeedBack");
}

TEST_F(PersonalCenterTest, TeamDialogsAnswerTheirBlockAndDelegateInOrder) {
    struct Recorder : KXQuitTeamMemberAlertViewDelegate {
        // Points at the test's own list, which the block writes to as well. Sharing one list is
        // what makes the order of the two answers visible.
        QStringList* log;
        void kxQuitTeamMemberAlertViewSureBtnClick() override { *log << "delegate"; }
    };
    QStringList log;
    Recorder delegate;
    delegate.log = &log;
    QWidget host;
    host.resize(366, 860);
    // An answer closes the dialog, so each choice gets a new one.
    for (bool confirm : {false, true}) {
        log.clear();
        auto* dialog = new KXQuitTeamMemberAlertView(
            "是否退出当前所属会员团队", "退出后将不再享受团队会员权益", "暂不退出", "立即退出", &host);
        dialog->isSureBlock = [&](bool sure) { log << (sure ? "YES" : "NO"); };
        dialog->setViewDelegate(&delegate);
        QPointer<QWidget> guard(dialog);
        if (confirm)
            dialog->sureBtnClick();
        else
            dialog->btn1Click();
        // Confirming calls the block first and the delegate second. Declining tells the block NO
        // and leaves the delegate alone.
        EXPECT_EQ(log, confirm ? QStringList({"YES", "delegate"}) : QStringList({"NO"}));
        // A closed dialog may be deleted already or just detached from its parent, and both count
        // as closed. The null test comes first so that a deleted dialog is not touched.
        EXPECT_TRUE(!guard || guard->parent() == nullptr);
    }
    auto* bare = new KXQuitTeamMemberAlertView("a", "b", "c", "d", &host);
    QPointer<QWidget> bareGuard(bare);
    bare->sureBtnClick();  // no block, no delegate: it just closes
    EXPECT_TRUE(!bareGuard || bareGuard->parent() == nullptr);

    int answers = 0;
    auto* offer = new KXOpenTeamAndPersonalMemberAlert("开通会员服务", "立享会员字体商用授权", "立即加入",
                                                       "personalMemberAlertImage", &host);
    // The block ignores its argument and counts every call, so closing the offer with its close
    // button must give neither a yes nor a no.
    offer->returnBlock = [&](bool) { ++answers; };
    offer->cloesBtnClick();
    EXPECT_EQ(answers, 0);

    // Hovering the confirmation's first button changes its border only, the second its background only.
    auto* hover = new KXQuitTeamMemberAlertView("a", "b", "c", "d", &host);
    // The colour is read before the hover and compared afterwards, so the check does not depend on
    // what the normal background is.
    const QColor background = hover->btn1()->layerBackgroundColor();
    hover->kxbasebuttonMouseEntered(hover->btn1());
    EXPECT_EQ(hover->btn1()->layerBackgroundColor(), background);
    hover->kxbasebuttonMouseEntered(hover->btn2());
    EXPECT_EQ(hover->btn2()->layerBackgroundColor(), QColor(255, 206, 150));
}

TEST_F(PersonalCenterTest, LeavingATeamAndLoggingOut) {
    Keychain::shared().remove(KXKeychainItem::token);
    KXToast::setDurations(1, 500);  // long enough to be seen, short enough not to hold the next case
    actAs(256);
    // The refused round comes first. The account type is set once before the loop, so the second
    // round's check of the team panel also shows that a refusal left the membership in place.
    for (bool refused : {true, false}) {
        // A toast left from the previous round could be read as this round's result, so the test
        // waits until it is gone.
        ASSERT_TRUE(waitUntil([] { return !KXToast::isShowing(); }));
        posts.clear();
        if (refused) standin->scriptAnswer("groupMemberQuit", StandinReply::error(3001, "no"));
        Page p;
        p.page->setUPDataWithDic(payload());
        ASSERT_TRUE(p.page->teamMemberView()->isVisible());
        p.page->quitMemberBtnClick();
        auto* dialog = topOf<KXQuitTeamMemberAlertView>(p.page);
        ASSERT_NE(dialog, nullptr);
        dialog->sureBtnClick();
        const QString toast = refused ? "退出失败" : "退出成功";
        EXPECT_TRUE(waitUntil([&] { return shownToast() == toast; }));
        // Looked at once the toast is up. Only a successful exit announces the changed membership;
        // a refusal must post nothing.
        EXPECT_EQ(posts, refused ? QStringList() : QStringList{"BuyMemberToMemberPayed"});
    }

    // The page's logout alert.
    {
        home.clear();
        Page p;
        p.page->logOutBtnClick();
        // The alert is looked for on the host, not on the page: it lies beside the page as a child
        // of the same parent.
        auto* alert = topOf<KXBaseAlertChooseView>(&p.host);
        ASSERT_NE(alert, nullptr);
        alert->sureBtnClick();
        ASSERT_EQ(home.size(), 1);
        EXPECT_EQ(home.first(), QVariantMap({{"loginOut", QVariantMap{{"logint", "YES"}}}}));
    }
    // The logout confirmation page takes the page under it along.
    home.clear();
    QWidget host;
    auto* under = new QWidget(&host);
    auto* quit = new KXQuitView(under);
    QPointer<QWidget> underGuard(under);
    // Confirming sends the same logout message as the alert and also closes the widget the
    // confirmation lies on, not just the confirmation itself.
    quit->sureClick();
    EXPECT_EQ(home.size(), 1);
    EXPECT_EQ(home.first().value("loginOut").toMap().value("logint"), "YES");
    EXPECT_TRUE(!underGuard || underGuard->parent() == nullptr);
}

TEST_F(PersonalCenterTest, AboutStoresTheNewPackageAddressAndShowsThePrompt) {
    auto& d = UserDefaults::standard();
    struct Row {
        QString storedUrl;
        bool keysStay;
    };
    // The answer offers new.zip. With old.zip stored, the downloaded package belongs to another
    // address and its path is dropped; with new.zip stored, the path stays and the package can
    // still be used.
    for (const Row& r : QList<Row>{{"https://dl/old.zip", false}, {"https://dl/new.zip", true}}) {
        d.setValue(KXDefaultsKey::downLoadUrl, r.storedUrl);
        d.setValue(KXDefaultsKey::downLoadPackageString, "/cache/pkg.zip");
        // A new host for each row, so the count of one update prompt below does not include the
        // prompt of the row before.
        QWidget host;
        host.resize(366, 860);
        auto* about = new KXPersonalAboutUS(&host);
        EXPECT_TRUE(about->applyVersionInfo({{"version", "3.3.0"},
                                             {"switch_type", 0},
                                             {"download", "https://dl/new.zip"},
                                             {"content", "新功能"}}));
        EXPECT_EQ(d.string(KXDefaultsKey::downLoadUrl), "https://dl/new.zip");
        // isValid() is false when the key is gone, which is how the test tells a removed path from
        // a kept one.
        EXPECT_EQ(d.value(KXDefaultsKey::downLoadPackageString).isValid(), r.keysStay);
        EXPECT_EQ(host.findChildren<KXUPDateAPPView*>().size(), 1);
        EXPECT_EQ(KXGlobalDataBase::sharedKXGlobalDataBase().switch_type(), 0);
    }
    QWidget host;
    auto* about = new KXPersonalAboutUS(&host);
    // "3.2.0_beta" does not count as an update: the method returns false, the notice says the
    // version is current, and no prompt appears.
    EXPECT_FALSE(about->applyVersionInfo({{"version", "3.2.0_beta"}}));
    EXPECT_EQ(MLHudAlert::shared().messageField()->text(), "已是最新版本");
    EXPECT_TRUE(host.findChildren<KXUPDateAPPView*>().isEmpty());
}

TEST_F(PersonalCenterTest, ScreenshotsOfEachAccountKind) {
    Keychain::shared().remove(KXKeychainItem::token);
    auto& d = UserDefaults::standard();
    d.setValue(KXDefaultsKey::member_company, "星河设计有限公司");
    d.setValue(KXDefaultsKey::vip_company, "星河设计有限公司");
    d.setValue(KXDefaultsKey::member_num, 5);
    auto& user = KXUserCenterConfig::sharedKXUserCenterConfig();
    user.setUserName("墨白");
    // Five account types in two looks give ten pictures, named for example
    // "personal-centre-128-night".
    for (quint32 type : {2u, 4u, 128u, 256u, 16u}) {
        for (bool day : {true, false}) {
            // Set before the page is created, so the page is built in the look it is photographed
            // in.
            KXThemeManager::themeManager().setIsNight(day);  // true: the day look
            // Type 16 is paired with secondary type 128, an enterprise account that owns a team;
            // the others carry secondary type 1.
            actAs(type, type == 16 ? 128 : 1);
            Page p;
            p.page->setUPDataWithDic(payload());
            const QString name = QStringLiteral("personal-centre-%1-%2").arg(type).arg(day ? "day" : "night");
            const QImage shot = testing_support::screenshot(p.page, name);
            ASSERT_FALSE(shot.isNull());
            // The page's ground, the white grid panel and the logout button.
            EXPECT_TRUE(pixelIs(shot, {4, 850}, QColor(246, 246, 250)));
            // The point is measured from the panel's top, because that top moves: 222 + 140 = 362
            // for most kinds and 246 + 140 = 386 for type 16.
            EXPECT_TRUE(pixelIs(shot, {20, p.page->firstBgviewTop() + 140}, Qt::white));
            EXPECT_EQ(p.page->teamMemberView()->isVisible(), type == 256);
            EXPECT_EQ(p.page->firstBgviewTop(), type == 16 ? 246 : 222);
        }
    }
    // The theme manager is shared by the whole process, so the day look is put back for the tests
    // that follow.
    KXThemeManager::themeManager().setIsNight(true);
}

TEST_F(PersonalCenterTest, ShellPagesDrawTheirGreyGroundAndTheOrangePanelButtonDayAndNight) {
    for (bool day : {true, false}) {
        KXThemeManager::themeManager().setIsNight(day);  // true: the day look
        // The pages have no parent widget, so the unique pointers own them and free them at the
        // end of each look.
        std::vector<std::pair<QString, std::unique_ptr<KXPersonalShellPage>>> pages;
        pages.emplace_back("settings", std::make_unique<KXPersonalSettingView>());
        pages.emplace_back("change-password", std::make_unique<KXPersonalChangePwd>());
        pages.emplace_back("about", std::make_unique<KXPersonalAboutUS>());
        for (auto& [kind, page] : pages) {
            page->resize(366, 600);
            page->show();
            QApplication::processEvents();
            const QString name = QStringLiteral("personal-shell-%1-%2").arg(kind, day ? "day" : "night");
            const QImage shot = testing_support::screenshot(page.get(), name);
            ASSERT_FALSE(shot.isNull()) << name.toStdString();
            // The button is found by object name. The about page has the update check where the
            // other two have their save button, and all three must share its size and colour.
            auto* button =
                page->centerBg()->findChild<KXBaseButton*>(kind == "about" ? "checkUpdateBtn" : "saveBtn");
            ASSERT_NE(button, nullptr) << name.toStdString();
            EXPECT_EQ(button->size(), QSize(160, 36));
            // Half of the 36 height and 8 in from the left edge, away from the middle of the 160
            // wide button. It is mapped to page coordinates because the picture shows the whole
            // page.
            const QPoint inButton = button->mapTo(page.get(), QPoint(8, 18));
            EXPECT_TRUE(pixelIs(shot, inButton, QColor(255, 217, 174))) << name.toStdString();
            if (kind != "about") {
                // The two points near the left edge fall on different greys: 245 at height 300 and
                // a darker 237 at height 20. Both greys are expected in the day and the night look
                // alike.
                EXPECT_TRUE(pixelIs(shot, {4, 300}, QColor(245, 245, 245))) << name.toStdString();
                EXPECT_TRUE(pixelIs(shot, {4, 20}, QColor(237, 237, 237))) << name.toStdString();
            }
        }
    }
    KXThemeManager::themeManager().setIsNight(true);
}

}  // namespace
