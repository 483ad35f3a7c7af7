#pragma once
// Reading zip archives (minizip): the entry list, and single entries written
// to files, optionally with the archive's password (traditional zip
// encryption, decrypted here because the system's minizip is built without it). Names that would leave
// the folder they are unpacked into (absolute, drive letters, "..") are
// flagged unsafe; extractTo refuses them. An entry is written only up to the
// size the archive declares for it and never beyond the setting
// "zip_entry_max_bytes" (kDefaultEntryMaxBytes); all entries taken out of one
// opened archive together stay within unpackBudget(), so a small archive
// cannot fill the disk. An archive of more than kMaxEntries entries, or with
// an entry name longer than kMaxNameBytes, does not open. One object per thread.

#include <QByteArray>
#include <QList>
#include <QSaveFile>
#include <QString>

class ZipArchive {
  public:
    struct Entry {
        QString name;  // as stored, with "/" separators
        qint64 size = 0;
        bool isDirectory = false;
        bool encrypted = false;
        bool isSymlink = false;  // a link made on Unix; never extracted
        quint32 unixMode = 0;    // st_mode bits when made on Unix, else 0
    };

    // A font or a catalogue database is far smaller (an update package sets its own).
    static constexpr qint64 kDefaultEntryMaxBytes = 256LL * 1024 * 1024;
    // The setting "zip_entry_max_bytes", or the default when it is unset or not a positive number.
    static qint64 entryMaxBytes();

    static constexpr qint64 kMaxUnpackBytes = 1LL << 30;
    static constexpr qint64 kMaxUnpackRatio = 100;
    static constexpr int kMaxEntries = 10000;
    static constexpr int kMaxNameBytes = 1024;
    // What all entries of an archive of archiveBytes may unpack to together:
    // kMaxUnpackRatio times its size, at most kMaxUnpackBytes.
    static qint64 unpackBudget(qint64 archiveBytes);

    ZipArchive() = default;
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // False with error when the file is missing, no zip archive, or over the
    // entry-count or name-length limits.
    bool open(const QString& path, QString* error = nullptr);
    void close();
    QList<Entry> entries() const { return m_entries; }

    // A relative name inside its folder: not empty, not absolute, no drive
    // letter, no ".." component, no NUL.
    static bool isSafeEntryName(const QString& name);

    // Writes the entry (by index in entries()) to the file at path, replacing it;
    // folders of path are created. password may be empty. False with error when
    // the name is unsafe, the entry is a symbolic link, the data are damaged, the password is wrong, or the
    // entry declares or inflates to more than it may, or more than is left of
    // the archive's budget (see above); no partial file is left behind.
    bool extractTo(int index, const QString& path, const QByteArray& password = {}, QString* error = nullptr);
    // The last extractTo failed because the disk took nothing more (see NoRoom.h).
    bool failedForRoom() const { return m_noRoom; }

    // The largest entry extractTo takes from this object, in place of
    // entryMaxBytes() (the budget still holds).
    void setEntryMaxBytes(qint64 maxBytes) { m_entryMaxBytes = maxBytes; }

  private:
    struct Stored {
        quint64 directoryOffset = 0;  // minizip's position of the entry
        quint64 fileNumber = 0;
        quint32 crc = 0;
        quint32 flag = 0;
        quint32 dosDate = 0;
    };
    class Sink;
    // Reads the open entry raw, decrypts and inflates it into out.
    bool readEncrypted(const Stored& stored, int method, const QByteArray& password, Sink& out, QString* why);

    void* m_zip = nullptr;
    qint64 m_budgetLeft = 0;     // of unpackBudget(), for this opened archive
    qint64 m_entryMaxBytes = 0;  // 0: entryMaxBytes()
    bool m_noRoom = false;
    QList<Entry> m_entries;
    QList<Stored> m_stored;
};
