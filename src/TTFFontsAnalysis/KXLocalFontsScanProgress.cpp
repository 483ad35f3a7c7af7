/*
 * Adds up the work of overlapping font scans in one State behind a mutex and tells the main thread
 * when it changes. begin() and end() count the runs, and the first and last of them reset the
 * state; addWork() and advance() add units in between. Each goes on to changed(), which folds a
 * burst of calls into one queued post(), and listeners then fetch the numbers through state().
 */
#include "TTFFontsAnalysis/KXLocalFontsScanProgress.h"

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Notifications/KXNotificationCenter.h"

#include <QMutexLocker>
#include <algorithm>

double KXLocalFontsScanProgress::State::fraction() const {
    // With nothing to analyse the first half counts as full. With 30 of 40 files analysed and no
    // report yet, a running scan gives 0.5 * 0.75 = 0.375.
    const double analysis = toAnalyse > 0 ? double(std::min(analysed, toAnalyse)) / double(toAnalyse) : 1.0;
    const double report = toReport > 0 ? double(std::min(reported, toReport)) / double(toReport) : 0.0;
    return running ? 0.5 * analysis + 0.5 * report : 0.0;
}

KXLocalFontsScanProgress& KXLocalFontsScanProgress::shared() {
    // Never destroyed: scans on pool threads may still count while the process ends.
    static auto* progress = new KXLocalFontsScanProgress;
    return *progress;
}

KXLocalFontsScanProgress::State KXLocalFontsScanProgress::state() const {
    QMutexLocker lock(&m_mutex);
    return m_state;
}

void KXLocalFontsScanProgress::begin() {
    {
        QMutexLocker lock(&m_mutex);
        // A run that joins another adds to its counts instead of clearing them.
        if (m_runs++ == 0) m_state = State{true};
    }
    changed(true);
}

void KXLocalFontsScanProgress::end() {
    {
        QMutexLocker lock(&m_mutex);
        if (m_runs == 0) return;
        if (--m_runs == 0) m_state = State{};
    }
    changed(true);
}

void KXLocalFontsScanProgress::addWork(Step step, qint64 units) {
    {
        QMutexLocker lock(&m_mutex);
        if (m_runs == 0 || units <= 0) return;
        (step == Step::Analysis ? m_state.toAnalyse : m_state.toReport) += units;
    }
    changed(false);
}

void KXLocalFontsScanProgress::advance(Step step, qint64 units) {
    {
        QMutexLocker lock(&m_mutex);
        if (m_runs == 0 || units <= 0) return;
        (step == Step::Analysis ? m_state.analysed : m_state.reported) += units;
    }
    changed(false);
}

void KXLocalFontsScanProgress::changed(bool atOnce) {
    int wait = 0;
    {
        QMutexLocker lock(&m_mutex);
        if (m_postQueued) return;  // the queued post reads the state as it is then
        m_postQueued = true;
        // A post 30 ms ago leaves a wait of 70 ms; one 100 ms ago or more leaves none.
        if (!atOnce && m_sincePost.isValid())
            wait = std::max<int>(0, kPostIntervalMs - int(m_sincePost.elapsed()));
    }
    if (wait > 0)
        Dispatch::after(wait, [this] { post(); });
    else
        Dispatch::onMain([this] { post(); });
}

void KXLocalFontsScanProgress::post() {
    {
        QMutexLocker lock(&m_mutex);
        // Cleared before the notification goes out, so a change made while listeners run queues a
        // post of its own.
        m_postQueued = false;
        m_sincePost.restart();
    }
    // Posted with the mutex released, because listeners call state(), which locks it again.
    KXNotificationCenter::defaultCenter().post(QString::fromLatin1(kLocalFontsScanProgressNotification));
}
