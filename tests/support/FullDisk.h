#pragma once
// A small file system over a folder, filled to its last byte: for a test run
// alone in a mount namespace of its own (ChildTest.h), as root.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/mount.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace testing_support {

// Mounts a tmpfs of size (as mount's "size=" takes it) over folder; empty, or why it failed.
inline QString mountSmallDisk(const QString& folder, const QByteArray& size = "1m") {
    const QByteArray native = QFile::encodeName(folder);
    if (::mount("tmpfs", native.constData(), "tmpfs", 0, "size=" + size) == 0) return {};
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Fills the disk of folder with a file "filler" in it, then gives back
// roomLeft bytes; empty, or why it failed.
inline QString fillDisk(const QString& folder, qint64 roomLeft = 0) {
    QFile filler(folder + "/filler");
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return filler.errorString();
    const QByteArray block(4096, 'x');
    qint64 written = 0;
    for (qint64 n; (n = filler.write(block)) > 0;) written += n;
    if (roomLeft > 0 && !filler.resize(std::max<qint64>(0, written - roomLeft))) return filler.errorString();
    return {};
}

}  // namespace testing_support
