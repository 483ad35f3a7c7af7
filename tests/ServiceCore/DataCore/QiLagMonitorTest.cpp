#include <gtest/gtest.h>

#include <QThread>
#include <QTimer>
#include <atomic>

#include "ServiceCore/DataCore/QiLagMonitor.h"
#include "support/TestSupport.h"

// Check intervals of 10 ms: ten in a row (100 ms) of a busy loop make one report.
TEST(QiLagMonitor, ReportsAStallOfTenIntervalsAndNotAShorterOne) {
    auto& monitor = QiLagMonitor::shareInstance();
    std::atomic<int> reports{0};
    monitor.setReporter([&](const QString& text) {
        EXPECT_EQ(text, "检测到主线程卡顿：超过80ms");
        ++reports;
    });
    monitor.setCheckIntervalMs(10);
    monitor.beginMonitor();
    monitor.beginMonitor();  // no second observer or loop
    EXPECT_TRUE(monitor.isMonitoring());
    testing_support::spin(50);

    QTimer::singleShot(0, [] { QThread::msleep(40); });
    testing_support::spin(100);
    EXPECT_EQ(reports.load(), 0);

    QTimer::singleShot(0, [] { QThread::msleep(250); });
    EXPECT_TRUE(waitUntil([&] { return reports.load() >= 1; }));
    testing_support::spin(50);
    EXPECT_LE(reports.load(), 2);  // one per ten intervals, not one per interval

    monitor.endMonitor();
    EXPECT_FALSE(monitor.isMonitoring());
    const int before = reports.load();
    QTimer::singleShot(0, [] { QThread::msleep(250); });
    testing_support::spin(100);
    EXPECT_EQ(reports.load(), before);
}
