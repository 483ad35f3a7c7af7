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
        const QByteArray lockPath = QByteArray(kLockFolder) + '/' + QByteArray::number(port);
        const int lock = ::open(lockPath.constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
        if (lock < 0) continue;
        if (::flock(lock, LOCK_EX | LOCK_NB) == 0 && nothingListensOn(port)) {
            m_port = port;
            m_lock = lock;
            return;
        }
        ::close(lock);
    }
}

ReservedPort::~ReservedPort() {
    if (m_lock >= 0) ::close(m_lock);
}

}  // namespace testing_support
