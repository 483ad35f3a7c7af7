/*
 * Stores dictionaries as encoded archives, one per key, and as plain property lists, and offers
 * small file operations. Archives are written either on the caller's thread or on one serial
 * writer queue. A count of queued saves per key, guarded by a mutex, lets a direct write, read or
 * removal first wait for that key's queued saves, so operations on a key take effect in the order
 * one thread asked for them. The property-list methods do not use the queue or the count.
 */
#include "ServiceCore/DataCore/KXFileManager.h"

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Paths/KXPaths.h"
#include "Platform/Paths/SaveWhole.h"
#include "Platform/PropertyList/PropertyList.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/DataCore/KXTransformer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Callers may pass null when they need only the true or false result.
void setError(KXFileError* error, const QString& name, const QString& message) {
    if (error) *error = {name, message};
}

// Never destroyed: a save asked for at exit is still made.
Dispatch::SerialQueue& archiveWriter() {
    static auto* queue = new Dispatch::SerialQueue(QStringLiteral("archiveWriter"));
    return *queue;
}

}  // namespace

KXFileManager& KXFileManager::sharedKXFileManager() {
    static KXFileManager instance;
    return instance;
}

// Waits first, because an older queued save that finished after this one would put old data back.
void KXFileManager::writeEncryptDataWithDictionary(const QVariantMap& dictionary, const QString& pathKey) {
    waitForLaterWrites(pathKey);
    saveArchive(dictionary, pathKey);
}

void KXFileManager::writeEncryptDataLater(const QVariantMap& dictionary, const QString& pathKey) {
    {
        // Counted before the job is queued, so a read that follows at once already sees a save to
        // wait for. Counting inside the job would leave a gap in which the read returns the old
        // archive.
        QMutexLocker lock(&m_laterMutex);
        ++m_laterWrites[pathKey];
    }
    // The dictionary and key are captured by copy, since the job may run after the caller's own
    // are gone.
    archiveWriter().async([this, dictionary, pathKey] {
        saveArchive(dictionary, pathKey);
        QMutexLocker lock(&m_laterMutex);
        // Lowered only after the save has ended, successful or not. The entry goes at zero, so a
        // key being present means saves are pending: two queued saves take it 1, 2, 1, then
        // absent.
        if (--m_laterWrites[pathKey] == 0) m_laterWrites.remove(pathKey);
    });
}

void KXFileManager::waitForLaterWrites(const QString& pathKey) {
    {
        // This lock must end before the wait below: the queued jobs take the same mutex to lower
        // their count, and holding it here would block both sides for ever.
        QMutexLocker lock(&m_laterMutex);
        if (!m_laterWrites.contains(pathKey)) return;
    }
    // An empty job on the serial queue runs after the jobs queued before it, including those of
    // other keys. Calling this from a job on that queue would make it wait for itself.
    archiveWriter().sync([] {});
}

// Shared by the direct and the queued write. It must not wait for later writes itself, as it also
// runs on the writer queue. A failure is only logged; callers are not told.
void KXFileManager::saveArchive(const QVariantMap& dictionary, const QString& pathKey) {
    const QString path = pathForDocumentWithComponent(pathKey);
    QString why;
    if (!saveWhole(path, KXTransformer::sharedKXTransformer().returnDataWithDictionary(dictionary), &why))
        KXLogWarn(QStringLiteral("%1 not saved: %2").arg(pathKey, why));
}

std::optional<QVariantMap> KXFileManager::returnDecryptDataByPathKey(const QString& pathKey) {
    waitForLaterWrites(pathKey);
    const QString path = pathForDocumentWithComponent(pathKey);
    const QFileInfo info(path);
    if (!info.isFile()) return std::nullopt;
    // The size is checked before decoding, so an oversized file is never loaded. A file of exactly
    // 10000000 bytes is still read.
    if (info.size() > kMaxArchiveBytes) {
        QFile::remove(path);
        return std::nullopt;
    }
    auto stored = KXTransformer::sharedKXTransformer().returnDictionaryWithDataPath(path);
    // Also answers nothing if the file has gone by the time decoding ends.
    if (!stored || !QFileInfo::exists(path)) return std::nullopt;
    return stored;
}

// Without the wait, a queued save could bring the archive back after its removal.
void KXFileManager::removeFileByPathkey(const QString& pathKey) {
    waitForLaterWrites(pathKey);
    QFile::remove(pathForDocumentWithComponent(pathKey));
}

// Has a side effect even for reads and removals: the key's folder is created if missing. The key
// "user" gives kxData/user/user.
QString KXFileManager::pathForDocumentWithComponent(const QString& component) {
    if (component.isEmpty()) return KXPaths::ensureDir(KXPaths::cacheDir());
    const QString folder = KXPaths::kxDataDir() + "/" + component;
    // A second try covers a parent folder made concurrently by another writer.
    if (!QFileInfo::exists(folder) && !QDir().mkpath(folder)) QDir().mkpath(folder);
    return folder + "/" + component;
}

// Answers 0 for a missing file as well as for an empty one.
qint64 KXFileManager::lengthOfFile(const QString& path) const {
    const QFileInfo info(path);
    return info.exists() ? info.size() : 0;
}

QString KXFileManager::plistPath(const QString& pathKey) {
    return KXPaths::kxDataDir() + "/" + pathKey + ".plsit";
}

void KXFileManager::writeToPlistWithDictionary(const QVariantMap& dictionary, const QString& pathKey) {
    KXPaths::ensureDir(KXPaths::kxDataDir());
    PropertyList::write(plistPath(pathKey), dictionary);
}

void KXFileManager::writeToPlistWithArray(const QVariantList& array, const QString& pathKey) {
    KXPaths::ensureDir(KXPaths::kxDataDir());
    PropertyList::write(plistPath(pathKey), array);
}

std::optional<QVariantMap> KXFileManager::getDicByPlist(const QString& pathKey) const {
    // The type check tells a missing, unreadable or array file (nothing) from a stored empty
    // dictionary (an empty map).
    const QVariant value = PropertyList::read(plistPath(pathKey));
    if (value.typeId() != QMetaType::QVariantMap) return std::nullopt;
    return value.toMap();
}

std::optional<QVariantList> KXFileManager::getArrayByPlist(const QString& pathKey) const {
    const QVariant value = PropertyList::read(plistPath(pathKey));
    if (value.typeId() != QMetaType::QVariantList) return std::nullopt;
    return value.toList();
}

void KXFileManager::removeAllFiles() {
    QDir dir(KXPaths::kxDataDir());
    // Looks at files directly in kxData only, so the archives in their key folders stay.
    for (const QString& name : dir.entryList({QStringLiteral("*.plsit")}, QDir::Files)) dir.remove(name);
}

bool KXFileManager::isExistsAtPath(const QString& path) const {
    return !path.isEmpty() && QFileInfo::exists(path);
}

// Works on the text of the path, without looking at the disk: "/a/b.ttf" gives "/a".
QString KXFileManager::directoryAtPath(const QString& path) const {
    return QFileInfo(path).path();
}

// Creates missing parent folders too, and succeeds when the folder already exists.
bool KXFileManager::createDirectoryAtPath(const QString& path, KXFileError* error) {
    if (QDir().mkpath(path)) return true;
    setError(error, QStringLiteral("createDirectory"),
             QStringLiteral("cannot create the folder %1").arg(path));
    return false;
}

bool KXFileManager::removeItemAtPath(const QString& path, KXFileError* error) {
    const QFileInfo info(path);
    bool removed = false;
    // A link to a folder is removed as a link; going into it would delete the contents of the
    // folder it points to.
    if (info.isDir() && !info.isSymLink())
        removed = QDir(path).removeRecursively();
    else
        removed = QFile::remove(path);
    if (!removed) setError(error, QStringLiteral("removeItem"), QStringLiteral("cannot delete %1").arg(path));
    return removed;
}

bool KXFileManager::copyItemAtPath(const QString& path, const QString& toPath, bool overwrite,
                                   KXFileError* error) {
    if (!isExistsAtPath(path)) {
        setError(error, QStringLiteral("非法的源文件路径"),
                 QStringLiteral("源文件路径%1不存在，请检查源文件路径").arg(path));
        return false;
    }
    const QString parent = directoryAtPath(toPath);
    // createDirectoryAtPath has already filled in the error when this gives up.
    if (!isExistsAtPath(parent) && !createDirectoryAtPath(parent, error)) return false;
    // QFile::copy refuses an existing target, so it is removed first. Without overwrite, an
    // existing target makes the copy fail and stays as it is. A failed removal is not reported
    // here, because the copy then fails and reports.
    if (overwrite && isExistsAtPath(toPath)) removeItemAtPath(toPath);
    QFile source(path);
    if (source.copy(toPath)) return true;
    setError(error, QStringLiteral("copyItem"), source.errorString());
    return false;
}
