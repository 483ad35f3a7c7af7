#pragma once
// The one gateway to object storage: our own client of its signed HTTP
// requests, with temporary credentials from the service. Requests go through
// BoundedFetch: a file is sent as it is read, every answer is bounded in size
// where it arrives, and an object got into a file is written there as it comes.
//
// Every request reads the current object-storage settings (endpoint, bucket)
// and fetches fresh temporary credentials from the service's ossPassword
// endpoint first; a successful fetch replaces the settings, so an upload
// started before the start-up answer still finds the endpoint. Requests are
// signed with the credential's key secret (HMAC-SHA1 over the verb, content
// type, date, the x-oss- headers and the resource) and carry the security
// token in "x-oss-security-token". Neither the token, the secret nor a
// signature is ever logged.
//
// Threads: the client lives on the main thread; every operation may be called
// from any thread and hops there. Blocks run on the main thread; with a
// context they are dropped once the context is gone. Each transfer has its
// own cancel flag (KXOssTask): a cancelled transfer stops and calls no block.
//
// The general put, used by the font upload and by pictures for recognition:
//   KXOssPut put{.data = bytes, .objectKey = prefix + name, .contentType = "application/zip"};
//   auto task = KXAliyunOSSUpload::aliyunInit().put(put, this, progress, success, fail);

#include "Platform/Blocks.h"

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// What went wrong with a transfer.
struct KXOssError {
    // Errors of the client itself (domain kClientDomain), as the callers test them.
    enum ClientCode : int {
        NetworkError = 1,
        NoCredentials = 2,
        NoEndpoint = 3,
        NoUploadId = 4,
        FileUnreadable = 5,
        Cancelled = 6,
        TimedOut = 7,
        CannotResume = 8,
    };
    static constexpr const char* kClientDomain = "KXOssClientErrorDomain";
    static constexpr const char* kServerDomain = "KXOssServerErrorDomain";

    QString domain;
    int code = 0;          // a ClientCode, or the HTTP status for server errors
    QString serverCode;    // the storage's <Code>, e.g. "SignatureDoesNotMatch"
    QString message;       // for logs: never holds a credential
    QVariantMap userInfo;  // "ErrorMessage" for client errors
};

// One transfer; its cancel stops it and silences its blocks.
class KXOssTask {
  public:
    // Any thread; the request in flight is aborted on the main thread.
    void cancel();
    bool isCancelled() const { return m_cancelled.load(); }
    // Set by the client for the request in flight (main thread).
    void setAbort(std::function<void()> abort);

  private:
    std::atomic<bool> m_cancelled{false};
    QMutex m_mutex;
    std::function<void()> m_abort;
};
using KXOssTaskRef = std::shared_ptr<KXOssTask>;

// A put: the bytes, or a file read as it is sent, under a complete object key.
struct KXOssPut {
    QString filePath;
    QByteArray data;  // used when filePath is empty
    QString objectKey;
    QString contentType;  // empty: guessed from the key's extension
};

// Receiver of the delegate-reporting operations; each call is optional.
class KXAliyunOSSUploadDelegate {
  public:
    virtual ~KXAliyunOSSUploadDelegate() = default;
    virtual void d_uploadProgress(double fraction) { Q_UNUSED(fraction); }
    virtual void d_uploadFailed(const KXOssError& error) { Q_UNUSED(error); }
    virtual void d_uploadSuccess() {}
};

// A model of temporary-credential fields; plain data.
struct KXOssRequestModel {
    QString AccessKeySecret;
    QString AccessKeyId;
    QString SecurityToken;
    QString Expiration;
    QString Bucket;
    QString EndPoint;
    QString userPublicPath;
    QString BackViewBucket;
};

class KXAliyunOSSUpload : public QObject {
    Q_OBJECT
  public:
    // bytes sent in this step, total sent, total expected
    using OssProgressBlock = std::function<void(qint64, qint64, qint64)>;
    using OssFailBlock = std::function<void(const KXOssError&)>;

    // The shared uploader, created on first use (any thread).
    static KXAliyunOSSUpload& aliyunInit();

    // --- the put every caller uses ---
    // Puts bytes or a file under objectKey in the settings' bucket. Exactly one
    // of success or fail runs (on the main thread) unless the task is cancelled
    // or the context is gone; progress any number of times before it.
    KXOssTaskRef put(const KXOssPut& request, const QObject* context, OssProgressBlock progress,
                     VoidBlock success, OssFailBlock fail);
    // The same for a file, by the names the font upload knows it by.
    KXOssTaskRef uploadFileAsyncWithFilePath(const QString& filePath, const QString& uploadPath,
                                             OssProgressBlock progressBlock, VoidBlock successBlock,
                                             OssFailBlock failBlock, const QObject* context = nullptr);

    // Fetches the credentials now, which replaces the settings; done(true) when
    // they arrived. For callers that build object keys from the settings.
    void fetchSettings(const QObject* context, BoolBlock done);

    // Logs each request's method, object key and status at debug level.
    void m_openLog(bool on);
    bool isLogOpen() const { return m_logOn.load(); }

    // --- reporting to the delegate ---
    void setDelegate(KXAliyunOSSUploadDelegate* delegate, QObject* guard = nullptr);
    void m_uploadFileAsyncWithData(const QByteArray& data, const QString& uploadPath);
    void m_uploadFileAsyncWithPath(const QString& path, const QString& uploadPath);
    // A multipart upload that a later call for the same unchanged file resumes:
    // its upload id is kept in the settings under resumableRecordKey.
    void m_resumableUploadBigFileWithPath(const QString& path, const QString& uploadPath);
    // Gets an object into a local file (replaced only when complete).
    void m_getFileAsyncWithOssPath(const QString& ossPath, const QString& toPath, VoidBlock success,
                                   OssFailBlock failBlock);
    // Cancels the upload started last (a put or a resumable upload); a download goes on.
    void m_cancelTask();
    KXOssTaskRef uploadingTask() const;

    // "<bucket>-<key>-<file path>-<modification time>".
    static QString resumableRecordKey(const QString& bucket, const QString& objectKey, const QString& path);
    // Parts of a resumable upload (1 MiB unless set, at least 100 KiB at the storage).
    static void setPartSize(qint64 bytes);

    // The object-storage settings of an ossPassword answer: the payload's
    // oss_info decrypted with a key derived from its secret_key. None for a
    // non-zero errcode or settings that do not decrypt.
    static std::optional<QVariantMap> settingsFromTokenAnswer(const QVariantMap& answer);

  private:
    KXAliyunOSSUpload();
    ~KXAliyunOSSUpload() override;
    struct Private;
    friend struct Private;
    std::unique_ptr<Private> d;
    std::atomic<bool> m_logOn{false};
};
