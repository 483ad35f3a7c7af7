/*
 * Builds a zip archive in a ".part" file from a list of entries, each deflated from a file or from
 * bytes in memory. All names are checked first; then the entries go one after another through the
 * same minizip handle, and the first failure ends the loop. The handle is closed on success and
 * failure alike, before the part file is renamed or removed.
 */
#include "Platform/Zip/ZipWriter.h"

#include "Platform/Zip/ZipArchive.h"

#include <minizip/zip.h>
#include <zlib.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace {

// A source of 600 KiB passes through in reads of 256, 256 and 88 KiB.
constexpr qint64 kWriteChunk = 256 * 1024;

void setWriteError(QString* error, const QString& text) {
    if (error) *error = text;
}

zip_fileinfo infoNow() {
    zip_fileinfo info{};
    const QDateTime now = QDateTime::currentDateTime();
    info.tmz_date.tm_sec = uInt(now.time().second());
    info.tmz_date.tm_min = uInt(now.time().minute());
    info.tmz_date.tm_hour = uInt(now.time().hour());
    info.tmz_date.tm_mday = uInt(now.date().day());
    // minizip counts months from 0 and Qt from 1, so March, 3 in Qt, is stored as 2.
    info.tmz_date.tm_mon = uInt(now.date().month() - 1);
    info.tmz_date.tm_year = uInt(now.date().year());
    return info;
}

bool writeEntry(zipFile zip, const ZipWriter::Entry& entry, QString* error) {
    QFile source(entry.sourcePath);
    if (!entry.sourcePath.isEmpty() && !source.open(QIODevice::ReadOnly)) {
        setWriteError(error, QStringLiteral("cannot read %1").arg(entry.sourcePath));
        return false;
    }
    const zip_fileinfo info = infoNow();
    const QByteArray name = entry.name.toUtf8();
    // Large sources get the 64-bit headers; flag 11 marks the name as UTF-8.
    const bool large = !entry.sourcePath.isEmpty() && source.size() >= 0xFFFFFFFFLL;
    // Negative window bits give raw deflate data without the zlib header and checksum, as zip
    // entries need.
    if (zipOpenNewFileInZip4_64(zip, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                nullptr, 0, 0, 1 << 11, large ? 1 : 0) != ZIP_OK) {
        setWriteError(error, QStringLiteral("cannot add %1").arg(entry.name));
        return false;
    }
    bool ok = true;
    if (entry.sourcePath.isEmpty()) {
        ok = zipWriteInFileInZip(zip, entry.data.constData(), unsigned(entry.data.size())) == ZIP_OK;
    } else {
        QByteArray buffer;
        while (ok && !source.atEnd()) {
            buffer = source.read(kWriteChunk);
            if (buffer.isEmpty() && source.error() != QFileDevice::NoError) ok = false;
            ok = ok && zipWriteInFileInZip(zip, buffer.constData(), unsigned(buffer.size())) == ZIP_OK;
        }
        if (source.error() != QFileDevice::NoError) ok = false;
    }
    // The close stands left of && so that it runs after a failed write too.
    ok = zipCloseFileInZip(zip) == ZIP_OK && ok;
    if (!ok) setWriteError(error, QStringLiteral("cannot write %1").arg(entry.name));
    return ok;
}

}  // namespace

bool ZipWriter::write(const QString& path, const QList<Entry>& entries, QString* error) {
    // Checked before the disk is touched: a bad name, even the last, leaves an archive already at
    // path as it was.
    for (const Entry& e : entries) {
        if (!ZipArchive::isSafeEntryName(e.name)) {
            setWriteError(error, QStringLiteral("unsafe entry name %1").arg(e.name));
            return false;
        }
    }
    const QString partial = path + QStringLiteral(".part");
    QFile::remove(partial);
    zipFile zip = zipOpen64(QFile::encodeName(partial).constData(), APPEND_STATUS_CREATE);
    if (!zip) {
        setWriteError(error, QStringLiteral("cannot create %1").arg(path));
        return false;
    }
    bool ok = true;
    for (const Entry& e : entries) {
        ok = writeEntry(zip, e, error);
        if (!ok) break;
    }
    // Closing writes the central directory, so it can still fail here; after a failed entry, that
    // entry's message is kept.
    if (zipClose(zip, nullptr) != ZIP_OK && ok) {
        ok = false;
        setWriteError(error, QStringLiteral("cannot finish %1").arg(path));
    }
    if (ok) {
        // QFile::rename does not overwrite, so the old archive has to go first.
        QFile::remove(path);
        ok = QFile::rename(partial, path);
        if (!ok) setWriteError(error, QStringLiteral("cannot move the archive to %1").arg(path));
    }
    if (!ok) QFile::remove(partial);
    return ok;
}
