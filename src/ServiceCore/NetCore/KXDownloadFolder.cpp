#include "ServiceCore/NetCore/KXDownloadFolder.h"

#include "Platform/Paths/KXPaths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

QString KXDownloadFolder::path() {
    return KXPaths::ensureDir(KXPaths::downloadsDir());
}

QString KXDownloadFolder::fileForUrl(const QString& url) {
    static const QStringList kPackageSuffixes = {QStringLiteral("zip"), QStringLiteral("deb"),
                                                 QStringLiteral("rpm")};
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha1).toHex());
    const QString suffix = QFileInfo(QUrl(url).path()).suffix().toLower();
    return KXPaths::downloadsDir() + '/' + digest +
           (kPackageSuffixes.contains(suffix) ? '.' + suffix : QString());
}

void KXDownloadFolder::removeLeftovers() {
    QDir(KXPaths::downloadsDir()).removeRecursively();
    QDir(KXPaths::kxDataDir() + QStringLiteral("/updataData")).removeRecursively();
    QDir fonts(KXPaths::fontsDownloadDir());
    const QStringList older =
        fonts.entryList({QStringLiteral(".unzip-*"), QStringLiteral(".velvo-download-*")},
                        QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString& name : older) {
        const QString leftover = fonts.filePath(name);
        if (QFileInfo(leftover).isDir())
            QDir(leftover).removeRecursively();
        else
            QFile::remove(leftover);
    }
}
