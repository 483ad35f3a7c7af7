// The main of the test programs of interface folders: the private test
// process, then a QApplication on the offscreen platform, then the tests.

#include <gtest/gtest.h>

#include <QApplication>

#include "support/TestProcess.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    testing_support::TestProcess process;
    if (!process.isValid()) return 2;
    QApplication app(argc, argv);
    QApplication::setApplicationName("velvo");
    return testing_support::endOfTests(RUN_ALL_TESTS());
}
