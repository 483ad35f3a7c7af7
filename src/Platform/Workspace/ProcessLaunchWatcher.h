#pragma once
// Notices applications being launched by polling /proc: every interval the
// running processes are listed, and each process that was not there at the
// previous look is reported with its command name. The processes running when
// watching starts are not reported.

#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>

namespace Dispatch {
class DispatchTimer;
}

class ProcessLaunchWatcher {
  public:
    // Called on a pool thread, one call per new process.
    using LaunchHandler = std::function<void(const QString& name, qint64 pid)>;

    explicit ProcessLaunchWatcher(QString procRoot = QStringLiteral("/proc"));
    ~ProcessLaunchWatcher();
    ProcessLaunchWatcher(const ProcessLaunchWatcher&) = delete;
    ProcessLaunchWatcher& operator=(const ProcessLaunchWatcher&) = delete;

    void start(int intervalMs, LaunchHandler handler);
    void stop();

    // One look: reports what appeared since the previous one. start() calls it
    // on its timer; tests call it directly.
    void poll();

    // pid to command name of every process under procRoot.
    static QHash<qint64, QString> runningProcesses(const QString& procRoot = QStringLiteral("/proc"));

  private:
    // Shared with the timer's runs, which may outlive a stopped watcher.
    struct State {
        QString procRoot;
        std::mutex mutex;
        LaunchHandler handler;
        QHash<qint64, QString> known;
        bool primed = false;
        void poll();
    };
    std::shared_ptr<State> m_state;
    std::shared_ptr<Dispatch::DispatchTimer> m_timer;
};
