#pragma once
// Tests of how a program ends (its statics, its signals, its last seconds)
// need a program of their own: this test program runs again as a child that
// runs one disabled test only, and the test that started it judges the end.

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QString>

#include <unistd.h>

namespace testing_support {

// Starts the child running only disabledTest ("Suite.DISABLED_Case"), its
// output and errors merged.
inline void startAlone(QProcess& child, const QString& disabledTest) {
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"), "--gtest_filter=" + disabledTest});
}

// A child may have mounts of its own: root, where a mount namespace can be made.
inline bool canMountInAChild() {
    if (::geteuid() != 0) return false;
    QProcess probe;
    probe.start(QStringLiteral("unshare"), {QStringLiteral("--mount"), QStringLiteral("--propagation"),
                                            QStringLiteral("private"), QStringLiteral("true")});
    return probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit &&
           probe.exitCode() == 0;
}

// The same in a mount namespace of its own (see canMountInAChild): what the
// child mounts is its own and ends with it. Its home lies in this test's: a
// folder the child mounted over cannot go when the child ends, and goes then
// with this process's home.
inline void startAloneWithOwnMounts(QProcess& child, const QString& disabledTest) {
    const QString temporary = testHome() + QStringLiteral("/own-mounts-tmp");
    QDir().mkpath(temporary);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), temporary);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("unshare"),
                {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                 QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_also_run_disabled_tests"),
                 "--gtest_filter=" + disabledTest});
}

// True when the child ends within ms (scaled); one that does not is killed.
inline bool endsWithin(QProcess& child, int ms) {
    if (child.waitForFinished(scaledMs(ms))) return true;
    child.kill();
    child.waitForFinished();
    return false;
}

// The ended child ended normally, with 0, its one test passed; output is all
// it wrote (a child whose test is missing runs none).
inline void expectPassed(const QProcess& child, const QByteArray& output) {
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test.")) << output.toStdString();
}

// The started child ends within ms (scaled), normally, with 0, its one test
// passed. Its whole output goes to *output for the caller's own checks.
inline void expectPassedAlone(QProcess& child, int ms, QByteArray* output = nullptr) {
    const bool ended = endsWithin(child, ms);
    const QByteArray all = child.readAll();
    if (output) *output = all;
    ASSERT_TRUE(ended) << "the child still ran after " << ms << " ms: " << all.toStdString();
    expectPassed(child, all);
}

}  // namespace testing_support
