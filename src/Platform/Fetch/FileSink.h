#pragma once
// A streamed answer's file (BoundedFetch::Sink): the body is written where it
// arrives, on the network thread, into a temporary file in a given folder;
// once the transfer has ended, the file is moved into place or removed on the
// thread that started it. Nothing of an unfinished file stays behind.

#include "Platform/Fetch/BoundedFetch.h"

#include <QByteArray>
#include <QString>

class FileSink : public BoundedFetch::Sink {
  public:
    // folder ends in "/"; it is not created. The temporary file's name
    // starts with prefix.
    explicit FileSink(QString folder, QString prefix = QStringLiteral(".velvo-download-"));
    ~FileSink() override;  // removes a file not moved into place

    // The network thread's while the transfer runs; the starter's after it ended.
    bool write(const char* data, qint64 size) override;

    // The temporary file, created when missing (an empty body writes nothing).
    bool open();
    // Replaces an older file at path in one step; no sync to disk is done for
    // a file that can be fetched again. False, with error(), when it failed.
    bool moveTo(const QString& path);
    // Gives the file the name path only while no file (or link) has it; taken
    // is then set instead of error().
    bool moveToNew(const QString& path, bool* taken);
    // Removes what was written.
    void discard();
    // Why the file could not be written.
    QString error() const { return m_error; }
    // It failed for want of room on its disk (full, over the user's quota, or read-only).
    bool noRoom() const;

  private:
    bool fail(int error);

    QString m_folder;
    QString m_prefix;
    int m_fd = -1;
    QByteArray m_temporary;
    QString m_error;
    int m_errno = 0;
};
