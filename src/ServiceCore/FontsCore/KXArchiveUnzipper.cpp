/*
 * Unpacks an archive entry by entry into the folder that holds it. A pass over the entry table
 * settles whether anything is written at all, then the extraction loop stops at the first error.
 * The one error text of the result steers every step, since an empty text means go on.
 */
#include "ServiceCore/FontsCore/KXArchiveUnzipper.h"

#include "Platform/Zip/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {

// Every entry is checked before the first is written, so a refused archive leaves nothing behind.
QString refusal(const ZipArchive& zip, qint64 archiveBytes) {
    qint64 declared = 0;
    for (const ZipArchive::Entry& e : zip.entries()) {
        if (!ZipArchive::isSafeEntryName(e.name) || e.isSymlink)
            return QStringLiteral("refused entry %1").arg(e.name);
        if (e.isDirectory) continue;
        if (e.size > ZipArchive::entryMaxBytes())
            return QStringLiteral("%1: refused, it declares %2 bytes").arg(e.name, QString::number(e.size));
        // Only files count towards the total, as directories were passed over above.
        declared += e.size;
    }
    if (declared > ZipArchive::unpackBudget(archiveBytes))
        return QStringLiteral("refused: the entries declare %1 bytes, more than the archive may unpack to")
            .arg(declared);
    return {};
}

}  // namespace

QString KXArchiveUnzipper::localPath(const QString& archivePath) {
    if (archivePath.startsWith(QLatin1String("file:"))) return QUrl(archivePath).toLocalFile();
    return archivePath;
}

KXArchiveUnzipper::Result KXArchiveUnzipper::unzipBesideArchive(const QString& archivePath) {
    Result result;
    const QString source = localPath(archivePath);
    const QString folder = QFileInfo(source).absolutePath();
    bool archiveOverwritten = false;
    {
        // The zip object lives only in this block, so it is gone before the source is removed.
        ZipArchive zip;
        const qint64 archiveBytes = QFileInfo(source).size();
        if (zip.open(source, &result.error)) result.error = refusal(zip, archiveBytes);
        const QList<ZipArchive::Entry> entries = zip.entries();
        for (int i = 0; result.ok() && i < entries.size(); ++i) {
            const ZipArchive::Entry& e = entries.at(i);
            const QString target = QDir::cleanPath(folder + "/" + e.name);
            if (e.isDirectory) {
                if (!QDir().mkpath(target)) result.error = QStringLiteral("cannot create %1").arg(target);
            } else if (zip.extractTo(i, target, {}, &result.error) && target == QDir::cleanPath(source)) {
                archiveOverwritten = true;
            }
        }
        // The first path part of the first entry: "Fonts/a.ttf" gives the folder "Fonts", not the
        // file.
        if (result.ok() && !entries.isEmpty())
            result.path = folder + "/" + entries.first().name.section('/', 0, 0, QString::SectionSkipEmpty);
    }
    // An entry of the archive's own name has taken its place: that file stays.
    if (!archiveOverwritten) QFile::remove(source);
    return result;
}
