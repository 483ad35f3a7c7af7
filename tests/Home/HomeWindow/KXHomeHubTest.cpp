// The notification hub: login and logout payloads, the avatar click, the
// refresh of the current page, the add-to-my-fonts dot.

#include "HomeWindowTestSupport.h"

#include "Home/HomeListView/KXHomeListView.h"
#include "Home/HomeWindow/KXHomeAvatarView.h"
#include "Login/KXLoginWindowController.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "ServiceCore/NetCore/KXHomeNotification.h"

#include <QLabel>

namespace Id = KXHomePageIdentifier;

namespace {

// Returned by value, so a test can change a single key for itself, as the new-user case does with
// trial_type.
QVariantMap userPayload(const QString& vipType = QStringLiteral("")) {
    return {{"uid", 77},      {"token", "tok-from-login"}, {"uname", "小明"},
            {"head", ""},     {"vip_type", vipType},       {"is_first", 0},
            {"trial_type", 0}};
}

}  // namespace

TEST_F(HomeWindowTest, ALoginPayloadSignsInFillsTheColumnAndFetchesTheFolders) {
    makeHome();
    EXPECT_EQ(home->nickNameLabel()->text(), "登录/注册");
    // Drops what opening the window requested, so the getMyTag found below can only come from the
    // login.
    standin->clearRequests();
    KXHomeNotification::post(KXHomeNotification::loginMessagePayload(userPayload()));

    // The window keeps the token of the login.
    EXPECT_EQ(Keychain::shared().string(KXKeychainItem::token), "tok-from-login");
    // Checked with no wait: the post has already changed the user and the labels when it returns.
    // Only the folders, which come from the service, need waitUntil.
    EXPECT_TRUE(homeUser().islogin());
    EXPECT_EQ(home->nickNameLabel()->text(), homeUser().userName());
    EXPECT_FALSE(home->nickNameLabel()->text().isEmpty());
    EXPECT_EQ(home->nickNameLabel()->toolTip(), home->nickNameLabel()->text());
    // The folders arrive and the selected page is shown again.
    ASSERT_TRUE(waitUntil([] { return homeUser().groupsInfo().size() == 2; }));
    EXPECT_TRUE(standin->lastRequest("getMyTag").has_value());
    EXPECT_EQ(selected(), Id::cloud);
    EXPECT_FALSE(home->vipMarkIMG()->isVisible());  // no membership: no mark
}

TEST_F(HomeWindowTest, AWindowOpenedSignedInShowsTheNameALoginShows) {
    // A user with a nickname and an account name: both roads show the display name.
    const QVariantMap payload{{"uid", 78},  {"token", "tok-auto"}, {"uname", "字友78"}, {"nick_name", "墨白"},
                              {"head", ""}, {"vip_type", ""},      {"is_first", 0},     {"trial_type", 0}};
    // Token and user must be in place before makeHome, because no login payload reaches this
    // window while it opens and the name can only come from the stored user.
    Keychain::shared().setValue(KXKeychainItem::token, "tok-auto");
    homeUser().setUpUserconfigWithInfo(payload);  // the automatic sign-in before the window opens
    homeUser().setIslogin(true);
    makeHome();
    // The payload carries both names; nick_name 墨白 wins over uname 字友78.
    EXPECT_EQ(home->nickNameLabel()->text(), "墨白");
    EXPECT_EQ(home->nickNameLabel()->toolTip(), "墨白");
    EXPECT_EQ(home->avatarImg()->accessibleName(), "头像");

    KXHomeNotification::post(KXHomeNotification::loginMessagePayload(payload));  // a sign-in in the window
    EXPECT_EQ(home->nickNameLabel()->text(), "墨白");
}

TEST_F(HomeWindowTest, ALogoutPayloadEmptiesTheColumnOpensLoginAndEndsOnTheCatalogue) {
    registerAllPages();
    signIn(KXUserCenterConfig::Enterprise);
    makeHome();
    // An assertion, because ending on the catalogue proves nothing unless the window started on
    // another page.
    ASSERT_EQ(selected(), Id::enterprise);
    KXHomeNotification::post(KXHomeNotification::loginOutPayload());

    EXPECT_EQ(home->nickNameLabel()->text(), "登录/注册");
    EXPECT_EQ(home->avatarImg()->imageName(), "default_avatar");
    EXPECT_FALSE(homeUser().islogin());
    EXPECT_EQ(selected(), Id::cloud);
    // Two subviews is the window with no page laid over it; other tests here use the same count to
    // show that a page was closed or never opened.
    EXPECT_EQ(home->subviews().size(), 2);
    EXPECT_EQ(home->eVipBtn(), nullptr);
    EXPECT_EQ(home->entry(Id::enterprise), nullptr);
    EXPECT_TRUE(waitUntil([] { return KXLoginWindowController::openLoginWindow() != nullptr; }));
}

TEST_F(HomeWindowTest, PayloadKeysActIndependently) {
    registerAllPages();
    makeHome();
    // Only the event kind: nothing happens.
    KXHomeNotification::post({{KXHomeNotification::eveTypeKey, "login"}});
    EXPECT_FALSE(homeUser().islogin());
    EXPECT_EQ(home->nickNameLabel()->text(), "登录/注册");
    EXPECT_EQ(home->subviews().size(), 2);

    // The forgotten-password event: the change-password page over the page column.
    KXHomeNotification::post({{KXHomeNotification::eveTypeKey, KXHomeNotification::forgetPwdType}});
    ASSERT_EQ(topIdentifier(), Id::changePassword);
    // The page starts right of the window's left edge and ends exactly at its right edge. In a
    // window 1000 wide, a page at x 200 would be 800 wide, and both right() values would be 999.
    EXPECT_GT(home->topmostView()->x(), 0);
    EXPECT_EQ(home->topmostView()->geometry().right(), home->rect().right());
    EXPECT_FALSE(homeUser().islogin());
    home->topmostView()->deleteLater();
    // deleteLater only queues the deletion. Delivering it here removes the change-password page
    // before the next payload, so that the top page found afterwards is the new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Login and new user: signed in, then the valid-until notice.
    homeUser().setUserTrialActivityInfo(
        {{"new_user",
          QVariantMap{{"day", 7}, {"popup_url", "http://x/p.png"}, {"popup_result_url", "http://x/r.png"}}}});
    QVariantMap payload = userPayload();
    // Replaces the 0 that userPayload put under this key.
    payload.insert("trial_type", 1);
    KXHomeNotification::post(KXHomeNotification::newUserPayload(payload));
    EXPECT_TRUE(homeUser().islogin());
    EXPECT_EQ(topIdentifier(), Id::validUntil);
    auto* notice = static_cast<RecordingPage*>(home->topmostView());
    // The notice takes its picture from the trial information set beforehand: popup_result_url
    // (r.png), not popup_url (p.png).
    EXPECT_EQ(notice->info.value("alertImg").toString(), "http://x/r.png");
}

TEST_F(HomeWindowTest, TheAvatarOpensAndClosesThePersonalCentreWhenSignedIn) {
    registerAllPages();
    makeHome();
    home->avatarClick();
    // Signed out, the click lays no page over the window; the login window opens instead, possibly
    // some event loop turns later.
    EXPECT_EQ(home->subviews().size(), 2);
    EXPECT_TRUE(waitUntil([] { return KXLoginWindowController::openLoginWindow() != nullptr; }));

    // The window is already open here, so the click has to look at the sign-in state at that
    // moment, not at the one it was built with.
    signIn(KXUserCenterConfig::NoMembership);
    standin->clearRequests();
    home->avatarClick();
    EXPECT_EQ(topIdentifier(), Id::personalCenter);
    EXPECT_EQ(KXHomeViewController::currentPageCode(), KXHomeViewController::kPersonalCentrePageCode);
    EXPECT_TRUE(reported(10));
    // The same click closes the page it opened, which brings the count back to two.
    home->avatarClick();
    EXPECT_EQ(home->subviews().size(), 2);
}

TEST_F(HomeWindowTest, TheRefreshReloadsOnlyTheSelectedPage) {
    registerAllPages();
    int listReloads = 0;
    auto previous = KXHomeWindowHooks::shared().refreshHomeListData;
    // Stands in for the catalogue's refresh and only counts the calls.
    KXHomeWindowHooks::shared().refreshHomeListData = [&](KXHomeListView*) { ++listReloads; };
    makeHome();
    home->switchTo(Id::memberFonts);
    auto* member = static_cast<RecordingPage*>(home->memberListCorrentShowView());
    ASSERT_NE(member, nullptr);
    KXNotificationCenter::defaultCenter().post("settingDisplayIsActivedFont");
    ASSERT_TRUE(waitUntil([&] { return member->listRefreshes == 1; }));
    // The notification went to the whole window, yet only the member page, which is selected,
    // reloaded; the catalogue's count stays at 0.
    EXPECT_EQ(listReloads, 0);

    home->switchTo(Id::cloud);
    KXNotificationCenter::defaultCenter().post("UpdateWebFontListAtMidnight");
    // The catalogue reloads within the post, so the count goes from 0 to 1 with no wait, unlike
    // the member page above.
    EXPECT_EQ(listReloads, 1);
    EXPECT_TRUE(homeUser().isRefreshWebFontList());
    // The counting lambda refers to the local listReloads, so it must not stay in the shared hooks
    // once this test has ended.
    KXHomeWindowHooks::shared().refreshHomeListData = previous;
}

TEST_F(HomeWindowTest, MembershipNoticesOfOpenPagesFollowTheRecordGiven) {
    registerAllPages();
    signIn(KXUserCenterConfig::Member);
    makeHome();
    home->switchTo(Id::memberFonts);
    // Opened over the member page, which stays the current list page, so both can receive the
    // notices below.
    auto* centre = static_cast<RecordingPage*>(home->addPage(Id::personalCenter, true));
    auto* member = static_cast<RecordingPage*>(home->memberListCorrentShowView());
    // Without user info: the member list only.
    KXNotificationCenter::defaultCenter().post("UpdateMembershipRemainingDaysRemind");
    EXPECT_EQ(member->noticeRefreshes, 1);
    EXPECT_EQ(centre->noticeRefreshes, 0);
    KXNotificationCenter::defaultCenter().post("UpdateMembershipRemainingDaysRemind", {{"uid", 1}});
    // The member list counts both posts (1, then 2), the personal centre only the one that carried
    // user info (0, then 1).
    EXPECT_EQ(member->noticeRefreshes, 2);
    EXPECT_EQ(centre->noticeRefreshes, 1);
    EXPECT_TRUE(centre->lastRecordGiven);
}

TEST_F(HomeWindowTest, ARowClickSendsOneDotThatIsGoneHalfASecondLater) {
    makeHome();
    auto* image = new QLabel(home->rightListview());
    image->setGeometry(100, 300, 20, 20);
    KXNotificationCenter::defaultCenter().post("homelistcellClick", image);
    // A QPointer turns null when its widget is destroyed, so the test can watch the first dot go
    // without holding a dangling pointer.
    QPointer<QWidget> first = home->roView();
    ASSERT_TRUE(first);
    // Short of the half second, so the second click meets a dot that is still on its way and has
    // to replace it.
    clock.advance(300);
    KXNotificationCenter::defaultCenter().post("homelistcellClick", image);
    ASSERT_TRUE(home->roView());
    EXPECT_NE(home->roView(), first.data());
    EXPECT_TRUE(waitUntil([&] { return first.isNull(); }));
    // The second dot's time runs from its own click: it ends at 300 + 500 = 800 ms, not at 500 ms
    // as the first would have.
    clock.advance(500);
    EXPECT_EQ(home->roView(), nullptr);
    // roView() is cleared as soon as the time is up, but the widget may leave the window later,
    // hence the wait.
    EXPECT_TRUE(waitUntil([this] { return home->subviews().size() == 2; }));

    // An object that is not a view of the window is ignored.
    int unrelated = 0;
    // The address of an int: the receiver has to tell it apart from a view without using it as
    // one.
    KXNotificationCenter::defaultCenter().post("homelistcellClick", &unrelated);
    EXPECT_EQ(home->roView(), nullptr);
}
