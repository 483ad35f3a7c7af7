#pragma once
// How far the launch scan of this machine's fonts has come: the files
// analysed out of those it has to open, then the new fonts reported to the
// service and stored out of those it found. With thousands of new fonts that
// takes a while, and the pages that list local fonts show it.
//
// Threads: the scan counts from any thread. kLocalFontsScanProgressNotification
// (no object, no payload: read state()) is posted on the main thread when a
// scan begins and ends, and in between at most every kPostIntervalMs.

#include <QElapsedTimer>
#include <QMutex>
#include <QtGlobal>

inline constexpr const char* kLocalFontsScanProgressNotification = "localFontsScanProgress";

class KXLocalFontsScanProgress {
  public:
    static constexpr int kPostIntervalMs = 100;
    enum class Step { Analysis, Report };

    struct State {
        bool running = false;
        qint64 analysed = 0, toAnalyse = 0;
        qint64 reported = 0, toReport = 0;
        // 0 to 1: the analysis is the first half, the reports the second.
        double fraction() const;
    };

    static KXLocalFontsScanProgress& shared();

    State state() const;
    // A scan begins; scans that overlap count as one until the last ends.
    void begin();
    void end();
    // Counted only while a scan runs.
    void addWork(Step step, qint64 units);
    void advance(Step step, qint64 units);

  private:
    KXLocalFontsScanProgress() = default;
    // Asks for a post; at once for a beginning or an end, else after the interval.
    void changed(bool atOnce);
    void post();

    mutable QMutex m_mutex;
    State m_state;
    int m_runs = 0;
    bool m_postQueued = false;
    QElapsedTimer m_sincePost;
};
