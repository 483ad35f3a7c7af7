// The hourly recommendation step: the refresh timer inside the service's
// window only, the end of a membership, and where new data goes.

#include "Home/HomeBackground/KXRecommendationRefresh.h"
#include "HomeBackgroundTestSupport.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Json/Json.h"
#include "Platform/Keychain/Keychain.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/RefeshDataCore/KXRefreshDataCore.h"
#include "ServiceCore/Wiring/KXCoreServiceAdapters.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "standin/StandinServer.h"
#include "support/CatalogueFixture.h"
#include "support/LaterMarkers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// 2026-12-15 is a Tuesday.
constexpr int kTuesday = 15;

void publishRecommendations(StandinServer& server, const QString& version) {
    const QVariantMap document{
        {"version", version},
        {"data",
         QVariantList{QVariantMap{{"recommend", "301,102"}, {"recommend_font", ""}, {"cut_length", "0"}}}}};
    server.addDownload("recommend.json", StandinDownload{.data = Json::write(document)});
    UserDefaults::standard().setValue(KXDefaultsKey::recommend_url, server.downloadUrl("recommend.json"));
}

}  // namespace

TEST(KXRecommendationRefresh, RefreshTimerRunsOnTuesdaysAndFridaysFromNoonOnly) {
    startAsTheProgramStarts();
    FakeBackgroundScheduler scheduler;
    TestHost host;
    KXRecommendationRefresh refresh(host);
    KXRefreshDataCore::sharedKXRefreshDataCore().setRecommend_expire(600);

    refresh.checkStartRefreshTime();
    const auto& hourly = scheduler.timers[KXRecommendationRefresh::kHourlyTimerName];
    EXPECT_EQ(hourly.start, 0);
    EXPECT_EQ(hourly.interval, 3600);
    EXPECT_TRUE(hourly.repeats);

    const struct {
        int day, hour, minute;
        bool on;
    } steps[] = {
        {kTuesday, 11, 59, false},    {kTuesday, 12, 0, true},     {kTuesday, 23, 59, true},
        {kTuesday + 1, 0, 0, false},  {kTuesday + 3, 12, 0, true}, {kTuesday + 4, 0, 30, false},
        {kTuesday + 6, 12, 0, false}, {kTuesday + 7, 12, 0, true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(QStringLiteral("day %1 %2:%3").arg(s.day).arg(s.hour).arg(s.minute).toStdString());
        scheduler.clock.set(serviceTime(2026, 12, s.day, s.hour, s.minute));
        ASSERT_TRUE(scheduler.fire(KXRecommendationRefresh::kHourlyTimerName));
        EXPECT_EQ(scheduler.hasTask(KXRecommendationRefresh::kRefreshTimerName), s.on);
        EXPECT_EQ(KXRecommendationRefresh::isRefreshTimerRunning(), s.on);
        if (s.on) {
            const auto& timer = scheduler.timers[KXRecommendationRefresh::kRefreshTimerName];
            EXPECT_EQ(timer.interval, 600);
            EXPECT_TRUE(timer.repeats);
        }
    }
}

TEST(KXRecommendationRefresh, ExpiredMembershipIsDroppedAndTheAllFontsEntryShown) {
    startAsTheProgramStarts();
    FakeBackgroundScheduler scheduler(serviceTime(2026, 12, 16, 10, 0));  // a Wednesday: no refresh
    TestHost host;
    KXRecommendationRefresh refresh(host);
    UserDefaults& defaults = UserDefaults::standard();
    ASSERT_TRUE(Keychain::shared().setValue(KXKeychainItem::token, QStringLiteral("token-1")));

    // On the last day the member page's notice is refreshed, and nothing is dropped yet.
    const QString today = scheduler.clock.now().date().toString("yyyy-MM-dd");
    defaults.setValue(KXDefaultsKey::user_expire, today);
    defaults.setValue(KXDefaultsKey::vip_type, "member");
    user().setUserType(KXUserRecord::Member);
    host.selected = KXHomeBackgroundHost::kMemberFontsEntry;
    host.pages = {KXHomeTopPage::MemberList};
    refresh.setUpNewRcommentDataTimer();
    EXPECT_EQ(host.calls, QStringList{"refreshMemberListNotice"});
    EXPECT_EQ(user().userType(), quint32(KXUserRecord::Member));

    // Once the membership has ended: logged out of the membership, all fonts shown.
    host.calls.clear();
    user().setEndMember(true);
    refresh.setUpNewRcommentDataTimer();
    EXPECT_EQ(host.calls, (QStringList{"checkVipAvatarState", "select:全部字体"}));
    EXPECT_FALSE(user().isEndMember());
    EXPECT_NE(user().userType(), quint32(KXUserRecord::Member));
    EXPECT_TRUE(defaults.string(KXDefaultsKey::user_expire).isEmpty());
    EXPECT_TRUE(defaults.string(KXDefaultsKey::vip_type).isEmpty());

    // The next hour finds nothing more to do.
    host.calls.clear();
    refresh.setUpNewRcommentDataTimer();
    EXPECT_TRUE(host.calls.isEmpty());
}

TEST(KXRecommendationRefresh, NewDataReachesTheShowingListOrIsPreparedForLater) {
    startAsTheProgramStarts();
    testing_support::installStandardCatalogue();
    installCoreServiceAdapters();  // the catalogue orders by the recommendation store, as in the program
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    TestHost host;
    KXRecommendationRefresh refresh(host);
    KXRefreshDataCore& store = KXRefreshDataCore::sharedKXRefreshDataCore();

    // All fonts showing: the list is told and the store's flag cleared.
    publishRecommendations(standin.server(), "v1");
    store.setHasNewData(true);
    refresh.checkNewRcommentData();
    ASSERT_TRUE(waitUntil([&] { return host.calls.contains("haveNewRecommentData"); }));
    EXPECT_TRUE(user().cloudFontsA().isEmpty());

    // The same version again: nothing.
    host.calls.clear();
    const int fetches = standin->downloadCount("recommend.json");
    refresh.checkNewRcommentData();
    ASSERT_TRUE(waitUntil([&] { return standin->downloadCount("recommend.json") == fetches + 1; }));
    testing_support::requestsSentSoFarAnswered();
    testing_support::poolWorkDone();  // the list has come and been looked at
    EXPECT_TRUE(host.calls.isEmpty());

    // Another page showing: the list is left alone and the home order prepared.
    publishRecommendations(standin.server(), "v2");
    host.selected = KXHomeBackgroundHost::kMemberFontsEntry;
    refresh.checkNewRcommentData();
    ASSERT_TRUE(waitUntil([&] { return !user().cloudFontsA().isEmpty(); }));
    EXPECT_TRUE(host.calls.isEmpty());
    const KXFontEntryList entries = KXRecommendationRefresh::entriesOfCloudFonts(user().cloudFontsA());
    ASSERT_EQ(entries.size(), size_t(user().cloudFontsA().size()));
    EXPECT_EQ(entries.front().first()->fontid, 301);  // recommended first
}
