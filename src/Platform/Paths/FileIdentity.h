#pragma once
// Which file a path names now (its device and inode), so that a holder of a
// file can tell that it was removed or replaced meanwhile: an atomic write
// is a new file.

#include <sys/stat.h>
#include <QFile>
#include <QString>
#include <optional>

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;

    // None when nothing is at path.
    static std::optional<FileIdentity> of(const QString& path) {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
        return FileIdentity{st.st_dev, st.st_ino};
    }
};
