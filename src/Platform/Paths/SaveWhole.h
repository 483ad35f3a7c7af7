#pragma once
// A small file written whole or not at all: through a temporary file beside
// it, renamed over it, so a full or read-only disk leaves the old file as it
// was. why says what failed: "no room on the disk" with the folder when the
// disk took nothing more (NoRoom.h), else the system's words.

#include "Platform/Paths/NoRoom.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>

inline bool saveWhole(const QString& path, const QByteArray& data, QString* why = nullptr) {
    const QString folder = QFileInfo(path).absolutePath();
    QDir().mkpath(folder);
    QSaveFile file(path);
    int error = 0;
    // Unbuffered: the toolkit's commit renames a file whose last buffered
    // write failed (its disk full) over the old one, empty; a write that
    // fails at once is one commit refuses.
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    if (!ok) error = errno;
    if (ok && file.write(data) != data.size()) {
        error = errno;
        ok = false;
    }
    if (ok && !file.commit()) {
        error = errno;
        ok = false;
    }
    if (!ok && why)
        *why = isNoRoomError(error) ? noRoomOnDisk(folder)
                                    : QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    return ok;
}
