#include <gtest/gtest.h>

#include <QThread>
#include <QTimer>

#include "Platform/Defaults/UserDefaults.h"
#include "ServiceCore/DataCore/QiLagMonitor.h"
#include "standin/StandinServer.h"
#include "support/DispatchTimersFired.h"
#include "support/TestSupport.h"

// Check intervals of 50 ms: ten in a row (500 ms) of a busy loop make one
// report, which reaches the service's error endpoint. A short block stays far
// below that, so a loaded machine that holds the main thread back a while
// more does not make it a stall.
TEST(QiLagMonitor, ReportsAStallOfTenIntervalsToTheServiceAndNotAShorterOne) {
    UserDefaults::standard().setValue("macAddress", "aa:bb:cc:dd:ee:ff");
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    auto reports = [&] { return standin->requests("clientError").size(); };

    auto& monitor = QiLagMonitor::shareInstance();
    monitor.setCheckIntervalMs(50);
    monitor.beginMonitor();
    monitor.beginMonitor();  // no second observer or loop
    EXPECT_TRUE(monitor.isMonitoring());
    testing_support::spin(100);

    QTimer::singleShot(0, [] { QThread::msleep(40); });
    // The monitor's checks of that time have run, and a report sent would have been answered.
    testing_support::dispatchTimersStartedBeforeFired(700);
    testing_support::requestsSentSoFarAnswered();
    EXPECT_EQ(reports(), 0);

    QTimer::singleShot(0, [] { QThread::msleep(1000); });
    ASSERT_TRUE(waitUntil([&] { return reports() >= 1; }));
    testing_support::dispatchTimersStartedBeforeFired(700);
    testing_support::requestsSentSoFarAnswered();
    EXPECT_LE(reports(), 2) << "one per ten intervals, not one per interval";
    const StandinRequest sent = standin->requests("clientError").first();
    EXPECT_EQ(sent.form.value("error_info"), "检测到主线程卡顿：超过80ms");
    EXPECT_EQ(sent.form.value("client_name"), "");
    EXPECT_EQ(sent.form.value("client_version"), "");
    EXPECT_TRUE(sent.signatureValid);

    monitor.endMonitor();
    EXPECT_FALSE(monitor.isMonitoring());
    const qsizetype before = reports();
    QTimer::singleShot(0, [] { QThread::msleep(1000); });
    testing_support::dispatchTimersStartedBeforeFired(1200);
    testing_support::requestsSentSoFarAnswered();
    EXPECT_EQ(reports(), before);
}
