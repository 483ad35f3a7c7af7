#pragma once
// What every test program sets up before its application object: a private
// HOME and XDG tree (removed when the program ends, after its statics), the offscreen platform,
// and keychain items of its own on the shared Secret Service.

#include <QTemporaryDir>

#include "Platform/Dispatch/DispatchEnd.h"

#include <cstdio>
#include <cstdlib>

namespace testing_support {

class TestProcess {
  public:
    TestProcess();
    bool isValid() const { return m_home.isValid(); }

  private:
    QTemporaryDir m_home;
};

// Removes the process's home now: a quick exit skips the removal at exit.
void removeTestHomeNow();

// The end of a test program with the tests' result: work the tests queued
// ends here, not among the statics destroyed after main; work that does not
// end soon (it waits for the application to go) is left behind.
inline int endOfTests(int rc) {
    if (!Dispatch::finishAll(QDeadlineTimer(3000))) {
        std::fputs("background work still running after the tests: the process ends without it\n", stderr);
        std::fflush(nullptr);
        removeTestHomeNow();
        std::_Exit(rc);
    }
    return rc;
}

}  // namespace testing_support
