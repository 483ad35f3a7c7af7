#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Dispatch/DispatchTimer.h"
#include "support/ChildTest.h"
#include "support/DispatchTimersFired.h"
#include "support/LaterMarkers.h"
#include "support/QueuedBehindRun.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSemaphore>
#include <QThread>
#include <atomic>
#include <mutex>
#include <set>
#include <vector>

TEST(Dispatch, SerialQueueRunsTasksInOrderOnOneThread) {
    Dispatch::SerialQueue queue("test.serial");
    std::vector<int> seen;
    std::set<QThread*> threads;
    for (int i = 0; i < 200; ++i) {
        queue.async([&, i] {
            seen.push_back(i);
            threads.insert(QThread::currentThread());
        });
    }
    queue.sync([] {});
    ASSERT_EQ(seen.size(), 200u);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(seen[i], i);
    EXPECT_EQ(threads.size(), 1u);
    EXPECT_NE(*threads.begin(), QThread::currentThread());
}

TEST(Dispatch, SyncFromInsideTheQueueRunsInline) {
    Dispatch::SerialQueue queue("test.reentrant");
    bool inner = false;
    queue.sync([&] {
        EXPECT_TRUE(queue.isCurrent());
        queue.sync([&] { inner = true; });
    });
    EXPECT_TRUE(inner);
}

TEST(Dispatch, OnMainAndAfterRunOnTheMainThread) {
    std::atomic<int> done{0};
    std::atomic<bool> wrongThread{false};
    Dispatch::async(Dispatch::Priority::Default, [&] {
        Dispatch::onMain([&] {
            if (!Dispatch::isMainThread()) wrongThread = true;
            ++done;
        });
        Dispatch::after(30, [&] {
            if (!Dispatch::isMainThread()) wrongThread = true;
            ++done;
        });
    });
    EXPECT_TRUE(waitUntil([&] { return done == 2; }));
    EXPECT_FALSE(wrongThread);
}

TEST(Dispatch, QueueAfterRunsOnTheQueue) {
    Dispatch::SerialQueue queue("test.after");
    std::atomic<bool> ran{false}, onQueue{false};
    queue.after(20, [&] {
        onQueue = queue.isCurrent();
        ran = true;
    });
    EXPECT_TRUE(waitUntil([&] { return ran.load(); }));
    EXPECT_TRUE(onQueue);
}

TEST(Dispatch, RunOnMainRunsAtOnceOnTheMainThreadAndPostsFromOthers) {
    bool inline_ = false;
    Dispatch::runOnMain([&] { inline_ = true; });
    EXPECT_TRUE(inline_);

    std::atomic<bool> ran{false}, onMain{false};
    Dispatch::async(Dispatch::Priority::Default, [&] {
        Dispatch::runOnMain([&] {
            onMain = Dispatch::isMainThread();
            ran = true;
        });
    });
    EXPECT_TRUE(waitUntil([&] { return ran.load(); }));
    EXPECT_TRUE(onMain);
}

// Each guarded form, with its context alive and with its context destroyed
// before the block's turn; a living context gets its block, a dead one never.
TEST(Dispatch, GuardedFormsRunWhileTheirContextLivesAndNeverAfter) {
    Dispatch::SerialQueue queue("test.guarded");
    const struct {
        const char* name;
        std::function<void(QObject* context, std::function<void(int)> done)> schedule;
    } forms[] = {
        {"onMain", [](QObject* c, auto done) { Dispatch::onMain(c, [done] { done(1); }); }},
        {"after", [](QObject* c, auto done) { Dispatch::after(c, 30, [done] { done(1); }); }},
        {"bound, called from a pool thread",
         [](QObject* c, auto done) {
             auto block = Dispatch::bound(c, [done](int v) {
                 if (Dispatch::isMainThread()) done(v);
             });
             Dispatch::async(Dispatch::Priority::Default, [block] { block(1); });
         }},
        {"queue hop back",
         [&queue](QObject* c, auto done) {
             queue.asyncThen(
                 c, [] { return 1; },
                 [done](int v) {
                     if (Dispatch::isMainThread()) done(v);
                 });
         }},
        {"timer bound to the context",
         [](QObject* c, auto done) {
             Dispatch::DispatchTimer::start(c, 30, 30, true, [done] { done(1); });
             // The handle is dropped: only the context's end stops this repeating timer.
         }},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.name);
        auto living = std::make_unique<QObject>();
        auto doomed = std::make_unique<QObject>();
        auto livingRuns = std::make_shared<int>(0);
        auto doomedRuns = std::make_shared<int>(0);
        form.schedule(living.get(), [livingRuns](int v) { *livingRuns += v; });
        form.schedule(doomed.get(), [doomedRuns](int v) { *doomedRuns += v; });
        doomed.reset();
        EXPECT_TRUE(waitUntil([&] { return *livingRuns > 0; }));
        living.reset();  // also ends the repeating timer
        // Each form's own channel has come past where the doomed block would have run.
        testing_support::poolWorkDone();
        testing_support::queuedBeforeRun(queue);
        testing_support::timersStartedBeforeFired(30);
        testing_support::dispatchTimersStartedBeforeFired(30);
        EXPECT_EQ(*doomedRuns, 0);
    }
    // A null context drops the block.
    bool ran = false;
    Dispatch::onMain(nullptr, [&] { ran = true; });
    Dispatch::runOnMain(nullptr, [&] { ran = true; });
    testing_support::timersStartedBeforeFired(0);  // behind the calls posted before it
    EXPECT_FALSE(ran);
}

TEST(Dispatch, ATimerBoundToAContextStopsWhenTheContextGoes) {
    auto context = std::make_unique<QObject>();
    auto runs = std::make_shared<std::atomic<int>>(0);
    auto timer = Dispatch::DispatchTimer::start(context.get(), 0, 20, true, [runs] { ++*runs; });
    EXPECT_TRUE(waitUntil([&] { return *runs >= 2; }));
    context.reset();
    EXPECT_TRUE(timer->isCancelled());
    const int seen = *runs;
    testing_support::dispatchTimersStartedBeforeFired(2 * 20);
    EXPECT_EQ(*runs, seen);
}

TEST(Dispatch, QueueHopBackCarriesTheResultOrNothing) {
    Dispatch::SerialQueue queue("test.then");
    QObject context;
    std::atomic<bool> workOnQueue{false};
    QString result;
    bool voidDone = false;
    queue.asyncThen(
        &context,
        [&] {
            workOnQueue = queue.isCurrent();
            return QStringLiteral("from the queue");
        },
        [&](const QString& r) { result = r; });
    queue.asyncThen(
        &context, [] {}, [&] { voidDone = true; });
    EXPECT_TRUE(waitUntil([&] { return voidDone; }));
    EXPECT_TRUE(workOnQueue);
    EXPECT_EQ(result, "from the queue");
}

// Run alone by the next test, in a program of its own: pool work waits on a
// serial queue that reaches the call only once the application object is going
// down, when Qt no longer delivers queued calls.
TEST(DispatchAtQuit, DISABLED_PoolWorkWaitsOnAQueueWhileTheApplicationGoes) {
    auto* queue = new Dispatch::SerialQueue("busy until the application goes");  // outlives the test
    QSemaphore waiting;
    queue->async([] {
        while (QCoreApplication::instance()) QThread::msleep(5);
    });
    Dispatch::async(Dispatch::Priority::Default, [queue, &waiting] {
        waiting.release();
        queue->sync([] {});
    });
    waiting.acquire();
    QThread::msleep(100);
}

TEST(DispatchAtQuit, AQueueThatIsNoLongerServedDoesNotHoldTheProgram) {
    // The child's home goes in a folder of this test's, to see it removed.
    const QString tmp = testing_support::testHome() + "/child-tmp";
    ASSERT_TRUE(QDir().mkpath(tmp));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", tmp);
    child.setProcessEnvironment(env);
    testing_support::startAlone(child,
                                "DispatchAtQuit.DISABLED_PoolWorkWaitsOnAQueueWhileTheApplicationGoes");
    ASSERT_TRUE(child.waitForStarted());
    // The program gives the work a few seconds of its own after its tests, then ends
    // without it; one that waited for the work would never end.
    QByteArray output;
    testing_support::expectPassedAlone(child, 60000, &output);
    EXPECT_TRUE(output.contains("background work still running after the tests")) << output.toStdString();
    EXPECT_EQ(QDir(tmp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList())
        << "the child's home, left by its quick exit";
}
