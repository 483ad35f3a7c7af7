#include "ServiceCore/NetCore/KXDownloadFolder.h"

#include "Platform/Paths/KXLeftovers.h"
#include "Platform/Paths/KXPaths.h"
#include "ServiceCore/DataCore/KXMLog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QStringList>
#include <QUrl>

QString KXDownloadFolder::path() {
    return KXPaths::ensureDir(KXPaths::downloadsDir());
}

const QStringList& KXDownloadFolder::packageSuffixes() {
    static const QStringList suffixes = {QStringLiteral("zip"), QStringLiteral("deb"), QStringLiteral("rpm")};
    return suffixes;
}

QString KXDownloadFolder::fileForUrl(const QString& url) {
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha1).toHex());
    const QString suffix = QFileInfo(QUrl(url).path()).suffix().toLower();
    return KXPaths::downloadsDir() + '/' + digest +
           (packageSuffixes().contains(suffix) ? '.' + suffix : QString());
}

bool KXDownloadFolder::isLinkedElsewhere(const QString& folder) {
    if (!QFileInfo(folder).isSymLink()) return false;
    static QMutex mutex;
    static QSet<QString> told;
    QMutexLocker lock(&mutex);
    if (!told.contains(folder)) {
        told.insert(folder);
        KXLogWarn(
            QStringLiteral("%1 is a link to a folder that is not the program's: nothing is cleaned in it")
                .arg(folder));
    }
    return true;
}

void KXDownloadFolder::removeLeftovers() {
    // Only the names given here go (downloads, their partial files, unpacking
    // and data package folders), and nothing in a folder put in place of ours
    // as a link.
    if (!isLinkedElsewhere(KXPaths::downloadsDir()))
        KXLeftovers::removeMatching(
            KXPaths::downloadsDir(),
            QStringLiteral("[0-9a-f]{40}(\\.(zip|deb|rpm))?|\\.velvo-download-.+|unzip-.+|updataData"),
            QDir::AllEntries | QDir::NoSymLinks);
    // The working folder of data packages of older versions.
    const QString olderData = KXPaths::kxDataDir() + QStringLiteral("/updataData");
    if (!isLinkedElsewhere(olderData)) QDir(olderData).removeRecursively();
    // What older versions left beside the font lists.
    if (!isLinkedElsewhere(KXPaths::fontsDownloadDir()))
        KXLeftovers::removeMatching(KXPaths::fontsDownloadDir(),
                                    QStringLiteral("\\.(unzip|velvo-download)-.+"),
                                    QDir::Dirs | QDir::Files | QDir::NoSymLinks);
    // Copies into the font folders cut short before their rename: files of that
    // name only (the user's font folder may well be a link of the user's).
    KXLeftovers::removeMatching(KXPaths::userFontsDir(), QStringLiteral(".+\\.velvo-part"),
                                QDir::Files | QDir::NoSymLinks);
    if (!isLinkedElsewhere(KXPaths::memberFontsDir()))
        KXLeftovers::removeMatching(KXPaths::memberFontsDir(), QStringLiteral(".+\\.velvo-part"),
                                    QDir::Files | QDir::NoSymLinks);
    // A plain download into the user's Documents cut short: the hidden file of
    // that exact name only, the folder being the user's.
    KXLeftovers::removeMatching(KXPaths::documentsDir(), QStringLiteral("\\.velvo-download-[A-Za-z0-9]{6}"),
                                QDir::Files | QDir::NoSymLinks);
    // A whole catalogue unpacked beside the catalogue and not swapped in.
    if (!isLinkedElsewhere(KXPaths::dataDir()))
        KXLeftovers::removeMatching(KXPaths::dataDir(), QStringLiteral("\\.fonts\\.sqlite\\.new"),
                                    QDir::Files | QDir::NoSymLinks);
}
