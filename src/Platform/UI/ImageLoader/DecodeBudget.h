#pragma once
// The memory picture decodes may hold at once, in bytes: a decode reserves
// what it will hold at its peak before it starts and gives it back when it
// ends. A reservation waits for room in the order asked; one larger than the
// whole budget is never granted. Any thread.

#include <QtGlobal>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

class DecodeBudget {
  public:
    explicit DecodeBudget(qint64 capacity) : m_capacity(capacity) {}
    qint64 capacity() const { return m_capacity; }

    // granted runs once the bytes are reserved: at once on this thread when
    // there is room and nobody waits before, else on the thread whose
    // release makes room (it should only hand the work on). False, and
    // granted never runs, when bytes exceed the whole budget.
    bool reserve(qint64 bytes, std::function<void()> granted);
    // The same, waiting on this thread.
    bool acquire(qint64 bytes);
    void release(qint64 bytes);
    // Waiting reservations are forgotten (their grants never run).
    void dropWaiting();

    qint64 inUse() const;

  private:
    struct Waiter {
        qint64 bytes;
        std::function<void()> granted;  // empty: a thread waits in acquire()
        bool* ready = nullptr;
    };
    // The waiters at the head that fit now, taken off the queue. Under m_mutex.
    std::deque<Waiter> grantable();

    const qint64 m_capacity;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    qint64 m_used = 0;
    std::deque<Waiter> m_waiting;
};
