/*
 * Runs an HTTP server inside the test process that stands in for the service's API, its download
 * site and an object storage. The constructor maps URL prefixes to three handlers in Impl:
 * handleEndpoint for API calls, handleDownload for files and handleStorage for storage. Tests set
 * answers, scripts and downloads from their own thread while the library's threads serve requests,
 * so both sides meet in state guarded by one mutex. An API call is decoded, its signature checked
 * and the call recorded; then an override, a script or the default answer shapes the reply.
 * ScopedStandin starts a server and points the application's base URL at it for its own lifetime.
 */
#include "standin/StandinServer.h"

#include "Platform/Config/AppConfig.h"
#include "Platform/Json/Json.h"
#include "ServiceCore/NetCore/KXHTTPREQUEST.h"

#include <httplib.h>

#include <zlib.h>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <thread>

namespace {

// The two roots build the addresses handed to clients; the routes in the constructor spell the
// same prefixes again, so a change here needs the same change there.
const QString kApiRoot = QStringLiteral("/api/");
const QString kFilesRoot = QStringLiteral("/files/");
// Bytes per piece for unthrottled downloads, and the size up to which growing JSON collects items
// before it hands out a piece.
constexpr size_t kChunk = 256 * 1024;

// The length is passed on, so bodies with zero bytes inside survive the conversion.
std::string toStd(const QByteArray& b) {
    return std::string(b.constData(), size_t(b.size()));
}

QString md5Hex(const QString& text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

}  // namespace

// Leaves envelope and data unset: handleEndpoint then takes the default answer of the path and
// replaces just errcode and message, so the default data stays in the body.
StandinReply StandinReply::error(int code, const QString& message) {
    StandinReply r;
    r.errcode = code;
    r.message = message;
    return r;
}

// Changes the HTTP status alone; the body is still the default answer of the path.
StandinReply StandinReply::status(int httpStatus) {
    StandinReply r;
    r.httpStatus = httpStatus;
    return r;
}

// The JSON stops after a colon, so a parser fails on it. As a raw body it is sent unchanged,
// without the tag or field changes other replies get.
StandinReply StandinReply::malformed() {
    StandinReply r;
    r.rawBody = QByteArray("{\"errcode\": 0, \"message\": ");
    return r;
}

StandinReply StandinReply::reset() {
    StandinReply r;
    r.resetConnection = true;
    return r;
}

// The wait comes before the answer is chosen, and the default answer follows it.
StandinReply StandinReply::delayed(int ms) {
    StandinReply r;
    r.delayMs = ms;
    return r;
}

// Holds the library server and the state its handlers share with the public methods.
struct StandinServer::Impl {
    struct Script {
        StandinReply reply;
        Times times;
    };

    httplib::Server http;
    std::thread thread;
    QString host = QStringLiteral("127.0.0.1");
    int port = 0;

    QString origin() const { return QStringLiteral("http://%1:%2").arg(host).arg(port); }

    // Guards the settings, scripts, records and counters below, and the log. It is not recursive,
    // so callbacks are copied out under it and called after unlocking; one that calls back into
    // the server would otherwise deadlock.
    mutable QMutex mutex;
    std::map<QString, AnswerFn> defaults;
    // One queue per path, served from the front.
    std::map<QString, std::deque<Script>> scripts;
    QList<StandinRequest> requests;
    std::map<QString, int> answersSent;
    // Keyed by decoded name. Names from the site routes keep their folder, as in "img/a.png".
    std::map<QString, StandinDownload> downloads;
    std::map<QString, int> downloadCounts;
    QString folder;
    // Asked last, when neither an added download nor the folder has the name; downloadOverride is
    // asked first.
    DownloadProvider provider;
    DownloadProvider downloadOverride;
    AnswerOverride answerOverride;
    StorageHandler storage;
    QList<StandinFont> sampleFonts{
        {1001, QStringLiteral("墨韵宋体"), QStringLiteral("MoyunSong-Regular")},
        {1002, QStringLiteral("远山黑体"), QStringLiteral("YuanshanHei-Regular")},
        {1003, QStringLiteral("清风手写"), QStringLiteral("QingfengShouxie-Regular")},
        {2600001, QStringLiteral("企业定制黑"), QStringLiteral("QiyeHei-Regular")},
        {2600002, QStringLiteral("企业定制宋"), QStringLiteral("QiyeSong-Regular")}};

    // Turns a library request into the plain request the test's handler takes and copies its
    // response back. The body comes as its own argument because routes that read content
    // themselves leave req.body empty.
    void handleStorage(const httplib::Request& req, httplib::Response& res, const std::string& body) {
        StorageHandler handler;
        {
            QMutexLocker lock(&mutex);
            handler = storage;
        }
        if (!handler) {
            res.status = 404;
            return;
        }
        StandinHttpRequest request;
        request.method = QString::fromStdString(req.method);
        request.path = QString::fromStdString(req.matches[1].str());
        for (const auto& [k, v] : req.params)
            request.query.insert(QString::fromStdString(k), QString::fromStdString(v));
        // Names are stored in lower case, so a handler finds a header however the client spelled
        // it.
        for (const auto& [k, v] : req.headers)
            request.headers.insert(QByteArray::fromStdString(k).toLower(), QByteArray::fromStdString(v));
        request.body = QByteArray::fromStdString(body);
        const StandinHttpResponse answer = handler(request);
        res.status = answer.status;
        for (auto it = answer.headers.cbegin(); it != answer.headers.cend(); ++it)
            res.set_header(it.key().toStdString(), it.value().toStdString());
        // A stream wins over a body when the handler sets both.
        if (answer.stream)
            sendStream(res, *answer.stream, answer.contentType);
        else
            res.set_content(toStd(answer.body), toStd(answer.contentType));
    }

    QFile log;
    // Keyed by the address of the request, which stays the same until the logger callback runs.
    // The entry is erased there, so a later request at the same address starts afresh.
    std::map<const httplib::Request*, QByteArray> logged;  // requests received, not yet answered

    // Writes "received <path> <token>", with "-" for an empty token, and keeps the line so that
    // logAnswered can repeat it word for word. Flushing after each line lets another process
    // follow the log while the server runs.
    void logReceived(const httplib::Request& req, const QString& path, const QString& token) {
        QMutexLocker lock(&mutex);
        if (!log.isOpen()) return;
        const QByteArray line =
            path.toUtf8() + ' ' + (token.isEmpty() ? QByteArray("-") : token.toUtf8()) + '\n';
        log.write("received " + line);
        log.flush();
        logged[&req] = line;
    }

    // Heartbeats and storage calls pass through here too, but were not logged on arrival; having
    // no entry, they are skipped.
    void logAnswered(const httplib::Request& req) {
        QMutexLocker lock(&mutex);
        const auto it = logged.find(&req);
        if (it == logged.end()) return;
        log.write("answered " + it->second);
        log.flush();
        logged.erase(it);
    }

    void record(const StandinRequest& r) {
        QMutexLocker lock(&mutex);
        requests.append(r);
    }

    // Picks the reply for one request: first the override, then the front of the path's queue.
    // Nullopt means nothing was set up for it, and handleEndpoint goes on to the default answer.
    std::optional<StandinReply> takeScript(const StandinRequest& request) {
        QMutexLocker lock(&mutex);
        if (const AnswerOverride answer = answerOverride) {
            // The override runs unlocked, so scripts may change meanwhile; the queue is looked up
            // only after locking again.
            lock.unlock();
            if (std::optional<StandinReply> reply = answer(request)) return reply;
            lock.relock();
        }
        const QString& path = request.path;
        auto it = scripts.find(path);
        if (it == scripts.end() || it->second.empty()) return std::nullopt;
        Script s = it->second.front();
        // An entry that is not Once stays at the front and hides those queued behind it. With Once
        // A, then a repeating B, then C, the answers are A, B, B and so on; C waits until the
        // scripts are cleared.
        if (s.times == Times::Once) it->second.pop_front();
        return s.reply;
    }

    // The function is copied under the lock and called outside it. Requests run on several
    // threads, so one answer function may be called by two of them at once.
    std::optional<QVariantMap> defaultAnswer(const StandinRequest& request) {
        AnswerFn fn;
        {
            QMutexLocker lock(&mutex);
            auto it = defaults.find(request.path);
            if (it == defaults.end()) return std::nullopt;
            fn = it->second;
        }
        return fn(request);
    }

    static void sendJson(httplib::Response& res, int status, const QVariantMap& body) {
        res.status = status;
        res.set_content(toStd(Json::write(body)), "application/json; charset=utf-8");
    }

    static void sendReset(httplib::Response& res, const QByteArray& contentType) {
        // Promise a body, then drop the connection before any of it arrives.
        res.set_content_provider(1024, toStd(contentType),
                                 [](size_t, size_t, httplib::DataSink&) { return false; });
    }

    // next, gzip-compressed as it is made: the offsets it gets count the bytes before compression.
    static std::function<QByteArray(qint64)> gzipped(std::function<QByteArray(qint64)> next) {
        // Owns the zlib state. It sits behind a shared pointer because std::function copies its
        // target, and copies must continue one compressed stream rather than duplicate a z_stream.
        struct Deflater {
            z_stream zip{};
            qint64 plainOffset = 0;
            bool ended = false;
            // Adding 16 to the window bits makes zlib write a gzip header and trailer; 15 is its
            // largest window, 32 KiB.
            Deflater() { deflateInit2(&zip, Z_BEST_SPEED, Z_DEFLATED, 16 + 15, 9, Z_DEFAULT_STRATEGY); }
            ~Deflater() { deflateEnd(&zip); }
        };
        auto state = std::make_shared<Deflater>();
        // The offset passed in counts compressed bytes and is ignored; plainOffset tells next
        // where it is in its own data.
        return [next = std::move(next), state](qint64) {
            if (state->ended) return QByteArray();
            const QByteArray plain = next(state->plainOffset);
            state->plainOffset += plain.size();
            // A sync flush pushes out what was compressed so far. Without it a small piece could
            // yield no output, and sendStream would take the empty result for the end. An empty
            // plain piece finishes the stream and yields the trailer; the call after that returns
            // nothing.
            const int flush = plain.isEmpty() ? Z_FINISH : Z_SYNC_FLUSH;
            state->ended = plain.isEmpty();
            z_stream& zip = state->zip;
            zip.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.constData()));
            zip.avail_in = uInt(plain.size());
            QByteArray out;
            char buffer[64 * 1024];
            // A full output buffer may mean more is pending, so deflate runs again until it leaves
            // room.
            do {
                zip.next_out = reinterpret_cast<Bytef*>(buffer);
                zip.avail_out = sizeof buffer;
                deflate(&zip, flush);
                out.append(buffer, qsizetype(sizeof buffer - zip.avail_out));
            } while (zip.avail_out == 0);
            return out;
        };
    }

    // Sends a body made piece by piece, in one of three framings: chunked, ended by closing the
    // connection, or with an announced length. An empty piece from next marks the end in each of
    // them.
    static void sendStream(httplib::Response& res, const StandinStream& stream,
                           const QByteArray& contentType) {
        auto next = stream.gzip ? gzipped(stream.next) : stream.next;
        if (stream.gzip) res.set_header("Content-Encoding", "gzip");
        // A write that fails stops the body; the stream is told how.
        auto write = [cut = stream.cut](const QByteArray& bytes, size_t offset, httplib::DataSink& sink) {
            // Times the write so that cut can tell the two failures apart. The offset it gets is
            // where the failed piece began, counted after compression for a gzip stream.
            QElapsedTimer writing;
            writing.start();
            if (sink.write(bytes.constData(), size_t(bytes.size()))) return true;
            // A closed connection fails the write as it closes; one the client
            // no longer reads fails only at the write time-out (5 s).
            if (cut) cut(writing.elapsed() < 4500, qint64(offset));
            return false;
        };
        auto provide = [next, write](size_t offset, httplib::DataSink& sink) {
            const QByteArray bytes = next(qint64(offset));
            if (bytes.isEmpty()) {
                sink.done();
                return true;
            }
            return write(bytes, offset, sink);
        };
        if (stream.chunked) {
            res.set_chunked_content_provider(toStd(contentType), provide);
            return;
        }
        if (!stream.announcedLength) {
            // The body ends with the connection: a chunked one would be
            // compressed, at a pace far below the client's.
            res.set_content_provider(toStd(contentType), provide);
            return;
        }
        // A body that ends before its announced length drops the connection.
        res.set_content_provider(size_t(*stream.announcedLength), toStd(contentType),
                                 [next, write](size_t offset, size_t, httplib::DataSink& sink) {
                                     const QByteArray bytes = next(qint64(offset));
                                     return !bytes.isEmpty() && write(bytes, offset, sink);
                                 });
    }

    // Handles one API call. The order matters: the request is recorded before the signature check,
    // so tests can see refused calls, and a refused POST returns before takeScript, so it uses up
    // no script.
    void handleEndpoint(const httplib::Request& req, httplib::Response& res, const std::string& body) {
        StandinRequest request;
        request.method = QString::fromStdString(req.method);
        request.path = QString::fromStdString(req.matches[1].str());
        if (req.method == "POST") {
            request.form = decodeForm(QByteArray::fromStdString(body));
        } else {
            // A key given twice keeps its last value, as in decodeForm.
            for (const auto& [k, v] : req.params)
                request.form.insert(QString::fromStdString(k), QString::fromStdString(v));
        }
        const QString secret = request.form.value(QStringLiteral("secret")).toString();
        request.signatureValid = !secret.isEmpty() && secret == expectedSecret(request.form);
        // The tests' own probe (requestsSentSoFarAnswered) is answered but counted by no test.
        if (request.path != QLatin1String("testProbe") && request.path != QLatin1String("/testProbe"))
            record(request);
        logReceived(req, request.path, request.form.value(QStringLiteral("token")).toString());

        // Only a POST is refused for a bad signature; a GET goes on with signatureValid false in
        // its record.
        if (req.method == "POST" && !request.signatureValid) {
            sendJson(res, 403, envelope(QVariantMap(), 403, QStringLiteral("secret mismatch")));
            return;
        }

        const std::optional<StandinReply> script = takeScript(request);
        const StandinReply reply = script.value_or(StandinReply());
        // Runs without the mutex, so other requests and the test go on meanwhile.
        if (reply.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));
        if (reply.resetConnection) {
            sendReset(res, reply.contentType);
            return;
        }
        if (reply.rawBody) {
            res.status = reply.httpStatus;
            res.set_content(toStd(*reply.rawBody), toStd(reply.contentType));
            return;
        }
        if (reply.stream) {
            res.status = reply.httpStatus;
            sendStream(res, *reply.stream, reply.contentType);
            return;
        }

        // A scripted envelope replaces the default one; single fields of the script are then laid
        // over whichever was taken.
        std::optional<QVariantMap> answer = reply.envelope;
        if (!answer) answer = defaultAnswer(request);
        if (!answer) {
            if (!script) {
                sendJson(res, 404, envelope(QVariantMap(), 404, "no such endpoint: " + request.path));
                return;
            }
            // A scripted path without a default answer starts from a blank envelope, so a script
            // alone is enough to make an endpoint exist.
            answer = envelope();
        }
        if (reply.errcode) answer->insert(QStringLiteral("errcode"), *reply.errcode);
        if (reply.message) answer->insert(QStringLiteral("message"), *reply.message);
        if (reply.data) answer->insert(QStringLiteral("quorvel_data"), *reply.data);
        // The service names the endpoint of an answer by echoing its tag.
        if (!answer->contains(QStringLiteral("tag")) && request.form.contains(QStringLiteral("tag")))
            answer->insert(QStringLiteral("tag"), request.form.value(QStringLiteral("tag")));
        res.status = reply.httpStatus;
        res.set_content(toStd(Json::write(*answer)), toStd(reply.contentType));
    }

    // Looks in the override, the added downloads, the served folder and the provider, in that
    // order, and the first hit wins.
    std::optional<StandinDownload> findDownload(const QString& name) {
        QMutexLocker lock(&mutex);
        if (const DownloadProvider first = downloadOverride) {
            lock.unlock();
            if (std::optional<StandinDownload> download = first(name)) return download;
            lock.relock();
        }
        auto it = downloads.find(name);
        if (it != downloads.end()) return it->second;
        // Names with a slash skip the folder, and so does whatever comes from the img, web and
        // static routes, whose prefix holds one.
        if (!folder.isEmpty() && !name.contains('/') && name != "." && name != "..") {
            const QFileInfo info(QDir(folder).filePath(name));
            if (info.isFile()) {
                StandinDownload d;
                d.filePath = info.absoluteFilePath();
                d.suggestedName = name;
                return d;
            }
        }
        const DownloadProvider make = provider;
        lock.unlock();
        return make ? make(name) : std::nullopt;
    }

    // Serves a file, a byte array, a stream, a redirect or a refusal under the decoded name.
    // Prefix is empty for the files route and "img/", "web/" or "static/" for the others.
    void handleDownload(const httplib::Request& req, httplib::Response& res, const QString& prefix = {}) {
        const QString name =
            prefix + QUrl::fromPercentEncoding(QByteArray::fromStdString(req.matches[1].str()));
        // The library sends HEAD requests to GET routes as well; those are neither counted nor
        // logged. Counting comes before the lookup, so names that end in 404 count too.
        if (req.method == "GET") {
            {
                QMutexLocker lock(&mutex);
                ++downloadCounts[name];
            }
            logReceived(req, prefix.isEmpty() ? "files/" + name : name, QString());
        }
        const std::optional<StandinDownload> found = findDownload(name);
        if (!found) {
            res.status = 404;
            res.set_content("not found", "text/plain");
            return;
        }
        const StandinDownload dl = *found;
        if (dl.httpStatus >= 300 && dl.httpStatus < 400 && !dl.location.isEmpty()) {
            res.status = dl.httpStatus;
            res.set_header("Location", toStd(dl.location));
            res.set_content("moved", "text/plain");
            return;
        }
        // A redirect status without a location also ends here.
        if (dl.httpStatus >= 300) {
            res.status = dl.httpStatus;
            res.set_content("refused", "text/plain");
            return;
        }

        // Shared with the content provider below, which the library calls after this method has
        // returned.
        std::shared_ptr<QFile> file;
        qint64 size = dl.data.size();
        if (!dl.filePath.isEmpty()) {
            file = std::make_shared<QFile>(dl.filePath);
            if (!file->open(QIODevice::ReadOnly)) {
                res.status = 404;
                res.set_content("not found", "text/plain");
                return;
            }
            size = file->size();
        }

        // A raw header is sent exactly as given; otherwise the suggested name goes out twice, as
        // plain UTF-8 and percent-encoded in filename*.
        if (!dl.rawDisposition.isEmpty()) {
            res.set_header("Content-Disposition", toStd(dl.rawDisposition));
        } else if (!dl.suggestedName.isEmpty()) {
            const QByteArray ascii = dl.suggestedName.toUtf8();
            res.set_header("Content-Disposition",
                           toStd("attachment; filename=\"" + ascii + "\"; filename*=UTF-8''" +
                                 QUrl::toPercentEncoding(dl.suggestedName)));
        }

        // A stream takes the place of file and data, and the rate limit and reset point below do
        // not apply to it.
        if (dl.stream) {
            sendStream(res, *dl.stream, dl.contentType);
            return;
        }

        auto data = std::make_shared<QByteArray>(dl.data);
        auto buffer = std::make_shared<QByteArray>();
        const int bps = dl.bytesPerSecond;
        const qint64 resetAfter = dl.resetAfterBytes;
        res.set_content_provider(
            size_t(size), toStd(dl.contentType),
            [file, data, buffer, bps, resetAfter](size_t offset, size_t length, httplib::DataSink& sink) {
                // Returning false before the announced size is reached drops the connection, which
                // the client sees as a broken transfer.
                if (resetAfter >= 0 && qint64(offset) >= resetAfter) return false;
                // A limited rate is sent in pieces of a twentieth of a second. At 1000 bytes per
                // second a piece is 50 bytes and the sleep 50 ms; at 10 it is the minimum of 1
                // byte and 100 ms.
                size_t n = std::min(length, bps > 0 ? std::max<size_t>(1, size_t(bps) / 20) : kChunk);
                // Trims the last piece to end at the reset point: with 50-byte pieces and a reset
                // after 120, the pieces are 50, 50 and 20. The check above keeps this from
                // reaching zero.
                if (resetAfter >= 0) n = std::min(n, size_t(resetAfter - qint64(offset)));
                if (bps > 0) std::this_thread::sleep_for(std::chrono::milliseconds(qint64(n) * 1000 / bps));
                if (file) {
                    buffer->resize(qsizetype(n));
                    if (!file->seek(qint64(offset))) return false;
                    const qint64 got = file->read(buffer->data(), qint64(n));
                    // A file that became shorter after its size was announced cannot fill the
                    // body, so the transfer is dropped.
                    if (got <= 0) return false;
                    return sink.write(buffer->constData(), size_t(got));
                }
                return sink.write(data->constData() + offset, n);
            });
    }
};

// Makes a JSON list of repeated items without holding it whole in memory. Size is a lower bound,
// as items are not cut: head "[", item "1", tail "]" and size 5 give "[1,1,1]", 7 bytes.
StandinStream standinGrowingJson(const QByteArray& head, const QByteArray& item, const QByteArray& tail,
                                 qint64 size) {
    struct Made {
        qint64 bytes = 0;
        bool ended = false;
    };
    // Copies of the stream share this progress, so a stream serves one response; a second one
    // would find it already ended.
    auto made = std::make_shared<Made>();
    StandinStream stream;
    stream.next = [made, head, item, tail, size](qint64) {
        QByteArray chunk;
        if (made->ended) return chunk;
        // The first item follows the head without a comma; later ones bring their own.
        if (made->bytes == 0) chunk = head + item;
        while (chunk.size() < qsizetype(kChunk) && made->bytes + chunk.size() < size) chunk += ',' + item;
        made->bytes += chunk.size();
        if (made->bytes >= size) {
            chunk += tail;
            made->ended = true;
        }
        return chunk;
    };
    return stream;
}

// Sets up routes, logger, socket options and default answers; nothing listens until start().
StandinServer::StandinServer() : d(std::make_unique<Impl>()) {
    // The body is read here: the library itself refuses form bodies over 8 KiB.
    d->http.Post(R"(/api/(.*))", [this](const httplib::Request& req, httplib::Response& res,
                                        const httplib::ContentReader& content) {
        std::string body;
        content([&body](const char* data, size_t length) {
            body.append(data, length);
            return true;
        });
        d->handleEndpoint(req, res, body);
    });
    d->http.Get(R"(/api/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
        d->handleEndpoint(req, res, req.body);
    });
    d->http.Get(R"(/files/(.+))",
                [this](const httplib::Request& req, httplib::Response& res) { d->handleDownload(req, res); });
    // The site beside the API: pictures, web pages, static files.
    for (const char* site : {"img", "web", "static"}) {
        // The prefix becomes part of the download name, so a file at /img/a.png is added and
        // counted as "img/a.png".
        const QString prefix = QString::fromLatin1(site) + u'/';
        d->http.Get("/" + prefix.toStdString() + "(.+)",
                    [this, prefix](const httplib::Request& req, httplib::Response& res) {
                        d->handleDownload(req, res, prefix);
                    });
    }
    // Answered here and not through handleEndpoint, so heartbeats need no signature and do not
    // show up among the requests.
    auto heartbeat = [](const httplib::Request&, httplib::Response& res) {
        res.set_content("{}", "application/json");
    };
    d->http.Get("/heartbeat", heartbeat);
    d->http.Post("/heartbeat", heartbeat);
    // The object-storage endpoint: every method, bodies read whole.
    auto storageWithBody = [this](const httplib::Request& req, httplib::Response& res,
                                  const httplib::ContentReader& content) {
        std::string body;
        content([&body](const char* data, size_t length) {
            body.append(data, length);
            return true;
        });
        d->handleStorage(req, res, body);
    };
    auto storageNoBody = [this](const httplib::Request& req, httplib::Response& res) {
        d->handleStorage(req, res, req.body);
    };
    d->http.Put(R"(/oss/(.*))", storageWithBody);
    d->http.Post(R"(/oss/(.*))", storageWithBody);
    d->http.Get(R"(/oss/(.*))", storageNoBody);
    d->http.Delete(R"(/oss/(.*))", storageNoBody);
    // Called once an answer has been written to its connection (or its writing failed).
    d->http.set_logger([this](const httplib::Request& req, const httplib::Response&) {
        // Takes the mutex itself, so it must come before the lock below.
        d->logAnswered(req);
        static const std::string api = "/api/";
        if (req.path.rfind(api, 0) != 0) return;
        QMutexLocker lock(&d->mutex);
        // The key is the path after "/api/", the same form that requests are recorded under.
        ++d->answersSent[QString::fromStdString(req.path.substr(api.size()))];
    });
    // One request per connection: stopping never waits for idle keep-alive connections.
    d->http.set_keep_alive_max_count(1);
    // Address reuse only, without the library's port sharing: a port already in
    // use fails to bind, so two stand-ins never split one client's traffic.
    d->http.set_socket_options([](auto sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    registerDefaultAnswers(*this);
}

StandinServer::~StandinServer() {
    stop();
}

// Binds on the calling thread, so a port in use is reported by the result and port() is known on
// return; port 0 lets the system choose. Then it starts the accept thread and waits for it, for up
// to 2000 sleeps of 1 ms.
bool StandinServer::start(int port, const QString& host) {
    // A joinable thread marks a started server; a second call leaves it as it is and ignores the
    // new port and host.
    if (d->thread.joinable()) return true;
    d->host = host;
    const std::string address = host.toStdString();
    if (port == 0) {
        d->port = d->http.bind_to_any_port(address);
        if (d->port <= 0) return false;
    } else {
        if (!d->http.bind_to_port(address, port)) return false;
        d->port = port;
    }
    d->thread = std::thread([this] { d->http.listen_after_bind(); });
    // A stop() before the accept loop runs would be missed and its join would hang.
    for (int i = 0; i < 2000 && !d->http.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

// May be called repeatedly, and is: ScopedStandin stops its server, then the server's destructor
// does so again. After the join the thread is no longer joinable, so the later call returns at
// once.
void StandinServer::stop() {
    if (!d->thread.joinable()) return;
    d->http.stop();
    d->thread.join();
}

int StandinServer::port() const {
    return d->port;
}

// Meaningful after start(), which sets the host and port it is built from.
QString StandinServer::baseUrl() const {
    return d->origin() + kApiRoot;
}

// Slashes are encoded too, so "a/b.zip" becomes "a%2Fb.zip" and handleDownload gets the whole name
// back.
QString StandinServer::downloadUrl(const QString& name) const {
    return d->origin() + kFilesRoot + QString::fromLatin1(QUrl::toPercentEncoding(name));
}

void StandinServer::setDefaultAnswer(const QString& path, const QVariantMap& envelope) {
    setDefaultAnswer(path, [envelope](const StandinRequest&) { return envelope; });
}

void StandinServer::setDefaultAnswer(const QString& path, AnswerFn answer) {
    QMutexLocker lock(&d->mutex);
    d->defaults[path] = std::move(answer);
}

// The map is ordered, so the paths come sorted.
QStringList StandinServer::defaultAnswerPaths() const {
    QMutexLocker lock(&d->mutex);
    QStringList paths;
    for (const auto& entry : d->defaults) paths << entry.first;
    return paths;
}

// An empty function switches the override off, since takeScript tests it before calling.
void StandinServer::setAnswerOverride(AnswerOverride answer) {
    QMutexLocker lock(&d->mutex);
    d->answerOverride = std::move(answer);
}

bool StandinServer::hasDefaultAnswer(const QString& path) const {
    QMutexLocker lock(&d->mutex);
    return d->defaults.count(path) > 0;
}

void StandinServer::scriptAnswer(const QString& path, const StandinReply& reply, Times times) {
    QMutexLocker lock(&d->mutex);
    d->scripts[path].push_back({reply, times});
}

void StandinServer::clearScripts() {
    QMutexLocker lock(&d->mutex);
    d->scripts.clear();
}

QList<StandinRequest> StandinServer::requests() const {
    QMutexLocker lock(&d->mutex);
    return d->requests;
}

QList<StandinRequest> StandinServer::requests(const QString& path) const {
    QList<StandinRequest> out;
    for (const StandinRequest& r : requests())
        if (r.path == path) out.append(r);
    return out;
}

// A null path means the last request to any path; an empty but non-null one is matched like other
// paths.
std::optional<StandinRequest> StandinServer::lastRequest(const QString& path) const {
    const QList<StandinRequest> all = path.isNull() ? requests() : requests(path);
    if (all.isEmpty()) return std::nullopt;
    return all.last();
}

// Clears requests and sent answers together so the two counts stay comparable; download counts are
// kept.
void StandinServer::clearRequests() {
    QMutexLocker lock(&d->mutex);
    d->requests.clear();
    d->answersSent.clear();
}

// Rises after the answer was written, later than the entry in requests(), so the two differ while
// a call is still being answered.
int StandinServer::answersSent(const QString& path) const {
    QMutexLocker lock(&d->mutex);
    const auto it = d->answersSent.find(path);
    return it == d->answersSent.end() ? 0 : it->second;
}

// Appends to the file, and closes a log opened earlier, as QFile needs to be closed before its
// name changes.
bool StandinServer::logRequestsTo(const QString& file) {
    QMutexLocker lock(&d->mutex);
    d->log.close();
    d->log.setFileName(file);
    return d->log.open(QIODevice::WriteOnly | QIODevice::Append);
}

void StandinServer::addDownload(const QString& name, const StandinDownload& download) {
    QMutexLocker lock(&d->mutex);
    d->downloads[name] = download;
}

void StandinServer::setDownloadProvider(DownloadProvider provider) {
    QMutexLocker lock(&d->mutex);
    d->provider = std::move(provider);
}

void StandinServer::setDownloadOverride(DownloadProvider provider) {
    QMutexLocker lock(&d->mutex);
    d->downloadOverride = std::move(provider);
}

// The folder is looked at on each request, so files put there later are served too.
void StandinServer::serveFolder(const QString& dir) {
    QMutexLocker lock(&d->mutex);
    d->folder = dir;
}

int StandinServer::downloadCount(const QString& name) const {
    QMutexLocker lock(&d->mutex);
    auto it = d->downloadCounts.find(name);
    return it == d->downloadCounts.end() ? 0 : it->second;
}

void StandinServer::setStorageHandler(StorageHandler handler) {
    QMutexLocker lock(&d->mutex);
    d->storage = std::move(handler);
}

// Has no trailing slash; the route expects one between this address and the object path.
QString StandinServer::storageEndpoint() const {
    return d->origin() + QStringLiteral("/oss");
}

// Replaces by position and keeps the length of the list: two fonts given change the first two
// samples, and fonts beyond the end are ignored.
void StandinServer::setSampleFonts(const QList<StandinFont>& fonts) {
    QMutexLocker lock(&d->mutex);
    for (int i = 0; i < fonts.size() && i < d->sampleFonts.size(); ++i) d->sampleFonts[i] = fonts.at(i);
}

QList<StandinFont> StandinServer::sampleFonts() const {
    QMutexLocker lock(&d->mutex);
    return d->sampleFonts;
}

// Computes the signature a request must carry: the "key=value" pairs sorted and joined by "&",
// hashed, the sign text appended to the hex digest, and the result hashed again. A form with b=2
// and a=1 starts from "a=1&b=2". Values are used decoded, and "secret" is left out as it holds the
// result itself.
QString StandinServer::expectedSecret(const QVariantMap& form) {
    QStringList keys = form.keys();
    keys.removeAll(QStringLiteral("secret"));
    std::sort(keys.begin(), keys.end());  // by UTF-16 code unit, case-sensitive
    QStringList pairs;
    for (const QString& k : keys) pairs.append(k + "=" + form.value(k).toString());
    return md5Hex(md5Hex(pairs.join('&')) + KXHTTPREQUEST::requestSignText());
}

// Decodes a form body: "a=1+2&b&c=x%2By" gives a as "1 2", b as empty text and c as "x+y".
QVariantMap StandinServer::decodeForm(const QByteArray& body) {
    QVariantMap form;
    for (const QByteArray& pair : body.split('&')) {
        if (pair.isEmpty()) continue;
        // Splits at the first equals sign, so further ones stay in the value.
        const qsizetype eq = pair.indexOf('=');
        QByteArray key = eq < 0 ? pair : pair.left(eq);
        QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        // Must come before percent-decoding: the other way round, an encoded plus, "%2B", would
        // end up as a space.
        key.replace('+', ' ');
        value.replace('+', ' ');
        form.insert(QString::fromUtf8(QByteArray::fromPercentEncoding(key)),
                    QString::fromUtf8(QByteArray::fromPercentEncoding(value)));
    }
    return form;
}

QVariantMap StandinServer::envelope(const QVariant& data, int errcode, const QString& message) {
    return {{QStringLiteral("errcode"), errcode},
            {QStringLiteral("message"), message},
            {QStringLiteral("quorvel_data"), data}};
}

// Redirects the base URL only once the server runs; after a failed start the setting is left
// alone.
ScopedStandin::ScopedStandin() {
    m_running = m_server.start();
    if (m_running) AppConfig::setOverride(QStringLiteral("service_base_url"), m_server.baseUrl());
}

// Stops the server first, then hands the setting an invalid QVariant in place of the address,
// whether or not the start had worked.
ScopedStandin::~ScopedStandin() {
    m_server.stop();
    AppConfig::setOverride(QStringLiteral("service_base_url"), QVariant());
}
