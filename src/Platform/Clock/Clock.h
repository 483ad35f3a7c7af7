#pragma once
// The time of day and random numbers, replaceable so that behaviour tied to
// dates, hours and random delays can be tested.

#include <QDateTime>
#include <functional>

class Clock {
  public:
    virtual ~Clock() = default;
    virtual QDateTime now() const;  // local time zone
    qint64 msecsSinceEpoch() const { return now().toMSecsSinceEpoch(); }
    qint64 secsSinceEpoch() const { return now().toSecsSinceEpoch(); }

    static Clock& current();
    // Installs a clock (tests); nullptr restores the system clock. Not owned.
    static void setCurrent(Clock* clock);
};

// A clock that stands still until moved.
class FakeClock : public Clock {
  public:
    explicit FakeClock(const QDateTime& start) : m_now(start) {}
    QDateTime now() const override { return m_now; }
    void set(const QDateTime& t) { m_now = t; }
    void advanceSecs(qint64 s) { m_now = m_now.addSecs(s); }
    void advanceMSecs(qint64 ms) { m_now = m_now.addMSecs(ms); }

  private:
    QDateTime m_now;
};

class Random {
  public:
    virtual ~Random() = default;
    // A uniformly chosen integer in [0, bound).
    virtual quint32 bounded(quint32 bound);

    static Random& current();
    static void setCurrent(Random* random);  // nullptr restores the system source
};

// Answers from a function (tests).
class FakeRandom : public Random {
  public:
    explicit FakeRandom(std::function<quint32(quint32)> fn) : m_fn(std::move(fn)) {}
    quint32 bounded(quint32 bound) override { return m_fn(bound); }

  private:
    std::function<quint32(quint32)> m_fn;
};
