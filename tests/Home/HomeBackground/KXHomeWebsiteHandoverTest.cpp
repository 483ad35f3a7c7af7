// The website hand-over: each kind once, the font hand-over with a known and
// an unknown font, and which web-activated fonts are downloaded.

#include "Home/HomeBackground/KXHomeBackground.h"
#include "HomeBackgroundTestSupport.h"
#include "Platform/Config/AppConfig.h"
#include "Platform/Keychain/Keychain.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Alerts/KXBaseAlertCheckView.h"
#include "Widgets/Alerts/KXBaseAlertChooseView.h"
#include "Widgets/Hud/MLHudAlert.h"
#include "standin/StandinServer.h"
#include "support/CatalogueFixture.h"
#include "support/LaterMarkers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>

namespace {

// Signed in means a token in the keychain for these tests. The helper returns void because a fatal
// gtest assertion needs that, and a failure here leaves only the helper: the calling test goes on.
void signIn() {
    ASSERT_TRUE(
        Keychain::shared().setValue(KXKeychainItem::token, QStringLiteral("standin-login-token-10086")));
}

// Consecutive ids as decimal text: numbered(1000, 3) gives "1000", "1001", "1002", and a count of
// 0 gives an empty list.
QStringList numbered(int from, int count) {
    QStringList ids;
    for (int i = 0; i < count; ++i) ids << QString::number(from + i);
    return ids;
}

// Picks the newest sheet of one type: Qt keeps children in the order they were added, so the last
// one wins when a sheet from an earlier step is still attached. Null when there is none.
template <typename Sheet>
Sheet* sheetOn(QWidget& view) {
    const auto sheets = view.findChildren<Sheet*>(Qt::FindDirectChildrenOnly);
    return sheets.isEmpty() ? nullptr : sheets.last();
}

}  // namespace

// Builds the whole background service rather than the hand-over alone, because one answer has to
// reach the recommendation timer. The scheduler comes first, as its constructor installs the fake
// clock and itself as the current ones; the host is declared before the service that refers to it,
// so it is destroyed after it.
TEST(KXHomeWebsiteHandover, SheetKindsAskAndAnswerAndEveryKindIsConsumedOnce) {
    startAsTheProgramStarts();
    FakeBackgroundScheduler scheduler;
    TestHost host;
    KXHomeBackground background(host);
    KXHomeWebsiteHandover& handover = background.handover();

    // Kind 1: a one-button sheet whose button opens the login window.
    global().setBrowserType(1);
    // The type is back at 0 as soon as the call returns, before the user has answered the sheet,
    // so a second call would find nothing to hand over.
    handover.webBrowserhandel();
    EXPECT_EQ(global().browserType(), 0u);
    auto* login = sheetOn<KXBaseAlertCheckView>(host.view);
    ASSERT_TRUE(login);
    EXPECT_EQ(login->contentLabel()->text(), "还未登录");
    EXPECT_EQ(login->contentLabel2()->text(), "请登录");
    EXPECT_EQ(login->geometry(), host.view.rect());
    // The card lies light on the dimmed cover.
    host.view.show();
    // In the 366 by 640 view, at a scale of 1, the first pixel compared is (183, 260), 60 above
    // the centre and so on the card; the second, (5, 5), lies on the cover near the corner.
    const QImage shot(testing_support::grabToPng(&host.view, "HomeBackground_NotSignedInSheet"));
    ASSERT_FALSE(shot.isNull());
    EXPECT_GT(shot.pixelColor(shot.width() / 2, shot.height() / 2 - 60).lightness(),
              shot.pixelColor(5, 5).lightness());
    login->sureBtnClick();
    EXPECT_EQ(host.calls, QStringList{"loginClick"});

    // Kind 2, "暂不切换": the held-back start-up checks, the recommendation timer among them.
    host.calls.clear();
    global().setBrowserType(2);
    handover.webBrowserhandel();
    EXPECT_EQ(global().browserType(), 0u);
    auto* other = sheetOn<KXBaseAlertChooseView>(host.view);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->contentLabel()->text(), "您当前登录的账号与青禾字库官网登录的账号不一致，是否切换账号");
    EXPECT_EQ(other->btn1()->title(), "暂不切换");
    EXPECT_EQ(other->btn2()->title(), "立即切换");
    // The list comparison below also fixes the order of the two calls. The timer is only
    // registered with the fake scheduler, which keeps it without running it, so no recommendation
    // request starts here.
    other->btn1Click();
    EXPECT_EQ(host.calls, (QStringList{"checkUserTrialActivity", "userTrialActivityBtnClick"}));
    EXPECT_TRUE(scheduler.hasTask(KXRecommendationRefresh::kHourlyTimerName));

    // Kind 2, "立即切换": sign out.
    host.calls.clear();
    global().setBrowserType(2);
    handover.webBrowserhandel();
    sheetOn<KXBaseAlertChooseView>(host.view)->sureBtnClick();
    EXPECT_EQ(host.calls, QStringList{"logoutBussiness"});

    // Kinds beyond 5 only reset.
    host.calls.clear();
    // The count is compared with itself before and after, not with zero, because sheets answered
    // in the steps above may still be children of the view.
    const int sheets = host.view.findChildren<KXBaseAlertSheet*>().size();
    global().setBrowserType(6);
    handover.webBrowserhandel();
    EXPECT_EQ(global().browserType(), 0u);
    EXPECT_TRUE(host.calls.isEmpty());
    EXPECT_EQ(host.view.findChildren<KXBaseAlertSheet*>().size(), sheets);
}

// Follows the use-font kind across threads: the lookup runs on a real worker and is waited for,
// while the delay it ends in is on the fake clock and runs only when the test moves it.
TEST(KXHomeWebsiteHandover, UseFontClosesSettingsAndShowsTheFontASecondLater) {
    startAsTheProgramStarts();
    testing_support::installStandardCatalogue();
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    FakeBackgroundScheduler scheduler;
    TestHost host;
    KXHomeWebsiteHandover handover(host);

    // A page is closed only when its code and its type agree: 20 with the settings, 21 with the
    // personal centre. The third row mixes the two, and the page must stay. Only the second row is
    // signed in, so it alone expects the web font list to open.
    const struct {
        const char* what;
        bool signedIn;
        int pageCode;
        KXHomeTopPage top;
        bool closesTop;
    } cases[] = {
        {"signed out, settings open", false, 20, KXHomeTopPage::Settings, true},
        {"signed in, personal centre open", true, 21, KXHomeTopPage::PersonalCenter, true},
        {"settings page under another code stays", false, 21, KXHomeTopPage::Settings, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.signedIn)
            signIn();
        else
            Keychain::shared().remove(KXKeychainItem::token);
        // The host serves all three rows, so what an earlier row recorded is dropped before the
        // next one starts.
        host.calls.clear();
        host.searchFonts.clear();
        host.pageCode = c.pageCode;
        host.pages = {c.top};
        // The font id has to be in place before the hand-over runs, since the type alone does not
        // say which font is meant.
        global().setWebBrowserFontid(102);
        global().setBrowserType(3);
        handover.webBrowserhandel();
        EXPECT_EQ(global().browserType(), 0u);
        EXPECT_TRUE(user().isRefreshWebFontList());
        // The font is found off the main thread; the search page follows a second later.
        ASSERT_TRUE(waitUntil([&] { return scheduler.pendingDelays() == 1; }));
        EXPECT_EQ(host.calls.contains("openSettingViewShowWebFontsList"), c.signedIn);
        EXPECT_EQ(host.calls.contains("removeTopmostPage"), c.closesTop);
        // The fake clock runs a delay once its due time is not past the target: 999 ms leaves the
        // one-second delay waiting, and one more millisecond makes it due exactly.
        scheduler.advance(999);
        EXPECT_TRUE(host.searchFonts.empty());
        scheduler.advance(1);
        ASSERT_EQ(host.searchFonts.size(), 1u);
        EXPECT_EQ(host.searchFonts.front()->fontid, 102);
    }
    // A font this catalogue holds starts no catalogue update.
    EXPECT_TRUE(standin->requests("getBaseData").isEmpty());
}

TEST(KXHomeWebsiteHandover, UnknownFontStartsTheCatalogueUpdateAndShowsNothing) {
    startAsTheProgramStarts();
    testing_support::installStandardCatalogue();
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    FakeBackgroundScheduler scheduler;
    TestHost host;
    KXHomeWebsiteHandover handover(host);
    global().setWebBrowserFontid(987654);
    global().setBrowserType(3);
    handover.webBrowserhandel();
    // The real update asks the service for the data version.
    ASSERT_TRUE(waitUntil([&] { return !standin->requests("getBaseData").isEmpty(); }));
    // Five seconds is well past the one second after which a known font would be shown, so a
    // search page wrongly queued would have been recorded by now.
    scheduler.advance(5000);
    EXPECT_TRUE(host.searchFonts.empty());
    EXPECT_TRUE(host.calls.isEmpty());
    // The update goes on to the recommendations the answer names (no new catalogue is due):
    // the test ends with it, or the address it stores would reach a later test.
    EXPECT_TRUE(waitUntil([&] { return standin->downloadCount("static/recommend.json") == 1; }));
}

// Checks two delays on one clock: the search refresh at 2000 ms and the font download at 3000 ms
// after the hand-over.
TEST(KXHomeWebsiteHandover, RefreshReloadsThePageAndDownloadsTheWebFontsLater) {
    startAsTheProgramStarts();
    FakeBackgroundScheduler scheduler;
    TestHost host;
    KXHomeWebsiteHandover handover(host);
    QList<QStringList> downloads;
    // Takes the place of the real downloader, so the ids asked for are collected and nothing is
    // fetched.
    handover.setFontsDownloader([&](const QStringList& ids) { downloads << ids; });
    int searchRefreshes = 0;
    // The notification centre belongs to the process and this block refers to a local counter. The
    // observer is registered under the host's address so that it can be removed by it at the end
    // of the test.
    KXNotificationCenter::defaultCenter().addObserver(KXHomeWebsiteHandover::kRefreshSearchView, &host,
                                                      [&](const KXNotification&) { ++searchRefreshes; });
    signIn();
    user().setWebActiveFontList({"7", "8"});

    global().setBrowserType(4);
    handover.webBrowserhandel();
    EXPECT_EQ(global().browserType(), 0u);
    EXPECT_TRUE(user().isRefreshWebFontList());
    EXPECT_EQ(host.calls, (QStringList{"refreshCurrentPageFromWebsite", "openSettingViewShowWebFontsList"}));
    // 1999 ms is the last moment before the refresh; the steps of 1 and 1000 ms that follow land
    // on 2000 and 3000 ms exactly.
    scheduler.advance(1999);
    EXPECT_EQ(searchRefreshes, 0);
    scheduler.advance(1);
    EXPECT_EQ(searchRefreshes, 1);
    EXPECT_TRUE(downloads.isEmpty());
    scheduler.advance(1000);
    EXPECT_EQ(downloads, QList<QStringList>{(QStringList{"7", "8"})});
    // Without this a refresh posted by a later test would run the block after its counter is gone.
    KXNotificationCenter::defaultCenter().removeObserver(&host);
}

TEST(KXHomeWebsiteHandover, WebFontDownloadTakesAtMostThirtyActivatedFonts) {
    startAsTheProgramStarts();
    // The limit of 30 applies to the activated fonts alone. With "1,2," and 31 activated the
    // result is 2 + 30 = 32 ids, and the trailing comma adds no empty one.
    const struct {
        const char* what;
        QString recommend;
        int active;
        int expected;
    } cases[] = {
        {"30 activated: all", "", 30, 30},
        {"31 activated: the first 30", "", 31, 30},
        {"recommended ids come first", "1,2,", 31, 32},
        {"nothing", "", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList active = numbered(1000, c.active);
        const QStringList ids = KXHomeWebsiteHandover::webFontIdsToDownload(c.recommend, active);
        EXPECT_EQ(ids.size(), c.expected);
        // With 30 or 31 activated the last id is at index 29, "1029". The row without fonts is
        // skipped because last() must not be called on an empty list.
        if (c.active > 0) EXPECT_EQ(ids.last(), active.at(std::min(c.active, 30) - 1));
        if (!c.recommend.isEmpty()) EXPECT_EQ(ids.mid(0, 2), (QStringList{"1", "2"}));
    }

    // Signed out nothing is downloaded; signed in the list goes to the font core.
    TestHost host;
    KXHomeWebsiteHandover handover(host);
    QList<QStringList> downloads;
    handover.setFontsDownloader([&](const QStringList& ids) { downloads << ids; });
    user().setWebActiveFontList(numbered(1, 31));
    // The same stored list is tried before and after signing in, so the token is the only thing
    // that changes between the two calls.
    handover.downloadWebFontsList();
    EXPECT_TRUE(downloads.isEmpty());
    signIn();
    handover.downloadWebFontsList();
    ASSERT_EQ(downloads.size(), 1);
    // Of ids 1 to 31 the last is cut, and one call to the downloader carries the other thirty.
    EXPECT_EQ(downloads.first(), numbered(1, 30));
}

TEST(KXHomeWebsiteHandover, MemberFontsSignInAgainAndShowTheMemberEntryEvenOnFailure) {
    startAsTheProgramStarts();
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    FakeBackgroundScheduler scheduler;
    TestHost host;
    KXHomeWebsiteHandover handover(host);
    signIn();

    global().setBrowserType(5);
    handover.webBrowserhandel();
    EXPECT_EQ(global().browserType(), 0u);
    // The avatar check is the last of the three calls, so once it is seen the list is complete and
    // can be compared in order.
    ASSERT_TRUE(waitUntil([&] { return host.calls.contains("checkVipAvatarState"); }));
    EXPECT_EQ(host.calls, (QStringList{"select:会员商用", "checkUserTrialActivity", "checkVipAvatarState"}));
    EXPECT_EQ(user().uid(), "10086");
    const auto login = standin->lastRequest("login");
    ASSERT_TRUE(login);
    EXPECT_EQ(login->form.value("tag").toString(), "114");

    // An error answer and a dropped connection both still open the member fonts.
    for (const StandinReply& reply : {StandinReply::error(500, "busy"), StandinReply::reset()}) {
        // Each pass starts from the all-fonts entry with no calls recorded, so the selection seen
        // below comes from this sign-in and not from the one before.
        host.calls.clear();
        host.selected = KXHomeBackgroundHost::kAllFontsEntry;
        standin->scriptAnswer("login", reply);
        global().setBrowserType(5);
        handover.webBrowserhandel();
        // The first call ends the wait; the two waits after it let late work finish, so that the
        // comparison proves the trial and avatar checks do not follow a failed sign-in.
        ASSERT_TRUE(waitUntil([&] { return !host.calls.isEmpty(); }));
        testing_support::requestsSentSoFarAnswered();
        testing_support::poolWorkDone();  // a second call would have come
        EXPECT_EQ(host.calls, QStringList{"select:会员商用"});
    }
}

TEST(KXHomeWebsiteHandover, TestAppFromShowsTheChannelInAHud) {
    startAsTheProgramStarts();
    FakeBackgroundScheduler scheduler;
    TestHost host;
    KXHomeBackground background(host);
    AppConfig::setOverride(QStringLiteral("From"), QStringLiteral("渠道-测试"));
    host.view.show();
    background.handover().testAppFrom();
    ASSERT_TRUE(MLHudAlert::exists());
    EXPECT_TRUE(MLHudAlert::shared().isShown());
    EXPECT_EQ(MLHudAlert::shared().messageField()->text(), "渠道-测试");
    EXPECT_EQ(MLHudAlert::shared().alertType(), int(MLHudAlert::Info));
    // The override and the HUD are shared by the process and outlive the test's own objects, so
    // both are undone here.
    AppConfig::setOverride(QStringLiteral("From"), QVariant());
    MLHudAlert::dismisWindow();
}
