#include "Platform/Clock/Clock.h"

#include <QRandomGenerator>
#include <atomic>

namespace {
std::atomic<Clock*> g_clock{nullptr};
std::atomic<Random*> g_random{nullptr};
}  // namespace

QDateTime Clock::now() const {
    return QDateTime::currentDateTime();
}

Clock& Clock::current() {
    static Clock system;
    Clock* c = g_clock.load();
    return c ? *c : system;
}

void Clock::setCurrent(Clock* clock) {
    g_clock.store(clock);
}

quint32 Random::bounded(quint32 bound) {
    return bound == 0 ? 0 : QRandomGenerator::global()->bounded(bound);
}

Random& Random::current() {
    static Random system;
    Random* r = g_random.load();
    return r ? *r : system;
}

void Random::setCurrent(Random* random) {
    g_random.store(random);
}
