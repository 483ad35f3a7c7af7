#include "ServiceCore/NetCore/KXDownloadFolder.h"

#include "Platform/Paths/KXLeftovers.h"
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
    // The folder may be a link to a folder of the user's elsewhere: only the
    // names given here go (downloads, their partial files, unpacking and data
    // package folders).
    KXLeftovers::removeMatching(
        KXPaths::downloadsDir(),
        QStringLiteral("[0-9a-f]{40}(\\.(zip|deb|rpm))?|\\.velvo-download-.+|unzip-.+|updataData"),
        QDir::AllEntries | QDir::NoSymLinks);
    // The working folder of data packages of older versions; a link there is not ours.
    const QString olderData = KXPaths::kxDataDir() + QStringLiteral("/updataData");
    if (!QFileInfo(olderData).isSymLink()) QDir(olderData).removeRecursively();
    // What older versions left beside the font lists.
    KXLeftovers::removeMatching(KXPaths::fontsDownloadDir(), QStringLiteral("\\.(unzip|velvo-download)-.+"),
                                QDir::Dirs | QDir::Files | QDir::NoSymLinks);
    // Copies into the font folders cut short before their rename: files of that name only.
    for (const QString& fonts : {KXPaths::userFontsDir(), KXPaths::memberFontsDir()})
        KXLeftovers::removeMatching(fonts, QStringLiteral(".+\\.velvo-part"), QDir::Files | QDir::NoSymLinks);
    // A whole catalogue unpacked beside the catalogue and not swapped in.
    KXLeftovers::removeMatching(KXPaths::dataDir(), QStringLiteral("\\.fonts\\.sqlite\\.new"),
                                QDir::Files | QDir::NoSymLinks);
}
