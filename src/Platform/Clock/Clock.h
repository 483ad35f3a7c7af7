#pragma once
// The time of day and random numbers, replaceable so that behaviour tied to
// dates, hours and random delays can be tested.

#include "Platform/Replaceable.h"

#include <QDateTime>
#include <functional>
#include <memory>

class Clock : public Replaceable<Clock> {
  public:
    virtual ~Clock() = default;
    virtual QDateTime now() const;  // local time zone
    qint64 msecsSinceEpoch() const { return now().toMSecsSinceEpoch(); }
    qint64 secsSinceEpoch() const { return now().toSecsSinceEpoch(); }

    // current() / setCurrent(): the system clock unless a test installs one.

  private:
    friend class Replaceable<Clock>;
    static std::shared_ptr<Clock> makeDefault() { return std::make_shared<Clock>(); }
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

class Random : public Replaceable<Random> {
  public:
    virtual ~Random() = default;
    // A uniformly chosen integer in [0, bound).
    virtual quint32 bounded(quint32 bound);

    // current() / setCurrent(): the system source unless a test installs one.

  private:
    friend class Replaceable<Random>;
    static std::shared_ptr<Random> makeDefault() { return std::make_shared<Random>(); }
};

// Answers from a function (tests).
class FakeRandom : public Random {
  public:
    explicit FakeRandom(std::function<quint32(quint32)> fn) : m_fn(std::move(fn)) {}
    quint32 bounded(quint32 bound) override { return m_fn(bound); }

  private:
    std::function<quint32(quint32)> m_fn;
};
