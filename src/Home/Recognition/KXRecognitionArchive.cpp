/*
 * Stores one cut picture twice in the cache folder, as an image file and as the single entry of a
 * zip archive. The picture is encoded once in memory, and both files are made from those bytes.
 * The image file is written first and the archive second, so a failure at the archive has to take
 * the finished image file away again.
 */
#include "Home/Recognition/KXRecognitionArchive.h"

#include "Platform/Paths/KXPaths.h"
#include "Platform/Paths/SaveWhole.h"
#include "ServiceCore/DataCore/KXMD5.h"

#include <minizip/zip.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

bool zipOne(const QString& archive, const QString& entryName, const QByteArray& data) {
    zipFile zf = zipOpen64(QFile::encodeName(archive).constData(), APPEND_STATUS_CREATE);
    if (!zf) return false;
    zip_fileinfo info{};
    const QByteArray name = entryName.toUtf8();
    // From here on ok gathers the results, so that a failed step skips the write but still reaches
    // both closing calls.
    bool ok = zipOpenNewFileInZip64(zf, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                    Z_DEFAULT_COMPRESSION, 0) == ZIP_OK;
    ok = ok && zipWriteInFileInZip(zf, data.constData(), unsigned(data.size())) == ZIP_OK;
    // The call stands left of && so that it runs even when ok is already false; the other way
    // round, a failed write would leave the archive open.
    ok = zipCloseFileInZip(zf) == ZIP_OK && ok;
    ok = zipClose(zf, nullptr) == ZIP_OK && ok;
    return ok;
}

}  // namespace

QString KXRecognitionArchive::folder() {
    return KXPaths::cacheDir() + QStringLiteral("/KXFontsTemp/");
}

QString KXRecognitionArchive::stem(const QString& imageName, qint64 msecsSinceEpoch) {
    // Only the last extension is dropped: "a.b.png" gives "a.b", and the milliseconds are appended
    // to that before hashing.
    const QString base = QFileInfo(imageName).completeBaseName();
    return KXMD5::md5String(base + QString::number(msecsSinceEpoch));
}

std::optional<KXRecognitionArchive::Files> KXRecognitionArchive::write(const QImage& image,
                                                                       const QString& imageName,
                                                                       unsigned imageFileType,
                                                                       qint64 msecsSinceEpoch,
                                                                       QString* error) {
    // Sets the caller's text only on failure; after a success, *error keeps whatever it held.
    auto fail = [error](const QString& why) -> std::optional<Files> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (image.isNull()) return fail(QStringLiteral("no picture"));
    if (!QDir().mkpath(folder())) return fail(QStringLiteral("cannot create %1").arg(folder()));
    const QString s = stem(imageName, msecsSinceEpoch);
    const bool png = imageFileType == 4;
    Files files{folder() + s + (png ? QStringLiteral(".png") : QStringLiteral(".jpg")),
                folder() + s + QStringLiteral(".zip")};

    // Encoding to memory first means that a picture that cannot be encoded leaves no file behind.
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    // The upload stays small: strong JPEG compression.
    if (!image.save(&buffer, png ? "PNG" : "JPEG", png ? -1 : 10))
        return fail(QStringLiteral("cannot encode the picture"));
    QString why;
    if (!saveWhole(files.picture, encoded, &why)) return fail(why);

    QFile::remove(files.archive);
    // The entry carries the picture's bare file name, without the folder.
    if (!zipOne(files.archive, QFileInfo(files.picture).fileName(), encoded)) {
        remove(files);
        return fail(QStringLiteral("cannot write %1").arg(files.archive));
    }
    return files;
}

void KXRecognitionArchive::remove(const Files& files) {
    QFile::remove(files.picture);
    QFile::remove(files.archive);
}
