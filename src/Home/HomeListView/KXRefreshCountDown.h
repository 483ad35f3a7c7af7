#pragma once
// The half-hour count-down of the list's new-data bar: a counter of 1800 that
// a one-second tick lowers off the main thread; the first tick that finds it at
// 0 stops the count-down and reports once, on the main thread, while the owner
// lives. Ticks come from a tick source that tests replace with a hand-driven
// one, so the half hour is counted without waiting for it.

#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>

class KXTickSource {
  public:
    virtual ~KXTickSource() = default;
    // No tick runs after cancel() returns.
    virtual void cancel() = 0;
};

class KXRefreshCountDown {
  public:
    static constexpr int kTicks = 1800;
    // Makes a source that calls tick at once and then every second until cancelled.
    using TickSourceFactory = std::function<std::shared_ptr<KXTickSource>(std::function<void()> tick)>;
    // Replaces the one-second timer (tests); an empty factory restores it.
    static void setTickSourceFactory(TickSourceFactory factory);

    // finished runs on the main thread while owner lives.
    KXRefreshCountDown(const QObject* owner, std::function<void()> finished, int ticks = kTicks);
    ~KXRefreshCountDown();
    KXRefreshCountDown(const KXRefreshCountDown&) = delete;
    KXRefreshCountDown& operator=(const KXRefreshCountDown&) = delete;

    void start();
    void cancel();
    int remaining() const { return m_state->counter.load(); }
    bool isRunning() const { return m_source && !m_state->done.load(); }

  private:
    struct State {
        std::atomic<int> counter{0};
        std::atomic<bool> done{false};
    };
    QPointer<const QObject> m_owner;
    std::function<void()> m_finished;
    int m_ticks;
    std::shared_ptr<State> m_state;
    std::shared_ptr<KXTickSource> m_source;
};
