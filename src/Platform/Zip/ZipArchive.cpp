/*
 * Lists a zip archive's entries once on opening, then unpacks them one at a time by index. open()
 * fills two lists in step: m_entries describes the entries, m_stored keeps the position, checksum
 * and flags needed to find and verify their data. extractTo() checks name, kind and size before
 * creating the file, then sends the data through a Sink into a QSaveFile. Minizip inflates and
 * checks plain entries; encrypted ones are read raw and deciphered, inflated and checked here.
 * Extractions share one unpack budget until the archive is closed or reopened.
 */
#include "Platform/Zip/ZipArchive.h"

#include "Platform/Config/AppConfig.h"
#include "Platform/Paths/NoRoom.h"

#include <minizip/unzip.h>
#include <zlib.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cstdint>

namespace {

constexpr int kChunk = 256 * 1024;

unzFile zipOf(void* p) {
    return static_cast<unzFile>(p);
}

void setError(QString* error, const QString& text) {
    if (error) *error = text;
}

// Names flagged UTF-8 are UTF-8; others are usually UTF-8 too, and the rest are kept as Latin-1.
QString decodeName(const QByteArray& raw, bool utf8Flag) {
    if (utf8Flag) return QString::fromUtf8(raw);
    // Bytes that are not UTF-8 decode to the replacement character, the sign to fall back: a lone
    // 0x82 gives U+FFFD here and U+0082 as Latin-1.
    QString text = QString::fromUtf8(raw);
    if (text.contains(QChar::ReplacementCharacter)) text = QString::fromLatin1(raw);
    return text;
}

// Traditional zip encryption: three keys driven by the CRC-32 of each byte.
class ZipCrypto {
  public:
    explicit ZipCrypto(const QByteArray& password) {
        for (char c : password) update(quint8(c));
    }
    // The plain byte advances the keys for the next one, so bytes must be passed in stream order
    // with none skipped, and each stream needs a new object.
    quint8 decrypt(quint8 c) {
        // With the third key at 0x34567890, t is 0x7892 and c is xored with 0xAB.
        const quint32 t = (m_keys[2] & 0xFFFF) | 2;
        const quint8 plain = c ^ quint8((t * (t ^ 1)) >> 8);
        update(plain);
        return plain;
    }

  private:
    // One bare CRC-32 step. zlib's crc32() also inverts the value before and after, so it cannot
    // stand in for this.
    static quint32 crcByte(quint32 crc, quint8 b) {
        return quint32(get_crc_table()[(crc ^ b) & 0xFF]) ^ (crc >> 8);
    }
    // The first key feeds the second, and the second's top byte feeds the third, so the order of
    // these lines matters.
    void update(quint8 c) {
        m_keys[0] = crcByte(m_keys[0], c);
        m_keys[1] = (m_keys[1] + (m_keys[0] & 0xFF)) * 134775813u + 1;
        m_keys[2] = crcByte(m_keys[2], quint8(m_keys[1] >> 24));
    }
    quint32 m_keys[3] = {0x12345678u, 0x23456789u, 0x34567890u};
};

}  // namespace

// The output of one entry: it stops at the size the archive declares (which
// extractTo holds to the limit) instead of writing whatever the data inflate to.
class ZipArchive::Sink {
  public:
    Sink(QSaveFile& file, qint64 declared) : m_file(file), m_declared(declared) {}

    bool write(const char* data, qint64 size, QString* why) {
        // Compared as a difference, so no sum can overflow. With 100 declared and 90 written, 10
        // more bytes pass and 11 are refused before any of them is written.
        if (size > m_declared - m_written) {
            *why = QStringLiteral("inflates to more than its declared %1 bytes").arg(m_declared);
            return false;
        }
        if (m_file.write(data, size) != size) {
            // Kept at once, before building the message can change errno.
            m_errno = errno;
            *why = QStringLiteral("cannot write %1: %2").arg(m_file.fileName(), m_file.errorString());
            return false;
        }
        m_written += size;
        return true;
    }
    QString fileName() const { return m_file.fileName(); }
    qint64 written() const { return m_written; }
    // The error of the write that failed, or 0.
    int writeErrno() const { return m_errno; }

  private:
    QSaveFile& m_file;
    const qint64 m_declared;
    qint64 m_written = 0;
    int m_errno = 0;
};

qint64 ZipArchive::entryMaxBytes() {
    bool ok = false;
    const qint64 limit = AppConfig::value(QStringLiteral("zip_entry_max_bytes")).toLongLong(&ok);
    // A setting that is no number, zero or negative gives the default.
    return ok && limit > 0 ? limit : kDefaultEntryMaxBytes;
}

qint64 ZipArchive::unpackBudget(qint64 archiveBytes) {
    if (archiveBytes <= 0) return 0;
    // Compared by division, so the multiplication below cannot overflow. Were the ratio 100 and
    // the cap 1000, an archive of 3 bytes would get 300 and one of 11 bytes the cap.
    if (archiveBytes > kMaxUnpackBytes / kMaxUnpackRatio) return kMaxUnpackBytes;
    return archiveBytes * kMaxUnpackRatio;
}

ZipArchive::~ZipArchive() {
    close();
}

// May be called again or with nothing open: open() relies on it both to start empty and to clear
// up after a refusal.
void ZipArchive::close() {
    if (m_zip) unzClose(zipOf(m_zip));
    m_zip = nullptr;
    m_budgetLeft = 0;
    m_entries.clear();
    m_stored.clear();
}

bool ZipArchive::open(const QString& path, QString* error) {
    close();
    unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    if (!zip) {
        setError(error, QFileInfo::exists(path) ? QStringLiteral("%1 is not a zip archive").arg(path)
                                                : QStringLiteral("%1 does not exist").arg(path));
        return false;
    }
    m_zip = zip;
    auto refuse = [&](const QString& why) {
        setError(error, QStringLiteral("%1: %2").arg(path, why));
        close();
        return false;
    };
    const QString tooMany = QStringLiteral("more than %1 entries").arg(kMaxEntries);
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(zip, &global) != UNZ_OK) return refuse(QStringLiteral("damaged entry list"));
    // An archive that declares too many entries is refused before any of them is read.
    if (global.number_entry > ZPOS64_T(kMaxEntries)) return refuse(tooMany);
    m_budgetLeft = unpackBudget(QFileInfo(path).size());
    for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
        // The count in the archive's trailer is not trusted.
        if (m_entries.size() >= kMaxEntries) return refuse(tooMany);
        // The name's length first, then exactly that many bytes: minizip does not
        // terminate a name that fills the buffer.
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return refuse(QStringLiteral("damaged entry list"));
        if (info.size_filename > uLong(kMaxNameBytes))
            return refuse(QStringLiteral("an entry name is longer than %1 bytes").arg(kMaxNameBytes));
        QByteArray name(qsizetype(info.size_filename), Qt::Uninitialized);
        if (unzGetCurrentFileInfo64(zip, &info, name.data(), uLong(name.size()), nullptr, 0, nullptr, 0) !=
            UNZ_OK)
            return refuse(QStringLiteral("damaged entry list"));
        // The position lets extractTo() go straight to this entry, even when another has the same
        // name.
        unz64_file_pos pos{};
        unzGetFilePos64(zip, &pos);
        Entry entry;
        // Bit 11 of the flags marks a UTF-8 name. With backslashes turned into slashes, the
        // directory test below sees one separator.
        entry.name = decodeName(name, info.flag & (1 << 11)).replace('\\', '/');
        // Capped because the archive's size is unsigned: a huge one would turn negative and pass
        // the limits in extractTo().
        entry.size = qint64(std::min<ZPOS64_T>(info.uncompressed_size, ZPOS64_T(INT64_MAX)));
        entry.isDirectory = entry.name.endsWith('/');
        entry.encrypted = info.flag & 1;
        if ((info.version >> 8) == 3) {  // made on Unix: the high half holds st_mode
            entry.unixMode = quint32(info.external_fa >> 16);
            // The mask keeps the file type: 0120777 is a symbolic link, 0100644 a regular file.
            entry.isSymlink = (entry.unixMode & 0170000) == 0120000;
        }
        m_entries.append(entry);
        m_stored.append({pos.pos_in_zip_directory, pos.num_of_file, quint32(info.crc), quint32(info.flag),
                         quint32(info.dosDate)});
    }
    return true;
}

bool ZipArchive::isSafeEntryName(const QString& name) {
    QString n = name;
    n.replace('\\', '/');
    // A name is read with its length, so it may hold a NUL, which would cut the path short.
    if (n.isEmpty() || n.startsWith('/') || n.contains(QChar(0))) return false;
    // A drive prefix such as "C:" would lead away from the target folder on Windows.
    if (n.size() >= 2 && n.at(1) == ':' && n.at(0).isLetter()) return false;
    // Whole parts are compared: "a/../b" is refused, "a..b/c" is accepted.
    for (const QString& part : n.split('/'))
        if (part == QLatin1String("..")) return false;
    return true;
}

// Expects the entry to be open in raw mode; extractTo() opens and closes it. On failure the sink
// may already have taken part of the data, which the caller has to discard.
bool ZipArchive::readEncrypted(const Stored& stored, int method, const QByteArray& password, Sink& out,
                               QString* why) {
    if (password.isEmpty()) {
        *why = QStringLiteral("the entry needs a password");
        return false;
    }
    if (method != 0 && method != Z_DEFLATED) {
        *why = QStringLiteral("unsupported compression method %1").arg(method);
        return false;
    }
    unzFile zip = zipOf(m_zip);
    ZipCrypto crypto(password);
    QByteArray raw(kChunk, Qt::Uninitialized), plain(kChunk, Qt::Uninitialized);
    // The data begin with 12 header bytes. They are deciphered like the rest, since they advance
    // the keys, but are not content.
    int headerLeft = 12;
    quint8 lastHeaderByte = 0;
    z_stream inflater{};
    // Negative window bits select raw deflate data, as zip stores them, without a zlib header or
    // trailer.
    if (method == Z_DEFLATED && inflateInit2(&inflater, -MAX_WBITS) != Z_OK) {
        *why = QStringLiteral("cannot start inflating");
        return false;
    }
    uLong crc = crc32(0, nullptr, 0);
    // Stored data have no end mark and count as ended from the start; deflated data must reach
    // Z_STREAM_END.
    bool ok = true, ended = method != Z_DEFLATED;
    for (;;) {
        const int n = unzReadCurrentFile(zip, raw.data(), unsigned(raw.size()));
        if (n < 0) {
            ok = false;
            *why = QStringLiteral("damaged data (%1)").arg(n);
            break;
        }
        if (n == 0) break;
        int start = 0;
        for (int i = 0; i < n; ++i) raw[i] = char(crypto.decrypt(quint8(raw[i])));
        // The header may be spread over several reads. If the first gives 5 bytes, headerLeft
        // stays at 7 and the next read carries on from there.
        while (headerLeft > 0 && start < n) {
            lastHeaderByte = quint8(raw[start++]);
            if (--headerLeft == 0) {
                // The header ends in the high byte of the CRC (or of the time, with a data descriptor).
                const quint8 check =
                    (stored.flag & 8) ? quint8(stored.dosDate >> 8) : quint8(stored.crc >> 24);
                // A wrong password matches this one byte about once in 256 times, so the checksum
                // after the loop is still needed.
                if (lastHeaderByte != check) {
                    ok = false;
                    *why = QStringLiteral("wrong password");
                }
            }
        }
        if (!ok) break;
        const char* data = raw.constData() + start;
        const int size = n - start;
        if (method != Z_DEFLATED) {
            crc = crc32(crc, reinterpret_cast<const Bytef*>(data), uInt(size));
            ok = out.write(data, size, why);
        } else {
            inflater.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
            inflater.avail_in = uInt(size);
            // A little input can fill the output buffer more than once, so inflate() is called
            // again while input is left. Bytes after the end of the stream are ignored.
            while (ok && inflater.avail_in > 0 && !ended) {
                inflater.next_out = reinterpret_cast<Bytef*>(plain.data());
                inflater.avail_out = uInt(plain.size());
                const int rc = inflate(&inflater, Z_NO_FLUSH);
                if (rc != Z_OK && rc != Z_STREAM_END) {
                    ok = false;
                    *why = QStringLiteral("damaged data or wrong password");
                    break;
                }
                const int produced = plain.size() - int(inflater.avail_out);
                crc = crc32(crc, reinterpret_cast<const Bytef*>(plain.constData()), uInt(produced));
                ok = out.write(plain.constData(), produced, why);
                ended = rc == Z_STREAM_END;
            }
        }
        if (!ok) break;
    }
    if (method == Z_DEFLATED) inflateEnd(&inflater);
    // An entry shorter than its 12-byte header is caught here as well, with headerLeft still above
    // 0.
    if (ok && (!ended || headerLeft > 0)) {
        ok = false;
        *why = QStringLiteral("the entry ends early");
    }
    if (ok && quint32(crc) != stored.crc) {
        ok = false;
        *why = QStringLiteral("checksum mismatch (damaged or wrong password)");
    }
    if (!ok && why->isEmpty()) *why = QStringLiteral("cannot write %1").arg(out.fileName());
    return ok;
}

bool ZipArchive::extractTo(int index, const QString& path, const QByteArray& password, QString* error) {
    // Reset first, so a refusal below does not keep the answer of an earlier extraction.
    m_noRoom = false;
    if (!m_zip || index < 0 || index >= m_entries.size()) {
        setError(error, QStringLiteral("no such entry"));
        return false;
    }
    const Entry& entry = m_entries.at(index);
    const Stored& stored = m_stored.at(index);
    // A symlink's data are the path it points to, not the content of a file.
    if (!isSafeEntryName(entry.name) || entry.isDirectory || entry.isSymlink) {
        setError(error, QStringLiteral("refused entry %1").arg(entry.name));
        return false;
    }
    // A limit set on this object goes before the configured one.
    const qint64 limit = m_entryMaxBytes > 0 ? m_entryMaxBytes : entryMaxBytes();
    if (entry.size > limit) {
        setError(error, QStringLiteral("%1: refused, it declares %2 bytes, more than the limit of %3 bytes")
                            .arg(entry.name, QString::number(entry.size), QString::number(limit)));
        return false;
    }
    // The sink holds the entry to its declared size, so the budget holds as bytes are written.
    if (entry.size > m_budgetLeft) {
        setError(error, QStringLiteral("%1: refused, its %2 bytes exceed what is left of the archive's "
                                       "unpack limit (%3 bytes)")
                            .arg(entry.name, QString::number(entry.size), QString::number(m_budgetLeft)));
        return false;
    }
    unzFile zip = zipOf(m_zip);
    unz64_file_pos pos{stored.directoryOffset, stored.fileNumber};
    int method = 0, level = 0;
    // Encrypted entries are read raw (still compressed and enciphered).
    if (unzGoToFilePos64(zip, &pos) != UNZ_OK ||
        unzOpenCurrentFile2(zip, &method, &level, entry.encrypted ? 1 : 0) != UNZ_OK) {
        setError(error, QStringLiteral("%1: cannot open the entry").arg(entry.name));
        return false;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The data go to a temporary file, so a file already at path stays as it was until commit()
    // succeeds.
    QSaveFile out(path);
    Sink sink(out, entry.size);
    QString why;
    int writeErrno = 0;
    // Unbuffered: a buffered tail whose write fails (the disk full) would be
    // lost in the commit, which still renames the short file into place.
    bool ok = out.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    if (!ok) {
        writeErrno = errno;
        why = QStringLiteral("cannot write %1: %2").arg(path, out.errorString());
    }
    if (ok && entry.encrypted) {
        ok = readEncrypted(stored, method, password, sink, &why);
    } else if (ok) {
        QByteArray buffer(kChunk, Qt::Uninitialized);
        for (;;) {
            const int n = unzReadCurrentFile(zip, buffer.data(), unsigned(buffer.size()));
            if (n < 0) {
                ok = false;
                why = QStringLiteral("damaged data (%1)").arg(n);
                break;
            }
            if (n == 0) break;
            if (!sink.write(buffer.constData(), n, &why)) {
                ok = false;
                break;
            }
        }
    }
    m_budgetLeft -= sink.written();  // a refused entry's bytes were written all the same
    if (sink.writeErrno() != 0) writeErrno = sink.writeErrno();
    // Closing checks the CRC of entries read through minizip.
    const int closed = unzCloseCurrentFile(zip);
    // Encrypted entries are left out because minizip saw only their raw data; readEncrypted() has
    // compared the checksum itself.
    if (ok && !entry.encrypted && closed != UNZ_OK) {
        ok = false;
        why = closed == UNZ_CRCERROR ? QStringLiteral("checksum mismatch")
                                     : QStringLiteral("damaged data (%1)").arg(closed);
    }
    if (ok && !out.commit()) {
        writeErrno = errno;
        ok = false;
        why = QStringLiteral("cannot write %1: %2").arg(path, out.errorString());
    }
    // Tells a full disk from other failures by the errno of the open, write or commit that failed;
    // damaged data leave it at 0.
    m_noRoom = !ok && isNoRoomError(writeErrno);
    if (!ok) {
        out.cancelWriting();
        setError(error, QStringLiteral("%1: %2").arg(entry.name, why));
    }
    return ok;
}
