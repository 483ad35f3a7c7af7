#pragma once
// Tests of how a program ends (its statics, its signals, its last seconds)
// need a program of their own: this test program runs again as a child that
// runs one disabled test only, and the test that started it judges the end.

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QString>

namespace testing_support {

// Starts the child running only disabledTest ("Suite.DISABLED_Case"), its
// output and errors merged.
inline void startAlone(QProcess& child, const QString& disabledTest) {
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"), "--gtest_filter=" + disabledTest});
}

// True when the child ends within ms (scaled); one that does not is killed.
inline bool endsWithin(QProcess& child, int ms) {
    if (child.waitForFinished(scaledMs(ms))) return true;
    child.kill();
    child.waitForFinished();
    return false;
}

// The started child ends within ms (scaled), normally, with 0, its one test passed.
inline void expectPassedAlone(QProcess& child, int ms) {
    ASSERT_TRUE(endsWithin(child, ms));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test.")) << output.toStdString();
}

}  // namespace testing_support
