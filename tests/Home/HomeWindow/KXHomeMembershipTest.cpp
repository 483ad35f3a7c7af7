// Membership marks and offers: the decision table over user type, trial state
// and the offers' days, and the controller acting on it.

#include "HomeWindowTestSupport.h"

#include "Home/HomeWindow/KXHomeAvatarView.h"
#include "Home/HomeWindow/KXHomeMembership.h"
#include "Login/KXBlindPhoneView.h"
#include "Login/KXNoPassAlertView.h"
#include "Widgets/Base/KXBaseButton.h"

#include <QLabel>

namespace Id = KXHomePageIdentifier;

namespace {

// Builds the activity map the service would deliver. The new-user, old-user and coupon entries are
// always present, even with day 0, while nav_memer_trial is inserted only when a day is given. So
// {} and 0 for navTrialDay are different inputs, a missing record and a record without days, and
// the table below has a signed-out row for each.
QVariantMap offers(int newUserDay, int oldUserDay, std::optional<int> navTrialDay, int couponDay) {
    QVariantMap a = {{"new_user", QVariantMap{{"day", newUserDay},
                                              {"popup_url", "http://x/new.png"},
                                              {"popup_result_url", "http://x/new-result.png"}}},
                     {"old_user", QVariantMap{{"day", oldUserDay},
                                              {"popup_url", "http://x/old.png"},
                                              {"popup_result_url", "http://x/old-result.png"}}},
                     {"user_new_coupon", QVariantMap{{"day", couponDay}}}};
    if (navTrialDay) a.insert("nav_memer_trial", QVariantMap{{"day", *navTrialDay}});
    return a;
}

// Fills a snapshot so that its fields agree with each other: secondaryType is 2 when signed in and
// 1 otherwise, and hasActivity follows from the map, so passing {} means no offers at all. The
// received and registered flags are left as the type initialises them; a test that needs them sets
// them afterwards.
KXMembershipSnapshot snapshot(quint32 type, bool signedIn, qint64 trial, const QVariantMap& activity) {
    KXMembershipSnapshot s;
    s.userType = type;
    s.secondaryType = signedIn ? 2 : 1;
    s.signedIn = signedIn;
    s.trialType = trial;
    s.activity = activity;
    s.hasActivity = !activity.isEmpty();
    return s;
}

}  // namespace

// Runs one snapshot per row through three independent decisions: the gift button's image, the
// trial offer's image and the coupon. An empty image name means that nothing is offered.
TEST(KXHomeMembershipTest, GiftOfferAndCouponByUserTypeTrialStateAndDay) {
    struct Case {
        const char* name;
        KXMembershipSnapshot s;
        QString gift;
        QString offer;
        bool coupon;
    };
    // Every offer has days here, so a row that uses this map and still expects nothing gets that
    // result from its user type or trial state, not from a missing offer.
    const QVariantMap all = offers(7, 7, 3, 5);
    // Signed in, the gift button needs new-user days, while the offer also accepts old-user days:
    // offers(0, 7, {}, 0) gives no gift image but still homeReceiveMember as the offer. The coupon
    // does not depend on the trial: state 9 removes gift and offer, yet coupon day 5 still shows
    // it. Types 16 and 32 get none of the three, even with every offer running.
    const QList<Case> cases = {
        {"no offers at all", snapshot(2, true, 0, {}), "", "", false},
        {"signed in, new-user days", snapshot(2, true, 0, offers(7, 0, {}, 0)), "homeReceiveMember",
         "homeReceiveMember", false},
        {"signed in, only old-user days", snapshot(2, true, 0, offers(0, 7, {}, 0)), "", "homeReceiveMember",
         false},
        {"trial used (9)", snapshot(2, true, 9, all), "", "", true},
        {"trial used (3)", snapshot(4, true, 3, all), "", "", true},
        {"trial state 2 still offered", snapshot(8, true, 2, all), "homeReceiveMember", "homeReceiveMember",
         true},
        {"signed out, trial days", snapshot(1, false, 0, all), "homeRegisterHaveGift", "homeRegisterHaveGift",
         true},
        {"signed out, trial day 0", snapshot(1, false, 0, offers(7, 7, 0, 0)), "", "", false},
        {"signed out, no trial record", snapshot(1, false, 0, offers(7, 7, {}, 0)), "", "", false},
        {"team member", snapshot(256, true, 0, all), "homeReceiveMember", "homeReceiveMember", true},
        {"enterprise: never", snapshot(16, true, 0, all), "", "", false},
        {"advertising: never", snapshot(32, true, 0, all), "", "", false},
    };
    for (const Case& c : cases) {
        // The expectations do not stop the loop, so the row's name is attached to each failure to
        // tell the rows apart.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KXHomeMembership::giftButtonImage(c.s), c.gift);
        EXPECT_EQ(KXHomeMembership::trialOfferImage(c.s), c.offer);
        EXPECT_EQ(KXHomeMembership::showsCoupon(c.s), c.coupon);
    }
}

// Changes one snapshot step by step, so each expectation depends on the fields set before it;
// reordering the steps changes what they prove.
TEST(KXHomeMembershipTest, NotEligibleMarkAndValidUntil) {
    const QVariantMap all = offers(7, 7, 3, 5);
    KXMembershipSnapshot s = snapshot(2, true, 4, all);
    s.isReceiveTheMember = true;
    EXPECT_TRUE(KXHomeMembership::notEligible(s));
    // The received flag is still set, but it does not count in trial state 3. In that state the
    // registered flag, set next, brings the mark back.
    s.trialType = 3;
    EXPECT_FALSE(KXHomeMembership::notEligible(s));
    s.isRegisterTheMember = true;
    EXPECT_TRUE(KXHomeMembership::notEligible(s));
    s.userType = 256;  // team members never see it
    EXPECT_FALSE(KXHomeMembership::notEligible(s));
    // The user type is eligible for the mark again, so the false result below comes from
    // secondaryType 128 alone.
    s.userType = 2;
    s.secondaryType = 128;
    EXPECT_FALSE(KXHomeMembership::notEligible(s));

    struct Mark {
        quint32 type;
        bool shown;
        QString image;
    };
    // Whether a mark shows and which image it has are separate answers: type 512 shows a mark but
    // has no image name, while types 1 and 2 have neither.
    for (const Mark& m : QList<Mark>{{1, false, ""},
                                     {2, false, ""},
                                     {4, true, "personalMemberSighType"},
                                     {8, true, "personalMemberSighType"},
                                     {16, true, "companySighType"},
                                     {64, true, "companySighType"},
                                     {128, true, "teamMemberSignType"},
                                     {512, true, ""}}) {
        EXPECT_EQ(KXHomeMembership::showsMark(m.type), m.shown) << m.type;
        EXPECT_EQ(KXHomeMembership::markImage(m.type), m.image) << m.type;
    }

    struct Until {
        quint32 type;
        qint64 trial;
        QString picture;  // empty: no content, no notice
    };
    // The trial state picks the picture: 1 and 5 take the new-user result picture, 2 and 3 the
    // old-user one, and 0 and 9 give no content. Types 16 and 128 get nothing even in state 1,
    // which gives type 4 a picture.
    for (const Until& u : QList<Until>{{4, 1, "http://x/new-result.png"},
                                       {8, 5, "http://x/new-result.png"},
                                       {4, 2, "http://x/old-result.png"},
                                       {2, 3, "http://x/old-result.png"},
                                       {4, 0, ""},
                                       {4, 9, ""},
                                       {16, 1, ""},
                                       {128, 1, ""}}) {
        const QVariantMap info =
            KXHomeMembership::validUntilInfo(snapshot(u.type, true, u.trial, all), "2099-01-01");
        EXPECT_EQ(info.value("alertImg").toString(), u.picture) << u.type << " " << u.trial;
        // The date is passed through unchanged as the notice's text; it is compared only where a
        // notice is expected.
        if (!u.picture.isEmpty()) EXPECT_EQ(info.value("showText").toString(), "2099-01-01");
    }
}

// Checks the mark once as the window builds it and once after a change of user type in the open
// window.
TEST_F(HomeWindowTest, TheMarkOnTheAvatarFollowsTheUserType) {
    signIn(KXUserCenterConfig::Member);
    makeHome();
    ASSERT_TRUE(home->vipMarkIMG()->isVisible());
    EXPECT_EQ(home->vipMarkIMG()->property("imageName").toString(), "personalMemberSighType");
    EXPECT_EQ(home->avatarImg()->borderWidth(), 1.5);
    // The mark sits in the avatar's lower right corner, so both rectangles must end at the same
    // point whatever their sizes.
    EXPECT_EQ(home->vipMarkIMG()->geometry().bottomRight(), home->avatarImg()->geometry().bottomRight());
    // After the type changes, checkVipAvatarState() brings the avatar up to date: it hides the
    // mark and takes the border from 1.5 to 0.
    homeUser().setUserType(KXUserCenterConfig::NoMembership);
    home->checkVipAvatarState();
    EXPECT_FALSE(home->vipMarkIMG()->isVisible());
    EXPECT_EQ(home->avatarImg()->borderWidth(), 0);
}

TEST_F(HomeWindowTest, GiftAndCouponButtonsInTheColumn) {
    registerAllPages();
    // The offers are in place before the window is built. Coupon day 0 keeps the coupon out of the
    // first half, so the gift button can be seen in its place.
    homeUser().setUserTrialActivityInfo(offers(7, 7, 3, 0));
    makeHome();
    // Moves the test clock, not real time, on by one and a half seconds before looking for the
    // offer page.
    clock.advance(1500);
    // Signed out with the trial offer: the gift button and the offer itself.
    ASSERT_NE(home->userTrialActivityBtn(), nullptr);
    EXPECT_EQ(home->userTrialActivityBtn()->property("imageName").toString(), "homeRegisterHaveGift");
    EXPECT_EQ(home->userTrialActivityBtn()->size(), QSize(52, 36));
    ASSERT_EQ(topIdentifier(), Id::trialOffer);
    EXPECT_EQ(static_cast<RecordingPage*>(home->topmostView())->info.value("title").toString(), "立即注册");

    // The coupon takes the gift button's place.
    homeUser().setUserTrialActivityInfo(offers(7, 7, 3, 5));
    // The changed offers are applied to the open window by this call; the window is not built
    // again.
    home->refreshLatestWordState();
    ASSERT_NE(home->latestWordBtn(), nullptr);
    EXPECT_EQ(home->latestWordBtn()->size(), QSize(46, 70));
    EXPECT_FALSE(home->userTrialActivityBtn()->isVisible());

    // Signed out, the coupon asks for a login and opens no page.
    home->jumpLateswordBtnclick();
    EXPECT_TRUE(opened.isEmpty());
}

// Uses the same stored key twice, first with a web address and then with a file address, and
// counts what was opened.
TEST_F(HomeWindowTest, TheCouponPageOpensOnlyAWebAddress) {
    signIn(KXUserCenterConfig::NoMembership);
    makeHome();
    UserDefaults::standard().setValue(KXDefaultsKey::vqk_login_url,
                                      QStringLiteral("https://w.example.com/l?t=1"));
    home->jumpLateswordBtnclick();
    ASSERT_EQ(opened.size(), 1);
    // The stored address already has a query, so the page type is appended with an ampersand: t=1
    // becomes t=1&type=15.
    EXPECT_EQ(opened.last(), QUrl("https://w.example.com/l?t=1&type=15"));
    EXPECT_TRUE(reported(12));
    UserDefaults::standard().setValue(KXDefaultsKey::vqk_login_url,
                                      QStringLiteral("file:///home/u/.ssh/id_rsa?"));
    home->jumpLateswordBtnclick();
    // Still one, the web address from before: the second click opened nothing.
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(HomeWindowTest, ClaimingTheTrialWithoutAPhoneBindsOneFirst) {
    registerAllPages();
    signIn(KXUserCenterConfig::NoMembership);
    UserDefaults::standard().remove(KXDefaultsKey::telephone);
    makeHome();
    // Drops the requests sent while the window was built, so the check for userTrial concerns only
    // the claim.
    standin->clearRequests();
    home->KXSelectMemberAlertViewgGotTempMemberClick();
    EXPECT_NE(qobject_cast<KXBlindPhoneView*>(home->topmostView()), nullptr);
    // Lets the requests sent so far be answered before looking for a missing one; otherwise
    // userTrial could merely be on its way.
    testing_support::requestsSentSoFarAnswered();
    EXPECT_FALSE(standin->lastRequest("userTrial").has_value());

    // With a phone and the agreement accepted: a refusal shows the service's message.
    UserDefaults::standard().setValue(KXDefaultsKey::telephone, QStringLiteral("13800000000"));
    homeUser().setIs_agreement(true);
    // The refusal is scripted before the claim is made. The test then waits for the alert by its
    // type and does not compare its text.
    standin->scriptAnswer("userTrial", StandinReply::error(3, "活动已结束"));
    home->KXSelectMemberAlertViewgGotTempMemberClick();
    ASSERT_TRUE(
        waitUntil([this] { return qobject_cast<KXNoPassAlertView*>(home->topmostView()) != nullptr; }));
}

TEST_F(HomeWindowTest, TheValidUntilNoticeIsAddedOnlyWithContent) {
    registerAllPages();
    signIn(KXUserCenterConfig::Member);
    makeHome();
    // Without offers there is no picture for the notice, so the window keeps just its column and
    // list, the two views counted below.
    homeUser().setUserTrialActivityInfo({});
    home->getMemberTimeAlert();
    EXPECT_EQ(home->subviews().size(), 2);
    // Trial state 2 selects the old-user result picture, and the stored expiry becomes the
    // notice's text. Both are read when getMemberTimeAlert() runs, as the window is already open
    // here.
    UserDefaults::standard().setValue(KXDefaultsKey::trial_type, QStringLiteral("2"));
    UserDefaults::standard().setValue(KXDefaultsKey::user_expire, QStringLiteral("2099-12-31"));
    homeUser().setUserTrialActivityInfo(offers(0, 7, {}, 0));
    home->getMemberTimeAlert();
    ASSERT_EQ(topIdentifier(), Id::validUntil);
    auto* notice = static_cast<RecordingPage*>(home->topmostView());
    EXPECT_EQ(notice->info.value("alertImg").toString(), "http://x/old-result.png");
    EXPECT_EQ(notice->info.value("showText").toString(), "2099-12-31");
}
