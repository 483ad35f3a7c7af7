/*
 * Checks the process-wide state behind global(): the throttle on activation clicks, the plain
 * settings, and the download and activation tables that several threads write at once. The object
 * outlives each test, so tests put back the defaults or remove their entries, and a new test has
 * to do the same or it will disturb those that expect defaults. Time comes from a fake clock
 * installed through Clock, which lets the throttle be tested to the millisecond without waiting.
 */
#include "Platform/Clock/Clock.h"
#include "Platform/Dispatch/Dispatch.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"

#include <gtest/gtest.h>

#include <QSemaphore>
#include <atomic>

namespace {}  // namespace

TEST(KXGlobalDataBase, ActivationClicksAreThrottledForTenSeconds) {
    FakeClock clock(QDateTime(QDate(2026, 3, 1), QTime(10, 0, 0)));
    Clock::setCurrent(&clock);
    global().setLastActivationTime(QString());  // an earlier run's click
    EXPECT_EQ(global().getNowTimeTimestamp(), QString::number(clock.msecsSinceEpoch()));

    EXPECT_TRUE(global().shouldBeActivate());
    EXPECT_EQ(global().lastActivationTime(), QString::number(clock.msecsSinceEpoch()));
    clock.advanceSecs(3);
    EXPECT_FALSE(global().shouldBeActivate());
    // 3 + 7 seconds make 10000 ms, which is still refused; 10001 ms is accepted. The refused click
    // at 3 seconds did not restart the wait, or the click at 10001 ms would come only 7001 ms into
    // it.
    clock.advanceSecs(7);  // exactly ten seconds after the accepted click
    EXPECT_FALSE(global().shouldBeActivate());
    clock.advanceMSecs(1);
    EXPECT_TRUE(global().shouldBeActivate());
    // The click accepted just before opened a new ten-second wait, and this one falls one second
    // into it.
    clock.advanceSecs(1);
    EXPECT_FALSE(global().shouldBeActivate());

    global().setLastActivationTime(QString());  // what the font core does after setting a font
    EXPECT_TRUE(global().shouldBeActivate());
    // The clock is a local variable, so it must be uninstalled before it goes out of scope. The
    // checks above are EXPECTs, which do not return early and skip this.
    Clock::setCurrent(nullptr);
}

TEST(KXGlobalDataBase, ModuleAndErrorTagDefaultToTheMainProgram) {
    EXPECT_EQ(global().currentModule(), "主程序");
    EXPECT_EQ(global().error_tag(), "主程序");
    global().setCurrentModule("字体详情");
    global().setError_tag("download");
    EXPECT_EQ(global().currentModule(), "字体详情");
    EXPECT_EQ(global().error_tag(), "download");
    // Compares addresses: both accessors must hand out the same object, not equal copies.
    EXPECT_EQ(&KXGlobalDataBase::sharedKXGlobalDataBase(), &global());
    global().setCurrentModule("主程序");  // the defaults again for a later run
    global().setError_tag("主程序");
}

TEST(KXGlobalDataBase, DefaultsAndReplacedContainers) {
    EXPECT_EQ(global().switch_type(), 0);
    EXPECT_FALSE(global().isMinimize() || global().isEnLanguage() || global().isPartialUpdate() ||
                 global().isReopen() || global().familyFontState());
    EXPECT_TRUE(global().filterD().isEmpty());
    const QVariantMap filter{{"风格", QVariantList{"手写"}}};
    global().setFilterD(filter);
    EXPECT_EQ(global().filterD(), filter);
    // A reader's copy is its own: changing it leaves the shared choice alone.
    QVariantMap mine = global().filterD();
    mine.insert("语言", QVariantList{"中文"});
    EXPECT_EQ(global().filterD(), filter);
    // A writer replaces the whole dictionary.
    global().setFilterD({{"语言", QVariantList{"英文"}}});
    EXPECT_EQ(global().filterD(), (QVariantMap{{"语言", QVariantList{"英文"}}}));
    global().setFilterD({});
}

TEST(KXGlobalDataBase, StoringATimingRecordReplacesThePathsRecord) {
    // Values set one at a time gather in the path's record; storing a whole record then drops
    // client_name and change instead of merging with them.
    global().setActivationValue("/fonts/a.ttf", "client_name", "Inkscape");
    global().setActivationValue("/fonts/a.ttf", "change", "5");
    global().setActivationRecord("/fonts/a.ttf", {{"startTime", "10"}, {"download", "3"}});
    EXPECT_EQ(global().activationRecord("/fonts/a.ttf"),
              (QVariantMap{{"startTime", "10"}, {"download", "3"}}));
    global().removeActivationRecord("/fonts/a.ttf");
}

TEST(KXGlobalDataBase, DownloadTableAndActivationRecordsAreSafeFromManyThreads) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 200;
    std::atomic<int> accepted{0};
    QSemaphore done;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it; the rest is captured by reference
        // and stays alive until the acquire below returns.
        Dispatch::async(Dispatch::Priority::Default, [&, t] {
            for (int i = 0; i < kRounds; ++i) {
                // Every thread tries every URL: each is accepted once.
                if (global().registerDownLoadTask(QString("https://cdn/f%1.zip").arg(i))) ++accepted;
                global().setActivationValue(QString("/fonts/%1.ttf").arg(i), QString("t%1").arg(t),
                                            QString::number(i));
                // The last round is 199, so each thread's final write is false. Whichever thread
                // finishes last, the flag ends at the default that another test expects.
                global().setFamilyFontState(i % 2 == 0);
            }
            done.release();
        });
    }
    // Returns only after all eight tasks have released once, so the counts below are final.
    done.acquire(kThreads);
    // There are 8 × 200 = 1600 attempts on 200 URLs. Looking up and inserting must be one step, or
    // two threads could both be accepted for a URL and the count would pass 200.
    EXPECT_EQ(accepted, kRounds);
    EXPECT_EQ(global().downLoadTasksDic().size(), kRounds);
    EXPECT_TRUE(global().hasDownLoadTask("https://cdn/f7.zip"));
    global().removeDownLoadTask("https://cdn/f7.zip");
    EXPECT_FALSE(global().hasDownLoadTask("https://cdn/f7.zip"));
    EXPECT_TRUE(global().registerDownLoadTask("https://cdn/f7.zip"));

    EXPECT_EQ(global().activationDataDic().size(), kRounds);
    // Each thread writes its own name, t0 to t7, into the record of this path. An unguarded read,
    // change and store would lose some of the eight.
    EXPECT_EQ(global().activationRecord("/fonts/5.ttf").size(), kThreads);  // no write was lost
    global().removeActivationRecord("/fonts/5.ttf");
    EXPECT_TRUE(global().activationRecord("/fonts/5.ttf").isEmpty());
    global().setDownLoadTasksDic({});  // none registered for a later run
    global().setActivationDataDic({});
}
