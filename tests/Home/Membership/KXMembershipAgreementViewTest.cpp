// The agreement overlay: its count-down, and what every opener kind posts for
// every ending, against the stand-in's trial claim and token sign-in.

#include "Home/Membership/KXMembershipAgreementView.h"
#include "Login/KXNoPassAlertView.h"
#include "MembershipTestSupport.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Keychain/Keychain.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "ServiceCore/NetCore/KXHomeNotification.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Toast/KXToast.h"
#include "standin/StandinServer.h"
#include "support/ShownToast.h"
#include "support/TestScreenshot.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>

namespace {

enum class Outcome { Claimed, Refused, Unanswered, SignInFails, Disagree };

// One row of the table. The defaults stand for the plain case, so a row names just what differs;
// designated initializers must keep the order of the fields here.
struct Case {
    int viewType;
    Outcome outcome;
    bool registerData = true;      // a stored "RegisterData"
    QStringList posts;             // names, in order
    bool newUser = false;          // the home post carries "newUser" "1"
    bool registerPayload = false;  // the home post carries the stored registration data
    bool alert = false;
    QString toast;
};

const QString kHome = QStringLiteral("homeNotificationCenter");
const QString kBind = QStringLiteral("homeOlduserBindPhone");
const QString kBindEnd = QStringLiteral("BindPhoneAndDisagreeAgreementUpdateView");

TEST(MembershipAgreementView, CountsDownFourThreeTwoOneThenAgreeIsActive) {
    allowWebEngineAsRoot();
    // 1000000 ms is nearly 17 minutes, so no second firing can disturb the titles gathered below.
    KXMembershipAgreementView::setCountDownIntervalMs(1000000);  // only the first firing runs by itself
    QWidget host;
    host.resize(366, 860);
    // An opaque white host gives the half-transparent cover a known colour to darken in the
    // screenshots.
    host.setAutoFillBackground(true);
    host.setPalette(QPalette(Qt::white));
    host.show();
    auto* overlay = new KXMembershipAgreementView(&host);
    overlay->setGeometry(host.rect());
    overlay->show();
    EXPECT_EQ(overlay->bgView()->y(), KXMembershipAgreementView::kCardTop);
    ASSERT_TRUE(waitUntil([&] { return overlay->remainingCount() == 4; }));
    // Holds the title at 4 already; the four ticks below add 3, 2, 1 and the bare title, five in
    // all.
    QStringList titles{overlay->sureBtn()->title()};
    EXPECT_FALSE(overlay->sureBtn()->isEnabled());
    // Hovering or pressing during the count-down changes nothing.
    overlay->kxbasebuttonMouseEntered(overlay->sureBtn());
    EXPECT_EQ(overlay->sureBtn()->layerBackgroundColor(), QColor(237, 237, 237));
    // Calls the handler directly, past the button's own disabled state, so the handler itself has
    // to ignore the press.
    overlay->sureBtnClick();
    for (int i = 0; i < 4; ++i) {
        overlay->countDownTick();
        titles << overlay->sureBtn()->title();
    }
    EXPECT_EQ(titles, QStringList({"同意(4s)", "同意(3s)", "同意(2s)", "同意(1s)", "同意"}));
    EXPECT_TRUE(overlay->sureBtn()->isEnabled());
    EXPECT_EQ(overlay->sureBtn()->layerBackgroundColor(), QColor(255, 224, 43));
    overlay->kxbasebuttonMouseEntered(overlay->sureBtn());
    EXPECT_EQ(overlay->sureBtn()->layerBackgroundColor(), QColor(255, 216, 32));
    // Ends the hover, so that the screenshots show the button at rest.
    overlay->kxbasebuttonMouseExited(overlay->sureBtn());

    for (bool day : {true, false}) {
        KXThemeManager::themeManager().setIsNight(day);  // true: the day look
        const QImage shot = testing_support::screenshot(&host, day ? "agreement-day" : "agreement-night");
        ASSERT_FALSE(shot.isNull());
        // White is 255 and 30 % of it is left: 76.5, rounded to 77.
        EXPECT_TRUE(pixelIs(shot, {5, 5}, QColor(77, 77, 77)));  // the cover: black at 70 % over white
        EXPECT_TRUE(pixelIs(shot, {30, 180}, Qt::white));        // the card
    }
    // The loop ends with false; the theme manager outlives this test, so the day look is put back
    // for those that follow.
    KXThemeManager::themeManager().setIsNight(true);
}

TEST(MembershipAgreementView, EachOpenerKindEndsAsItShouldForEveryOutcome) {
    allowWebEngineAsRoot();
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    // The token ends in 10086, the uid expected in the home post after a successful claim.
    ASSERT_TRUE(
        Keychain::shared().setValue(KXKeychainItem::token, QStringLiteral("standin-login-token-10086")));
    KXToast::setDurations(1, 500);  // long enough to be seen, short enough not to hold the next case
    KXMembershipAgreementView::setCountDownIntervalMs(1000000);
    const QVariantMap registerData{{"uid", 7}, {"nick_name", "新用户"}};

    // When the trial is refused or unanswered, or the user disagrees, type 0 posts kBindEnd, type
    // 1 posts home with the stored registration data, and type 2 posts nothing. A claimed trial
    // posts home for all three, followed by kBind for types 0 and 2. A failed sign-in posts
    // nothing and shows a toast.
    const QList<Case> cases = {
        {.viewType = 0, .outcome = Outcome::Claimed, .posts = {kHome, kBind}, .newUser = true},
        {.viewType = 0, .outcome = Outcome::Refused, .posts = {kBindEnd}, .alert = true},
        {.viewType = 0, .outcome = Outcome::Unanswered, .posts = {kBindEnd}},
        {.viewType = 0, .outcome = Outcome::SignInFails, .posts = {}, .toast = "网络不好，请稍后再试"},
        {.viewType = 0,
         .outcome = Outcome::Disagree,
         .posts = {kBindEnd},
         .toast = "未同意协议无法领取会员权益"},
        {.viewType = 1, .outcome = Outcome::Claimed, .posts = {kHome}, .newUser = true},
        {.viewType = 1,
         .outcome = Outcome::Refused,
         .posts = {kHome},
         .registerPayload = true,
         .alert = true},
        {.viewType = 1, .outcome = Outcome::Unanswered, .posts = {kHome}, .registerPayload = true},
        {.viewType = 1, .outcome = Outcome::SignInFails, .posts = {}, .toast = "网络不好，请稍后再试"},
        {.viewType = 1,
         .outcome = Outcome::Disagree,
         .posts = {kHome},
         .registerPayload = true,
         .toast = "未同意协议无法领取会员权益"},
        {.viewType = 1,
         .outcome = Outcome::Disagree,
         .registerData = false,
         .posts = {kHome},
         .registerPayload = true,
         .toast = "未同意协议无法领取会员权益"},
        {.viewType = 2, .outcome = Outcome::Claimed, .posts = {kHome, kBind}, .newUser = true},
        {.viewType = 2, .outcome = Outcome::Refused, .posts = {}, .alert = true},
        {.viewType = 2, .outcome = Outcome::Unanswered, .posts = {}},
        {.viewType = 2, .outcome = Outcome::SignInFails, .posts = {}, .toast = "网络不好，请稍后再试"},
        {.viewType = 2, .outcome = Outcome::Disagree, .posts = {}, .toast = "未同意协议无法领取会员权益"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "viewType " << c.viewType << " outcome " << int(c.outcome)
                                        << " registerData " << c.registerData);
        // Neighbouring rows can expect the same toast, as the two type 1 Disagree rows do; one
        // left over from the first would satisfy the second.
        ASSERT_TRUE(waitUntil([] { return !KXToast::isShowing(); }));
        standin->clearScripts();
        if (c.outcome == Outcome::Refused)
            standin->scriptAnswer("userTrial", StandinReply::error(40010, "活动已结束"));
        if (c.outcome == Outcome::Unanswered) standin->scriptAnswer("userTrial", StandinReply::reset());
        // The claim still goes out in this case: the userTrial count below must grow by one here
        // too.
        if (c.outcome == Outcome::SignInFails)
            standin->scriptAnswer("login", StandinReply::error(1001, "登录失败"));
        if (c.registerData)
            Keychain::shared().setValue(KXKeychainItem::RegisterData, registerData);
        else
            Keychain::shared().remove(KXKeychainItem::RegisterData);
        // Type 1 rows can leave this flag true, which would spoil the check in the next row.
        KXUserCenterConfig::sharedKXUserCenterConfig().setIsDisagreeAgreement(false);

        QWidget host;
        host.resize(366, 860);
        host.show();
        auto* overlay = new KXMembershipAgreementView(&host);
        overlay->setViewType(c.viewType);
        overlay->setGeometry(host.rect());
        overlay->show();
        // The overlay may be deleted when the flow ends; the guard then turns null instead of
        // dangling.
        QPointer<KXMembershipAgreementView> guard(overlay);
        // Must exist before a button is pressed, or posts sent during the press would be missed.
        PostRecorder posts({kHome, kBind, kBindEnd});
        const int trialsBefore = int(standin->requests("userTrial").size());

        // Disagree is pressed at once, with no ticks; agree has to be counted down until it is
        // enabled.
        if (c.outcome == Outcome::Disagree) {
            overlay->disagreeBtnclick();
        } else {
            while (!overlay->sureBtn()->isEnabled()) overlay->countDownTick();
            overlay->sureBtnClick();
            EXPECT_FALSE(overlay->sureBtn()->isEnabled()) << "agree is disabled until the flow ends";
            overlay->sureBtnClick();  // a second press sends nothing
        }
        ASSERT_TRUE(waitUntil([&] { return guard.isNull() || guard->isHidden(); }, 20000));
        // Exactly one more claim than before, although agree was pressed twice.
        if (c.outcome != Outcome::Disagree)
            EXPECT_EQ(standin->requests("userTrial").size(), trialsBefore + 1);

        EXPECT_EQ(posts.names(), c.posts);
        if (!c.posts.isEmpty() && c.posts.first() == kHome) {
            const QVariantMap info = posts.posts.first().second;
            EXPECT_EQ(info.value("newUser").toString() == "1", c.newUser);
            // With nothing stored, the post must carry an empty map.
            if (c.registerPayload)
                EXPECT_EQ(info.value("loginMessage").toMap(), c.registerData ? registerData : QVariantMap());
            // The login data must come from the new sign-in, uid 10086, and not from the stored
            // registration, uid 7.
            if (c.newUser) EXPECT_EQ(info.value("loginMessage").toMap().value("uid").toInt(), 10086);
        }
        // True just for type 1 when the trial was refused, unanswered or disagreed to.
        EXPECT_EQ(KXUserCenterConfig::sharedKXUserCenterConfig().isDisagreeAgreement(),
                  c.viewType == 1 && c.registerPayload);
        // Looked up from the host, since the overlay may be gone by now while the alert has to
        // remain.
        KXNoPassAlertView* alert = host.findChild<KXNoPassAlertView*>();
        EXPECT_EQ(alert != nullptr, c.alert);
        if (alert) EXPECT_EQ(alert->titleLabel()->text(), "活动已结束");
        if (!c.toast.isEmpty()) EXPECT_TRUE(waitUntil([&] { return shownToast() == c.toast; }, 5000));
    }
}

}  // namespace
