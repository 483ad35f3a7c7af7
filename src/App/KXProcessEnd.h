#pragma once
// The end of the process, after the event loop. The quit sequence and the wait
// for background work share one bound; what must outlive the process (the
// settings, the font-names cache, the log) is written before anything is
// waited on, so neither the bound nor a second quit signal loses it.

#include <QDeadlineTimer>

class KXProcessEnd {
  public:
    // The whole quit, from its first step to the end of the process.
    static constexpr int kQuitBoundMs = 4000;

    // The event loop is about to run: from now on a second quit signal writes
    // the kept state before it ends the process.
    static void running();
    // Writes the settings, a pending change of the font-names cache and the
    // queued log lines. Any thread.
    static void writeKeptState();
    // After the event loop and the quit sequence (which started bound): writes
    // the kept state and waits for background work until bound. Work still
    // running then is left behind: the process ends here with rc. Else rc.
    static int finish(int rc, const QDeadlineTimer& bound);
    // A second quit signal: the quit has not finished. Ends the process with
    // code, once the kept state is written (while the process still runs).
    [[noreturn]] static void endNow(int code);
};
