#pragma once
// Unpacks a whole zip archive into the folder it lies in and deletes the
// archive. The archive is refused whole, before anything is written, when an
// entry would leave the folder or is a link, or when its entries declare more
// than an archive of its size may unpack to (ZipArchive's limits).
//
// Runs on the calling thread (it reads and writes files).

#include <QString>

class KXArchiveUnzipper {
  public:
    struct Result {
        QString path;   // the first entry of the archive, in the folder; empty for an empty archive
        QString error;  // empty on success
        bool ok() const { return error.isEmpty(); }
    };

    // archivePath: a path or a "file:" URL text.
    static Result unzipBesideArchive(const QString& archivePath);
    // The local path of a path or "file:" URL text.
    static QString localPath(const QString& archivePath);
};
