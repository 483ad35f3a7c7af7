#pragma once
// Writing zip archives (minizip, deflated entries). The archive is written
// beside its final path and moved there only when complete, so a failure
// leaves no archive and never a partial one. Entry names must be safe
// (ZipArchive::isSafeEntryName). Safe from any thread; no state.

#include <QByteArray>
#include <QList>
#include <QString>

class ZipWriter {
  public:
    struct Entry {
        QString name;        // name inside the archive
        QString sourcePath;  // a file read in chunks, or
        QByteArray data;     // the bytes themselves when sourcePath is empty
    };

    // Writes the archive at path (replacing a file there). False with error
    // when an entry name is unsafe, a source cannot be read or the archive
    // cannot be written; nothing is left at path then.
    static bool write(const QString& path, const QList<Entry>& entries, QString* error = nullptr);
};
