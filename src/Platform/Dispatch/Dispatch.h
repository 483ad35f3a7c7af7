#pragma once
// Queues in the manner the rest of the program expects: the main queue is Qt's
// GUI thread, serial queues are one worker thread each, global queues run on a
// shared thread pool. All functions here are safe from any thread.

#include <QObject>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

namespace Dispatch {

using Task = std::function<void()>;

enum class Priority { High, Default, Low, Background };

// Runs fn on the main thread, after the current event has been handled.
void onMain(Task fn);
// Runs fn on the main thread and waits for it; runs inline on the main thread.
void syncOnMain(const Task& fn);
bool isMainThread();
// Runs fn on the main thread after ms milliseconds.
void after(int ms, Task fn);
// Runs fn on a pool thread of the given priority.
void async(Priority priority, Task fn);
// Runs fn on a pool thread after ms milliseconds.
void afterOnGlobal(int ms, Priority priority, Task fn);

// One worker thread that runs its tasks one at a time in the order given.
class SerialQueue {
  public:
    explicit SerialQueue(const QString& label);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void async(Task fn);
    // Runs fn on the queue and waits; when called from the queue itself, runs inline.
    void sync(const Task& fn);
    // Runs fn on the queue after ms milliseconds.
    void after(int ms, Task fn);
    bool isCurrent() const;
    // An object living on the queue's thread, usable as a context for Qt timers and signals.
    QObject* context() const;
    QString label() const { return m_label; }

  private:
    QString m_label;
    QThread m_thread;
    QObject* m_context = nullptr;
};

}  // namespace Dispatch
