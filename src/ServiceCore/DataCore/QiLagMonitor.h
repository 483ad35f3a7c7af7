#pragma once
// Watches the main event loop for stalls: when the loop stays busy in one pass for
// ten check intervals in a row (about a second), a report goes to the service's
// error endpoint, and again for every further ten while the stall lasts. Nothing
// starts it by default.

#include <QSemaphore>
#include <QString>
#include <atomic>
#include <memory>

class QObject;
namespace Dispatch {
class DispatchTimer;
}

class QiLagMonitor {
  public:
    static QiLagMonitor& shareInstance();

    void beginMonitor();
    void endMonitor();
    bool isMonitoring() const { return m_monitoring.load(); }
    void setIsMonitoring(bool monitoring) { m_monitoring.store(monitoring); }

    // A timer that endMonitor cancels; nothing in the program sets one.
    std::shared_ptr<Dispatch::DispatchTimer> cpuMonitorTimer() const;
    void setCpuMonitorTimer(std::shared_ptr<Dispatch::DispatchTimer> timer);

    // The length of one check; tests shorten it.
    void setCheckIntervalMs(int ms) { m_intervalMs.store(ms); }

    static QString reportText();

  private:
    QiLagMonitor() = default;
    struct Watch;  // one observer with its semaphore, shared with its waiting loop
    static void waitLoop(std::shared_ptr<Watch> watch, QiLagMonitor* monitor);
    // Sends one stall report (client error) to the service; any thread.
    static void sendReport();

    std::atomic<bool> m_monitoring{false};
    std::atomic<int> m_intervalMs{100};
    std::shared_ptr<Watch> m_watch;                              // main thread only
    std::shared_ptr<Dispatch::DispatchTimer> m_cpuMonitorTimer;  // main thread only
};
