// The WeChat QR login against the stand-in, with the status checks driven by a
// fake clock: the budget of a code, expiry, stopping and restarting, one
// request at a time, and one sign-in per confirmation.

#include "Login/KXLoginPhoneMailView.h"
#include "Login/KXLoginRegisterView.h"
#include "Login/KXLoginViewController.h"
#include "Login/KXLoginWindowController.h"
#include "Login/KXWechatLoginPoll.h"
#include "Login/LoginTestSupport.h"
#include "standin/StandinServer.h"
#include "standin/StandinSignIn.h"
#include "support/LaterMarkers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QTest>

namespace {

class QrLoginTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(standin.isRunning());
        StandinSignIn::setConfirmAfterPolls(standin.server(),
                                            100000);  // never confirmed unless a test says so
    }

    KXWechatLoginPoll& poll() { return KXWechatLoginPoll::shared(); }
    int statusRequests() { return int(standin->requests("checkWxLogin").size()); }
    int codeRequests() { return int(standin->requests("getWxQrCode").size()); }

    // One second of fake time, then the answers of what it sent.
    void tick(int seconds = 1) {
        // Seconds are stepped singly because a check that falls due during a request sends no
        // second one. Waiting for the answer before the next step lets each due check send its own
        // request. A wait that times out fails the test but returns only from this helper.
        for (int i = 0; i < seconds; ++i) {
            scheduler.advance(1000);
            ASSERT_TRUE(waitUntil([&] { return poll().requestsUnderWay() == 0; }));
        }
    }

    ScopedStandin standin;
    FakeLoginScheduler scheduler;
    HomeNotificationRecorder home;
};

TEST_F(QrLoginTest, AFreshCodeMakesAtMost299StatusRequestsAndExpiresAfter302Seconds) {
    KXLoginViewController view(0);
    ASSERT_TRUE(waitUntil([&] { return !view.ticket().isEmpty(); }));
    EXPECT_EQ(view.ticket(), "wx-ticket-0001");
    EXPECT_EQ(poll().budget(), 300);

    tick(2);
    EXPECT_EQ(statusRequests(), 0) << "the first check comes 3 s after the code";
    tick(1);
    ASSERT_EQ(statusRequests(), 1);
    EXPECT_EQ(standin->lastRequest("checkWxLogin")->form.value("ticket"), "wx-ticket-0001");

    // Checks fall due from second 3 to second 302, which is 300 of them. The last ends the code
    // instead of sending, so the requests are those of seconds 3 to 301, 299 in number.
    tick(301 - 3);
    EXPECT_FALSE(view.isCodeExpired());
    tick(1);  // 302 s after the code request
    EXPECT_TRUE(view.isCodeExpired());
    EXPECT_EQ(view.shownImageName(), "wechatCodeTimeOut");
    EXPECT_EQ(statusRequests(), 299);
    // Ten more seconds show that expiry ended the chain of checks and did not just change the
    // picture.
    tick(10);
    EXPECT_EQ(statusRequests(), 299);
    EXPECT_EQ(home.loginMessages(), 0);

    // A click on the expired code starts again with a full budget.
    view.resize(400, 520);
    QTest::mouseClick(view.imgView(), Qt::LeftButton);
    // Read before the wait for the new ticket: the click itself refills the budget, without
    // waiting for the service.
    EXPECT_EQ(poll().budget(), 300);
    EXPECT_FALSE(view.isCodeExpired());
    ASSERT_TRUE(waitUntil([&] { return view.ticket() == "wx-ticket-0002"; }));
    EXPECT_EQ(codeRequests(), 2);
    tick(3);
    // The 299 requests of the first code plus the first check of the second.
    EXPECT_EQ(statusRequests(), 300);
    EXPECT_EQ(standin->lastRequest("checkWxLogin")->form.value("ticket"), "wx-ticket-0002");
}

TEST_F(QrLoginTest, SwitchingAwayStopsPollingAndGoingBackStartsAFreshCode) {
    KXLoginViewController view(0);
    ASSERT_TRUE(waitUntil([&] { return !view.ticket().isEmpty(); }));
    tick(5);
    const int before = statusRequests();
    // Checks at seconds 3, 4 and 5.
    EXPECT_EQ(before, 3);

    view.phoneLogin();
    // Leaving the page does not take the waiting check out of the scheduler; with the budget at
    // zero it finds nothing to do when it falls due.
    EXPECT_EQ(poll().budget(), 0);
    tick(5);
    EXPECT_EQ(statusRequests(), before) << "the check already scheduled sends nothing";

    // Back from the account view: a new code and a full budget.
    auto* account = view.findChild<KXLoginPhoneMailView*>();
    ASSERT_NE(account, nullptr);
    account->wechatClick();
    EXPECT_EQ(poll().budget(), 300);
    ASSERT_TRUE(waitUntil([&] { return codeRequests() == 2; }));
    tick(3);
    EXPECT_EQ(statusRequests(), before + 1);
}

TEST_F(QrLoginTest, GoingBackWithinASecondKeepsOneChainOfChecks) {
    KXLoginViewController view(0);
    ASSERT_TRUE(waitUntil([&] { return !view.ticket().isEmpty(); }));
    tick(5);
    view.phoneLogin();
    // The old code's next check is due at 6 s and the page is back at 5.3 s, so that check is
    // still waiting when the new budget is set. It must not take the refilled budget as leave to
    // go on.
    scheduler.advance(300);  // back before the next check of the old code was due
    auto* account = view.findChild<KXLoginPhoneMailView*>();
    ASSERT_NE(account, nullptr);
    account->wechatClick();
    ASSERT_TRUE(waitUntil([&] { return codeRequests() == 2; }));
    const int before = statusRequests();
    tick(3 + 10);
    // The new code's checks come 3 to 13 s after the return, which makes 11. A surviving old chain
    // would add its own requests to these.
    EXPECT_LE(statusRequests() - before, 11) << "one check a second";
    // Now 293 s into the fresh code, short of the 302 s at which it expires; the next ten seconds
    // pass that point. Two chains spending one budget would have ended it far sooner.
    tick(280);
    EXPECT_FALSE(view.isCodeExpired()) << "the fresh code keeps its full time";
    tick(10);
    EXPECT_TRUE(view.isCodeExpired());
}

TEST_F(QrLoginTest, ClosingTheWindowEndsPolling) {
    auto* window = new KXLoginWindowController(0);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    ASSERT_TRUE(waitUntil([&] { return !window->contentViewController()->ticket().isEmpty(); }));
    tick(4);
    const int before = statusRequests();
    // Checks at seconds 3 and 4, proof that polling was running before the close.
    EXPECT_EQ(before, 2);
    window->close();
    testing_support::timersStartedBeforeFired(50);  // the closed window's deferred ends have run
    tick(5);
    EXPECT_EQ(statusRequests(), before);
    EXPECT_EQ(poll().budget(), 0);
}

TEST_F(QrLoginTest, OneStatusRequestAtATimeAndOneSignInPerConfirmation) {
    StandinSignIn::setConfirmAfterPolls(standin.server(), 3);
    // Answers take longer than a second of the page's time.
    standin->scriptAnswer("checkWxLogin", StandinReply::delayed(300), StandinServer::Times::Always);
    auto* window = new KXLoginWindowController(0);
    window->show();
    QPointer<KXLoginWindowController> guard(window);
    ASSERT_TRUE(waitUntil([&] { return !window->contentViewController()->ticket().isEmpty(); }));

    int maxUnderWay = 0, budgetSeen = 300;
    // The fake clock moves without running the event loop, so no answer can come in between the
    // three steps. The first round sends at 3 s, the second at 4 s and the third at 7 s, and that
    // third request is the one confirmed. The limit of six rounds keeps a sign-in that never comes
    // from looping forever.
    for (int round = 0; round < 6 && home.loginMessages() == 0; ++round) {
        // Three checks fall due while the first answer is still on its way.
        for (int i = 0; i < 3; ++i) {
            scheduler.advance(1000);
            maxUnderWay = std::max(maxUnderWay, poll().requestsUnderWay());
        }
        // Taken before the wait, because the confirming answer sets the budget to zero and would
        // hide how much the checks had used.
        budgetSeen = poll().budget();
        ASSERT_TRUE(waitUntil([&] { return poll().requestsUnderWay() == 0; }));
    }
    EXPECT_EQ(maxUnderWay, 1);
    EXPECT_EQ(home.loginMessages(), 1);
    EXPECT_EQ(statusRequests(), 3);
    // With three requests sent, a use above 3 means that checks which sent nothing were charged to
    // the budget too.
    EXPECT_GT(300 - budgetSeen, 3) << "checks that fell due together were folded into one request";
    EXPECT_EQ(poll().budget(), 0);
    const QVariantMap user = home.posts.last().value(KXHomeNotification::loginMessageKey).toMap();
    EXPECT_EQ(user.value("token").toString(), "standin-login-token-10086");
    ASSERT_TRUE(waitUntil([&] { return guard.isNull(); })) << "the window is ordered out";

    // The window is gone by now; more time must bring neither a request nor a second sign-in.
    tick(10);
    EXPECT_EQ(statusRequests(), 3);
    EXPECT_EQ(home.loginMessages(), 1);
}

TEST_F(QrLoginTest, AConfirmationArrivingAfterTheWindowClosedIsIgnored) {
    StandinSignIn::setConfirmAfterPolls(standin.server(), 1);
    standin->scriptAnswer("checkWxLogin", StandinReply::delayed(400), StandinServer::Times::Always);
    auto* window = new KXLoginWindowController(0);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    ASSERT_TRUE(waitUntil([&] { return !window->contentViewController()->ticket().isEmpty(); }));
    // Moves the clock directly, since tick would wait for the answer and the window has to close
    // while it is still on its way.
    scheduler.advance(3000);
    ASSERT_EQ(poll().requestsUnderWay(), 1);
    window->close();
    // The count belongs to the shared poll, so it can still be read after the window has closed.
    // Once it is zero the confirming answer has come in and had its chance to post.
    ASSERT_TRUE(waitUntil([&] { return poll().requestsUnderWay() == 0; }));
    EXPECT_EQ(statusRequests(), 1);
    EXPECT_EQ(home.loginMessages(), 0);
}

TEST_F(QrLoginTest, TheTrialOfferKindOpensRegistrationAndLoadsNoCodeUntilBack) {
    KXLoginViewController view(4);
    auto* reg = view.findChild<KXLoginRegisterView*>();
    ASSERT_NE(reg, nullptr);
    // The view is never shown, so isVisible would be false for its children in any case; isHidden
    // tells whether the page itself hid them.
    EXPECT_FALSE(view.activityBgView()->isHidden());
    EXPECT_TRUE(view.normalTitleLabel()->isHidden());
    EXPECT_EQ(view.membersTitleLabel()->text(), "微信扫码登录并成为会员\n享会员商用授权");
    // Real time for a code request to go out, then fake time for a status check to fall due:
    // either would show in the counts below.
    testing_support::timersStartedBeforeFired(200);  // a load the page set off would have started
    tick(5);
    EXPECT_EQ(codeRequests(), 0);
    EXPECT_EQ(statusRequests(), 0);

    reg->loginBtnClick();  // not over an account view: back to a fresh code
    EXPECT_EQ(poll().budget(), 300);
    ASSERT_TRUE(waitUntil([&] { return !view.ticket().isEmpty(); }));
    tick(3);
    EXPECT_EQ(statusRequests(), 1);
}

TEST_F(QrLoginTest, LoginKindsSetTheTitles) {
    const struct {
        int kind;
        bool normalShown;
        QString normal;
        QString members;
    } cases[] = {
        {.kind = 0, .normalShown = true, .normal = "微信扫码登录\n享万款好字一键试用", .members = {}},
        {.kind = 1,
         .normalShown = false,
         .normal = {},
         .members = "微信扫码登录并成为会员\n即可获得该字体商用授权"},
        {.kind = 2, .normalShown = false, .normal = {}, .members = "微信扫码登录并成为会员\n享会员商用授权"},
        {.kind = 3, .normalShown = true, .normal = "微信扫码登录\n即可获得该字体免费商用授权", .members = {}},
    };
    // Kinds 0 and 3 use the plain title, 1 and 2 the membership one. Each kind gets a new view,
    // and the trace names the kind in a failure.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        KXLoginViewController view(c.kind);
        EXPECT_EQ(!view.normalTitleLabel()->isHidden(), c.normalShown);
        EXPECT_EQ(view.activityBgView()->isHidden(), c.normalShown);
        if (c.normalShown)
            EXPECT_EQ(view.normalTitleLabel()->text(), c.normal);
        else
            EXPECT_EQ(view.membersTitleLabel()->text(), c.members);
    }
}

TEST_F(QrLoginTest, AnUntickedAgreementShowsTheHintButPollingGoesOnAndStillSignsIn) {
    StandinSignIn::setConfirmAfterPolls(standin.server(), 2);
    KXLoginViewController view(0);
    ASSERT_TRUE(waitUntil([&] { return !view.ticket().isEmpty(); }));
    view.checkAgreementBtnClick();  // the box is unticked
    EXPECT_EQ(view.shownImageName(), "loginwechatNoagree");
    EXPECT_EQ(lastHudMessage(), "请先勾选同意协议内容");
    tick(4);
    EXPECT_EQ(home.loginMessages(), 1);
}

}  // namespace
