/*
 * Checks what the gate does when a user reaches for a member font: which page it asks for, what it
 * sends to the service and what it announces. The gate reaches the user interface through a pages
 * object, so a recording one is installed and its call list is compared with the expected one. The
 * other inputs are process-wide: login state, trial information, stored defaults and the
 * open-member code, all of which must be set before a click. Requests go to a local test server
 * that records them in order, and notification observers collect the announcements.
 */
#include "ServiceCore/FontsCore/KXMemberFontTaskMap.h"

#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Json/Json.h"
#include "Platform/Keychain/Keychain.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/FontsCore/KXFontsCore.h"
#include "ServiceCore/FontsCore/KXMemberGatePages.h"
#include "ServiceCore/NetCore/KXHomeNotification.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "standin/StandinServer.h"
#include "support/LaterMarkers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// Records what the gate asks of the pages; accepting the trial offer is up to the test.
class RecordingPages : public KXMemberGatePages {
  public:
    // The answer steers the gate: on false it goes on to openLoginWindow, on true it stops, as the
    // two signed-out cases show.
    bool switchOpenLoginPage(int loginType) override {
        calls << QStringLiteral("switchLogin(%1)").arg(loginType);
        return loginPageOpen;
    }
    void openLoginWindow(int loginType) override { calls << QStringLiteral("openLogin(%1)").arg(loginType); }
    // This query and topmostDialog only hand back what the test has set. They are not recorded, so
    // the expected lists name no queries.
    bool isPurchasePageOpen() const override { return purchaseOpen; }
    void openPurchaseWindow(const QString& url) override { calls << "openPurchase(" + url + ")"; }
    Dialog topmostDialog() const override { return topmost; }
    // Keeps the accept block instead of running it, so the test plays the user's press. The
    // picture address goes into the record to show that it was taken from the trial information.
    void showTrialOffer(const QVariantMap& info, VoidBlock accept) override {
        calls << "trialOffer(" + info.value("alertImg").toString() + ")";
        acceptTrial = std::move(accept);
    }
    void showJoinOffer(VoidBlock join) override {
        calls << "joinOffer";
        joinBlock = std::move(join);
    }
    void showPhoneBinding() override { calls << "phoneBinding"; }
    void showAgreement(int viewType) override { calls << QStringLiteral("agreement(%1)").arg(viewType); }
    void showRefusal(const QString& message) override { calls << "refusal(" + message + ")"; }

    // Calls in order of arrival with their arguments in parentheses. Tests compare the whole list,
    // so a missing, extra or reordered call fails.
    QStringList calls;
    bool loginPageOpen = false;
    bool purchaseOpen = false;
    Dialog topmost = Dialog::None;
    // Stays set until a test clears it, so it must be emptied before a click if its presence is to
    // prove that this click made the offer.
    VoidBlock acceptTrial;
    VoidBlock joinBlock;
};

KXMemberFontTaskMap& gate() {
    return KXMemberFontTaskMap::sharedKXMemberFontTaskMap();
}

// Signed in means a stored login token (which the re-login after a claimed trial sends too).
void signIn(bool signedIn) {
    if (signedIn)
        Keychain::shared().setValue(KXKeychainItem::token, "tok-1");
    else
        Keychain::shared().remove(KXKeychainItem::token);
    // The flag and the keychain token are separate state, so both change on either path; otherwise
    // a later test could start half signed in.
    KXUserCenterConfig::sharedKXUserCenterConfig().setIslogin(signedIn);
}

// The days sit under new_user and the picture under old_user. trialInfo(0) is therefore present
// but grants no days, which differs from the empty map used for no information at all.
QVariantMap trialInfo(int days) {
    return {{"new_user", QVariantMap{{"day", days}}},
            {"old_user", QVariantMap{{"click_font_url", "https://img.example/trial.png"}}}};
}

// Installs the recording pages and the observers before each test and takes them out afterwards,
// because the pages slot, the notification centre, the defaults and the gate outlive a single
// test.
class GateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(standin.isRunning());
        KXMemberGatePages::setCurrent(pages);
        // The observers are registered under this fixture's address, the key that TearDown removes
        // them by. Their blocks capture the fixture, so they must be gone before it is destroyed.
        KXNotificationCenter::defaultCenter().addObserver(
            KXHomeNotification::name, this, [this](const KXNotification& n) { homePosts << n.userInfo; });
        KXNotificationCenter::defaultCenter().addObserver(
            KXHomeOlduserBindPhoneNotification, this, [this](const KXNotification&) { ++bindPhonePosts; });
        KXNotificationCenter::defaultCenter().addObserver(
            KXRecomDailviewOpenMemberNotification, this,
            [this](const KXNotification&) { ++openMemberPosts; });
        // The purchase window opens with this address, so it reappears in the recorded
        // openPurchase call.
        UserDefaults::standard().setValue(KXDefaultsKey::vqk_user_buy, "https://buy.example/vip");
        // The trial offer an earlier test set up and the place the user was last led
        // towards buying from are the process's: each test starts without them.
        KXUserCenterConfig::sharedKXUserCenterConfig().setUserTrialActivityInfo({});
        UserDefaults::standard().remove(KXDefaultsKey::trial_type);
        // The code lives on the shared gate; "1" is the starting value the tests compare against.
        gate().setOpenMemberNum("1");
    }
    void TearDown() override {
        KXMemberGatePages::setCurrent(nullptr);
        KXNotificationCenter::defaultCenter().removeObserver(this);
    }

    ScopedStandin standin;
    std::shared_ptr<RecordingPages> pages = std::make_shared<RecordingPages>();
    // Keeps the user info of each post, because a test looks into its content; the other two
    // notifications are only counted.
    QList<QVariantMap> homePosts;
    int bindPhonePosts = 0;
    int openMemberPosts = 0;
};

// One row of the decision table. The fields down to topmost are the state before the click, accept
// and claim are what the user and the service answer, and the rest is what must be seen
// afterwards.
struct GateCase {
    const char* name;
    bool signedIn;
    QVariantMap trial;  // empty: no trial information
    // In the rows with trial days, 1 and 2 lead to the trial offer, while 3 leads to the join
    // offer.
    QVariant trialType;
    QString telephone;
    bool agreement;
    bool loginPageOpen;
    KXMemberGatePages::Dialog topmost;
    bool accept;                        // the user presses the trial offer's button
    // Unset where no claim is expected, and then nothing is scripted on the server.
    std::optional<StandinReply> claim;  // the service's answer to the trial claim
    QStringList calls;
    QStringList requests;  // endpoint paths sent, in order
    QString code;          // open-member code afterwards
    bool announcesMember;
};

// The rows follow the gate's choices. Signed out leads to login. Signed in, trial information with
// days and type 1 or 2 leads to the trial offer with code "1"; anything else leads to the join
// offer with code "3". An offer already on top is not shown again. Once the offer is accepted, a
// telephone and the agreement are needed before the claim is sent.
TEST_F(GateTest, DecisionsOfAClickOnAMemberFont) {
    using D = KXMemberGatePages::Dialog;
    const QString img = "trialOffer(https://img.example/trial.png)";
    // Two rows stop just before the claim and each fails a single check: one has the agreement but
    // no telephone, the other a telephone but no agreement. The claim rows have both.
    const QList<GateCase> cases = {
        {"signed out",
         false,
         {},
         {},
         "",
         false,
         false,
         D::None,
         false,
         {},
         {"switchLogin(1)", "openLogin(1)"},
         {},
         "1",
         false},
        {"signed out, login page open",
         false,
         {},
         {},
         "",
         false,
         true,
         D::None,
         false,
         {},
         {"switchLogin(1)"},
         {},
         "1",
         false},
        {"no trial information",
         true,
         {},
         1,
         "",
         false,
         false,
         D::None,
         false,
         {},
         {"joinOffer"},
         {},
         "3",
         false},
        {"join offer on top already",
         true,
         {},
         1,
         "",
         false,
         false,
         D::JoinOffer,
         false,
         {},
         {},
         {},
         "3",
         false},
        {"trial of another type",
         true,
         trialInfo(7),
         3,
         "",
         false,
         false,
         D::None,
         false,
         {},
         {"joinOffer"},
         {},
         "3",
         false},
        {"trial without days",
         true,
         trialInfo(0),
         2,
         "",
         false,
         false,
         D::None,
         false,
         {},
         {"joinOffer"},
         {},
         "3",
         false},
        {"trial offered", true, trialInfo(7), 1, "", false, false, D::None, false, {}, {img}, {}, "1", false},
        {"trial offer on top already",
         true,
         trialInfo(7),
         2,
         "",
         false,
         false,
         D::TrialOffer,
         false,
         {},
         {},
         {},
         "1",
         false},
        {"trial due, phone missing",
         true,
         trialInfo(7),
         1,
         "",
         true,
         false,
         D::None,
         true,
         {},
         {img, "phoneBinding"},
         {},
         "1",
         false},
        {"trial due, agreement",
         true,
         trialInfo(7),
         1,
         "13800000000",
         false,
         false,
         D::None,
         true,
         {},
         {img, "agreement(2)"},
         {},
         "1",
         false},
        {"trial due, claim refused",
         true,
         trialInfo(7),
         1,
         "13800000000",
         true,
         false,
         D::None,
         true,
         StandinReply::error(40001, "活动已结束"),
         {img, "refusal(活动已结束)"},
         {"userTrial"},
         "1",
         false},
        {"trial due, member",
         true,
         trialInfo(7),
         1,
         "13800000000",
         true,
         false,
         D::None,
         true,
         StandinReply{},
         {img},
         {"userTrial", "login"},
         "1",
         true},
    };
    // All rows share one process-wide gate and user, so whatever a row reads or leaves behind is
    // set again before its click.
    for (const GateCase& c : cases) {
        SCOPED_TRACE(c.name);
        KXUserCenterConfig& user = KXUserCenterConfig::sharedKXUserCenterConfig();
        signIn(c.signedIn);
        user.setUserTrialActivityInfo(c.trial);
        user.setIs_agreement(c.agreement);
        UserDefaults::standard().setValue(KXDefaultsKey::trial_type, c.trialType);
        UserDefaults::standard().setValue(KXDefaultsKey::telephone, c.telephone);
        // Starting from "1" makes a "3" afterwards proof that this click changed the code.
        gate().setOpenMemberNum("1");
        pages->calls.clear();
        pages->acceptTrial = {};
        pages->loginPageOpen = c.loginPageOpen;
        pages->topmost = c.topmost;
        standin->clearRequests();
        // Scripts are dropped as well as requests, so the refusal scripted for one row cannot
        // answer the claim of the next.
        standin->clearScripts();
        homePosts.clear();
        bindPhonePosts = 0;
        if (c.claim) standin->scriptAnswer("userTrial", *c.claim);

        gate().memberFontClick();
        if (c.accept) {
            // The block was emptied before the click, so a block here comes from this offer. The
            // ASSERT ends the test before an empty one could be called.
            ASSERT_TRUE(pages->acceptTrial);
            pages->acceptTrial();
        }
        // Waits for at least the expected number; surplus requests are caught by the exact
        // comparison below. For the member row that means two, the claim and then the login.
        if (!c.requests.isEmpty())
            EXPECT_TRUE(waitUntil([&] { return standin->requests().size() >= c.requests.size(); }));
        // The pages and announcements that follow an answer, however slow the machine.
        waitUntil([&] {
            // The result is ignored on purpose: the checks below report what is missing. A row
            // expecting nothing passes at once (0 >= 0), so there the draining below does the
            // work.
            return pages->calls.size() >= c.calls.size() && homePosts.size() >= (c.announcesMember ? 1 : 0);
        });
        // Nothing further arrives: a request sent after them is answered, the pool's work done.
        requestsSentSoFarAnswered();
        poolWorkDone();

        EXPECT_EQ(pages->calls, c.calls);
        // Paths are collected in arrival order, so the login has to come after the claim that
        // causes it.
        QStringList sent;
        for (const StandinRequest& r : standin->requests()) sent << r.path;
        EXPECT_EQ(sent, c.requests);
        EXPECT_EQ(gate().openMemberNum(), c.code);
        EXPECT_EQ(bindPhonePosts, c.announcesMember ? 1 : 0);
        // An ASSERT, because first() below must not be called on an empty list.
        ASSERT_EQ(homePosts.size(), c.announcesMember ? 1 : 0);
        if (c.announcesMember) {
            EXPECT_EQ(homePosts.first().value("newUser"), "1");
            EXPECT_FALSE(homePosts.first().value("loginMessage").toMap().isEmpty());
        }
    }
}

// Follows the open-member code through one session: "1" from the list title, "2" from the member
// mark, "3" from the join offer. The requests are never cleared here, so the counts of reports add
// up from step to step.
TEST_F(GateTest, PurchaseWindowOpensOnceAndReportsWhereTheUserCameFrom) {
    signIn(true);
    EXPECT_EQ(gate().openMemberNum(), "1");
    gate().listTitleViewOpenMember();
    // The report arrives later than the click returns, so it is waited for before its content is
    // read.
    ASSERT_TRUE(waitUntil([&] { return !standin->requests("fontDuration").isEmpty(); }));
    EXPECT_EQ(pages->calls, QStringList{"openPurchase(https://buy.example/vip)"});
    const StandinRequest report = standin->requests("fontDuration").first();
    EXPECT_EQ(report.form.value("type"), "5");
    // The extra information is a JSON text inside a form field, so it needs a second parse to
    // reach the code.
    EXPECT_EQ(Json::parse(report.form.value("extend_info").toString().toUtf8()).toMap().value("open_member"),
              "1");

    // The member mark sets code 2; an open purchase page gets no second window and no report.
    pages->calls.clear();
    pages->purchaseOpen = true;
    gate().memberFlagClick();
    requestsSentSoFarAnswered();  // a report sent would have reached the service
    poolWorkDone();
    // The code changes even though no window opens and no report is sent.
    EXPECT_EQ(gate().openMemberNum(), "2");
    EXPECT_TRUE(pages->calls.isEmpty());
    EXPECT_EQ(standin->requests("fontDuration").size(), 1);

    // The join offer's button leads to the purchase window with code 3.
    pages->purchaseOpen = false;
    gate().showMemberJoinAlertView();
    ASSERT_TRUE(pages->joinBlock);
    // Plays the press on the join button; showing the offer alone opens no purchase window.
    pages->joinBlock();
    ASSERT_TRUE(waitUntil([&] { return standin->requests("fontDuration").size() == 2; }));
    EXPECT_EQ(
        Json::parse(standin->requests("fontDuration").last().form.value("extend_info").toString().toUtf8())
            .toMap()
            .value("open_member"),
        "3");

    // Signed out, the member mark asks the main window instead.
    signIn(false);
    gate().memberFlagClick();
    // Checked without a wait, so the post must have been delivered by the time the click returns.
    EXPECT_EQ(openMemberPosts, 1);
}

// The gate does not hold back the activation: each case sends exactly one activation request,
// whether or not a page was shown.
TEST_F(GateTest, ActivatingAMemberFontOpensTheGateAndStillSendsTheActivation) {
    signIn(true);
    // Without a membership, and with the trial information cleared by SetUp, an opened gate shows
    // the join offer and not the trial.
    KXUserCenterConfig::sharedKXUserCenterConfig().setUserType(KXUserCenterConfig::NoMembership);
    auto font = std::make_shared<KXFontBaseModel>();
    font->fontid = 601;
    font->isMemberFont = true;
    font->marketing = "vip";

    // The second and third rows each change one thing from the first, showing that a purchase
    // alone or list type 10 alone keeps the gate shut.
    const struct {
        const char* name;
        bool purchased;
        quint64 cellType;
        bool gateOpens;
    } cases[] = {
        {"ordinary list", false, 0, true}, {"bought", true, 0, false}, {"enterprise list", false, 10, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pages->calls.clear();
        standin->clearRequests();
        font->cellType = c.cellType;
        bool ended = false;
        // Either block ends the wait, because the case is about the gate and the request, not
        // about whether the activation succeeds.
        KXFontsCore::sharedKXFontsCore().listCellActiveFontsWithFontModel(
            font, c.purchased, [&](const QVariantMap&) { ended = true; },
            [&](const QVariantMap&) { ended = true; });
        ASSERT_TRUE(waitUntil([&] { return ended; }));
        EXPECT_EQ(pages->calls, c.gateOpens ? QStringList{"joinOffer"} : QStringList());
        EXPECT_EQ(standin->requests("fontActivate").size(), 1);
    }
}

}  // namespace
