/*
 * Drives KXTimer with live timers and checks starting, replacing, cancelling and self-removal by
 * identifier. The calls pass a task or a target with a slot name, then start delay, interval,
 * repeat flag, async flag and identifier. Counters are atomic because async tasks run off the main
 * thread. Where a test expects that nothing more happens, it first lets the dispatch timers fire
 * and then drains the pool, since a fired timer may still have queued work there.
 */
#include "Platform/Dispatch/Dispatch.h"
#include "ServiceCore/DataCore/KXTimer.h"
#include "support/DispatchTimersFired.h"
#include "support/LaterMarkers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QObject>
#include <atomic>

namespace {

class Target : public QObject {
    Q_OBJECT
  public:
    std::atomic<int> ticks{0};
  public Q_SLOTS:
    void tick() { ++ticks; }
};

}  // namespace

TEST(KXTimer, OneShotRunsOnceAndRemovesItself) {
    // Both passes use the same identifier, so the async pass also depends on the main-thread one
    // having removed itself.
    for (bool async : {false, true}) {
        std::atomic<int> runs{0};
        std::atomic<bool> onMain{false};
        KXTimer::execTask(
            [&] {
                onMain = Dispatch::isMainThread();
                ++runs;
            },
            0, 0, false, async, "freshLoginInfo");
        EXPECT_TRUE(KXTimer::hasTask("freshLoginInfo"));
        // The run and the removal are two separate events, so the wait covers both before the
        // count is checked.
        ASSERT_TRUE(waitUntil([&] { return runs == 1 && !KXTimer::hasTask("freshLoginInfo"); }));
        testing_support::dispatchTimersStartedBeforeFired(50);  // a second run would have come
        testing_support::poolWorkDone();
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(onMain, !async);
    }
}

TEST(KXTimer, InvalidParametersStartNothing) {
    std::atomic<int> runs{0};
    auto task = [&] { ++runs; };
    KXTimer::execTask(task, 0, 0, true, true, "zeroInterval");
    KXTimer::execTask(task, 0, -1, true, true, "negativeInterval");
    KXTimer::execTask(task, -0.5, 1, false, true, "negativeStart");
    KXTimer::execTask(task, 0, 1, false, true, "");
    KXTimer::execTask(KXTimer::Task(), 0, 1, false, true, "noTask");
    // The empty identifier is left out here; its start is covered by the run count alone.
    for (const char* id : {"zeroInterval", "negativeInterval", "negativeStart", "noTask"})
        EXPECT_FALSE(KXTimer::hasTask(id)) << id;
    testing_support::dispatchTimersStartedBeforeFired(50);  // those starting at once would have run
    testing_support::poolWorkDone();
    EXPECT_EQ(runs, 0);
    KXTimer::cancelTask("");
    KXTimer::cancelTask("neverStarted");
}

TEST(KXTimer, StartingUnderAUsedIdentifierReplacesTheEarlierTimer) {
    std::atomic<int> first{0}, second{0};
    KXTimer::execTask([&] { ++first; }, 0, 0.01, true, true, "freshPayState");
    ASSERT_TRUE(waitUntil([&] { return first >= 2; }));
    KXTimer::execTask([&] { ++second; }, 0, 0.01, true, true, "freshPayState");
    ASSERT_TRUE(waitUntil([&] { return second >= 1; }));
    // Sampled only once the second timer has run, which leaves a run of the first that was under
    // way at the replacement time to be counted.
    const int firstAfter = first;
    ASSERT_TRUE(waitUntil([&] { return second >= 4; }));
    EXPECT_EQ(first, firstAfter);

    KXTimer::cancelTask("freshPayState");
    EXPECT_FALSE(KXTimer::hasTask("freshPayState"));
    testing_support::poolWorkDone();  // a run already handed over may still finish
    const int stopped = second;
    // The interval is 0.01 s, so 20 ms spans two further runs if the cancel had failed.
    testing_support::dispatchTimersStartedBeforeFired(2 * 10);  // past its next two runs
    testing_support::poolWorkDone();
    EXPECT_EQ(second, stopped);
}

TEST(KXTimer, OneShotThatRestartsItsIdentifierKeepsTheNewTimer) {
    std::atomic<int> later{0};
    // The task starts a repeating timer under its own identifier while still running. The
    // one-shot's clean-up afterwards must not remove that newer entry; two later runs, due from
    // 0.02 s on, show that it survived.
    KXTimer::execTask(
        [&] { KXTimer::execTask([&] { ++later; }, 0.02, 0.02, true, true, "backGroundRefreshDB"); }, 0, 0,
        false, true, "backGroundRefreshDB");
    ASSERT_TRUE(waitUntil([&] { return later >= 2; }));
    EXPECT_TRUE(KXTimer::hasTask("backGroundRefreshDB"));
    KXTimer::cancelTask("backGroundRefreshDB");
}

TEST(KXTimer, TargetFormCallsTheSlotAndSkipsMissingOnes) {
    Target target;
    KXTimer::execTask(&target, "tick", 0, 0.01, true, false, "checkStartRefreshTime");
    KXTimer::execTask(&target, "noSuchSlot", 0, 0.01, true, false, "checkIfNeedUpdateVersion");
    ASSERT_TRUE(waitUntil([&] { return target.ticks >= 3; }));
    EXPECT_TRUE(KXTimer::hasTask("checkIfNeedUpdateVersion"));  // keeps going
    // Both timers were given the address of the local target, so they are cancelled while it still
    // exists.
    KXTimer::cancelTask("checkStartRefreshTime");
    KXTimer::cancelTask("checkIfNeedUpdateVersion");
}

#include "KXTimerTest.moc"
