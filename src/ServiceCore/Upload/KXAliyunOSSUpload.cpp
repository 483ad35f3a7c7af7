/*
 * Uploads files or bytes to the object storage and downloads objects from it with signed HTTP
 * requests. The work moves to the main thread, where a run first fetches credentials and stores
 * the settings that came with them; send() then reads bucket and endpoint from those stored
 * settings, so this order matters. Transport failures and 5xx answers are sent again a limited
 * number of times. A resumable upload chains start, parts and completion, and keeps its upload id
 * in UserDefaults between runs. Results go to the caller's blocks or to the delegate, and a
 * cancelled task ends without reporting.
 */
#include "ServiceCore/Upload/KXAliyunOSSUpload.h"

#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Fetch/BoundedFetch.h"
#include "Platform/Fetch/FileSink.h"
#include "Platform/Json/Json.h"
#include "ServiceCore/DataCore/KXAESCrypt.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "ServiceCore/NetCore/KXHTTPREQUEST.h"
#include "UserCenter/KXUserCenterConfig.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QLocale>
#include <QMessageAuthenticationCode>
#include <QMimeDatabase>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>
#include <QXmlStreamReader>
#include <atomic>

namespace {

// Retries beyond the first attempt, so a request goes out at most three times.
constexpr int kMaxRetries = 2;
// Limits the idle time of a request, not its length; a slow but steady transfer is bounded by
// kResourceTimeoutMs instead.
constexpr int kRequestTimeoutMs = 30 * 1000;
// Thirty minutes for one attempt. Each retry starts its own deadline.
constexpr int kResourceTimeoutMs = 1800 * 1000;
// The largest object got into a file.
constexpr qint64 kGetMaxBytes = KXHTTPREQUEST::kPackageMaxBytes;
// Atomic because setPartSize() and the part loop may run on different threads. The loop computes
// each offset from the current value, so it has to stay the same while a resumable upload runs.
std::atomic<qint64> g_partSize{1024 * 1024};

struct Credentials {
    QString keyId;
    QString keySecret;
    QString token;
};

struct Reply {
    int status = 0;
    QByteArray body;
    // Needed by resumable uploads, which list the tag of each part when they complete.
    QByteArray etag;
};

// One signed request: verb, object key and sub-resource, and its body.
struct Request {
    // Goes into the signed text as well as the request, so it must be spelled the same in both.
    QByteArray verb;
    QString objectKey;
    QList<QPair<QString, QString>> subresources;  // sorted by name; empty value: a bare name
    QString contentType;
    QString filePath;  // the whole file as the body, or
    QByteArray data;
    QString downloadPath;  // GET into this file
};

using Done = std::function<void(const std::optional<KXOssError>&, const Reply&)>;
using StepProgress = std::function<void(qint64 sent, qint64 total)>;

KXOssError clientError(int code, const QString& message) {
    KXOssError e;
    e.domain = QString::fromLatin1(KXOssError::kClientDomain);
    e.code = code;
    e.message = message;
    // The message is repeated here so that readers of userInfo find client and server errors under
    // the same key.
    e.userInfo = {{QStringLiteral("ErrorMessage"), message}};
    return e;
}

// The storage's error document: <Error><Code>..</Code><Message>..</Message></Error>.
KXOssError serverError(int status, const QByteArray& body) {
    KXOssError e;
    e.domain = QString::fromLatin1(KXOssError::kServerDomain);
    e.code = status;
    QXmlStreamReader xml(body);
    // atEnd() also becomes true on a parse error, so an empty or broken body ends the loop with
    // the fields found so far.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == QLatin1String("Code"))
            e.serverCode = xml.readElementText();
        else if (xml.name() == QLatin1String("Message"))
            e.message = xml.readElementText();
    }
    // Gives callers a text even without an error document, for example "HTTP status 503".
    if (e.message.isEmpty()) e.message = QStringLiteral("HTTP status %1").arg(status);
    e.userInfo = {{QStringLiteral("ErrorMessage"), e.message}, {QStringLiteral("Code"), e.serverCode}};
    return e;
}

QString xmlValue(const QByteArray& body, const QString& element) {
    QXmlStreamReader xml(body);
    while (!xml.atEnd()) {
        // The first element of that name wins, at whatever depth. Without one, or with XML broken
        // before it, the result is empty.
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == element)
            return xml.readElementText();
    }
    return {};
}

QByteArray httpDate() {
    // The C locale keeps day and month names English, as HTTP requires.
    return QLocale::c()
               .toString(QDateTime::currentDateTimeUtc(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss"))
               .toLatin1() +
           " GMT";
}

QString contentTypeFor(const QString& key) {
    // Goes by the extension alone, so the key need not name a local file: "a/b.png" gives
    // image/png, an unknown ending gives the default type.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(key, QMimeDatabase::MatchExtension);
    return type.isDefault() ? QStringLiteral("application/octet-stream") : type.name();
}

QString subresourceText(const QList<QPair<QString, QString>>& subresources, bool encoded) {
    QStringList parts;
    for (const auto& [name, value] : subresources) {
        // The address needs escaped values while the signature is made over the raw ones. With
        // partNumber 2 and uploadId "A+B" the encoded text is partNumber=2&uploadId=A%2BB and the
        // raw one partNumber=2&uploadId=A+B.
        const QString v = encoded ? QString::fromLatin1(QUrl::toPercentEncoding(value)) : value;
        // A name without a value stands alone, so "uploads" does not become "uploads=".
        parts.append(value.isEmpty() ? name : name + '=' + v);
    }
    return parts.join('&');
}

// Endpoints given as an address (or "localhost") take the bucket into the
// path; named hosts take it as a sub-domain, as the storage expects.
std::optional<QUrl> urlFor(const QString& endpoint, const QString& bucket, const Request& r) {
    if (endpoint.isEmpty() || bucket.isEmpty()) return std::nullopt;
    // An endpoint without a scheme is taken as https.
    QUrl base(endpoint.contains(QLatin1String("://")) ? endpoint : QStringLiteral("https://") + endpoint);
    if (!base.isValid() || base.host().isEmpty()) return std::nullopt;
    // Slashes stay as they are, so that the key's folders remain path segments: "a b/c.png"
    // becomes "a%20b/c.png".
    const QByteArray key = QUrl::toPercentEncoding(r.objectKey, "/~");
    const bool pathStyle = !QHostAddress(base.host()).isNull() || base.host() == QLatin1String("localhost");
    QByteArray url;
    // For bucket "b" and key "k", an IP endpoint gives the path /b/k, while a named host "h.test"
    // gives the host b.h.test and the path /k.
    if (pathStyle) {
        QByteArray root = base.toEncoded(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::StripTrailingSlash);
        url = root + '/' + QUrl::toPercentEncoding(bucket) + '/' + key;
    } else {
        QUrl host = base;
        host.setHost(bucket + '.' + base.host());
        // A path in the endpoint setting is dropped in this form; the form above keeps it.
        host.setPath(QString());
        url = host.toEncoded(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::StripTrailingSlash) + '/' + key;
    }
    // Appended after encoding, because the text already carries its own escapes.
    if (!r.subresources.isEmpty()) url += '?' + subresourceText(r.subresources, true).toLatin1();
    return QUrl::fromEncoded(url, QUrl::StrictMode);
}

// A block of a caller, dropped once its context is gone (no context: always run).
struct Guard {
    // A QPointer is null both when no context was given and when the context has died; this flag
    // tells the two apart.
    bool hasContext = false;
    QPointer<const QObject> context;
    explicit Guard(const QObject* c) : hasContext(c != nullptr), context(c) {}
    bool alive() const { return !hasContext || context; }
};

}  // namespace

void KXOssTask::cancel() {
    // Set before the abort runs, so that callbacks which the abort sets off already see the task
    // as cancelled and stay silent.
    m_cancelled = true;
    std::function<void()> abort;
    {
        QMutexLocker lock(&m_mutex);
        // Taken out under the lock but run outside it, since the aborted request's completion
        // calls setAbort(), which locks the same mutex.
        abort = std::move(m_abort);
    }
    if (abort) Dispatch::runOnMain(std::move(abort));
}

void KXOssTask::setAbort(std::function<void()> abort) {
    // Each stage replaces the function of the one before: first the credential fetch, then each
    // storage request. An empty function is set when a request has ended.
    QMutexLocker lock(&m_mutex);
    m_abort = std::move(abort);
}

struct KXAliyunOSSUpload::Private {
    KXAliyunOSSUpload* q = nullptr;

    mutable QMutex mutex;  // guards the tasks and the delegate
    // Holds just the newest upload. An older one goes on when replaced here, but m_cancelTask() no
    // longer reaches it.
    KXOssTaskRef uploadingTask;
    KXOssTaskRef downloadingTask;
    KXAliyunOSSUploadDelegate* delegate = nullptr;
    // Tells a delegate set without a guard from one whose guard has died.
    bool delegateGuarded = false;
    QPointer<QObject> delegateGuard;

    void log(const QString& text) const {
        // Covers progress notes; errors go to KXLogError directly and appear with logging off too.
        if (q->isLogOpen()) KXLogDebug(text);
    }

    // The delegate while it lives (main thread).
    KXAliyunOSSUploadDelegate* liveDelegate() const {
        QMutexLocker lock(&mutex);
        if (delegateGuarded && !delegateGuard) return nullptr;
        return delegate;
    }

    // Credential getter: asks the service, decrypts the settings, stores them.
    void fetchCredentials(const KXOssTaskRef& task,
                          std::function<void(const std::optional<Credentials>&, const KXOssError&)> done) {
        QVariantMap params = KXHTTPREQUEST::getPostParamWithTag(QStringLiteral("176"));
        BoundedFetch::Request request;
        request.url = QUrl(KXHTTPBUSINESS::urlOf(KXEndpoint::ossPassword));
        request.method = "POST";
        request.headers = {{"Content-Type", "application/x-www-form-urlencoded"},
                           {"Accept-Encoding", "identity"}};
        request.body = KXHTTPREQUEST::formEncode(params);
        request.maxBytes = KXHTTPREQUEST::kAnswerMaxBytes;
        request.idleTimeoutMs = kRequestTimeoutMs;
        std::shared_ptr<BoundedFetch> fetch = BoundedFetch::start(
            std::move(request), [guard = QPointer<QObject>(q), done](const BoundedFetch::Answer& reply) {
                // The uploader may be gone when the answer comes; done then stays uncalled,
                // because it would use it.
                if (!guard) return;
                if (reply.error != QNetworkReply::NoError) {
                    const QString why = reply.tooLarge
                                            ? QStringLiteral("the answer is larger than the program reads")
                                            : reply.errorString;
                    KXLogError(QStringLiteral("get token error: %1").arg(why));
                    done(std::nullopt, clientError(KXOssError::NoCredentials, why));
                    return;
                }
                const QVariantMap answer = Json::parse(reply.body).toMap();
                // The default of -1 makes an answer without "errcode", or one that is no JSON
                // object, count as a failure.
                const qint64 errcode = Json::toInt(answer.value(QStringLiteral("errcode")), -1);
                if (errcode != 0) {
                    // The answer may carry key material: only its code and message are logged.
                    KXLogError(QStringLiteral("tag176出错,errcode %1, message %2")
                                   .arg(errcode)
                                   .arg(Json::toText(answer.value(QStringLiteral("message")))));
                    done(std::nullopt,
                         clientError(KXOssError::NoCredentials, QStringLiteral("no credentials")));
                    return;
                }
                const std::optional<QVariantMap> settings = settingsFromTokenAnswer(answer);
                if (!settings) {
                    KXLogError(QStringLiteral("tag176出错,the object-storage settings do not decrypt"));
                    done(std::nullopt,
                         clientError(KXOssError::NoCredentials, QStringLiteral("no credentials")));
                    return;
                }
                // Must precede done(), which leads to send(), and send() reads bucket and endpoint
                // from these stored settings.
                KXUserCenterConfig::sharedKXUserCenterConfig().setOSS_InfoD(*settings);
                done(Credentials{Json::toText(settings->value(QStringLiteral("keyId"))),
                                 Json::toText(settings->value(QStringLiteral("keySecret"))),
                                 Json::toText(settings->value(QStringLiteral("SecurityToken")))},
                     {});
            });
        if (task)
            task->setAbort([weak = std::weak_ptr<BoundedFetch>(fetch)] {
                if (const std::shared_ptr<BoundedFetch> running = weak.lock()) running->abort();
            });
    }

    // Sends one signed request with the given credentials, retrying transport
    // failures and server errors (5xx) up to kMaxRetries times.
    void send(const KXOssTaskRef& task, const Request& r, const Credentials& creds, StepProgress progress,
              Done done, int attempt = 0) {
        // A cancelled task stops here without a call to done. This also ends a chain of parts
        // between two requests.
        if (task && task->isCancelled()) return;
        const QVariantMap settings = KXUserCenterConfig::sharedKXUserCenterConfig().OSS_InfoD();
        const QString bucket = Json::toText(settings.value(QStringLiteral("bucket")));
        const std::optional<QUrl> url =
            urlFor(Json::toText(settings.value(QStringLiteral("endPoint"))), bucket, r);
        if (!url) {
            done(clientError(KXOssError::NoEndpoint, QStringLiteral("no endpoint or bucket in the settings")),
                 {});
            return;
        }

        // Made once for each attempt, because the signed date and the Date header must be the same
        // text.
        const QByteArray date = httpDate();
        const QByteArray contentType = r.contentType.toUtf8();
        // The signed resource is /bucket/key with the raw key, even when the address carries the
        // bucket in its host name.
        QString resource = '/' + bucket + '/' + r.objectKey;
        if (!r.subresources.isEmpty()) resource += '?' + subresourceText(r.subresources, false);
        // Order and line breaks are fixed by the storage's signature scheme. The empty second line
        // is the place of the unused Content-MD5, and the token header has to be signed because it
        // is sent as an x-oss header.
        const QByteArray toSign = r.verb + '\n' + '\n' + contentType + '\n' + date + '\n' +
                                  "x-oss-security-token:" + creds.token.toUtf8() + '\n' + resource.toUtf8();
        const QByteArray signature =
            QMessageAuthenticationCode::hash(toSign, creds.keySecret.toUtf8(), QCryptographicHash::Sha1)
                .toBase64();
        BoundedFetch::Request request;
        request.url = *url;
        request.method = r.verb;
        request.headers = {{"Date", date},
                           {"x-oss-security-token", creds.token.toUtf8()},
                           {"Authorization", "OSS " + creds.keyId.toUtf8() + ':' + signature}};
        // A download has no content type: the header is left out and its line in the signed text
        // is empty.
        if (!contentType.isEmpty()) request.headers.append({"Content-Type", contentType});
        request.idleTimeoutMs = kRequestTimeoutMs;
        // The storage's answers are short documents; a got object is a file.
        request.maxBytes = r.downloadPath.isEmpty() ? KXHTTPREQUEST::kAnswerMaxBytes : kGetMaxBytes;

        if (!r.filePath.isEmpty()) {
            // Opened only as a test, so that an unreadable file is reported as such before a
            // request goes out.
            if (!QFile(r.filePath).open(QIODevice::ReadOnly)) {
                done(
                    clientError(KXOssError::FileUnreadable, QStringLiteral("cannot read %1").arg(r.filePath)),
                    {});
                return;
            }
            request.bodyFile = r.filePath;  // read as it is sent
        } else {
            request.body = r.data;
        }

        std::shared_ptr<FileSink> out;
        if (!r.downloadPath.isEmpty()) {
            // The bytes go to a sink in the target's folder and take the target's name only after
            // success, so a failed download does not replace an existing file. Each retry has a
            // fresh sink and starts from the first byte.
            out = std::make_shared<FileSink>(QFileInfo(r.downloadPath).absolutePath() + '/');
            if (!out->open()) {
                done(clientError(KXOssError::FileUnreadable,
                                 QStringLiteral("cannot write %1").arg(r.downloadPath)),
                     {});
                return;
            }
            request.sink = out;
            request.downloadProgress = [task, progress](qint64 got, qint64 total) {
                // Reports need a known, positive total, because receivers divide by it.
                if (progress && total > 0 && !(task && task->isCancelled())) progress(got, total);
            };
        } else {
            // Belongs to one attempt, so a retry may report from the start again.
            auto last = std::make_shared<qint64>(0);
            request.uploadProgress = [task, progress, last](qint64 sent, qint64 total) {
                // Drops reports that go backwards within an attempt: after 500 a report of 300 is
                // skipped and one of 600 passes.
                if (!progress || total <= 0 || sent < *last) return;
                if (task && task->isCancelled()) return;
                *last = sent;
                progress(sent, total);
            };
        }
        log(QStringLiteral("%1 %2").arg(QString::fromLatin1(r.verb), r.objectKey));

        // The whole transfer's time is bounded too, however steadily it goes.
        auto* deadline = new QTimer(q);
        deadline->setSingleShot(true);
        // Shared by the timer and the completion, which learns from it that the deadline and not
        // the network ended the transfer.
        auto timedOut = std::make_shared<bool>(false);
        const std::shared_ptr<BoundedFetch> started =
            BoundedFetch::start(std::move(request), [this, deadline, task, r, creds, progress, done, attempt,
                                                     out, timedOut](const BoundedFetch::Answer& answer) {
                // The attempt is over, so its timer goes first; a retry makes its own.
                deadline->deleteLater();
                if (task) task->setAbort({});
                // Tested before the retry decision, because an abort looks like a transport
                // failure and would otherwise be sent again.
                if (task && task->isCancelled()) return;
                const int status = answer.status;
                // No answer, or one that broke off: the transfer failed.
                const bool transport = answer.error != QNetworkReply::NoError && status < 400 &&
                                       !answer.tooLarge && !answer.sinkFailed;
                // Attempts count from 0: a 503 on attempts 0 and 1 is sent again, on attempt 2 it
                // goes on to serverError(). A 404 is not repeated, nor is a transfer cut off by
                // the deadline before a 5xx status.
                if ((transport && !*timedOut) || status >= 500) {
                    if (attempt < kMaxRetries) {
                        send(task, r, creds, progress, done, attempt + 1);
                        return;
                    }
                }
                Reply result;
                result.status = status;
                result.etag = answer.header("ETag");
                log(QStringLiteral("%1 %2: %3")
                        .arg(QString::fromLatin1(r.verb), r.objectKey, QString::number(status)));
                // An answer that is too large is reported before the status is looked at, and it
                // was not retried as a transport failure above.
                if (answer.tooLarge) {
                    done(clientError(KXOssError::NetworkError,
                                     QStringLiteral("the answer is larger than the program reads")),
                         result);
                    return;
                }
                // The move happens inside this condition and only for a complete answer below 300,
                // so an error document does not end up under the target's name.
                if (answer.sinkFailed ||
                    (out && status < 300 && !transport && !out->moveTo(r.downloadPath))) {
                    done(clientError(KXOssError::FileUnreadable,
                                     QStringLiteral("cannot write %1: %2").arg(r.downloadPath, out->error())),
                         result);
                    return;
                }
                if (transport) {
                    done(clientError(*timedOut ? KXOssError::TimedOut : KXOssError::NetworkError,
                                     answer.errorString),
                         result);
                    return;
                }
                // Redirects count as errors here too; whatever passes this point has a status
                // below 300.
                if (status >= 300) {
                    done(serverError(status, answer.body), result);
                    return;
                }
                // A download's content is in the file by now, so its reply carries no body.
                result.body = out ? QByteArray() : answer.body;
                done(std::nullopt, result);
            });
        // Neither the timer nor the task should keep a finished fetch alive, so both hold it
        // weakly.
        const std::weak_ptr<BoundedFetch> running = started;
        // The flag is set before the abort, so that the completion which follows reports TimedOut.
        // With q as context the connection ends when the uploader is destroyed.
        QObject::connect(deadline, &QTimer::timeout, q, [running, timedOut] {
            *timedOut = true;
            if (const std::shared_ptr<BoundedFetch> f = running.lock()) f->abort();
        });
        deadline->start(kResourceTimeoutMs);
        if (task)
            task->setAbort([running] {
                if (const std::shared_ptr<BoundedFetch> f = running.lock()) f->abort();
            });
    }

    // Credentials, then the request.
    void run(const KXOssTaskRef& task, const Request& r, StepProgress progress, Done done) {
        fetchCredentials(task, [this, task, r, progress, done](const std::optional<Credentials>& creds,
                                                               const KXOssError& error) {
            // Tested before the error, so a cancelled credential fetch is not reported as a
            // failure.
            if (task && task->isCancelled()) return;
            if (!creds) {
                done(error, {});
                return;
            }
            send(task, r, *creds, progress, done);
        });
    }

    void setUploading(const KXOssTaskRef& task) {
        QMutexLocker lock(&mutex);
        uploadingTask = task;
    }

    // The delegate-reporting put.
    void putForDelegate(Request r) {
        auto task = std::make_shared<KXOssTask>();
        setUploading(task);
        const QString key = r.objectKey;
        run(
            task, r,
            [this, task](qint64 sent, qint64 total) {
                // The delegate is looked up for each report, as it may have died since the last.
                // send() lets through positive totals only, so the division is defined.
                if (auto* dl = liveDelegate()) dl->d_uploadProgress(double(sent) / double(total));
            },
            [this, key](const std::optional<KXOssError>& error, const Reply&) {
                log(QStringLiteral("objectKey: %1").arg(key));
                KXAliyunOSSUploadDelegate* dl = liveDelegate();
                if (error) {
                    KXLogError(QStringLiteral("upload object failed, error: %1").arg(error->message));
                    // A copy of the error goes out through the delegate looked up just above; with
                    // no live delegate only the log line remains.
                    if (dl) dl->d_uploadFailed(*error);
                } else {
                    log(QStringLiteral("upload object success!"));
                    if (dl) dl->d_uploadSuccess();
                }
            });
    }

    // --- resumable upload: a chain of steps, each run when the previous succeeded ---
    struct Resumable {
        KXOssTaskRef task;
        QString path;
        QString key;
        // The UserDefaults key of the stored upload id. Empty until the credentials have arrived,
        // since it contains the bucket.
        QString recordKey;
        QString uploadId;
        qint64 size = 0;
        // Counts from 0, while the storage numbers parts from 1.
        int part = 0;
        // In part order: index i holds the tag of part i + 1.
        QStringList etags;
        // Fetched once and used for each request of the job.
        Credentials creds;
    };

    void resumableEnd(const std::shared_ptr<Resumable>& job, const std::optional<KXOssError>& error) {
        // A cancelled job reports nothing, but the record handling below still applies to it.
        KXAliyunOSSUploadDelegate* dl = job->task->isCancelled() ? nullptr : liveDelegate();
        UserDefaults& defaults = UserDefaults::standard();
        if (!error) {
            log(QStringLiteral("upload completed!"));
            // The upload id is used up after completion; keeping it would make the next upload of
            // this file try to continue a finished one.
            defaults.remove(job->recordKey);
            defaults.synchronize();
            if (dl) dl->d_uploadSuccess();
            return;
        }
        // The domain is compared too, because server errors carry HTTP statuses in the same code
        // field. Other errors keep the record, so the next call for the unchanged file uses the
        // upload id again.
        if (error->domain == QLatin1String(KXOssError::kClientDomain) &&
            error->code == KXOssError::CannotResume) {
            defaults.remove(job->recordKey);
            defaults.synchronize();
        }
        if (dl) dl->d_uploadFailed(*error);
    }

    void resumablePart(const std::shared_ptr<Resumable>& job) {
        const qint64 partSize = g_partSize.load();
        const qint64 offset = qint64(job->part) * partSize;
        // With parts of 1048576 bytes a file of 2621440 is sent at offsets 0, 1048576 and 2097152,
        // the last part having 524288 bytes; offset 3145728 is past the end and completes. An
        // empty file still sends one empty part, so that the completion has a part to list.
        if (offset >= job->size && !(job->size == 0 && job->part == 0)) {
            resumableComplete(job);
            return;
        }
        // Opened anew for each part, so no file handle stays open between requests and only one
        // part is read into memory.
        QFile file(job->path);
        if (!file.open(QIODevice::ReadOnly) || !file.seek(offset)) {
            resumableEnd(job, clientError(KXOssError::FileUnreadable,
                                          QStringLiteral("cannot read %1").arg(job->path)));
            return;
        }
        Request r;
        r.verb = "PUT";
        r.objectKey = job->key;
        // partNumber stands before uploadId because the signature needs the names sorted.
        r.subresources = {{QStringLiteral("partNumber"), QString::number(job->part + 1)},
                          {QStringLiteral("uploadId"), job->uploadId}};
        r.contentType = QStringLiteral("application/octet-stream");
        r.data = file.read(partSize);
        send(
            job->task, r, job->creds,
            [this, job, offset](qint64 sent, qint64) {
                // Counts the whole file: 524288 bytes sent of the second part make (1048576 +
                // 524288) / 2621440 = 0.6. An empty file gets no report.
                if (auto* dl = liveDelegate(); dl && job->size > 0)
                    dl->d_uploadProgress(double(offset + sent) / double(job->size));
            },
            [this, job](const std::optional<KXOssError>& error, const Reply& reply) {
                if (error) {
                    // The storage forgot the upload: it cannot be resumed.
                    if (error->serverCode == QLatin1String("NoSuchUpload"))
                        resumableEnd(job, clientError(KXOssError::CannotResume,
                                                      QStringLiteral("the upload cannot be resumed")));
                    else
                        resumableEnd(job, error);
                    return;
                }
                // Added before the counter moves on, which keeps tags and part numbers in step.
                job->etags.append(QString::fromLatin1(reply.etag));
                ++job->part;
                resumablePart(job);
            });
    }

    void resumableComplete(const std::shared_ptr<Resumable>& job) {
        QByteArray xml = "<CompleteMultipartUpload>";
        // The list follows the order of sending, so part numbers rise. The tags are escaped
        // because an ETag normally contains quotation marks.
        for (int i = 0; i < job->etags.size(); ++i)
            xml += "<Part><PartNumber>" + QByteArray::number(i + 1) + "</PartNumber><ETag>" +
                   job->etags.at(i).toHtmlEscaped().toUtf8() + "</ETag></Part>";
        xml += "</CompleteMultipartUpload>";
        Request r;
        r.verb = "POST";
        r.objectKey = job->key;
        r.subresources = {{QStringLiteral("uploadId"), job->uploadId}};
        r.contentType = QStringLiteral("application/xml");
        r.data = xml;
        // On success the empty error is passed on, and resumableEnd() takes that as completion.
        send(job->task, r, job->creds, {}, [this, job](const std::optional<KXOssError>& error, const Reply&) {
            if (error && error->serverCode == QLatin1String("NoSuchUpload"))
                resumableEnd(job, clientError(KXOssError::CannotResume,
                                              QStringLiteral("the upload cannot be resumed")));
            else
                resumableEnd(job, error);
        });
    }
};

// Private calls back through q for logging and as the parent of its timers, so q has to be set
// before the first use.
KXAliyunOSSUpload::KXAliyunOSSUpload() : d(std::make_unique<Private>()) {
    d->q = this;
}

// Defined here, where Private is a complete type, as unique_ptr needs for its deletion.
KXAliyunOSSUpload::~KXAliyunOSSUpload() = default;

KXAliyunOSSUpload& KXAliyunOSSUpload::aliyunInit() {
    // Created once by the static initialiser and not deleted, so requests still running do not
    // lose it at exit.
    static KXAliyunOSSUpload* shared = [] {
        auto* uploader = new KXAliyunOSSUpload();
        uploader->m_openLog(true);
        // Timers get the uploader as parent and are made on the main thread; a parent must live in
        // the same thread as its child.
        if (QCoreApplication::instance() && !Dispatch::isMainThread())
            uploader->moveToThread(QCoreApplication::instance()->thread());
        return uploader;
    }();
    return *shared;
}

KXOssTaskRef KXAliyunOSSUpload::put(const KXOssPut& put, const QObject* context, OssProgressBlock progress,
                                    VoidBlock success, OssFailBlock fail) {
    auto task = std::make_shared<KXOssTask>();
    // Registered before the hop to the main thread, so m_cancelTask() reaches this upload as soon
    // as put() returns.
    d->setUploading(task);
    auto guard = std::make_shared<Guard>(context);
    Request r;
    r.verb = "PUT";
    r.objectKey = put.objectKey;
    r.filePath = put.filePath;
    r.data = put.data;
    // Must be settled before sending, as the content type is part of the signature.
    r.contentType = put.contentType.isEmpty() ? contentTypeFor(put.objectKey) : put.contentType;
    Dispatch::runOnMain([this, task, guard, r, progress, success, fail] {
        auto last = std::make_shared<qint64>(0);
        d->run(
            task, r,
            [guard, progress, last](qint64 sent, qint64 total) {
                // The difference from the last report: sent values of 100 and 250 give steps of
                // 100 and 150. After a retry that begins at 80 the step is -170, so the steps
                // still add up to sent.
                const qint64 step = sent - *last;
                *last = sent;
                if (progress && guard->alive()) progress(step, sent, total);
            },
            [guard, success, fail, task](const std::optional<KXOssError>& error, const Reply&) {
                // With the task cancelled or the context gone, neither success nor fail runs.
                if (task->isCancelled() || !guard->alive()) return;
                if (error) {
                    if (fail) fail(*error);
                } else if (success) {
                    success();
                }
            });
    });
    return task;
}

KXOssTaskRef KXAliyunOSSUpload::uploadFileAsyncWithFilePath(const QString& filePath,
                                                            const QString& uploadPath,
                                                            OssProgressBlock progressBlock,
                                                            VoidBlock successBlock, OssFailBlock failBlock,
                                                            const QObject* context) {
    KXOssPut request;
    request.filePath = filePath;
    request.objectKey = uploadPath;
    return put(request, context, std::move(progressBlock), std::move(successBlock), std::move(failBlock));
}

void KXAliyunOSSUpload::fetchSettings(const QObject* context, BoolBlock done) {
    auto guard = std::make_shared<Guard>(context);
    Dispatch::runOnMain([this, guard, done] {
        // No task is passed, so this fetch cannot be cancelled. The settings are stored before
        // done(true) is called.
        d->fetchCredentials(nullptr,
                            [guard, done](const std::optional<Credentials>& creds, const KXOssError&) {
                                if (done && guard->alive()) done(creds.has_value());
                            });
    });
}

void KXAliyunOSSUpload::m_openLog(bool on) {
    m_logOn = on;
}

void KXAliyunOSSUpload::setDelegate(KXAliyunOSSUploadDelegate* delegate, QObject* guard) {
    // The three fields change under one lock, so liveDelegate() does not pair a new delegate with
    // an old guard. Without a guard the delegate must stay valid until it is replaced.
    QMutexLocker lock(&d->mutex);
    d->delegate = delegate;
    d->delegateGuarded = guard != nullptr;
    d->delegateGuard = guard;
}

void KXAliyunOSSUpload::m_uploadFileAsyncWithData(const QByteArray& data, const QString& uploadPath) {
    Request r;
    r.verb = "PUT";
    r.objectKey = uploadPath;
    r.data = data;
    r.contentType = contentTypeFor(uploadPath);
    // The request is copied into the closure, so the caller's bytes need not outlive this call.
    Dispatch::runOnMain([this, r] { d->putForDelegate(r); });
}

void KXAliyunOSSUpload::m_uploadFileAsyncWithPath(const QString& path, const QString& uploadPath) {
    Request r;
    r.verb = "PUT";
    r.objectKey = uploadPath;
    // Only the path is kept; the file is read while it is sent and has to stay in place until the
    // result arrives.
    r.filePath = path;
    r.contentType = contentTypeFor(uploadPath);
    Dispatch::runOnMain([this, r] { d->putForDelegate(r); });
}

void KXAliyunOSSUpload::m_resumableUploadBigFileWithPath(const QString& path, const QString& uploadPath) {
    auto job = std::make_shared<Private::Resumable>();
    job->task = std::make_shared<KXOssTask>();
    job->path = path;
    job->key = uploadPath;
    // Registered at once, so the job can be cancelled while it is still fetching credentials.
    d->setUploading(job->task);
    Dispatch::runOnMain([this, job] {
        const QFileInfo info(job->path);
        // Checked before credentials are fetched. No record key exists yet, and this error does
        // not make resumableEnd() use one.
        if (!info.isFile()) {
            d->resumableEnd(job, clientError(KXOssError::FileUnreadable,
                                             QStringLiteral("cannot read %1").arg(job->path)));
            return;
        }
        job->size = info.size();
        d->fetchCredentials(job->task, [this, job](const std::optional<Credentials>& creds,
                                                   const KXOssError& error) {
            if (job->task->isCancelled()) return;
            if (!creds) {
                d->resumableEnd(job, error);
                return;
            }
            job->creds = *creds;
            const QString bucket = Json::toText(
                KXUserCenterConfig::sharedKXUserCenterConfig().OSS_InfoD().value(QStringLiteral("bucket")));
            // Possible only now, because the bucket comes with the settings that the credential
            // fetch has just stored.
            job->recordKey = resumableRecordKey(bucket, job->key, job->path);
            job->uploadId = UserDefaults::standard().string(job->recordKey);
            // A stored id skips the start request. The job's part counter is still 0, so parts are
            // sent again from number 1 under the same upload id.
            if (!job->uploadId.isEmpty()) {
                d->log(QStringLiteral("An resumable task for uploadid: %1").arg(job->uploadId));
                d->resumablePart(job);
                return;
            }
            Request start;
            start.verb = "POST";
            start.objectKey = job->key;
            // The empty value yields the bare name "uploads", which asks the storage to begin a
            // multipart upload.
            start.subresources = {{QStringLiteral("uploads"), QString()}};
            start.contentType = QStringLiteral("application/octet-stream");
            d->send(job->task, start, job->creds, {},
                    [this, job](const std::optional<KXOssError>& failed, const Reply& reply) {
                        if (failed) {
                            d->resumableEnd(job, failed);
                            return;
                        }
                        // Without an id no part can be addressed, so an answer lacking one ends
                        // the job even though the request succeeded.
                        job->uploadId = xmlValue(reply.body, QStringLiteral("UploadId"));
                        if (job->uploadId.isEmpty()) {
                            d->resumableEnd(job, clientError(KXOssError::NoUploadId,
                                                             QStringLiteral("Can't get an upload id")));
                            return;
                        }
                        // Stored before the first part goes out, so an upload interrupted from
                        // then on is found by the next call.
                        UserDefaults::standard().setValue(job->recordKey, job->uploadId);
                        UserDefaults::standard().synchronize();
                        d->resumablePart(job);
                    });
        });
    });
}

void KXAliyunOSSUpload::m_getFileAsyncWithOssPath(const QString& ossPath, const QString& toPath,
                                                  VoidBlock success, OssFailBlock failBlock) {
    auto task = std::make_shared<KXOssTask>();
    {
        QMutexLocker lock(&d->mutex);
        // Kept apart from the uploading task, so m_cancelTask() leaves downloads running.
        d->downloadingTask = task;
    }
    Request r;
    r.verb = "GET";
    r.objectKey = ossPath;
    r.downloadPath = toPath;
    Dispatch::runOnMain([this, task, r, success, failBlock] {
        d->run(
            task, r,
            [this](qint64 got, qint64 total) {
                // Progress of a download goes to the delegate's upload method, while its result
                // goes to the two blocks.
                if (auto* dl = d->liveDelegate()) dl->d_uploadProgress(double(got) / double(total));
            },
            [success, failBlock](const std::optional<KXOssError>& error, const Reply&) {
                if (error) {
                    if (failBlock) failBlock(*error);
                } else if (success) {
                    success();
                }
            });
    });
}

void KXAliyunOSSUpload::m_cancelTask() {
    // The reference taken here keeps the task alive even if a new upload replaces it meanwhile.
    if (KXOssTaskRef task = uploadingTask()) task->cancel();
}

KXOssTaskRef KXAliyunOSSUpload::uploadingTask() const {
    QMutexLocker lock(&d->mutex);
    return d->uploadingTask;
}

QString KXAliyunOSSUpload::resumableRecordKey(const QString& bucket, const QString& objectKey,
                                              const QString& path) {
    const QFileInfo info(path);
    // The modification time is part of the key, so a file changed since the interruption gets a
    // new key and starts a new upload instead of mixing old and new parts.
    return QStringLiteral("%1-%2-%3-%4")
        .arg(bucket, objectKey, info.absoluteFilePath(),
             info.lastModified().toUTC().toString(Qt::ISODateWithMs));
}

void KXAliyunOSSUpload::setPartSize(qint64 bytes) {
    // Zero would keep the part loop at offset 0 for ever, so values that are not positive are
    // ignored.
    if (bytes > 0) g_partSize = bytes;
}

std::optional<QVariantMap> KXAliyunOSSUpload::settingsFromTokenAnswer(const QVariantMap& answer) {
    // As in the credential fetch, an answer without "errcode" counts as failed, not as a success.
    if (Json::toInt(answer.value(QStringLiteral("errcode")), -1) != 0) return std::nullopt;
    const QVariantMap payload = answer.value(QStringLiteral("quorvel_data")).toMap();
    // The ciphertext and the key that opens it come in the same payload; a failed decryption gives
    // nothing.
    const std::optional<QString> plain =
        KXAESCrypt::AES128DecryptWithCiphertext(Json::toText(payload.value(QStringLiteral("oss_info"))),
                                                Json::toText(payload.value(QStringLiteral("secret_key"))));
    if (!plain) return std::nullopt;
    const QVariant settings = Json::parse(plain->toUtf8());
    // Also catches text that decrypted but does not parse, since that yields no map.
    if (settings.typeId() != QMetaType::QVariantMap) return std::nullopt;
    // Every value of the settings is text.
    QVariantMap texts;
    const QVariantMap map = settings.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) texts.insert(it.key(), Json::toText(it.value()));
    return texts;
}
