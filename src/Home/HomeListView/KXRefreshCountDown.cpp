/*
 * Counts ticks down in a state block shared by the object and its tick callback. Each start()
 * cancels the previous run and makes a fresh state, so a late tick of an old run finds its own
 * state done and cannot disturb the new one.
 */
#include "Home/HomeListView/KXRefreshCountDown.h"

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Dispatch/DispatchTimer.h"

#include <mutex>

namespace {

class TimerTicks : public KXTickSource {
  public:
    explicit TimerTicks(std::function<void()> tick)
        : m_timer(Dispatch::DispatchTimer::start(Dispatch::DispatchTimer::Target::Global, 0, 1000, true,
                                                 std::move(tick))) {}
    ~TimerTicks() override { m_timer->cancel(); }
    void cancel() override { m_timer->cancel(); }

  private:
    std::shared_ptr<Dispatch::DispatchTimer> m_timer;
};

std::mutex& factoryMutex() {
    static std::mutex m;
    return m;
}

KXRefreshCountDown::TickSourceFactory& factory() {
    static KXRefreshCountDown::TickSourceFactory f;
    return f;
}

}  // namespace

void KXRefreshCountDown::setTickSourceFactory(TickSourceFactory f) {
    std::lock_guard lock(factoryMutex());
    factory() = std::move(f);
}

KXRefreshCountDown::KXRefreshCountDown(const QObject* owner, std::function<void()> finished, int ticks)
    : m_owner(owner), m_finished(std::move(finished)), m_ticks(ticks), m_state(std::make_shared<State>()) {}

KXRefreshCountDown::~KXRefreshCountDown() {
    cancel();
}

void KXRefreshCountDown::start() {
    cancel();
    m_state = std::make_shared<State>();
    m_state->counter = m_ticks;
    // The tick only counts; the report hops to the main thread bound to the owner.
    auto report = Dispatch::bound(m_owner.data(), m_finished);
    auto tick = [state = m_state, report] {
        if (state->done.load()) return;
        // With 3 ticks, the first three bring the counter to 0 and the fourth reports; as the
        // first comes at once, that is about 3 seconds after the start.
        if (state->counter.load() > 0) {
            --state->counter;
            return;
        }
        if (state->done.exchange(true)) return;
        report();
    };
    TickSourceFactory make;
    {
        // The factory is copied under the lock and called outside it, so a factory may itself call
        // setTickSourceFactory().
        std::lock_guard lock(factoryMutex());
        make = factory();
    }
    m_source = make ? make(tick) : std::make_shared<TimerTicks>(tick);
}

void KXRefreshCountDown::cancel() {
    if (m_state) m_state->done = true;
    if (m_source) m_source->cancel();
    m_source.reset();
}
