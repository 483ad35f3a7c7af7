// The test tools' own behaviour: what they leave behind on the machine.

#include "support/ReservedPort.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Where every test process keeps the lock files of the ports it holds.
QString lockFileOf(int port) {
    return QStringLiteral("/tmp/velvo-test-ports/%1").arg(port);
}

// True when a process other than the holder could lock the file now.
bool lockableByAnother(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return locked;
}

}  // namespace

// A run of thousands of tests leaves no lock file per port it ever held: a
// port's file is there, held, while the port is, and goes with it.
TEST(ReservedPort, HoldsTheLockFileOfItsPortWhileItLivesAndRemovesItAfter) {
    QStringList files;
    {
        const testing_support::ReservedPort first;
        const testing_support::ReservedPort second;
        ASSERT_GT(first.port(), 0);
        ASSERT_GT(second.port(), 0);
        EXPECT_NE(first.port(), second.port());
        files = {lockFileOf(first.port()), lockFileOf(second.port())};
        for (const QString& file : files) {
            EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
            EXPECT_FALSE(lockableByAnother(file)) << file.toStdString();
        }
    }
    for (const QString& file : files) EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
}
