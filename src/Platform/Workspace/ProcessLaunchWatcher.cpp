/*
 * Compares successive listings of the process folder and reports the newcomers to a handler. The
 * state sits in a shared block that the timer's callback holds too, so a run under way when the
 * watcher is destroyed still has valid data. The mutex guards the handler, the known processes and
 * the primed flag; listing and reporting happen outside it.
 */
#include "Platform/Workspace/ProcessLaunchWatcher.h"

#include "Platform/Dispatch/DispatchTimer.h"

#include <QDir>
#include <QFile>

ProcessLaunchWatcher::ProcessLaunchWatcher(QString procRoot) : m_state(std::make_shared<State>()) {
    m_state->procRoot = std::move(procRoot);
}

ProcessLaunchWatcher::~ProcessLaunchWatcher() {
    stop();
}

QHash<qint64, QString> ProcessLaunchWatcher::runningProcesses(const QString& procRoot) {
    QHash<qint64, QString> processes;
    const QStringList entries = QDir(procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric || pid <= 0) continue;
        QFile comm(procRoot + '/' + entry + QStringLiteral("/comm"));
        if (!comm.open(QIODevice::ReadOnly)) continue;  // gone meanwhile
        const QString name = QString::fromLocal8Bit(comm.readAll()).trimmed();
        if (!name.isEmpty()) processes.insert(pid, name);
    }
    return processes;
}

void ProcessLaunchWatcher::start(int intervalMs, LaunchHandler handler) {
    stop();
    {
        std::lock_guard lock(m_state->mutex);
        m_state->handler = std::move(handler);
        // Unprimed, the next look only records, so processes launched between a stop and a restart
        // are not reported.
        m_state->primed = false;
    }
    poll();  // the processes running now are the baseline
    m_timer = Dispatch::DispatchTimer::start(Dispatch::DispatchTimer::Target::Global, intervalMs, intervalMs,
                                             true, [state = m_state] { state->poll(); });
}

void ProcessLaunchWatcher::stop() {
    if (m_timer) m_timer->cancel();
    m_timer.reset();
    // A run that copied the handler before this point may still call it, so what the handler
    // captures must outlive such a run.
    std::lock_guard lock(m_state->mutex);
    m_state->handler = nullptr;
}

void ProcessLaunchWatcher::poll() {
    m_state->poll();
}

void ProcessLaunchWatcher::State::poll() {
    const QHash<qint64, QString> now = runningProcesses(procRoot);
    QList<QPair<qint64, QString>> launched;
    LaunchHandler report;
    {
        std::lock_guard lock(mutex);
        if (primed) {
            // An unknown pid gives an empty name, which runningProcesses() never lists, so a new
            // pid always differs.
            for (auto it = now.cbegin(); it != now.cend(); ++it)
                // A reused pid with another name is a new process too.
                if (known.value(it.key()) != it.value()) launched.append({it.key(), it.value()});
        }
        known = now;
        primed = true;
        report = handler;
    }
    if (!report) return;
    for (const auto& [pid, name] : launched) report(name, pid);
}
