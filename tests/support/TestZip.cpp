/*
 * Writes zip archives from a list of entries. writeZip removes the old file, then uses minizip, or
 * hands the whole list to the zip program as soon as one entry has a password. writeFontZip passes
 * a fixture font through the same path.
 */
#include "support/TestZip.h"

#include "support/TestSupport.h"

#include <minizip/zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace testing_support {

namespace {

// The system's minizip writes no real encryption: encrypted archives come from the zip program.
bool writeEncryptedZip(const QString& path, const QList<ZipEntrySpec>& entries) {
    QTemporaryDir dir;
    if (!dir.isValid()) return false;
    for (const ZipEntrySpec& e : entries) {
        // An entry name may contain folders, which must exist before the file is opened.
        QDir().mkpath(QFileInfo(dir.path() + "/" + e.name).absolutePath());
        QFile file(dir.path() + "/" + e.name);
        if (!file.open(QIODevice::WriteOnly) || file.write(e.data) != e.data.size()) return false;
        file.close();
        // One run per entry, because -P covers a whole run and passwords may differ. Each run adds
        // to the same archive, so writeZip must have removed an older one first.
        QProcess zip;
        zip.setWorkingDirectory(dir.path());
        QStringList args{"-q"};
        if (!e.password.isEmpty()) args << "-P" << QString::fromUtf8(e.password);
        // The archive path is made absolute because zip runs in the temporary folder, where the
        // entry names are relative.
        zip.start("zip", args << QFileInfo(path).absoluteFilePath() << e.name);
        if (!zip.waitForFinished(30000) || zip.exitCode() != 0) return false;
    }
    return true;
}

}  // namespace

bool writeZip(const QString& path, const QList<ZipEntrySpec>& entries) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    for (const ZipEntrySpec& e : entries)
        if (!e.password.isEmpty()) return writeEncryptedZip(path, entries);
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip) return false;
    bool ok = true;
    for (const ZipEntrySpec& e : entries) {
        zip_fileinfo info{};
        // The Unix mode sits in the upper 16 bits of the external attributes: 0120777 is 0xA1FF
        // and is stored as 0xA1FF0000.
        info.external_fa = uLong(e.unixMode) << 16;
        const QByteArray name = e.name.toUtf8();
        const uLong madeBy = e.unixMode ? (3u << 8) | 20u : 0u;  // host 3: Unix
        // Once a step fails, ok skips the remaining calls, but the loop still leads to zipClose.
        // Negative window bits ask for raw deflate, the form zip entries hold.
        ok = ok && zipOpenNewFileInZip4_64(zip, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                           Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                           Z_DEFAULT_STRATEGY, nullptr, 0, madeBy, 0, 0) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zip, e.data.constData(), unsigned(e.data.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    // zipClose stands first so that it runs after a failure too: it writes the central directory
    // and releases the handle.
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

bool writeFontZip(const QString& path, const QString& fixtureFont, const QString& entryName,
                  const QByteArray& password) {
    QFile font(fixture("fonts/" + fixtureFont));
    if (!font.open(QIODevice::ReadOnly)) return false;
    return writeZip(path, {{entryName.isEmpty() ? fixtureFont : entryName, font.readAll(), password}});
}

}  // namespace testing_support
