// The main of the test programs of interface folders: the private test
// process, then a QApplication on the offscreen platform, then the tests.

#include <gtest/gtest.h>

#include <QApplication>

#include "Platform/Dispatch/DispatchEnd.h"
#include "support/TestProcess.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    testing_support::TestProcess process;
    if (!process.isValid()) return 2;
    QApplication app(argc, argv);
    QApplication::setApplicationName("velvo");
    const int rc = RUN_ALL_TESTS();
    // Work the tests queued ends here, not among the statics destroyed after main;
    // work that does not end soon (it waits for the application to go) is left behind.
    if (!Dispatch::finishAll(QDeadlineTimer(3000))) {
        std::fputs("background work still running after the tests: the process ends without it\n", stderr);
        std::fflush(nullptr);
        std::_Exit(rc);
    }
    return rc;
}
