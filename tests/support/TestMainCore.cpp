// The main of the core test programs: no GUI at all, so a core class that
// needs one fails here instead of passing under the interface's application.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "support/TestProcess.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    testing_support::TestProcess process;
    if (!process.isValid()) return 2;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("velvo");
    return testing_support::endOfTests(RUN_ALL_TESTS());
}
