/*
 * Unpacks a downloaded font archive and installs the fonts in it. unzip() extracts the font
 * entries into a temporary folder, deletes the archive, drops files that do not open as fonts and
 * moves the others to their place: the first one into the member-font store, or all of them into
 * the user's font folder under names that spare other fonts. Later stages run only while the
 * result is ok, so an early error skips the installation. A full disk is reported apart from other
 * failures, with the folder concerned.
 */
#include "ServiceCore/FontsCore/KXFontUnzipper.h"

#include "Platform/FontServices/FontFile.h"
#include "Platform/FontServices/FontServices.h"
#include "Platform/Paths/KXPaths.h"
#include "Platform/Paths/NoRoom.h"
#include "Platform/Zip/ZipArchive.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/FontsCore/KXMemberFontsCore.h"
#include "ServiceCore/NetCore/KXDownloadFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

QByteArray digestOf(const QString& path) {
    QFile file(path);
    // An empty digest means the file could not be opened; even an empty file that opens has a
    // 20-byte SHA-1.
    if (!file.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(&file);
    return hash.result();
}

bool sameContent(const QString& a, const QString& b) {
    // Comparing sizes first avoids hashing files that cannot be equal.
    if (QFileInfo(a).size() != QFileInfo(b).size()) return false;
    const QByteArray da = digestOf(a);
    // The check for an empty digest keeps two files that cannot be opened from counting as equal.
    return !da.isEmpty() && da == digestOf(b);
}

// Moves within the file system in one step (replacing target), else copies.
// error: the failure's errno.
bool moveFile(const QString& from, const QString& to, QString* why, int* error) {
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) return true;
    // EXDEV means source and target lie on different file systems, where rename cannot work but a
    // copy can; other errors are final.
    if (errno != EXDEV) {
        *error = errno;
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // The copy is made beside the target, so the closing rename stays within one file system and
    // no half-written font appears under the final name. A leftover part file has to go first, as
    // QFile::copy does not overwrite.
    const QString part = to + ".velvo-part";
    QFile::remove(part);
    if (!QFile::copy(from, part) ||
        std::rename(QFile::encodeName(part).constData(), QFile::encodeName(to).constData()) != 0) {
        *error = errno;
        *why = QStringLiteral("cannot copy to %1").arg(to);
        QFile::remove(part);
        return false;
    }
    QFile::remove(from);
    return true;
}

// The failure's text when the disk of folder took nothing more.
void failForRoom(KXFontUnzipper::Result& result, const QString& folder) {
    result.noRoomIn = folder;
    result.error = noRoomOnDisk(folder);
}

// The place in the user's font folder: the file's own name unless another
// font of the user's holds it. A file placed from this archive already is
// replaced only by the same content (an archive may hold one name twice).
QString userFolderTarget(const QString& file, int fontid, const QString& previousPath,
                         const QStringList& placed) {
    const QString dir = KXPaths::ensureDir(KXPaths::userFontsDir());
    const QFileInfo info(file);
    QString target = dir + "/" + info.fileName();
    // For font id 12 and a "Foo.ttf" held by another font, the names tried are "Foo.ttf",
    // "Foo-12.ttf", "Foo-12-2.ttf", "Foo-12-3.ttf" and so on.
    for (int n = 1;; ++n) {
        const QFileInfo existing(target);
        // exists() follows links and is false for a dangling one, so isSymLink is asked too;
        // otherwise the link's name would pass for free.
        if (!existing.exists() && !existing.isSymLink()) return target;
        const bool ours = placed.contains(target);
        // Links and folders are not reused. A regular file is, when it is this font's previous
        // file and nothing from this archive has been placed there, or when its content is the
        // same.
        if (existing.isFile() && !existing.isSymLink() &&
            ((!ours && QDir::cleanPath(target) == QDir::cleanPath(previousPath)) ||
             sameContent(file, target)))
            return target;
        const QString suffix = info.suffix().isEmpty() ? QString() : "." + info.suffix();
        target = dir + "/" + info.completeBaseName() + "-" + QString::number(fontid) +
                 (n > 1 ? "-" + QString::number(n) : QString()) + suffix;
    }
}

}  // namespace

bool KXFontUnzipper::isFontEntryName(const QString& name) {
    const QString file = name.section('/', -1);
    // macOS archives may carry metadata files named "._Foo.ttf" or kept under "__MACOSX/"; they
    // have a font's suffix without being fonts.
    if (file.startsWith(QLatin1String("._")) || name.startsWith(QLatin1String("__MACOSX/"))) return false;
    const QString suffix = QFileInfo(file).suffix().toLower();
    return suffix == QLatin1String("ttf") || suffix == QLatin1String("otf") ||
           suffix == QLatin1String("ttc") || suffix == QLatin1String("otc");
}

KXFontUnzipper::Result KXFontUnzipper::unzip(const Request& request, const ProgressBlock& progress) {
    auto report = [&](double value) {
        if (progress) progress(value);
    };
    Result result;
    QStringList extracted;
    {
        // Private (mode 0700), in the download folder that the start empties after a kill.
        QTemporaryDir temp(KXDownloadFolder::path() + "/unzip-XXXXXX");
        ZipArchive zip;
        QString error;
        if (!temp.isValid()) {
            result.error = QStringLiteral("cannot create a temporary folder: %1").arg(temp.errorString());
        } else if (zip.open(request.archivePath, &error)) {
            const QList<ZipArchive::Entry> entries = zip.entries();
            // The first failed extraction ends the loop; a refused name or an entry that is no
            // font is merely skipped.
            for (int i = 0; i < entries.size() && result.ok(); ++i) {
                const ZipArchive::Entry& entry = entries.at(i);
                if (!ZipArchive::isSafeEntryName(entry.name)) {
                    KXLogWarn(
                        QStringLiteral("refused zip entry %1 in %2").arg(entry.name, request.archivePath));
                    continue;
                }
                if (entry.isDirectory || !isFontEntryName(entry.name)) continue;
                // A folder per entry: two entries of one name each keep their own file.
                const QString target =
                    temp.path() + "/" + QString::number(i) + "/" + entry.name.section('/', -1);
                if (!zip.extractTo(i, target, request.password, &error)) {
                    result.error = error;
                    // Replaces the general error just set with the one for a full disk.
                    if (zip.failedForRoom()) failForRoom(result, KXDownloadFolder::path());
                } else
                    extracted << target;
                report(0.9);
            }
        } else {
            result.error = error;
        }
        zip.close();
        KXLogDebug(QStringLiteral(" 解压》》》id == %1 》》》path:*%2*  error:*%3* ")
                       .arg(request.fontid)
                       .arg(request.archivePath, result.error));
        report(0.96);
        // The archive goes whether or not the extraction worked, so another attempt needs it
        // fetched again.
        QFile::remove(request.archivePath);

        if (result.ok()) {
            // Only files that really are fonts move on.
            QStringList fonts;
            for (const QString& file : std::as_const(extracted))
                if (FontFile::open(file)) fonts << file;
            if (fonts.isEmpty()) result.error = QStringLiteral("压缩包中没有字体文件");
            extracted = fonts;
        }
        if (result.ok() && request.toStore) {
            const QString storePath = KXMemberFontsCore().memberFontpathWithFontid(request.fontid);
            QString why;
            int error = 0;
            // The store path is made from the font id alone, so just the first usable font in
            // archive order is kept. The list is not empty here: that case has set an error above.
            if (moveFile(extracted.first(), storePath, &why, &error)) {
                result.path = storePath;
            } else {
                KXLogError(
                    QStringLiteral(" 会员字体移动》》》》》》path:*%1*  error:*%2* ").arg(storePath, why));
                result.error = QStringLiteral("cannot move the font into the store: %1").arg(why);
                if (isNoRoomError(error)) failForRoom(result, QFileInfo(storePath).absolutePath());
            }
        } else if (result.ok()) {
            QStringList placed;
            bool noRoom = false;
            for (const QString& file : std::as_const(extracted)) {
                const QString target = userFolderTarget(file, request.fontid, request.previousPath, placed);
                QString why;
                int error = 0;
                // userFolderTarget returns a name already placed only when the content is equal,
                // so skipping the file loses nothing.
                if (placed.contains(target)) continue;  // the same font twice in the archive
                if (moveFile(file, target, &why, &error)) {
                    placed << target;
                } else {
                    KXLogError(QStringLiteral("font not installed to %1: %2").arg(target, why));
                    // One font that cannot be moved does not stop the others; the lack of room is
                    // remembered and reported only if none could be placed.
                    noRoom = noRoom || isNoRoomError(error);
                }
            }
            if (placed.isEmpty()) {
                result.error = QStringLiteral("cannot move the font into the user's font folder");
                if (noRoom) failForRoom(result, KXPaths::userFontsDir());
            } else {
                // The first placed font stands for the whole archive in the result, while
                // FontServices is told of all of them.
                result.path = placed.first();
                FontServices::shared().userFontFilesAdded(placed);
            }
        }
    }
    // The temporary folder has been removed with its contents by now, as its object ended with the
    // block above; what is kept was moved out before.
    return result;
}
