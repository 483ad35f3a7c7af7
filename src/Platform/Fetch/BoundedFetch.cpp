/*
 * Fetches HTTP and HTTPS answers on one network thread, holds each decoded body to a byte bound
 * and hands the result to the main thread. A request is posted to the scheduler, which queues it
 * by scheme, host and port; its transfer then opens a socket, sends, and passes what it reads
 * through a line and chunk parser, an optional decoder and the bound check into memory or a sink.
 * Success and failure alike leave through one function that posts the answer and frees the host's
 * place. The handle's transfer pointer is touched on the network thread only, so stopping and
 * suspending are posted there as well.
 */
#include "Platform/Fetch/BoundedFetch.h"

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Fetch/FetchArrivals.h"

#include <zlib.h>
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QSemaphore>
#include <QSslSocket>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <algorithm>

namespace {

// The socket holds at most this much unread, and the body grows by at most
// this much (decoded) between two checks of the bound.
constexpr qint64 kReadStep = 64 * 1024;
constexpr qsizetype kMaxLine = 16 * 1024;          // a status, header or chunk-size line
constexpr qsizetype kMaxHeaderBytes = 256 * 1024;  // all header lines of one answer
constexpr int kMaxRedirects = 20;
// The start of an error page kept while the body is streamed elsewhere.
constexpr qint64 kMaxErrorPage = 64 * 1024;
// Transfers at once per host; the platform's network manager keeps to the same.
constexpr int kConnectionsPerHost = 6;
// Of those, pictures at once: the rest stay for the service and font archives.
constexpr int kPicturesPerHost = 4;

// The key that the per-host limits count by. The default port is filled in, so an https URL
// without a port and one that names 443 share the same places, while http to the same host is
// counted apart.
QString hostKey(const QUrl& url) {
    return url.scheme().toLower() + QLatin1Char('|') + url.host().toLower() + QLatin1Char('|') +
           QString::number(
               url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80));
}

// The code QNetworkReply gives an HTTP error status.
QNetworkReply::NetworkError statusError(int status) {
    switch (status) {
        case 400:
        case 418:
            return QNetworkReply::ProtocolInvalidOperationError;
        case 401:
            return QNetworkReply::AuthenticationRequiredError;
        case 403:
            return QNetworkReply::ContentAccessDenied;
        case 404:
            return QNetworkReply::ContentNotFoundError;
        case 405:
            return QNetworkReply::ContentOperationNotPermittedError;
        case 407:
            return QNetworkReply::ProxyAuthenticationRequiredError;
        case 409:
            return QNetworkReply::ContentConflictError;
        case 410:
            return QNetworkReply::ContentGoneError;
        case 500:
            return QNetworkReply::InternalServerError;
        case 501:
            return QNetworkReply::OperationNotImplementedError;
        case 503:
            return QNetworkReply::ServiceUnavailableError;
        default:
            // Statuses without a case of their own fall in two groups: 502 gives
            // UnknownServerError, 429 gives UnknownContentError.
            return status > 500 ? QNetworkReply::UnknownServerError : QNetworkReply::UnknownContentError;
    }
}

QNetworkReply::NetworkError socketError(QAbstractSocket::SocketError error) {
    switch (error) {
        case QAbstractSocket::ConnectionRefusedError:
            return QNetworkReply::ConnectionRefusedError;
        case QAbstractSocket::RemoteHostClosedError:
            return QNetworkReply::RemoteHostClosedError;
        case QAbstractSocket::HostNotFoundError:
            return QNetworkReply::HostNotFoundError;
        case QAbstractSocket::SocketTimeoutError:
            return QNetworkReply::TimeoutError;
        case QAbstractSocket::SslHandshakeFailedError:
            return QNetworkReply::SslHandshakeFailedError;
        case QAbstractSocket::ProxyConnectionRefusedError:
        case QAbstractSocket::ProxyConnectionClosedError:
        case QAbstractSocket::ProxyNotFoundError:
        case QAbstractSocket::ProxyProtocolError:
        case QAbstractSocket::ProxyConnectionTimeoutError:
        case QAbstractSocket::ProxyAuthenticationRequiredError:
            return QNetworkReply::UnknownProxyError;
        default:
            return QNetworkReply::UnknownNetworkError;
    }
}

// For the log: the query and the user info are left out, as they may carry keys or passwords.
QString displayUrl(const QUrl& url) {
    return url.toDisplayString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
}

}  // namespace

// One request on the network thread, through its redirects: connects, sends,
// reads and decodes the answer, and hands the result to the main thread.
class BoundedTransfer : public QObject {
  public:
    // Runs on the network thread, so the timers belong to it and m_transfer is set on the thread
    // that later reads it.
    BoundedTransfer(BoundedFetch::Request request, std::shared_ptr<BoundedFetch> owner, QObject* parent)
        : QObject(parent), m_request(std::move(request)), m_owner(std::move(owner)) {
        m_owner->m_transfer = this;
        m_idle.setSingleShot(true);
        connect(&m_idle, &QTimer::timeout, this, [this] {
            BoundedFetch::Answer answer =
                failure(QNetworkReply::OperationCanceledError, QStringLiteral("Operation canceled"));
            answer.timedOut = true;
            end(std::move(answer));
        });
        connect(&m_rate, &QTimer::timeout, this, [this] {
            // The timer repeats, and each window's end moves the mark to the bytes read so far.
            // With minBytes 1000, a mark of 5000 and 5800 bytes arrived, the window brought only
            // 800 and the transfer ends as timed out.
            if (m_arrived - std::exchange(m_arrivedAtMark, m_arrived) >= m_request.minBytes) return;
            BoundedFetch::Answer answer = failure(QNetworkReply::OperationCanceledError,
                                                  QStringLiteral("Too slow: fewer than %1 bytes in %2 s")
                                                      .arg(m_request.minBytes)
                                                      .arg(m_request.rateWindowMs / 1000.0));
            answer.timedOut = true;
            end(std::move(answer));
        });
    }

    ~BoundedTransfer() override {
        endInflate();
        delete m_bodyFile;
        // m_owner is still set only if end() never ran, as end() moves it away.
        if (m_owner) {
            // Never started or cut short by the end of the thread: the owner
            // is released on its own thread.
            m_owner->m_transfer = nullptr;
            Dispatch::onMain([owner = std::move(m_owner)] {});
        }
    }

    QString host() const { return hostKey(m_request.url); }
    bool isPicture() const { return m_request.picture; }
    bool hasEnded() const { return m_ended; }
    std::function<void()> ended;  // once, on this thread, after the answer went out

    // Runs once for the first request and again from redirect() for each further hop, so the
    // answer and the body counts are reset here. m_arrived and m_redirects are kept, as they span
    // the hops.
    void start() {
        m_started = true;
        m_answer = {};
        m_decoded = 0;
        m_received = 0;
        m_announced = -1;
        m_answer.url = m_request.url;
        const QString scheme = m_request.url.scheme().toLower();
        if (!m_request.url.isValid() || m_request.url.host().isEmpty() ||
            (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
            end(failure(QNetworkReply::ProtocolUnknownError,
                        QStringLiteral("Protocol \"%1\" is unknown").arg(scheme)));
            return;
        }
        const bool secure = scheme == QLatin1String("https");
        if (secure && !QSslSocket::supportsSsl()) {
            end(failure(QNetworkReply::ProtocolUnknownError, QStringLiteral("TLS is not available")));
            return;
        }
        m_socket = secure ? new QSslSocket(this) : new QTcpSocket(this);
        // What the kernel holds stays there until it is asked for.
        m_socket->setReadBufferSize(kReadStep);
        connect(m_socket, &QAbstractSocket::readyRead, this, &BoundedTransfer::readAvailable);
        connect(m_socket, &QAbstractSocket::disconnected, this, &BoundedTransfer::closedByServer);
        connect(m_socket, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
            // A close by the server is no error in itself: it is the regular end of a body without
            // a length. Both this signal and disconnected may report it, and m_ended stops the
            // second from counting.
            if (error == QAbstractSocket::RemoteHostClosedError) return closedByServer();
            end(failure(socketError(error), m_socket->errorString()));
        });
        // Started before the connection is, so that a host that never answers or a handshake that
        // hangs also runs into the timeouts.
        touchIdle();
        startRate();
        const quint16 port = quint16(m_request.url.port(secure ? 443 : 80));
        if (auto* ssl = qobject_cast<QSslSocket*>(m_socket)) {
            // For TLS the request waits for encrypted, not connected: at connected the handshake
            // has yet to be done.
            connect(ssl, &QSslSocket::encrypted, this, &BoundedTransfer::sendRequest);
            ssl->connectToHostEncrypted(m_request.url.host(), port);
        } else {
            connect(m_socket, &QAbstractSocket::connected, this, &BoundedTransfer::sendRequest);
            m_socket->connectToHost(m_request.url.host(), port);
        }
    }

    // Asked for from the main thread.
    void stop() { end(failure(QNetworkReply::OperationCanceledError, QStringLiteral("Operation canceled"))); }

    // Suspending stops the reading, not the connection: once the socket's buffer is full, the
    // server is held back by TCP. The timers stop too, or a paused transfer would be ended as idle
    // or slow.
    void setSuspended(bool suspended) {
        if (m_ended || m_suspended == suspended) return;
        m_suspended = suspended;
        if (suspended) {
            m_idle.stop();
            m_rate.stop();
            return;
        }
        // A transfer suspended in the queue still connects and sends when its turn comes;
        // m_suspended then keeps start() from arming the timers and readAvailable() from reading.
        if (!m_socket) return;  // not started yet
        touchIdle();
        startRate();
        // What arrived meanwhile is read now; a close seen meanwhile ends it.
        if (std::exchange(m_closedWhileSuspended, false))
            closedByServer();
        else
            readAvailable();
    }

  private:
    // An answer goes from StatusLine through Headers to Body, or for a chunked one round
    // ChunkSize, ChunkData and ChunkEnd until a chunk of size 0 leads to Trailers. An interim 1xx
    // answer goes back from Headers to StatusLine.
    enum class Stage { StatusLine, Headers, Body, ChunkSize, ChunkData, ChunkEnd, Trailers, Done };

    void sendRequest() {
        const QUrl& url = m_request.url;
        QByteArray target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
        // A request line needs a path: a URL that has only the query ?x=1 asks for /?x=1.
        if (target.isEmpty() || target.front() != '/') target.prepend('/');
        QByteArray host = url.host(QUrl::FullyEncoded).toUtf8();
        // QUrl gives an IPv6 host without its brackets, but the Host header needs them to tell the
        // address from a port.
        if (host.contains(':')) host = '[' + host + ']';
        const int defaultPort = url.scheme().toLower() == QLatin1String("https") ? 443 : 80;
        if (url.port() != -1 && url.port() != defaultPort) host += ':' + QByteArray::number(url.port());

        QByteArray head = m_request.method + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
        bool namesEncoding = false;
        for (const BoundedFetch::Header& h : m_request.headers) {
            namesEncoding |= h.first.compare("Accept-Encoding", Qt::CaseInsensitive) == 0;
            head += h.first + ": " + h.second + "\r\n";
        }
        // Unless the caller names an encoding, the server is asked for plain bytes. One that
        // compresses all the same is still decoded, see headersDone().
        if (!namesEncoding) head += "Accept-Encoding: identity\r\n";
        m_bodySize = 0;
        m_bodyQueued = 0;
        if (m_request.method != "GET" && m_request.method != "HEAD") {
            if (!m_request.bodyFile.isEmpty()) {
                // A 307 or 308 redirect sends the body again, so the file is opened anew and read
                // from its start.
                delete m_bodyFile;
                m_bodyFile = new QFile(m_request.bodyFile);
                if (!m_bodyFile->open(QIODevice::ReadOnly))
                    return end(failure(QNetworkReply::UnknownContentError,
                                       QStringLiteral("Cannot read %1: %2")
                                           .arg(m_request.bodyFile, m_bodyFile->errorString())));
                // The size is fixed here because Content-Length promises it: a file that grows
                // later is sent only up to this size, and one that shrinks ends the transfer in
                // sendBody().
                m_bodySize = m_bodyFile->size();
            } else {
                m_bodySize = m_request.body.size();
            }
            head += "Content-Length: " + QByteArray::number(m_bodySize) + "\r\n";
        }
        // One answer per connection: its end is always known.
        head += "Connection: close\r\n\r\n";
        m_socket->write(head);
        connect(m_socket, &QAbstractSocket::bytesWritten, this, &BoundedTransfer::sendBody);
        // The first step is queued by hand; after that bytesWritten calls for more as the socket
        // drains.
        sendBody();
        touchIdle();
    }

    // Keeps a step of the body queued on the socket until all is sent; a
    // file is read as it goes.
    void sendBody() {
        if (m_ended || !m_socket) return;
        if (m_bodySize > 0) {
            touchIdle();
            reportSent();
        }
        // A piece is added only while less than one step waits, so a large file is never held in
        // memory whole. A body of 150000 bytes goes out as 65536, 65536 and 18928.
        while (m_bodyQueued < m_bodySize && m_socket->bytesToWrite() < kReadStep) {
            const qint64 step = std::min(kReadStep, m_bodySize - m_bodyQueued);
            QByteArray piece;
            if (m_bodyFile) {
                piece = m_bodyFile->read(step);
                if (piece.isEmpty())
                    return end(
                        failure(QNetworkReply::UnknownContentError,
                                QStringLiteral("Cannot read %1: it ended early").arg(m_request.bodyFile)));
            } else {
                piece = m_request.body.mid(m_bodyQueued, step);
            }
            m_socket->write(piece);
            m_bodyQueued += piece.size();
        }
    }

    void reportSent() {
        // bytesToWrite also counts the request head. With 200 bytes of head waiting and none of
        // the body queued the difference is -200, which the clamp turns into 0.
        const qint64 sent = std::clamp(m_bodyQueued - m_socket->bytesToWrite(), qint64(0), m_bodySize);
        if (m_owner && m_owner->m_wantsUploadProgress) m_owner->progressed(true, sent, m_bodySize);
    }

    // Restarts the countdown, so the timeout measures the gap between two signs of life and not
    // the whole transfer. A timeout of 0 or less means none.
    void touchIdle() {
        if (m_request.idleTimeoutMs > 0 && !m_suspended) m_idle.start(m_request.idleTimeoutMs);
    }

    // A window starts afresh: what a suspended transfer did not read is not counted against it.
    void startRate() {
        if (m_request.rateWindowMs <= 0 || m_suspended) return;
        m_arrivedAtMark = m_arrived;
        m_rate.start(m_request.rateWindowMs);
    }

    void readAvailable() {
        if (m_ended || m_suspended) return;
        touchIdle();
        char buffer[kReadStep];
        // consume() may follow a redirect, which puts a new socket into m_socket. The changed
        // count ends this loop, as the new connection reads through its own signals.
        const int hop = m_redirects;
        while (!m_ended && hop == m_redirects) {
            const qint64 n = m_socket->read(buffer, sizeof buffer);
            if (n <= 0) break;
            m_arrived += n;
            consume(buffer, n);
        }
    }

    // The server closed: the end of a body that runs to the close, else a cut.
    void closedByServer() {
        if (m_ended) return;
        if (m_suspended) {
            m_closedWhileSuspended = true;
            return;
        }
        // Bytes may still wait in the socket when the close is reported, so they are read before
        // the answer is judged whole or cut.
        readAvailable();
        if (m_ended) return;
        // Only a body with neither a length nor chunks has m_remaining below 0, and only there
        // does the close mark a proper end. In any other stage something promised is missing.
        if (m_stage == Stage::Body && m_remaining < 0) return finishBody();
        end(failure(QNetworkReply::RemoteHostClosedError,
                    QStringLiteral("Connection closed before the whole answer arrived")));
    }

    void consume(const char* data, qint64 size) {
        qint64 at = 0;
        // A redirect drops the rest of its answer.
        const int hop = m_redirects;
        while (at < size && !m_ended && hop == m_redirects) {
            switch (m_stage) {
                case Stage::StatusLine:
                case Stage::Headers:
                case Stage::ChunkSize:
                case Stage::ChunkEnd:
                case Stage::Trailers: {
                    const char* start = data + at;
                    const char* newline = static_cast<const char*>(memchr(start, '\n', size_t(size - at)));
                    const qint64 take = newline ? (newline - start) + 1 : size - at;
                    // A line may be split over several reads, so its start is kept in m_line until
                    // the newline comes. The limits are checked before that, or a server that
                    // sends no newline could fill the memory.
                    m_line.append(start, take);
                    at += take;
                    m_headerBytes += take;
                    if (m_line.size() > kMaxLine || m_headerBytes > kMaxHeaderBytes)
                        return protocolFailure(QStringLiteral("an overlong line"));
                    if (newline) {
                        QByteArray line = std::exchange(m_line, {});
                        if (line.endsWith('\n')) line.chop(1);
                        if (line.endsWith('\r')) line.chop(1);
                        takeLine(line);
                    }
                    break;
                }
                case Stage::Body:
                case Stage::ChunkData: {
                    qint64 take = size - at;
                    // Takes no more than the body or chunk has left: with 100 bytes remaining and
                    // 300 read, 100 are body and the other 200 go to the next stage. At -1 all of
                    // it is body.
                    if (m_remaining >= 0) take = std::min(take, m_remaining);
                    // On false the transfer has ended and m_owner is gone, so the lines below must
                    // not run.
                    if (!addBody(data + at, take)) return;
                    at += take;
                    m_received += take;
                    // The count is of bytes as they came, before decoding, because Content-Length
                    // counts those too. An error page is not reported as progress.
                    if (m_answer.status < 400 && m_owner->m_wantsDownloadProgress)
                        m_owner->progressed(false, m_received, m_announced);
                    if (m_remaining >= 0) {
                        m_remaining -= take;
                        if (m_remaining == 0) {
                            if (m_stage == Stage::Body) return finishBody();
                            // A chunk's data is followed by a line end of its own, which must be
                            // taken before the next size is read.
                            m_stage = Stage::ChunkEnd;
                        }
                    }
                    break;
                }
                case Stage::Done:
                    return;  // anything after the answer is not ours
            }
        }
    }

    // Handles one complete line with its line end removed, and moves the stage on.
    void takeLine(const QByteArray& line) {
        switch (m_stage) {
            case Stage::StatusLine: {
                // "HTTP/1.1 200 OK"
                const QList<QByteArray> parts = line.split(' ');
                bool ok = false;
                const int status = parts.size() >= 2 ? parts[1].toInt(&ok) : 0;
                if (!line.startsWith("HTTP/") || !ok || status < 100 || status > 999)
                    return protocolFailure(QStringLiteral("no HTTP status"));
                m_answer.status = status;
                // Skips the version, the status and the two spaces round it: in the example 8 + 3
                // + 2 = 13, which leaves "OK". A line without a reason gives an empty one.
                m_reason = line.mid(parts[0].size() + parts[1].size() + 2);
                // Drops the headers of an interim answer, which must not mix with those of the
                // real one.
                m_answer.headers.clear();
                m_stage = Stage::Headers;
                return;
            }
            case Stage::Headers: {
                if (!line.isEmpty()) {
                    const qsizetype colon = line.indexOf(':');
                    // Refuses a line without a colon and one with nothing before it.
                    if (colon <= 0) return protocolFailure(QStringLiteral("a malformed header"));
                    m_answer.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
                    return;
                }
                return headersDone();
            }
            case Stage::ChunkSize: {
                m_headerBytes = 0;  // the limit is per line here
                const qsizetype extension = line.indexOf(';');
                // The size is hexadecimal and may carry an extension: "1a;x=y" announces 26 bytes.
                const QByteArray size = (extension < 0 ? line : line.left(extension)).trimmed();
                bool ok = false;
                const qint64 n = size.toLongLong(&ok, 16);
                if (!ok || n < 0) return protocolFailure(QStringLiteral("a malformed chunk"));
                if (n == 0) {
                    m_stage = Stage::Trailers;
                    return;
                }
                m_remaining = n;
                m_stage = Stage::ChunkData;
                return;
            }
            case Stage::ChunkEnd:
                if (!line.isEmpty()) return protocolFailure(QStringLiteral("a malformed chunk"));
                m_stage = Stage::ChunkSize;
                return;
            case Stage::Trailers:
                // Trailer lines are read and dropped until the empty one. Since the count was last
                // reset at the final chunk size, all of them together stay under kMaxHeaderBytes.
                if (line.isEmpty()) finishBody();
                return;
            default:
                return;
        }
    }

    // Decides by status and headers what follows: another answer, a redirect, no body at all, or a
    // body and how its end is found. The redirect is checked first, so that no decoder is set up
    // for an answer that is dropped.
    void headersDone() {
        const int status = m_answer.status;
        m_headerBytes = 0;
        if (status >= 100 && status < 200) {  // an interim answer; the real one follows
            m_stage = Stage::StatusLine;
            return;
        }
        if (m_request.followRedirects &&
            (status == 301 || status == 302 || status == 303 || status == 307 || status == 308)) {
            const QByteArray location = m_answer.header("Location");
            // A redirect status without a Location is delivered as an ordinary answer.
            if (!location.isEmpty()) return redirect(QUrl::fromEncoded(location));
        }
        const QByteArray encoding = m_answer.header("Content-Encoding").trimmed().toLower();
        // A body in any other encoding is kept as it came.
        if (encoding == "gzip" || encoding == "x-gzip" || encoding == "deflate") {
            m_inflating = true;
            // 32 + 15: a gzip or zlib header, whichever comes.
            if (inflateInit2(&m_zip, 32 + 15) != Z_OK) return protocolFailure(QStringLiteral("no decoder"));
        }
        const qint64 announced = m_answer.announcedLength();
        m_announced = announced;
        const bool chunked = m_answer.header("Transfer-Encoding").toLower().contains("chunked");
        if (status == 204 || status == 304 || (!chunked && announced == 0)) return finishBody();
        // Refuses before a byte of the body is read. For a compressed body the announced length
        // says nothing about the decoded size, and a chunked one has no length to go by; keep()
        // catches both as they grow.
        if (!m_inflating && !chunked && announced > m_request.maxBytes) return tooLarge();
        m_stage = chunked ? Stage::ChunkSize : Stage::Body;
        m_remaining = chunked ? 0 : announced;  // -1: up to the close
    }

    void redirect(const QUrl& location) {
        const QUrl target = m_request.url.resolved(location);
        const QString from = m_request.url.scheme().toLower();
        const QString to = target.scheme().toLower();
        // The raised count also tells the loops in consume() and readAvailable() that the answer
        // they were reading is over, so it must come before start(). Twenty redirects are
        // followed; the twenty-first fails.
        if (++m_redirects > kMaxRedirects)
            return end(failure(QNetworkReply::TooManyRedirectsError, QStringLiteral("Too many redirects")));
        if (to != QLatin1String("http") && to != QLatin1String("https"))
            return end(failure(QNetworkReply::ProtocolUnknownError,
                               QStringLiteral("Redirect to an unknown protocol")));
        if (from == QLatin1String("https") && to == QLatin1String("http"))
            return end(failure(QNetworkReply::InsecureRedirectError, QStringLiteral("Insecure redirect")));
        // A 303, or a 301 or 302 to a POST, is followed with a GET and no body. A 307 or 308
        // repeats the method and the body. A body file may stay named, as sendRequest() sends none
        // with a GET.
        if (m_answer.status == 303 || (m_request.method == "POST" && m_answer.status < 307)) {
            m_request.method = "GET";
            m_request.body.clear();
            m_request.headers.removeIf([](const BoundedFetch::Header& h) {
                return h.first.compare("Content-Type", Qt::CaseInsensitive) == 0;
            });
        }
        m_request.url = target;
        // The old socket must go before start() overwrites m_socket, and the parser must be at its
        // beginning before the new answer arrives.
        closeSocket();
        m_stage = Stage::StatusLine;
        m_line.clear();
        m_headerBytes = 0;
        start();
    }

    // Counts and keeps decoded bytes; past the bound the transfer ends.
    bool addBody(const char* data, qint64 size) {
        if (!m_inflating) return keep(data, size);
        m_zip.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        m_zip.avail_in = uInt(size);
        char out[kReadStep];
        while (!m_inflated && (m_zip.avail_in > 0)) {
            m_zip.next_out = reinterpret_cast<Bytef*>(out);
            m_zip.avail_out = sizeof out;
            const int result = inflate(&m_zip, Z_NO_FLUSH);
            // Z_BUF_ERROR only means that zlib can get no further with what it has; the loop is
            // left and the next piece goes on from there.
            if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
                protocolFailure(QStringLiteral("a body that cannot be decoded"));
                return false;
            }
            if (!keep(out, qint64(sizeof out - m_zip.avail_out))) return false;
            if (result == Z_STREAM_END) m_inflated = true;  // what follows the stream is dropped
            if (result == Z_BUF_ERROR) break;
        }
        return true;
    }

    // Every decoded byte passes here on its way to the body or the sink. False means that the
    // transfer has ended.
    bool keep(const char* data, qint64 size) {
        // Checked before the bytes are kept, and a body of exactly maxBytes passes. With a bound
        // of 100000, a first step of 65536 is kept and a second one, making 131072, ends the
        // transfer. A sink has by then been given the first.
        if (m_decoded + size > m_request.maxBytes) {
            tooLarge();
            return false;
        }
        m_decoded += size;
        if (!m_request.sink) {
            m_answer.body.append(data, size);
            return true;
        }
        // An error page is counted, never written; its start is kept.
        if (m_answer.status >= 400) {
            // With 60000 bytes kept, a further 10000 add only 5536; once the limit is reached
            // nothing more is added, though the bytes still count against maxBytes.
            m_answer.body.append(data, std::min(size, kMaxErrorPage - m_answer.body.size()));
            return true;
        }
        if (size == 0 || m_request.sink->write(data, size)) return true;
        BoundedFetch::Answer answer =
            failure(QNetworkReply::OperationCanceledError, QStringLiteral("Operation canceled"));
        answer.sinkFailed = true;
        end(std::move(answer));
        return false;
    }

    void finishBody() {
        m_stage = Stage::Done;
        if (m_answer.status >= 400) {
            BoundedFetch::Answer answer =
                failure(statusError(m_answer.status),
                        QStringLiteral("Error transferring %1 - server replied: %2")
                            .arg(m_request.url.toString(), QString::fromLatin1(m_reason)));
            // failure() leaves the body out, so the page is put back for the caller to read.
            answer.body = std::move(m_answer.body);  // the error page
            return end(std::move(answer));
        }
        end(std::move(m_answer));
    }

    void tooLarge() {
        // Reaches the program's log as a warning.
        qWarning("answer of %s refused: larger than %lld bytes", qPrintable(displayUrl(m_request.url)),
                 static_cast<long long>(m_request.maxBytes));
        BoundedFetch::Answer answer =
            failure(QNetworkReply::OperationCanceledError,
                    QStringLiteral("Answer larger than %1 bytes").arg(m_request.maxBytes));
        // A plain cancel, a timeout and a refused sink have the same error code; this flag tells
        // them apart.
        answer.tooLarge = true;
        end(std::move(answer));
    }

    void protocolFailure(const QString& what) {
        end(failure(QNetworkReply::ProtocolFailure, QStringLiteral("Unreadable answer: %1").arg(what)));
    }

    // The answer so far (status and headers) with an error and without a body.
    BoundedFetch::Answer failure(QNetworkReply::NetworkError error, const QString& text) {
        BoundedFetch::Answer answer = m_answer;
        answer.body.clear();
        answer.error = error;
        answer.errorString = text;
        return answer;
    }

    // The single way out, and only the first call counts: a stop, a timeout and a close may follow
    // one another. The answer is taken by value because m_answer, from which it may come, is
    // emptied here.
    void end(BoundedFetch::Answer answer) {
        if (m_ended) return;
        m_ended = true;
        m_idle.stop();
        m_rate.stop();
        closeSocket();
        endInflate();
        m_answer = {};
        // The reference travels to the main thread with the answer, so this thread keeps none.
        // From here on m_owner is null and must not be used.
        std::shared_ptr<BoundedFetch> owner = std::move(m_owner);
        owner->m_transfer = nullptr;
        Dispatch::onMain([owner = std::move(owner), answer = std::move(answer)]() mutable {
            owner->deliver(std::move(answer));
        });
        // Only a started transfer holds a place with its host. One stopped in the queue must not
        // give back a place it never took.
        if (ended && m_started) ended();
        // Not deleted at once: consume(), readAvailable() and the scheduler may be further up the
        // stack and still look at m_ended.
        deleteLater();
    }

    void closeSocket() {
        if (!m_socket) return;
        // Disconnected first, as abort() would otherwise report the close to closedByServer(). The
        // deletion waits because this often runs inside a signal of that same socket.
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }

    void endInflate() {
        if (m_inflating) inflateEnd(&m_zip);
        m_inflating = false;
        m_inflated = false;
    }

    // Changed by redirects: the URL, and for a switch to GET also the method, body and headers.
    BoundedFetch::Request m_request;
    std::shared_ptr<BoundedFetch> m_owner;
    QAbstractSocket* m_socket = nullptr;
    QTimer m_idle;
    QTimer m_rate;               // each window's end, while a rate is asked for
    qint64 m_arrived = 0;        // bytes read from the server, through redirects
    qint64 m_arrivedAtMark = 0;  // at the window's start
    BoundedFetch::Answer m_answer;
    QByteArray m_reason;
    Stage m_stage = Stage::StatusLine;
    // A line not yet complete, carried from one read to the next.
    QByteArray m_line;
    qint64 m_headerBytes = 0;
    // Left of the body or of the current chunk; -1 while the body runs to the close.
    qint64 m_remaining = -1;
    int m_redirects = 0;
    z_stream m_zip{};
    bool m_inflating = false;
    bool m_inflated = false;
    qint64 m_decoded = 0;   // of the body, counted against the bound
    qint64 m_received = 0;  // of the body as it came, for the progress
    qint64 m_announced = -1;
    QFile* m_bodyFile = nullptr;
    qint64 m_bodySize = 0;
    qint64 m_bodyQueued = 0;  // given to the socket
    bool m_started = false;   // counted among its host's running transfers
    bool m_ended = false;
    bool m_suspended = false;
    bool m_closedWhileSuspended = false;
};

namespace {

// The network thread's root: runs a few transfers per host, queues the rest.
class Scheduler : public QObject {
  public:
    void add(BoundedTransfer* transfer) {
        const QString host = transfer->host();
        const bool picture = transfer->isPicture();
        // The host is captured as it is now, since a redirect may change the transfer's URL: the
        // place must go back to the host it was taken from.
        transfer->ended = [this, host, picture] {
            --m_running[host];
            if (picture) --m_pictures[host];
            startNext(host);
        };
        m_waiting[host].append(transfer);
        startNext(host);
    }

  private:
    // Starts those waiting in turn while the host has places; a picture
    // waits while pictures fill theirs, and those after it go first.
    void startNext(const QString& host) {
        QList<QPointer<BoundedTransfer>>& waiting = m_waiting[host];
        qsizetype at = 0;
        while (m_running.value(host) < kConnectionsPerHost && at < waiting.size()) {
            const QPointer<BoundedTransfer> next = waiting.at(at);
            // One stopped while it waited is deleted later: it takes no place.
            if (!next || next->hasEnded()) {
                waiting.removeAt(at);
                continue;
            }
            // With four pictures running and two more waiting before an archive, both are passed
            // over and the archive starts as the fifth.
            if (next->isPicture() && m_pictures.value(host) >= kPicturesPerHost) {
                ++at;
                continue;
            }
            waiting.removeAt(at);
            // Counted before start(), which may end at once and call ended(), and that takes the
            // counts down again.
            ++m_running[host];
            if (next->isPicture()) ++m_pictures[host];
            next->start();
            at = 0;  // one that ended at once has started others meanwhile
        }
    }

    QHash<QString, int> m_running;
    QHash<QString, int> m_pictures;  // of m_running
    // QPointer, because a transfer stopped in the queue is deleted while its entry is still
    // listed.
    QHash<QString, QList<QPointer<BoundedTransfer>>> m_waiting;
};

class NetworkThread : public QThread {
  public:
    Scheduler* scheduler = nullptr;
    QSemaphore ready;

  protected:
    void run() override {
        // Made inside run() so that it belongs to this thread: calls posted to it are then carried
        // out here, by exec().
        Scheduler root;  // its transfers go with it when the thread ends
        scheduler = &root;
        ready.release();
        exec();
        scheduler = nullptr;
    }
};

// Guards the networkThread pointer.
QMutex threadMutex;
NetworkThread* networkThread = nullptr;

void stopNetworkThread() {
    QMutexLocker lock(&threadMutex);
    if (!networkThread) return;
    networkThread->quit();
    networkThread->wait();
    delete networkThread;
    networkThread = nullptr;
}

// Starts the thread on first use. The wait for ready makes sure that the scheduler pointer is set
// before it is read below.
Scheduler* scheduler() {
    QMutexLocker lock(&threadMutex);
    if (!networkThread) {
        networkThread = new NetworkThread;
        networkThread->setObjectName(QStringLiteral("velvo-fetch"));
        networkThread->start();
        networkThread->ready.acquire();
        // Ends with the application, before what its transfers use is gone.
        qAddPostRoutine(stopNetworkThread);
    }
    return networkThread->scheduler;
}

}  // namespace

// The first header of that name, in any case of letters. A missing header and an empty one look
// the same to the caller.
QByteArray BoundedFetch::Answer::header(const QByteArray& name) const {
    for (const Header& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
    return {};
}

// -1 if the header is missing, negative or not a plain number.
qint64 BoundedFetch::Answer::announcedLength() const {
    bool ok = false;
    const qint64 length = header("Content-Length").trimmed().toLongLong(&ok);
    return ok && length >= 0 ? length : -1;
}

BoundedFetch::BoundedFetch(QUrl url, Done done) : m_url(std::move(url)), m_done(std::move(done)) {}

BoundedFetch::~BoundedFetch() = default;

std::shared_ptr<BoundedFetch> BoundedFetch::start(Request request, Done done) {
    auto fetch = std::make_shared<BoundedFetch>(request.url, std::move(done));
    fetch->m_uploadProgress = std::move(request.uploadProgress);
    fetch->m_downloadProgress = std::move(request.downloadProgress);
    // The reports stay with the handle and are released on the main thread in deliver(), so they
    // must not travel with the request. A moved-from std::function may still hold something, hence
    // the explicit clearing.
    request.uploadProgress = {};
    request.downloadProgress = {};
    // Set before the transfer exists and never changed: read on the network thread.
    fetch->m_wantsUploadProgress = bool(fetch->m_uploadProgress);
    fetch->m_wantsDownloadProgress = bool(fetch->m_downloadProgress);
    Scheduler* root = scheduler();
    // The caller may drop the returned pointer without stopping the fetch: this call, then the
    // transfer and then the delivery each hold the handle.
    QMetaObject::invokeMethod(root, [root, request = std::move(request), fetch]() mutable {
        root->add(new BoundedTransfer(std::move(request), std::move(fetch), root));
    });
    return fetch;
}

void BoundedFetch::abort() {
    Q_ASSERT(Dispatch::isMainThread());
    if (m_delivered || m_aborted) return;
    m_aborted = true;
    // The answer comes from the network thread once the transfer has stopped,
    // so that done never runs while it still writes into a sink.
    QMetaObject::invokeMethod(scheduler(), [self = shared_from_this()] {
        // Posted calls run in order, so the transfer made by start() exists by now unless it has
        // already ended.
        if (self->m_transfer)
            self->m_transfer->stop();
        else  // gone already: its answer is on the way
            Dispatch::onMain([self] { self->deliver({}); });
    });
}

void BoundedFetch::suspend() {
    setSuspended(true);
}

void BoundedFetch::resume() {
    setSuspended(false);
}

void BoundedFetch::setSuspended(bool suspended) {
    Q_ASSERT(Dispatch::isMainThread());
    if (m_delivered || m_aborted) return;
    QMetaObject::invokeMethod(scheduler(), [self = shared_from_this(), suspended] {
        if (self->m_transfer) self->m_transfer->setSuspended(suspended);
    });
}

void BoundedFetch::progressed(bool upload, qint64 done, qint64 total) {
    m_progress[upload ? 0 : 2] = done;
    m_progress[upload ? 1 : 3] = total;
    // At most one report is on its way; figures that come before it runs are picked up by it, so
    // fast transfers do not flood the main thread.
    if (m_progressPosted.exchange(true)) return;
    Dispatch::onMain([self = shared_from_this()] { self->reportProgress(); });
}

void BoundedFetch::reportProgress() {
    // Cleared before the figures are read: one stored after this posts a report of its own.
    // Cleared later, the last figure could be lost.
    m_progressPosted = false;
    if (m_delivered) return;
    for (const bool upload : {true, false}) {
        const qint64 done = m_progress[upload ? 0 : 2];
        const qint64 total = m_progress[upload ? 1 : 3];
        const Progress& report = upload ? m_uploadProgress : m_downloadProgress;
        qint64& reported = m_reported[upload ? 0 : 1];
        // One post serves both directions, so the one that has not moved is skipped.
        if (!report || done == reported) continue;
        reported = done;
        report(done, total);
        if (m_delivered) return;  // the report ended it
    }
}

void BoundedFetch::deliver(Answer answer) {
    // After an abort both the transfer's answer and the empty one from abort() may arrive; the
    // first wins and done runs once.
    if (m_delivered) return;
    m_delivered = true;
    // Once aborted, even a complete answer is replaced, so the caller sees a cancel whichever came
    // first.
    if (m_aborted) {
        answer = {};
        answer.url = m_url;
        answer.error = QNetworkReply::OperationCanceledError;
        answer.errorString = QStringLiteral("Operation canceled");
    }
    // Moved out so that what done holds is released when this returns, even if the caller keeps
    // the handle.
    Done done = std::move(m_done);
    m_uploadProgress = {};
    m_downloadProgress = {};
    // Sent for failures and aborts as well, before done runs, and with the URL first asked for and
    // not the one a redirect led to.
    Q_EMIT FetchArrivals::shared().arrived(m_url);
    if (done) done(answer);
}
