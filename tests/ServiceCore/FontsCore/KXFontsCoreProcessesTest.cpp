// The font core's view of the running processes, read from /proc.

#include "ServiceCore/FontsCore/KXFontsCore.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <QCoreApplication>
#include <QFileInfo>

TEST(KXFontsCoreProcesses, ListsEveryProcessHighestPidFirstWithItsName) {
    const QVariantList processes = KXFontsCore::sharedKXFontsCore().runningProcesses();
    ASSERT_GT(processes.size(), 1);
    const QString self = QString::number(getpid());
    // Starts at the largest value so that the first process passes the same comparison as the
    // rest.
    qint64 previous = std::numeric_limits<qint64>::max();
    bool foundSelf = false;
    for (const QVariant& p : processes) {
        const QVariantMap process = p.toMap();
        // A QVariantMap sorts its keys, so this also shows that an entry holds these two and
        // nothing else.
        EXPECT_EQ(process.keys(), (QStringList{"ProcessID", "ProcessName"}));
        EXPECT_FALSE(process.value("ProcessName").toString().isEmpty());
        const qint64 pid = process.value("ProcessID").toString().toLongLong();
        // The pids are compared as numbers, since as text "9" would sort above "10". Strictly less
        // also rules out a pid listed twice.
        EXPECT_LT(pid, previous);
        previous = pid;
        if (process.value("ProcessID") == self) {
            foundSelf = true;
            // The kernel keeps the first 15 bytes of the command name.
            EXPECT_TRUE(QFileInfo(QCoreApplication::applicationFilePath())
                            .fileName()
                            .startsWith(process.value("ProcessName").toString()));
        }
    }
    EXPECT_TRUE(foundSelf);
}

// The full file name is expected here, not the kernel's 15 byte form used in the list. A pid that
// is zero, negative or not in use gives an empty string.
TEST(KXFontsCoreProcesses, NameOfAProcessIsItsExecutablesFileName) {
    EXPECT_EQ(KXFontsCore::getProcessNameWithPid(getpid()),
              QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    EXPECT_EQ(KXFontsCore::getProcessNameWithPid(0), "");
    EXPECT_EQ(KXFontsCore::getProcessNameWithPid(-4), "");
    EXPECT_EQ(KXFontsCore::getProcessNameWithPid(std::numeric_limits<int>::max()), "") << "no such process";
}
