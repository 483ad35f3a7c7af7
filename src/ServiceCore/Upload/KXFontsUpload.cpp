/*
 * Takes a queue of fonts, one head at a time, through zipping, the put into object storage and the
 * report to the service. startOnMain claims the head and passes it to transfer, which zips on a
 * pool thread and goes on to putArchive; transferEnded, uploadCompletionHandlerWithState and
 * updateCompletionStateWithID then release the claim and start the next head. The key and a cycle
 * number travel along the chain, and late callbacks compare their number with m_cycle before they
 * change anything. m_lock covers the queue and the transfer fields, and is let go before
 * notifications and delegate calls, because their receivers may call back into methods that take
 * it.
 */
#include "ServiceCore/Upload/KXFontsUpload.h"

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/FontServices/FontCollectionFace.h"
#include "Platform/Json/Json.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/Paths/KXPaths.h"
#include "Platform/Zip/ZipWriter.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "ServiceCore/NetCore/KXHomeNotification.h"
#include "TTFFontsAnalysis/KXLocalFontsScanner.h"
#include "UserCenter/KXUserCenterConfig.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

namespace {

// A variant that holds no map converts to an empty one. It gives an empty key here, because
// firstKey() must not be called on an empty map.
QString keyOf(const QVariant& entry) {
    const QVariantMap map = entry.toMap();
    return map.isEmpty() ? QString() : map.firstKey();
}

// Starts the key of a collection face; an absolute path never does.
const QString kFaceKeyPrefix = QStringLiteral("face:");

QString idOf(const QVariant& entry) {
    const QVariantMap map = entry.toMap();
    return map.isEmpty() ? QString() : Json::toText(map.first());
}

// Name and userInfo are captured by value, since the closure may run after the caller has
// returned.
void post(const QString& name, const QVariantMap& userInfo = {}) {
    Dispatch::runOnMain(
        [name, userInfo] { KXNotificationCenter::defaultCenter().post(name, nullptr, userInfo); });
}

}  // namespace

KXFontsUpload& KXFontsUpload::shareupLoader() {
    // Held through a pointer that is not deleted at exit, so static destruction does not run the
    // destructor while other globals are going away.
    static KXFontsUpload* shared = [] {
        auto* engine = new KXFontsUpload();
        // A first call from a worker would tie the object to that worker's thread. moveToThread()
        // has to be called from the thread that owns the object, which holds here because this
        // thread has just created it.
        if (QCoreApplication::instance() && !Dispatch::isMainThread())
            engine->moveToThread(QCoreApplication::instance()->thread());
        return engine;
    }();
    return *shared;
}

KXFontsUpload::KXFontsUpload() {
    KXNotificationCenter::defaultCenter().addObserver(
        KXHomeNotification::name, static_cast<QObject*>(this), [this](const KXNotification& n) {
            // Other notifications of the same name pass without effect; only the presence of the
            // sign-out key counts, not its value.
            if (n.userInfo.contains(KXHomeNotification::loginOutKey)) cancelAllForSignOut();
        });
}

KXFontsUpload::~KXFontsUpload() {
    KXNotificationCenter::defaultCenter().removeObserver(this);
    KXLogDebug(QStringLiteral("**************上传工具生命周期已结束***********"));
}

bool KXFontsUpload::isPathKey(const QString& key) {
    return key.contains('/');
}

bool KXFontsUpload::isUploadableFile(const QString& key) {
    // The face prefix is taken off first, so "face:2:/a/b.ttc" is tested as "/a/b.ttc". A bare
    // font name is a relative path and fails isAbsolute().
    const QFileInfo file(fileOfKey(key).path);
    return file.isAbsolute() && file.isFile() && file.isReadable();
}

// Path "/a/b.ttc" with face 2 gives "face:2:/a/b.ttc", and with face -1 the plain path. When
// ttfPath has no "/", the name becomes the key and the face index is ignored.
QString KXFontsUpload::keyFor(const QString& ttfPath, const QString& fontname, int faceIndex) {
    if (!isPathKey(ttfPath)) return fontname;
    return faceIndex < 0 ? ttfPath : kFaceKeyPrefix + QString::number(faceIndex) + ':' + ttfPath;
}

QVariantMap KXFontsUpload::entryFor(const QString& ttfPath, const QString& fontname, int fontid,
                                    int faceIndex) {
    return {{keyFor(ttfPath, fontname, faceIndex), QString::number(fontid)}};
}

KXFontsUpload::KeyFile KXFontsUpload::fileOfKey(const QString& key) {
    if (!key.startsWith(kFaceKeyPrefix)) return {key, -1};
    // The search starts behind the prefix and stops at the first colon, so colons inside the path
    // survive: "face:2:C:/x.ttc" gives the path "C:/x.ttc" and face 2.
    const qsizetype colon = key.indexOf(':', kFaceKeyPrefix.size());
    bool ok = false;
    const int index = key.mid(kFaceKeyPrefix.size(), colon - kFaceKeyPrefix.size()).toInt(&ok);
    // A face key that does not parse comes back whole as a path. It still begins with "face:", so
    // it is not absolute and isUploadableFile turns it down.
    if (colon < 0 || !ok || index < 0) return {key, -1};
    return {key.mid(colon + 1), index};
}

void KXFontsUpload::uploadAllFontsWithPathAndFontIDDictionarys(const QVariantList& entries) {
    if (entries.isEmpty()) return;
    bool start = false;
    {
        QMutexLocker lock(&m_lock);
        // The head stays queued while it is processed, so an empty queue means that nothing is
        // running and a start is needed. A busy queue needs none: updateCompletionStateWithID goes
        // on to the next head by itself.
        if (m_queue.isEmpty()) {
            m_queue = entries;
            start = true;
        } else {
            QStringList queued;
            for (const QVariant& e : std::as_const(m_queue)) queued.append(idOf(e));
            for (const QVariant& e : entries) {
                if (queued.contains(idOf(e))) continue;
                // Index 0 may be the head in process, so new fonts go in at 1. Each insert pushes
                // the one before it back, which reverses their order.
                m_queue.insert(1, e);
            }
        }
    }
    if (start) Dispatch::async(Dispatch::Priority::Default, [this] { startUpdataBussiness(); });
}

void KXFontsUpload::deleteFontsWithPathAndFontIDDictionarys(const QStringList& fontids) {
    if (fontids.isEmpty()) return;
    KXOssTaskRef task;
    QString archive;
    bool restart = false;
    {
        QMutexLocker lock(&m_lock);
        // Walking from the back keeps the indexes still to be visited valid after removeAt(), and
        // reaches the head last.
        for (qsizetype i = m_queue.size() - 1; i >= 0; --i) {
            if (!fontids.contains(idOf(m_queue.at(i)))) continue;
            // Only a head that has been claimed has a cycle to end. One that is queued but not yet
            // taken up just leaves the queue.
            if (i == 0 && m_processing) {
                abandonCycleLocked(task, archive);
                restart = true;
            }
            m_queue.removeAt(i);
        }
    }
    // The lock is released by now: the transfer's callbacks call isCurrent, which takes it, and
    // QMutex is not recursive.
    if (task) task->cancel();
    removeArchive(archive);
    // abandonCycleLocked has cleared m_processing, so the next head can be claimed. With an empty
    // queue the start returns without doing anything.
    if (restart) startUpdataBussiness();
}

void KXFontsUpload::cancelAllForSignOut() {
    KXOssTaskRef task;
    QString archive;
    bool hadFonts = false;
    {
        QMutexLocker lock(&m_lock);
        // Read before the queue is cleared, so that the end notification goes out only if there
        // was something to end.
        hadFonts = !m_queue.isEmpty();
        m_queue.clear();
        abandonCycleLocked(task, archive);
    }
    if (task) task->cancel();
    removeArchive(archive);
    if (hadFonts) {
        KXLogInfo(QStringLiteral("upload queue emptied at sign-out"));
        post(KXFontsUploadNotification::end);
    }
}

void KXFontsUpload::abandonCycleLocked(KXOssTaskRef& task, QString& archive) {
    // Raising the number makes the callbacks still on their way fail their comparison. The task
    // and the archive path are handed out, not dealt with here, because cancelling and deleting
    // files belong outside the lock. The path is empty while zipping still runs; transfer then
    // removes the archive itself.
    ++m_cycle;
    m_processing = false;
    m_uploadState = false;
    task = std::move(m_task);
    m_task.reset();
    archive = m_archive;
    m_archive.clear();
}

void KXFontsUpload::setDelegate(KXFontsUploadDelegate* delegate) {
    QMutexLocker lock(&m_lock);
    m_delegate = delegate;
    QObject* object = dynamic_cast<QObject*>(delegate);
    // Tells the two reasons for a null guard apart: a delegate that is no QObject has no guard
    // from the start, while a guarded one that reads null has been destroyed, and m_delegate then
    // dangles.
    m_delegateGuarded = object != nullptr;
    m_delegateGuard = object;
}

KXFontsUploadDelegate* KXFontsUpload::delegate() const {
    QMutexLocker lock(&m_lock);
    if (m_delegateGuarded && !m_delegateGuard) return nullptr;
    return m_delegate;
}

void KXFontsUpload::callDelegate(const std::function<void(KXFontsUploadDelegate*)>& call) {
    Dispatch::runOnMain([this, call] {
        // The delegate is looked up when the closure runs, not when it is queued, so one that was
        // replaced or destroyed in between is not called.
        if (KXFontsUploadDelegate* d = delegate()) call(d);
    });
}

QVariantList KXFontsUpload::queue() const {
    QMutexLocker lock(&m_lock);
    return m_queue;
}

bool KXFontsUpload::uploadState() const {
    QMutexLocker lock(&m_lock);
    return m_uploadState;
}

double KXFontsUpload::uploadSpeed() const {
    QMutexLocker lock(&m_lock);
    return m_uploadSpeed;
}

bool KXFontsUpload::isCurrent(quint64 cycle) const {
    QMutexLocker lock(&m_lock);
    return cycle == m_cycle;
}

void KXFontsUpload::startUpdataBussiness() {
    Dispatch::runOnMain([this] { startOnMain(); });
}

void KXFontsUpload::startOnMain() {
    QString key;
    QVariantList queued;
    quint64 cycle = 0;
    {
        QMutexLocker lock(&m_lock);
        // Starts can come from an upload, a delete and a finished head at nearly the same time.
        // The first to find m_processing false claims the head; the others return here.
        if (m_queue.isEmpty() || m_processing) return;
        m_processing = true;
        cycle = ++m_cycle;
        key = keyOf(m_queue.first());
        // Works on a copy so that the disk checks below run without the lock.
        queued = m_queue;
    }
    QStringList fileIds;
    // Every uploadable font in the queue is announced, not just the head, and this is repeated
    // each time a head is taken up. The reply is not waited for.
    for (const QVariant& e : std::as_const(queued))
        if (isUploadableFile(keyOf(e))) fileIds.append(idOf(e));
    KXNotificationCenter::defaultCenter().post(KXFontsUploadNotification::begin);
    if (!fileIds.isEmpty()) KXHTTPBUSINESS().postUploadingFontslistWithFontIDs(fileIds, {}, {});
    if (isUploadableFile(key)) {
        transfer(key, cycle);
    } else {
        KXLogError(QStringLiteral("font not uploaded, its key names no readable file: %1").arg(key));
        // A key without a file takes the normal completion path as a failure. That removes it from
        // the queue and starts the next; otherwise it would block the head for good.
        uploadCompletionHandlerWithState(false, key, cycle);
    }
}

void KXFontsUpload::transfer(const QString& key, quint64 cycle) {
    {
        QMutexLocker lock(&m_lock);
        if (cycle != m_cycle || m_uploadState) return;
        m_uploadState = true;
        m_uploadSpeed = -1;
    }
    // The file is read and zipped off the main thread.
    Dispatch::async(Dispatch::Priority::Default, [this, key, cycle] {
        const std::optional<QString> archive = zipUploadFontWithpath(key);
        Dispatch::runOnMain([this, key, cycle, archive] {
            // Nothing was written, so transferEnded gets an empty path, which removeArchive
            // ignores.
            if (!archive) {
                KXLogError(QStringLiteral("font not uploaded, it cannot be read or zipped: %1").arg(key));
                transferEnded(key, QString(), cycle, false);
                return;
            }
            {
                QMutexLocker lock(&m_lock);
                // The cycle may have ended during zipping. m_archive was not yet set then, so
                // abandonCycleLocked had no path to hand out and the folder has to be removed
                // here.
                if (cycle != m_cycle) {
                    lock.unlock();
                    removeArchive(*archive);
                    return;
                }
                m_archive = *archive;
            }
            const QString ossPath = Json::toText(
                KXUserCenterConfig::sharedKXUserCenterConfig().OSS_InfoD().value(QStringLiteral("ossPath")));
            if (!ossPath.isEmpty()) {
                putArchive(key, *archive, cycle);
                return;
            }
            // No settings yet (the start-up answer is still out): fetch them first.
            KXAliyunOSSUpload::aliyunInit().fetchSettings(
                this, [this, key, archive, cycle](bool) { putArchive(key, *archive, cycle); });
        });
    });
}

void KXFontsUpload::putArchive(const QString& key, const QString& archive, quint64 cycle) {
    // The settings fetch may have outlasted the cycle. The archive may already be gone by now;
    // removing its folder again then finds nothing to do.
    if (!isCurrent(cycle)) {
        removeArchive(archive);
        return;
    }
    // ossPath is joined as it stands, with no separator added: "a/" and "x.zip" give "a/x.zip".
    const QString objectKey = Json::toText(KXUserCenterConfig::sharedKXUserCenterConfig().OSS_InfoD().value(
                                  QStringLiteral("ossPath"))) +
                              QFileInfo(archive).fileName();
    const qint64 started = QDateTime::currentMSecsSinceEpoch();
    // Shared by the progress and success callbacks. It is filled when sent reaches expected and
    // stays 0 if no such report arrives, which makes the speed 0.
    auto totalBytes = std::make_shared<qint64>(0);
    KXOssTaskRef task = KXAliyunOSSUpload::aliyunInit().uploadFileAsyncWithFilePath(
        archive, objectKey,
        [this, key, cycle, totalBytes](qint64, qint64 sent, qint64 expected) {
            // An expected size of 0 or less gives no usable fraction, and 0 would be a division by
            // zero.
            if (!isCurrent(cycle) || expected <= 0) return;
            const double fraction = double(sent) / double(expected);
            if (sent == expected) *totalBytes = expected;
            updateProgress(fraction, key);
            KXLogDebug(QStringLiteral("上传当前进度 %1----当前线程：%2")
                           .arg(fraction, 0, 'f', 2)
                           .arg(quintptr(QThread::currentThreadId())));
        },
        [this, key, archive, cycle, started, totalBytes] {
            if (!isCurrent(cycle)) {
                removeArchive(archive);
                return;
            }
            // At least 1 ms is counted, so a very quick put or a clock set back cannot give a zero
            // or negative duration.
            const double seconds =
                std::max<qint64>(1, QDateTime::currentMSecsSinceEpoch() - started) / 1000.0;
            {
                QMutexLocker lock(&m_lock);
                // Bytes per second divided by 1024: 2097152 bytes in 4 s give 512.
                m_uploadSpeed = double(*totalBytes) / seconds / 1024.0;
            }
            KXLogInfo(QStringLiteral("upload object success: %1").arg(key));
            transferEnded(key, archive, cycle, true);
        },
        [this, key, archive, cycle](const KXOssError& error) {
            if (!isCurrent(cycle)) {
                removeArchive(archive);
                return;
            }
            KXLogError(
                QStringLiteral("upload object failed, error: %1 (%2)").arg(error.message, error.serverCode));
            transferEnded(key, archive, cycle, false);
        },
        this);
    QMutexLocker lock(&m_lock);
    // The cycle may have ended while the put was being set up. m_task was still empty then, so the
    // task was not cancelled with the cycle and this is the place to do it.
    if (cycle == m_cycle)
        m_task = task;
    else
        task->cancel();
}

void KXFontsUpload::transferEnded(const QString& key, const QString& archive, quint64 cycle, bool success) {
    // Comes before the cycle check, so that the archive of an outdated transfer is deleted too.
    removeArchive(archive);
    {
        QMutexLocker lock(&m_lock);
        if (cycle != m_cycle) return;
        m_uploadState = false;
        m_task.reset();
        m_archive.clear();
        if (!success) m_uploadSpeed = -1;
    }
    uploadCompletionHandlerWithState(success, key, cycle);
}

void KXFontsUpload::updateProgress(double progress, const QString& key) {
    if (progress < 0 || key.isNull()) return;
    callDelegate([key, progress](KXFontsUploadDelegate* d) { d->KXFontsUploadWithID(key, progress); });
}

void KXFontsUpload::uploadCompletionHandlerWithState(bool success, const QString& key, quint64 cycle) {
    QString id;
    bool found = false;
    {
        QMutexLocker lock(&m_lock);
        if (cycle != m_cycle) return;
        m_uploadState = false;
        // The entry is looked up by key because the id is needed for the report. If it is gone,
        // the claim is released and the next head starts without any result being announced.
        for (const QVariant& e : std::as_const(m_queue)) {
            if (keyOf(e) != key) continue;
            found = true;
            id = idOf(e);
            break;
        }
        if (!found) m_processing = false;
    }
    if (!found) {
        startUpdataBussiness();
        return;
    }
    if (!success) {
        updateCompletionStateWithID(key, false, cycle);
        return;
    }
    KXUserCenterConfig& user = KXUserCenterConfig::sharedKXUserCenterConfig();
    QVariantList uploaded = user.alredyUploadCloudFontA();
    // Keeps each id once in the user's list when the same font is uploaded again.
    if (!uploaded.contains(id)) {
        uploaded.append(id);
        user.setAlredyUploadCloudFontA(uploaded);
    }
    KXNotificationCenter::defaultCenter().post(KXFontsUploadNotification::done, nullptr,
                                               {{QStringLiteral("fontid"), id}});
    // The head stays claimed until the service answers. An error counts as success just like an
    // answer does, because the file is already in object storage.
    KXHTTPBUSINESS(this).postAlreadyUploadFontWithFontIDs(
        id,
        [this, key, cycle](const QVariantMap& answer) {
            KXLogDebug(
                QStringLiteral("----上传状态-%1").arg(Json::toText(answer.value(QStringLiteral("errcode")))));
            updateCompletionStateWithID(key, true, cycle);
        },
        [this, key, cycle](const KXHTTPError&) { updateCompletionStateWithID(key, true, cycle); });
}

void KXFontsUpload::updateCompletionStateWithID(const QString& key, bool success, quint64 cycle) {
    bool empty = false;
    {
        QMutexLocker lock(&m_lock);
        if (cycle != m_cycle) return;
        for (qsizetype i = 0; i < m_queue.size(); ++i) {
            if (keyOf(m_queue.at(i)) != key) continue;
            m_queue.removeAt(i);
            break;
        }
        empty = m_queue.isEmpty();
        // Cleared under the same lock as the removal, so no other thread can claim the finished
        // entry again.
        m_processing = false;
    }
    if (empty) KXNotificationCenter::defaultCenter().post(KXFontsUploadNotification::end);
    // Called directly and not through callDelegate, so the delegate hears of this font before the
    // next one is started.
    if (KXFontsUploadDelegate* d = delegate()) d->KXUploadCompletionHandlerWithState(success, key);
    // If the delegate has just added fonts to an empty queue, that call also starts the engine;
    // m_processing lets only one of the two starts through.
    startUpdataBussiness();
}

std::optional<QString> KXFontsUpload::zipUploadFontWithpath(const QString& key) {
    const KeyFile file = fileOfKey(key);
    const bool face = file.faceIndex >= 0;
    // A face is known to the service by the digest the scan gave that face.
    const std::optional<QVariantMap> info = face ? KXLocalFontsScanner::faceRecord(file.path, file.faceIndex)
                                                 : KXLocalFontsScanner::fileRecord(file.path);
    const QString md5 = info ? Json::toText(info->value(QStringLiteral("font_md5"))) : QString();
    static const QRegularExpression digest(QStringLiteral("^[0-9a-fA-F]{32}$"));
    // The digest names both the archive and the font inside it, so it must be exactly 32 hex
    // digits. A font without a record has an empty digest and ends here as well.
    if (!digest.match(md5).hasMatch()) return std::nullopt;
    ZipWriter::Entry font{.name = md5 + QStringLiteral(".ttf"), .sourcePath = file.path};
    if (face) {
        // The face alone: the whole collection would bring the service its first face under this digest.
        QString why;
        std::optional<QByteArray> bytes = FontCollectionFace::extract(file.path, file.faceIndex, &why);
        if (!bytes) {
            KXLogError(QStringLiteral("face %1 of %2 not copied out: %3")
                           .arg(QString::number(file.faceIndex), file.path, why));
            return std::nullopt;
        }
        // The entry keeps one source only: the extracted bytes in place of the collection's path.
        font.sourcePath.clear();
        font.data = std::move(*bytes);
    }

    // QTemporaryDir replaces the X's with random characters, so two archives with the same digest
    // never share a folder.
    QTemporaryDir folder(KXPaths::ensureDir(KXPaths::cacheDir() + QStringLiteral("/upload")) +
                         QStringLiteral("/font-XXXXXX"));
    if (!folder.isValid()) return std::nullopt;
    const QString archive = folder.filePath(md5 + QStringLiteral(".zip"));
    QString error;
    if (!ZipWriter::write(archive, {font}, &error)) {
        KXLogError(QStringLiteral("font archive not written: %1").arg(error));
        return std::nullopt;
    }
    // Until here each early return deletes the folder with the QTemporaryDir. From now on the
    // caller owns it and has to pass the archive to removeArchive.
    folder.setAutoRemove(false);
    return archive;
}

void KXFontsUpload::removeArchive(const QString& archive) {
    // QDir takes an empty path as the current directory, which would then be deleted with all its
    // contents. For the same reason, pass only paths made by zipUploadFontWithpath: the whole
    // parent folder goes, not just the zip.
    if (archive.isEmpty()) return;
    // The archive's folder is its own private one.
    QDir(QFileInfo(archive).absolutePath()).removeRecursively();
}
