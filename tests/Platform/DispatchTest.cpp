#include "Platform/Dispatch/Dispatch.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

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
