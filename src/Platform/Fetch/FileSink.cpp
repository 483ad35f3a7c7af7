/*
 * Collects a body in a uniquely named temporary file and then gives that file its final name, or
 * removes it. The file is created by the first write or, for an empty body, by the move itself. A
 * name in m_temporary means there is still a file to remove, so each successful move clears it and
 * the destructor then leaves the moved file alone.
 */
#include "Platform/Fetch/FileSink.h"

#include "Platform/Paths/NoRoom.h"

#include <fcntl.h>
#include <unistd.h>
#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

FileSink::FileSink(QString folder, QString prefix)
    : m_folder(std::move(folder)), m_prefix(std::move(prefix)) {}

FileSink::~FileSink() {
    discard();
}

bool FileSink::write(const char* data, qint64 size) {
    if (!open()) return false;
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, size_t(size));
        // A signal came before any byte was written; the same piece is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(errno);
        data += n;
        size -= n;
    }
    return true;
}

bool FileSink::open() {
    if (m_fd >= 0) return true;
    // After a failure no second temporary file is begun.
    if (!m_error.isEmpty()) return false;
    QByteArray name = QFile::encodeName(m_folder + m_prefix + QStringLiteral("XXXXXX"));
    // mkostemp fills in the six X's in place, so name holds the real path afterwards.
    m_fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (m_fd < 0) return fail(errno);
    m_temporary = name;
    return true;
}

bool FileSink::moveTo(const QString& path) {
    if (!open()) return false;
    // The descriptor is given up before the result is looked at, so that discard() never closes it
    // a second time.
    if (::close(std::exchange(m_fd, -1)) != 0) return fail(errno);
    if (std::rename(m_temporary.constData(), QFile::encodeName(path).constData()) != 0) return fail(errno);
    m_temporary.clear();
    return true;
}

bool FileSink::moveToNew(const QString& path, bool* taken) {
    *taken = false;
    // Tried again under another name after a taken one: the file is closed.
    if (m_temporary.isEmpty() && !open()) return false;
    if (m_fd >= 0 && ::close(std::exchange(m_fd, -1)) != 0) return fail(errno);
    const QByteArray target = QFile::encodeName(path);
    if (::renameat2(AT_FDCWD, m_temporary.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0) {
        m_temporary.clear();
        return true;
    }
    int error = errno;
    if (error == EINVAL || error == ENOSYS) {
        // A file system that cannot refuse a replacement in the rename: a
        // second name for the file is refused when taken, then the first goes.
        if (::link(m_temporary.constData(), target.constData()) == 0) {
            ::unlink(std::exchange(m_temporary, {}).constData());
            return true;
        }
        error = errno;
    }
    if (error == EEXIST) {
        *taken = true;
        // The temporary file and its name are kept, so the caller can try another path.
        return false;
    }
    return fail(error);
}

void FileSink::discard() {
    if (m_fd >= 0) ::close(std::exchange(m_fd, -1));
    if (!m_temporary.isEmpty()) ::unlink(std::exchange(m_temporary, {}).constData());
}

bool FileSink::noRoom() const {
    return isNoRoomError(m_errno);
}

bool FileSink::fail(int error) {
    m_errno = error;
    m_error = QString::fromLocal8Bit(std::strerror(error));
    return false;
}
