#pragma once
// Syncs the user's own font files to the cloud, one font at a time.
//
// The queue holds one-entry dictionaries {key: font id as decimal text}; the
// key is the font's file path when it has one (a key with "/"), else its
// name. A face of a collection file has the key "face:<index>:<path>": that
// face alone goes up, as a font file of its own, under the face's digest. The
// head is processed and stays in the queue until it is finished:
// its file is zipped as "<font_md5>.ttf" into "<font_md5>.zip" in a private
// temporary folder (the user's font folders are only read), put into object
// storage under the settings' ossPath followed by the archive's name, and
// reported to the service (isUpload). A font that cannot be read, digested,
// zipped or put is a failed upload: not registered, no "upLoadfontDone", the
// delegate gets false. So is a key that names no readable file (a font's name,
// a pseudo path): nothing of it reaches the cloud.
//
// Threads: every operation may be called from any thread. One lock guards
// the queue and the transfer state. Zipping runs on a pool thread; the rest
// of the processing, the notifications and every delegate call run on the
// main thread. Each head is processed in a cycle of its own: cancelling the
// head or signing out ends the cycle, its transfer is cancelled and its late
// results are dropped, so one user's fonts never upload under the next
// user's token. Sign-out ("homeNotificationCenter" with "loginOut") empties
// the queue.

#include "Platform/Blocks.h"
#include "ServiceCore/Upload/KXAliyunOSSUpload.h"

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

// Told of progress and of each finished entry, on the main thread.
class KXFontsUploadDelegate {
  public:
    virtual ~KXFontsUploadDelegate() = default;
    virtual void KXFontsUploadWithID(const QString& key, double progress) = 0;
    virtual void KXUploadCompletionHandlerWithState(bool success, const QString& key) = 0;
};

// Notifications of the engine (default centre, no object, main thread).
namespace KXFontsUploadNotification {
inline const QString begin = QStringLiteral("myfontViewuploadingbegain");  // a font is taken up
inline const QString done = QStringLiteral("upLoadfontDone");              // {"fontid": id}
inline const QString end = QStringLiteral("myfontViewuploadingEnd");       // the queue became empty
}  // namespace KXFontsUploadNotification

class KXFontsUpload : public QObject {
    Q_OBJECT
  public:
    static KXFontsUpload& shareupLoader();

    // A key names a file when it holds "/".
    static bool isPathKey(const QString& key);
    // A key the engine can upload: names a readable file by its absolute path.
    static bool isUploadableFile(const QString& key);
    // The key of a font: its path when it has one, else its name; a face of a
    // collection (faceIndex 0 or more) the face's key.
    static QString keyFor(const QString& ttfPath, const QString& fontname, int faceIndex = -1);
    // The queue entry of a font, under keyFor.
    static QVariantMap entryFor(const QString& ttfPath, const QString& fontname, int fontid,
                                int faceIndex = -1);
    // What a key names: the file, and the face of a collection's key (-1: the whole file).
    struct KeyFile {
        QString path;
        int faceIndex = -1;
    };
    static KeyFile fileOfKey(const QString& key);

    // Adds fonts. An empty queue takes them in their order and starts; a busy
    // one gets each font not queued yet (by id) directly behind its head, so
    // [A, B] given [C, D] becomes [A, D, C, B].
    void uploadAllFontsWithPathAndFontIDDictionarys(const QVariantList& entries);
    // Cancels fonts by id: they leave the queue; the head's transfer stops.
    void deleteFontsWithPathAndFontIDDictionarys(const QStringList& fontids);
    // Empties the queue and drops what is still running (sign-out).
    void cancelAllForSignOut();

    // A QObject delegate is dropped when it is destroyed.
    void setDelegate(KXFontsUploadDelegate* delegate);
    KXFontsUploadDelegate* delegate() const;

    QVariantList queue() const;
    bool uploadState() const;
    // KiB per second of the last transfer; -1 while one runs and after a failure.
    double uploadSpeed() const;

    // --- the steps, exposed ---
    // Takes up the head of the queue unless one is being processed.
    void startUpdataBussiness();
    // Makes the archive of a key's font in a new private folder: the path of
    // "<md5>.zip" holding "<md5>.ttf" (a collection face: the face alone);
    // none when the font has no digest or the archive cannot be written
    // (nothing is left behind then).
    static std::optional<QString> zipUploadFontWithpath(const QString& key);
    void updateProgress(double progress, const QString& key);

    // Not used by the program.
    bool cancelUploadFontWithPath(const QString& path) { return !path.isNull(); }
    int TestNetSpeedByFontPath(const QString&) const { return int(uploadSpeed()); }
    void setbackGroundState(bool) {}
    void upLoadMonitor() {}

  private:
    KXFontsUpload();
    ~KXFontsUpload() override;

    void startOnMain();
    void transfer(const QString& key, quint64 cycle);
    void putArchive(const QString& key, const QString& archive, quint64 cycle);
    void transferEnded(const QString& key, const QString& archive, quint64 cycle, bool success);
    void uploadCompletionHandlerWithState(bool success, const QString& key, quint64 cycle);
    void updateCompletionStateWithID(const QString& key, bool success, quint64 cycle);
    bool isCurrent(quint64 cycle) const;
    // Ends the running cycle under the lock; the caller cancels the task and removes the archive.
    void abandonCycleLocked(KXOssTaskRef& task, QString& archive);
    static void removeArchive(const QString& archive);
    void callDelegate(const std::function<void(KXFontsUploadDelegate*)>& call);

    mutable QMutex m_lock;
    QVariantList m_queue;
    bool m_processing = false;   // a head is being processed
    bool m_uploadState = false;  // a transfer runs
    double m_uploadSpeed = -1;
    quint64 m_cycle = 0;
    KXOssTaskRef m_task;  // the running transfer
    QString m_archive;    // its archive
    KXFontsUploadDelegate* m_delegate = nullptr;
    bool m_delegateGuarded = false;
    QPointer<QObject> m_delegateGuard;
};
