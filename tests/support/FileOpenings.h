#pragma once
// Counts the openings of one database file (inotify): every catalogue read
// opens a connection of its own, so a read of the file shows as an opening.
// Not always: SQLite hands a new connection the descriptor a closed one left
// open while another connection held a lock on the file, and then nothing is
// opened. takeReads() also counts every read from the file or its
// write-ahead log: what shows that a read happened. Watched through the
// folder, so a file put in place by a rename is still seen.

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <sys/inotify.h>
#include <unistd.h>

class FileOpenings {
  public:
    explicit FileOpenings(const QString& path)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
          m_name(QFile::encodeName(QFileInfo(path).fileName())) {
        if (m_fd >= 0)
            m_watch = inotify_add_watch(m_fd, QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                                        IN_OPEN | IN_ACCESS);
    }
    ~FileOpenings() {
        if (m_fd >= 0) ::close(m_fd);
    }
    bool watching() const { return m_fd >= 0 && m_watch >= 0; }
    // The openings of the file since the last count.
    int take() { return drain().opened; }
    // The openings of and reads from the file and its log since the last count.
    int takeReads() {
        const Count c = drain();
        return c.opened + c.read;
    }

  private:
    struct Count {
        int opened = 0;
        int read = 0;
    };
    Count drain() {
        Count c;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got; (got = ::read(m_fd, buffer, sizeof buffer)) > 0;)
            for (char* p = buffer; p < buffer + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                if (event->len > 0) {
                    const QByteArray name(event->name);
                    if (name == m_name && (event->mask & IN_OPEN)) ++c.opened;
                    if ((name == m_name || name == m_name + "-wal") && (event->mask & IN_ACCESS)) ++c.read;
                }
                p += sizeof(inotify_event) + event->len;
            }
        return c;
    }

    int m_fd;
    int m_watch = -1;
    QByteArray m_name;
};
