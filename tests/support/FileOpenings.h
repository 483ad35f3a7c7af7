#pragma once
// Counts the openings of one file (inotify): every catalogue read opens a
// connection of its own, so a read of the file shows as an opening.

#include <QFile>
#include <QString>

#include <sys/inotify.h>
#include <unistd.h>

// Counts the openings of one file since the last count.
class FileOpenings {
  public:
    explicit FileOpenings(const QString& path) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (m_fd >= 0) m_watch = inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN);
    }
    ~FileOpenings() {
        if (m_fd >= 0) ::close(m_fd);
    }
    bool watching() const { return m_fd >= 0 && m_watch >= 0; }
    int take() {
        int n = 0;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got; (got = ::read(m_fd, buffer, sizeof buffer)) > 0;)
            for (char* p = buffer; p < buffer + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                if (event->mask & IN_OPEN) ++n;
                p += sizeof(inotify_event) + event->len;
            }
        return n;
    }

  private:
    int m_fd;
    int m_watch = -1;
};
