#include "ReservedPort.h"

#include <QFile>
#include <QRandomGenerator>
#include <QString>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace testing_support {

namespace {

// One folder for every test process of the machine (not the process's own
// temporary folder), open to every user: the root CI and a developer's runs
// choose from the same ports.
constexpr const char* kLockFolder = "/tmp/velvo-test-ports";

// The ports the kernel chooses from by itself, [first, last].
std::pair<int, int> kernelsOwnPorts() {
    int first = 32768, last = 60999;
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (range.open(QIODevice::ReadOnly)) {
        const QStringList parts = QString::fromLatin1(range.readAll()).simplified().split(' ');
        bool firstOk = false, lastOk = false;
        if (parts.size() == 2) {
            const int f = parts[0].toInt(&firstOk), l = parts[1].toInt(&lastOk);
            if (firstOk && lastOk && f <= l) first = f, last = l;
        }
    }
    return {first, last};
}

// True when nothing listens on the loopback port (a connection of the past
// still waiting out its close does not count: programs listen with SO_REUSEADDR).
bool nothingListensOn(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

QByteArray lockPath(int port) {
    return QByteArray(kLockFolder) + '/' + QByteArray::number(port);
}

// The lock file of a port, open and locked; -1 when another process holds it.
// Its holder removes it at the end, while it still holds the lock: a process
// that opened the file just before may lock it then, and so takes the lock
// only of a file still in place under its name.
int lockFile(const QByteArray& path) {
    const int lock = ::open(path.constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
    if (lock < 0) return -1;
    struct stat held {
    }, named{};
    if (::flock(lock, LOCK_EX | LOCK_NB) == 0 && ::fstat(lock, &held) == 0 &&
        ::stat(path.constData(), &named) == 0 && held.st_dev == named.st_dev && held.st_ino == named.st_ino)
        return lock;
    ::close(lock);
    return -1;
}

// Removes the lock file before letting go of it (another user's file in the
// shared folder stays, and is used again).
void unlockAndRemove(const QByteArray& path, int lock) {
    ::unlink(path.constData());
    ::close(lock);
}

}  // namespace

ReservedPort::ReservedPort() {
    const auto [kernelFirst, kernelLast] = kernelsOwnPorts();
    // Below the kernel's ports where there is room, else above them.
    int first = std::max(1024, kernelFirst - 10000), last = kernelFirst - 1;
    if (last - first < 1000) first = kernelLast + 1, last = 65535;
    if (last < first) return;

    if (::mkdir(kLockFolder, 0777) == 0) ::chmod(kLockFolder, 01777);
    const int count = last - first + 1;
    const int start = int(QRandomGenerator::global()->bounded(count));
    for (int i = 0; i < count; ++i) {
        const int port = first + (start + i) % count;
        const QByteArray path = lockPath(port);
        const int lock = lockFile(path);
        if (lock < 0) continue;
        if (nothingListensOn(port)) {
            m_port = port;
            m_lock = lock;
            return;
        }
        unlockAndRemove(path, lock);
    }
}

void ReservedPort::removeLockLeftFor(int port) {
    const QByteArray path = lockPath(port);
    const int lock = lockFile(path);
    if (lock >= 0) unlockAndRemove(path, lock);
}

ReservedPort::~ReservedPort() {
    if (m_lock >= 0) unlockAndRemove(lockPath(m_port), m_lock);
}

}  // namespace testing_support
