/*
 * Counts the bytes in use against a fixed capacity and queues what does not fit, first come first
 * served. Whoever admits a waiter adds its bytes to the count, so a woken thread adds nothing
 * itself. Grants run with the mutex free, so they may call back in here.
 */
#include "Platform/UI/ImageLoader/DecodeBudget.h"

bool DecodeBudget::reserve(qint64 bytes, std::function<void()> granted) {
    if (bytes > m_capacity) return false;
    {
        std::lock_guard lock(m_mutex);
        // Even a request that fits queues behind earlier ones; otherwise small ones could starve a
        // large one.
        if (!m_waiting.empty() || m_used + bytes > m_capacity) {
            m_waiting.push_back({bytes, std::move(granted)});
            return true;
        }
        m_used += bytes;
    }
    granted();
    return true;
}

bool DecodeBudget::acquire(qint64 bytes) {
    if (bytes > m_capacity) return false;
    std::unique_lock lock(m_mutex);
    if (m_waiting.empty() && m_used + bytes <= m_capacity) {
        m_used += bytes;
        return true;
    }
    bool ready = false;
    // The queue points at this stack variable, which outlives its entry: ready is set under the
    // same lock that takes the entry off.
    m_waiting.push_back({bytes, {}, &ready});
    m_changed.wait(lock, [&] { return ready; });
    return true;
}

std::deque<DecodeBudget::Waiter> DecodeBudget::grantable() {
    std::deque<Waiter> out;
    while (!m_waiting.empty() && m_used + m_waiting.front().bytes <= m_capacity) {
        m_used += m_waiting.front().bytes;
        out.push_back(std::move(m_waiting.front()));
        m_waiting.pop_front();
    }
    return out;
}

void DecodeBudget::release(qint64 bytes) {
    std::deque<Waiter> granted;
    {
        std::lock_guard lock(m_mutex);
        m_used -= bytes;
        granted = grantable();
        for (Waiter& w : granted)
            if (w.ready) *w.ready = true;
    }
    m_changed.notify_all();
    for (Waiter& w : granted)
        if (w.granted) w.granted();
}

void DecodeBudget::dropWaiting() {
    std::lock_guard lock(m_mutex);
    // A thread waiting in acquire() is let go: its decode stops at its first read.
    for (Waiter& w : m_waiting)
        if (w.ready) {
            // Counted even past the capacity: acquire() returns true, and its caller releases
            // these bytes later.
            m_used += w.bytes;
            *w.ready = true;
        }
    m_waiting.clear();
    m_changed.notify_all();
}

qint64 DecodeBudget::inUse() const {
    std::lock_guard lock(m_mutex);
    return m_used;
}
