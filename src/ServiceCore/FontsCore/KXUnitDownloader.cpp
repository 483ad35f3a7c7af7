#include "ServiceCore/FontsCore/KXUnitDownloader.h"

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Fetch/BoundedFetch.h"
#include "Platform/Fetch/ContentDisposition.h"
#include "Platform/Fetch/FileSink.h"
#include "Platform/Paths/KXPaths.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/NetCore/KXHTTPREQUEST.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkReply>
#include <QSet>
#include <QUrl>
#include <utility>

namespace {

// The same bound as the transport's packages: far above any real file.
constexpr qint64 kMaxBytes = KXHTTPREQUEST::kPackageMaxBytes;
// A name taken this often over is given up on rather than tried for ever.
constexpr int kMaxNameAttempts = 1000;

// The serial queue every unit download is started and ended on.
Dispatch::SerialQueue& fontsQueue() {
    static Dispatch::SerialQueue queue(QStringLiteral("KXUnitDownloader"));
    return queue;
}

// The error dictionary the transport's downloads hand to their fail blocks.
QVariantMap errorInfo(int code, const QString& description, const QString& url, int status) {
    QVariantMap info{{QStringLiteral("localizedDescription"), description},
                     {QStringLiteral("code"), code},
                     {QStringLiteral("url"), url}};
    if (status > 0) info.insert(QStringLiteral("statusCode"), status);
    return info;
}

// "name (n).suffix" for the n-th try, the name itself for the first.
QString candidateName(const QString& name, int attempt) {
    if (attempt == 0) return name;
    const QFileInfo info(name);
    const QString suffix = info.suffix();
    const QString base =
        suffix.isEmpty() || info.completeBaseName().isEmpty() ? name : info.completeBaseName();
    const QString numbered = QStringLiteral("%1 (%2)").arg(base).arg(attempt);
    return base == name ? numbered : numbered + '.' + suffix;
}

}  // namespace

struct KXUnitDownloader::Private {
    mutable QMutex mutex;
    QSet<QString> operations;
    QSet<QString> downLoadTaskA;

    void forget(const QString& url) {
        QMutexLocker lock(&mutex);
        operations.remove(url);
        downLoadTaskA.remove(url);
    }
    void started(const QString& url) {
        QMutexLocker lock(&mutex);
        downLoadTaskA.insert(url);
    }
};

namespace {

// One transfer: the answer is written where it arrives, on the network
// thread, into a hidden temporary file in Documents, which takes its final
// name on the queue's thread only once the transfer is complete. The bound
// counts every decoded byte, an error page's too.
class UnitTransfer : public std::enable_shared_from_this<UnitTransfer> {
  public:
    using Ended = std::function<void(const QString& path, const QVariantMap& error)>;

    UnitTransfer(QString url, ProgressBlock percent, Ended ended)
        : m_url(std::move(url)), m_percent(std::move(percent)), m_ended(std::move(ended)) {}

    void start() {
        // A file:// (or other) address would copy a local file into Documents.
        const QString scheme = QUrl(m_url).scheme().toLower();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
            return m_ended(
                {}, errorInfo(int(QNetworkReply::ProtocolUnknownError),
                              QStringLiteral("Only http and https addresses are downloaded"), m_url, 0));
        m_sink = std::make_shared<FileSink>(KXPaths::ensureDir(KXPaths::documentsDir()) + '/');
        BoundedFetch::Request request;
        request.url = QUrl(m_url);
        request.maxBytes = kMaxBytes;
        request.idleTimeoutMs = KXUnitDownloader::kTimeoutMs;
        request.sink = m_sink;
        if (m_percent)
            request.downloadProgress = [percent = m_percent](qint64 received, qint64) {
                percent(double(float(received)));
            };
        // The end's file work goes back to the queue: done runs on the main thread.
        BoundedFetch::start(std::move(request),
                            [self = shared_from_this()](const BoundedFetch::Answer& answer) {
                                fontsQueue().async([self, answer] { self->finished(answer); });
                            });
    }

  private:
    // Why nothing is kept, or an empty dictionary.
    QVariantMap failure(const BoundedFetch::Answer& answer) const {
        const int code = answer.status;
        if (answer.tooLarge) {
            KXLogWarn(QStringLiteral("download of %1 refused: larger than %2 bytes")
                          .arg(answer.url.toDisplayString(QUrl::RemoveQuery | QUrl::RemoveUserInfo))
                          .arg(kMaxBytes));
            return errorInfo(KXHTTPError::TooLarge,
                             QStringLiteral("The answer is larger than %1 bytes").arg(kMaxBytes), m_url,
                             code);
        }
        if (answer.sinkFailed)
            return errorInfo(
                int(QNetworkReply::UnknownContentError),
                QStringLiteral("Cannot write in %1: %2").arg(KXPaths::documentsDir(), m_sink->error()), m_url,
                code);
        // Nothing cancels these downloads: a cancel is the time-out's.
        if (answer.timedOut)
            return errorInfo(int(answer.error), QStringLiteral("The request timed out."), m_url, code);
        if (answer.error != QNetworkReply::NoError)
            return errorInfo(int(answer.error), answer.errorString, m_url, code);
        if (code >= 400 || (code > 0 && code < 200))
            return errorInfo(KXHTTPError::BadStatus,
                             QStringLiteral("Request failed: HTTP status %1").arg(code), m_url, code);
        return {};
    }

    // Gives the complete file its name beside whatever Documents holds: the
    // move never replaces a file, so a taken name moves on to the next.
    QString moveIntoPlace(const BoundedFetch::Answer& answer) {
        const QString name = KXHTTPREQUEST::safeFileName(
            ContentDisposition::fileName(answer.header(QByteArrayLiteral("Content-Disposition"))), m_url);
        const QString folder = QDir(KXPaths::documentsDir()).absolutePath();
        for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
            const QString path = folder + '/' + candidateName(name, attempt);
            bool taken = false;
            if (m_sink->moveToNew(path, &taken)) return path;
            if (!taken) {
                m_localError = QStringLiteral("Cannot write %1: %2").arg(path, m_sink->error());
                return {};
            }
        }
        m_localError = QStringLiteral("No free name for %1 in %2").arg(name, folder);
        return {};
    }

    void finished(const BoundedFetch::Answer& answer) {
        QVariantMap error = failure(answer);
        QString path;
        if (error.isEmpty()) {
            path = moveIntoPlace(answer);
            if (path.isEmpty())
                error =
                    errorInfo(int(QNetworkReply::UnknownContentError), m_localError, m_url, answer.status);
        }
        m_sink->discard();  // what was not kept
        m_ended(path, error);
    }

    QString m_url;
    ProgressBlock m_percent;
    Ended m_ended;
    std::shared_ptr<FileSink> m_sink;
    QString m_localError;
};

}  // namespace

KXUnitDownloader::KXUnitDownloader() : d(std::make_shared<Private>()) {}

KXUnitDownloader::~KXUnitDownloader() = default;

void KXUnitDownloader::downloadWithUrlD(const QVariantMap& dataD, ProgressBlock percent, DictBlock sucess,
                                        DictBlock fail) {
    const QString url = dataD.value(QStringLiteral("data_download")).toString();
    {
        // Checked and claimed in one step: of two callers racing for one address one wins.
        QMutexLocker lock(&d->mutex);
        if (d->operations.contains(url)) return;
        d->operations.insert(url);
    }
    auto onMain = [](auto block) {
        return [block = std::move(block)](auto value) {
            if (block) Dispatch::runOnMain([block, value] { block(value); });
        };
    };
    auto progress = onMain(std::move(percent));
    auto ended = [state = d, url, sucess = onMain(std::move(sucess)), fail = onMain(std::move(fail))](
                     const QString& path, const QVariantMap& error) {
        state->forget(url);
        if (error.isEmpty())
            sucess(QVariantMap{{QStringLiteral("path"), path}});
        else
            fail(error);
    };
    // The transfer outlives this downloader if need be: it holds the tables.
    fontsQueue().async([state = d, url, progress = std::move(progress), ended = std::move(ended)]() mutable {
        state->started(url);
        std::make_shared<UnitTransfer>(url, std::move(progress), std::move(ended))->start();
    });
}

QStringList KXUnitDownloader::operations() const {
    QMutexLocker lock(&d->mutex);
    return d->operations.values();
}

QStringList KXUnitDownloader::downLoadTaskA() const {
    QMutexLocker lock(&d->mutex);
    return d->downLoadTaskA.values();
}
