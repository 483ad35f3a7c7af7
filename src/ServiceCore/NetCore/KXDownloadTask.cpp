/*
 * Keeps a download's state behind a mutex; cancel, suspend and resume meet in one guarded change,
 * which then notifies the transfer.
 */
#include "ServiceCore/NetCore/KXDownloadTask.h"

#include "Platform/Dispatch/Dispatch.h"

#include <QMutexLocker>

KXDownloadTask::State KXDownloadTask::state() const {
    QMutexLocker lock(&m_mutex);
    return m_state;
}

void KXDownloadTask::cancel() {
    change(State::Canceling);
}

void KXDownloadTask::suspend() {
    change(State::Suspended);
}

void KXDownloadTask::resume() {
    change(State::Running);
}

void KXDownloadTask::change(State state) {
    std::function<void()> changed;
    {
        QMutexLocker lock(&m_mutex);
        // A cancelled or ended download stays so.
        if (m_state == State::Canceling || m_state == State::Completed || m_state == state) return;
        m_state = state;
        // Copied here and handed over after the lock is released, so that the callback can call
        // state() without waiting on this same mutex.
        changed = m_changed;
    }
    if (changed) Dispatch::onMain(std::move(changed));
}

void KXDownloadTask::attach(std::function<void()> changed) {
    QMutexLocker lock(&m_mutex);
    m_changed = std::move(changed);
}

void KXDownloadTask::complete() {
    QMutexLocker lock(&m_mutex);
    m_state = State::Completed;
    // Drops whatever the callback had captured.
    m_changed = nullptr;
}
