#pragma once
// A service with a process-wide default that tests or the start-up code can
// replace: derive as `class Clock : public Replaceable<Clock>` and define
// `static std::shared_ptr<Clock> makeDefault()` (made on first use and again
// whenever nullptr is installed). Safe from any thread.
//
// current() hands out a reference; an installed service must outlive its use,
// so installing is a start-up or test set-up step. Holders that may outlive a
// replacement keep currentShared().

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

template <typename T>
class Replaceable {
  public:
    static T& current() { return *currentShared(); }

    static std::shared_ptr<T> currentShared() {
        Slot& s = slot();
        std::lock_guard lock(s.mutex);
        if (!s.service) {
            s.service = T::makeDefault();
            s.defaults.push_back(s.service);
        }
        return s.service;
    }

    // Installs service (owned with the others who share it); nullptr restores
    // the default, made afresh. Defaults are kept to the end of the process, as
    // another thread may still be using the reference current() gave it.
    static void setCurrent(std::shared_ptr<T> service) {
        Slot& s = slot();
        std::shared_ptr<T> old;  // released outside the lock
        std::lock_guard lock(s.mutex);
        old = std::exchange(s.service, std::move(service));
    }

    // Installs a service that is not owned (tests keep it on the stack); nullptr restores the default.
    static void setCurrent(T* service) {
        setCurrent(service ? std::shared_ptr<T>(service, [](T*) {}) : std::shared_ptr<T>());
    }

  protected:
    Replaceable() = default;
    ~Replaceable() = default;

  private:
    struct Slot {
        std::mutex mutex;
        std::shared_ptr<T> service;
        std::vector<std::shared_ptr<T>> defaults;
    };
    // Never destroyed: services may be asked for until the very end of the process.
    static Slot& slot() {
        static Slot* s = new Slot;
        return *s;
    }
};
