#include "Platform/Clock/Clock.h"
#include "Platform/Defaults/UserDefaults.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/RefeshDataCore/KXRefreshDataCore.h"
#include "standin/StandinDocuments.h"
#include "standin/StandinServer.h"
#include "support/ChildTest.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

namespace {

bool g_coreUsed = false;

KXRefreshDataCore& core() {
    g_coreUsed = true;
    return KXRefreshDataCore::sharedKXRefreshDataCore();
}

// The core is the process's one and keeps what it took. What its first use does
// shows only in a process that has not used it: when an earlier test of this
// process has, the test runs again alone in a child process, and the child's
// outcome is the test's. True when it ran there.
bool ranInAFreshProcess() {
    if (!g_coreUsed) return false;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess child;
    testing_support::startAlone(child, QStringLiteral("%1.%2").arg(test->test_suite_name(), test->name()));
    EXPECT_TRUE(child.waitForStarted());
    testing_support::expectPassedAlone(child, 60000);
    return true;
}

// hasNewData's answer, waited for.
std::optional<bool> hasNewData() {
    std::optional<bool> answer;
    core().hasNewData([&](bool isNew) { answer = isNew; });
    waitUntil([&] { return answer.has_value(); });
    return answer;
}

}  // namespace

TEST(KXRefreshDataCore, RefreshWindowIsTuesdayAndFridayAfternoonOfServiceTime) {
    // Times in UTC; the service's time is eight hours ahead. 2026-03-10 is a Tuesday.
    const struct {
        QDateTime utc;
        bool open;
    } cases[] = {
        {QDateTime(QDate(2026, 3, 9), QTime(20, 0), Qt::UTC), false},       // Mon 20:00 UTC = Tue 04:00
        {QDateTime(QDate(2026, 3, 10), QTime(3, 59), Qt::UTC), false},      // Tue 11:59
        {QDateTime(QDate(2026, 3, 10), QTime(4, 0), Qt::UTC), true},        // Tue 12:00
        {QDateTime(QDate(2026, 3, 10), QTime(15, 59, 59), Qt::UTC), true},  // Tue 23:59:59
        {QDateTime(QDate(2026, 3, 10), QTime(16, 0), Qt::UTC), false},      // Wed 00:00
        {QDateTime(QDate(2026, 3, 11), QTime(7, 0), Qt::UTC), false},       // Wed 15:00
        {QDateTime(QDate(2026, 3, 13), QTime(4, 0), Qt::UTC), true},        // Fri 12:00
        {QDateTime(QDate(2026, 3, 13), QTime(15, 59), Qt::UTC), true},      // Fri 23:59
        {QDateTime(QDate(2026, 3, 13), QTime(16, 0), Qt::UTC), false},      // Sat 00:00
    };
    FakeClock clock(cases[0].utc);
    Clock::setCurrent(&clock);
    for (const auto& c : cases) {
        clock.set(c.utc.toLocalTime());  // the clock answers local time, as the system clock does
        EXPECT_EQ(core().isopenRefresh(), c.open) << c.utc.toString(Qt::ISODate).toStdString();
    }
    EXPECT_EQ(KXRefreshDataCore::getCrurrentTime(), cases[8].utc.toSecsSinceEpoch() + 28800);
    Clock::setCurrent(nullptr);
}

TEST(KXRefreshDataCore, IntervalDefaultsToAnHour) {
    EXPECT_EQ(core().recommend_expire(), 3600);
    core().setRecommend_expire(0);
    EXPECT_EQ(core().recommend_expire(), 3600);
    core().setRecommend_expire(-5);
    EXPECT_EQ(core().recommend_expire(), 3600);
    core().setRecommend_expire(1800);
    EXPECT_EQ(core().recommend_expire(), 1800);
    core().setRecommend_expire(0);  // the default again for a later run
}

TEST(KXRefreshDataCore, NewVersionsAreTakenOnceAndFailuresKeepTheHeldEntry) {
    if (ranInAFreshProcess()) return;
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    UserDefaults::standard().setValue(KXDefaultsKey::recommend_url,
                                      StandinDocuments::recommendationUrl(standin.server()));

    // Nothing published yet: no document, nothing held, and the values are empty.
    EXPECT_EQ(hasNewData(), false);
    EXPECT_EQ(core().recommend(), "");
    EXPECT_TRUE(
        waitUntil([&] { return standin->downloadCount(StandinDocuments::kRecommendationName) == 2; }));

    StandinDocuments::publishRecommendation(standin.server(), R"({"version": "7", "data": [
        {"recommend": "1,2", "recommend_font": "1", "cut_length": "1"},
        {"recommend": "5,9,4", "recommend_font": "9", "cut_length": "4"}]})");
    EXPECT_EQ(hasNewData(), true);
    EXPECT_EQ(core().recommend(), "5,9,4");
    EXPECT_EQ(core().recommend_font(), "9");
    EXPECT_EQ(core().cut_length(), "4");
    EXPECT_EQ(hasNewData(), false);  // the same version again

    // Unreadable documents answer no and keep what is held.
    for (const QByteArray& body : {QByteArray("{ not json"), QByteArray("[1, 2]"), QByteArray(" ")}) {
        StandinDocuments::publishRecommendation(standin.server(), body);
        EXPECT_EQ(hasNewData(), false) << body.toStdString();
        EXPECT_EQ(core().recommend(), "5,9,4");
    }

    // An entry without cut_length answers "".
    StandinDocuments::publishRecommendation(standin.server(),
                                            R"({"version": 8, "data": [{"recommend": "3"}]})");
    EXPECT_EQ(hasNewData(), true);
    EXPECT_EQ(core().recommend(), "3");
    EXPECT_EQ(core().cut_length(), "");

    // A document without a version is new every time.
    StandinDocuments::publishRecommendation(standin.server(), R"({"data": [{"recommend": "6"}]})");
    EXPECT_EQ(hasNewData(), true);
    EXPECT_EQ(hasNewData(), true);
    EXPECT_EQ(core().recommend(), "6");
}

TEST(KXRefreshDataCore, FirstUseFetchesTheEntryWithoutBlocking) {
    if (ranInAFreshProcess()) return;
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    UserDefaults::standard().setValue(KXDefaultsKey::recommend_url,
                                      StandinDocuments::recommendationUrl(standin.server()));
    StandinDocuments::publishRecommendation(standin.server(),
                                            R"({"version": "1", "data": [{"recommend": "4,2"}]})");

    EXPECT_EQ(core().recommend(), "");  // not held yet: one fetch starts
    EXPECT_EQ(core().recommend_font(), "");
    EXPECT_TRUE(waitUntil([&] { return core().recommend() == "4,2"; }));
    EXPECT_EQ(standin->downloadCount(StandinDocuments::kRecommendationName), 1);

    // The service time goes along as query text, so every fetch asks for a fresh copy.
    std::optional<QVariantMap> document;
    core().recommendDicByFileUrl([&](const std::optional<QVariantMap>& d) { document = d; });
    EXPECT_TRUE(waitUntil([&] { return document.has_value(); }));
    EXPECT_EQ(document->value("version"), "1");
}

TEST(KXRefreshDataCore, ReadinessWaitsForTheFirstFetchAndForAFailedOne) {
    if (ranInAFreshProcess()) return;
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    // Nothing to read first: the waiter still runs once the fetch has failed.
    UserDefaults::standard().setValue(KXDefaultsKey::recommend_url, "http://127.0.0.1:1/none.json");
    int failedCalls = 0;
    core().whenHomeRecommendDicReady([&] { ++failedCalls; });
    EXPECT_TRUE(waitUntil([&] { return failedCalls == 1; }, 10000));

    UserDefaults::standard().setValue(KXDefaultsKey::recommend_url,
                                      StandinDocuments::recommendationUrl(standin.server()));
    StandinDocuments::publishRecommendation(standin.server(),
                                            R"({"version": "1", "data": [{"recommend": "8,1"}]})");
    QString seen = "unset";
    int calls = 0;
    core().whenHomeRecommendDicReady([&] {
        ++calls;
        seen = core().recommend();
    });
    core().whenHomeRecommendDicReady([&] { ++calls; });
    EXPECT_EQ(calls, 0) << "not held yet";
    ASSERT_TRUE(waitUntil([&] { return calls == 2; }));
    EXPECT_EQ(seen, "8,1") << "the waiter sees the entry";
    EXPECT_EQ(standin->downloadCount(StandinDocuments::kRecommendationName), 1) << "one fetch for both";

    core().whenHomeRecommendDicReady([&] { ++calls; });
    EXPECT_EQ(calls, 3) << "held: at once";
}
