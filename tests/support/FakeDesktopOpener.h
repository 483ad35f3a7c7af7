#pragma once
// An xdg-open of its own, first on PATH while it lives: the program's desktop
// opener runs it as it runs the real one. It records each address it is given
// with its process id and ends with the given code (0: opened; 3: nothing on
// this machine opens such an address, as xdg-open says).

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

class FakeDesktopOpener {
  public:
    explicit FakeDesktopOpener(int exitCode) : m_savedPath(qgetenv("PATH")) {
        QFile script(m_dir.filePath("xdg-open"));
        if (script.open(QIODevice::WriteOnly))
            script.write(QStringLiteral("#!/bin/sh\nprintf '%s %s\\n' \"$$\" \"$1\" >> '%1'\nexit %2\n")
                             .arg(m_dir.filePath("opened"))
                             .arg(exitCode)
                             .toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + m_savedPath);
    }
    ~FakeDesktopOpener() { qputenv("PATH", m_savedPath); }
    FakeDesktopOpener(const FakeDesktopOpener&) = delete;
    FakeDesktopOpener& operator=(const FakeDesktopOpener&) = delete;

    // The addresses given so far, in order.
    QStringList addresses() const { return column(1); }
    // Waits until every run so far has ended and the program has heard of its
    // end (the process is reaped, so gone from /proc); true when it came.
    bool runsEnded() const {
        return waitUntil([&] {
            for (const QString& pid : column(0))
                if (QFileInfo::exists("/proc/" + pid)) return false;
            return true;
        });
    }

  private:
    QStringList column(int at) const {
        QFile file(m_dir.filePath("opened"));
        QStringList out;
        if (!file.open(QIODevice::ReadOnly)) return out;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (!line.isEmpty()) out << QString::fromUtf8(line).section(' ', at, at == 0 ? 0 : -1);
        return out;
    }

    QTemporaryDir m_dir;
    QByteArray m_savedPath;
};
