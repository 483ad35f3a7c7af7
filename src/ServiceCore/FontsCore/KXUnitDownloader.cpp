#include "ServiceCore/FontsCore/KXUnitDownloader.h"

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Fetch/ContentDisposition.h"
#include "Platform/Fetch/ReplySizeLimit.h"
#include "Platform/Paths/KXPaths.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/NetCore/KXHTTPREQUEST.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QTemporaryFile>
#include <QUrl>
#include <utility>

namespace {

// The same bound as the transport's packages: far above any real file.
constexpr qint64 kMaxBytes = KXHTTPREQUEST::kPackageMaxBytes;
constexpr qsizetype kChunk = 256 * 1024;
// A name taken this often over is given up on rather than tried for ever.
constexpr int kMaxNameAttempts = 1000;

// The serial queue every unit download is started and carried out on; its
// thread keeps the network manager these downloads share.
Dispatch::SerialQueue& fontsQueue() {
    static Dispatch::SerialQueue queue(QStringLiteral("KXUnitDownloader"));
    return queue;
}

// The queue thread's own manager (a manager serves the thread it lives on).
QNetworkAccessManager* queueNetworkManager() {
    static QNetworkAccessManager* manager = [] {
        auto* m = new QNetworkAccessManager(fontsQueue().context());
        m->setAutoDeleteReplies(false);
        return m;
    }();
    return manager;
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

// One transfer, on the queue's thread: the answer goes chunk by chunk into a
// hidden temporary file in Documents, which takes its final name only once
// the transfer is complete. Deletes itself after its one end.
class UnitTransfer : public QObject {
  public:
    using Ended = std::function<void(const QString& path, const QVariantMap& error)>;

    UnitTransfer(QString url, ProgressBlock percent, Ended ended)
        : m_url(std::move(url)), m_percent(std::move(percent)), m_ended(std::move(ended)) {}

    void start() {
        // A file:// (or other) address would copy a local file into Documents.
        const QString scheme = QUrl(m_url).scheme().toLower();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
            return end({},
                       errorInfo(int(QNetworkReply::ProtocolUnknownError),
                                 QStringLiteral("Only http and https addresses are downloaded"), m_url, 0));
        QNetworkRequest request{QUrl(m_url)};
        request.setTransferTimeout(KXUnitDownloader::kTimeoutMs);
        // Counted as written: never held compressed out of count.
        ReplySizeLimit::askUncompressed(request);
        m_reply = queueNetworkManager()->get(request);
        m_reply->setReadBufferSize(kChunk);
        connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] {
            if (ReplySizeLimit::announcedLength(m_reply) > kMaxBytes) stopTooLarge();
        });
        connect(m_reply, &QNetworkReply::readyRead, this, [this] {
            if (!writeAvailable()) m_reply->abort();
        });
        connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
            if (m_percent && status() < 400) m_percent(double(float(received)));
        });
        connect(m_reply, &QNetworkReply::finished, this, &UnitTransfer::finished);
    }

  private:
    int status() const { return m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); }

    void stopTooLarge() {
        if (!m_localError.isEmpty()) return;
        m_tooLarge = true;
        m_localError = QStringLiteral("The answer is larger than %1 bytes").arg(kMaxBytes);
        KXLogWarn(QStringLiteral("download of %1 refused: larger than %2 bytes")
                      .arg(m_reply->url().toDisplayString(QUrl::RemoveQuery | QUrl::RemoveUserInfo))
                      .arg(kMaxBytes));
        m_reply->abort();
    }

    bool openFile() {
        if (m_file) return true;
        const QString folder = KXPaths::ensureDir(KXPaths::documentsDir());
        m_file = std::make_unique<QTemporaryFile>(folder + QStringLiteral("/.velvo-download-XXXXXX"));
        if (!m_file->open()) {
            m_localError = QStringLiteral("Cannot write in %1: %2").arg(folder, m_file->errorString());
            return false;
        }
        return true;
    }

    // Every byte counts towards the bound, an error page's too.
    bool writeAvailable() {
        if (!m_localError.isEmpty()) return false;
        if (status() >= 400) {
            m_received += m_reply->readAll().size();
            if (m_received > kMaxBytes) stopTooLarge();
            return m_localError.isEmpty();
        }
        if (!openFile()) return false;
        if (m_buffer.isEmpty()) m_buffer.resize(kChunk);
        while (m_reply->bytesAvailable() > 0) {
            const qint64 n = m_reply->read(m_buffer.data(), m_buffer.size());
            if (n <= 0) break;
            m_received += n;
            if (m_received > kMaxBytes) {
                stopTooLarge();
                return false;
            }
            if (m_file->write(m_buffer.constData(), n) != n) {
                m_localError =
                    QStringLiteral("Cannot write %1: %2").arg(m_file->fileName(), m_file->errorString());
                return false;
            }
            m_written += n;
        }
        return true;
    }

    // Why nothing is kept, or an empty dictionary.
    QVariantMap failure() {
        const int code = status();
        if (m_tooLarge) return errorInfo(KXHTTPError::TooLarge, m_localError, m_url, code);
        if (!m_localError.isEmpty())
            return errorInfo(int(QNetworkReply::UnknownContentError), m_localError, m_url, code);
        if (m_reply->error() != QNetworkReply::NoError) {
            QString text = m_reply->errorString();
            // Nothing cancels these downloads: an abort is the time-out's.
            if (m_reply->error() == QNetworkReply::OperationCanceledError ||
                m_reply->error() == QNetworkReply::TimeoutError)
                text = QStringLiteral("The request timed out.");
            return errorInfo(int(m_reply->error()), text, m_url, code);
        }
        if (code >= 400 || (code > 0 && code < 200))
            return errorInfo(KXHTTPError::BadStatus,
                             QStringLiteral("Request failed: HTTP status %1").arg(code), m_url, code);
        if (!writeAvailable() || !openFile())
            return errorInfo(int(QNetworkReply::UnknownContentError), m_localError, m_url, code);
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && m_written < length.toLongLong())
            return errorInfo(int(QNetworkReply::RemoteHostClosedError),
                             QStringLiteral("Connection closed after %1 of %2 bytes")
                                 .arg(m_written)
                                 .arg(length.toLongLong()),
                             m_url, code);
        return {};
    }

    // Gives the complete file its name beside whatever Documents holds: the
    // rename never replaces a file, so a taken name moves on to the next.
    QString moveIntoPlace() {
        m_file->close();
        const QString name = KXHTTPREQUEST::safeFileName(
            ContentDisposition::fileName(m_reply->rawHeader(QByteArrayLiteral("Content-Disposition"))),
            m_url);
        const QString folder = QFileInfo(m_file->fileName()).absolutePath();
        for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
            const QString path = folder + '/' + candidateName(name, attempt);
            if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) continue;
            if (QFile::rename(m_file->fileName(), path)) {
                m_file->setAutoRemove(false);
                return path;
            }
            if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
                m_localError = QStringLiteral("Cannot write %1: %2").arg(path, m_file->errorString());
                return {};
            }
        }
        m_localError = QStringLiteral("No free name for %1 in %2").arg(name, folder);
        return {};
    }

    void finished() {
        m_reply->deleteLater();
        QVariantMap error = failure();
        QString path;
        if (error.isEmpty()) {
            path = moveIntoPlace();
            if (path.isEmpty())
                error = errorInfo(int(QNetworkReply::UnknownContentError), m_localError, m_url, status());
        }
        m_file.reset();  // removes a file that was not kept
        end(path, error);
    }

    void end(const QString& path, const QVariantMap& error) {
        m_ended(path, error);
        deleteLater();
    }

    QString m_url;
    ProgressBlock m_percent;
    Ended m_ended;
    QNetworkReply* m_reply = nullptr;
    std::unique_ptr<QTemporaryFile> m_file;
    QString m_localError;
    QByteArray m_buffer;
    qint64 m_received = 0;
    qint64 m_written = 0;
    bool m_tooLarge = false;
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
        (new UnitTransfer(url, std::move(progress), std::move(ended)))->start();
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
