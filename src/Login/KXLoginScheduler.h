#pragma once
// The delays of the sign-in pages (QR status checks, resend count-downs) go
// through here, so that a test can run five minutes of polling against a fake
// clock. The default hands them to Dispatch::after. Main thread only.

#include <QObject>
#include <functional>

class KXLoginScheduler {
  public:
    virtual ~KXLoginScheduler() = default;
    // Runs fn on the main thread after ms, unless context is destroyed first.
    virtual void after(const QObject* context, int ms, std::function<void()> fn);

    static KXLoginScheduler& current();
    // Installs a scheduler (tests; not owned); nullptr restores the default.
    static void setCurrent(KXLoginScheduler* scheduler);
};
