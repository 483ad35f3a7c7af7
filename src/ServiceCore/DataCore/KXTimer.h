#pragma once
// Named timers: start a repeating or one-shot job under an identifier and stop
// it later by that identifier, from any thread. Starting under an identifier
// in use replaces the earlier timer; a one-shot timer removes itself after its
// run.

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class KXTimer {
  public:
    using Task = std::function<void()>;

    // Times in seconds. Runs on a pool thread when async is set, else on the main
    // thread. Nothing starts without a task or identifier, with a negative start
    // delay, or for a repeating timer without a positive interval.
    static void execTask(Task task, double start, double interval, bool repeats, bool async,
                         const QString& indentifier);
    // Calls the target's invokable method or slot named selector (no arguments)
    // at each firing; skipped while the target has no such method or is gone.
    static void execTask(QObject* target, const char* selector, double start, double interval, bool repeats,
                         bool async, const QString& indentifier);
    static void cancelTask(const QString& indentifier);

    static bool hasTask(const QString& indentifier);
};
