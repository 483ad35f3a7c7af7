#pragma once
// A local stand-in for the font service: an HTTP server on 127.0.0.1 that
// answers the service's signed form POSTs by path in the service's envelope
// (`errcode`, `message`, `quorvel_data`), records every request, lets a test
// script any answer, and serves downloads. It runs on its own threads; every
// public function is safe from any thread.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

// One decoded request as the server saw it.
struct StandinRequest {
    QString method;
    QString path;      // endpoint path under the API root ("getInfo"; "" for the root itself)
    QVariantMap form;  // decoded form fields, all text
    bool signatureValid = false;
};

// A body made while it is sent, for answers too long (or endless) to hold:
// next(offset) returns the bytes that follow offset, empty to end the body.
// It runs on a server thread and may wait there (a gate); it is not called
// again once the client has gone. A Content-Length of announcedLength is sent
// when given, whatever the body adds up to; without it the end of the body
// closes the connection, or, chunked, the body is sent in chunks (compressed
// when its content type is one of text the client accepts compressed).
// Otherwise never compressed.
struct StandinStream {
    std::function<QByteArray(qint64 offset)> next;
    std::optional<qint64> announcedLength;
    bool chunked = false;
    // Sent gzip-compressed (Content-Encoding: gzip) whatever the client asked
    // for, as a broken or hostile server may; next's offsets then count the
    // bytes before compression.
    bool gzip = false;
    // Called once when the body stops before its end because a write failed:
    // clientClosed when the client had closed the connection (the write failed
    // at once), not when it had only stopped reading (the write timed out).
    // sent counts the bytes written, after any compression.
    std::function<void(bool clientClosed, qint64 sent)> cut;
};

// A valid JSON text of at least size bytes, made as it is sent: head, copies
// of item joined by ",", then tail (head opens the list that tail closes).
StandinStream standinGrowingJson(const QByteArray& head, const QByteArray& item, const QByteArray& tail,
                                 qint64 size);

// A scripted answer. Fields left unset keep the path's default answer.
struct StandinReply {
    std::optional<QVariantMap> envelope;  // the whole answer instead of the default
    std::optional<int> errcode;           // set on the answer
    std::optional<QString> message;       // set on the answer
    std::optional<QVariant> data;         // set as `quorvel_data`
    int delayMs = 0;                      // wait before answering
    int httpStatus = 200;
    std::optional<QByteArray> rawBody;    // sent as is (malformed bodies)
    std::optional<StandinStream> stream;  // sent as it is made
    QByteArray contentType = "application/json";
    bool resetConnection = false;  // drop the connection instead of a body

    static StandinReply error(int code, const QString& message);
    static StandinReply status(int httpStatus);
    static StandinReply malformed();
    static StandinReply reset();
    static StandinReply delayed(int ms);
};

// A file offered for download under /files/<name>.
struct StandinDownload {
    QByteArray data;              // the content, or
    QString filePath;             // a file read as it is served
    QString suggestedName;        // sent as the Content-Disposition file name when not empty
    QByteArray rawDisposition;    // a Content-Disposition header sent as is (hostile names)
    int bytesPerSecond = 0;       // 0: as fast as possible
    qint64 resetAfterBytes = -1;  // drop the connection after this many bytes
    int httpStatus = 200;
    QByteArray location;  // with a 3xx status: where it redirects (a path or an address)
    QByteArray contentType = "application/octet-stream";  // "text/html" for pages shown in a web view
    std::optional<StandinStream> stream;                  // the content made as it is sent
};

// A catalogue font that the canned answers name (favourites, tags, collections).
struct StandinFont {
    int id = 0;
    QString name;
    QString psName;
};

// A raw request of the object-storage endpoint (/oss/...), and its answer.
struct StandinHttpRequest {
    QString method;
    QString path;  // after "/oss/", decoded
    QMap<QString, QString> query;
    QMap<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;
};
struct StandinHttpResponse {
    int status = 200;
    QMap<QByteArray, QByteArray> headers;
    QByteArray body;
    QByteArray contentType = "application/xml";
    std::optional<StandinStream> stream;  // the body made as it is sent, instead of body
};

class StandinServer {
  public:
    enum class Times { Once, Always };
    using AnswerFn = std::function<QVariantMap(const StandinRequest&)>;

    // Fills the default answers (registerDefaultAnswers). Not started yet.
    StandinServer();
    ~StandinServer();
    StandinServer(const StandinServer&) = delete;
    StandinServer& operator=(const StandinServer&) = delete;

    // Listens on host:port (0: a free port); another loopback address serves as
    // a foreign site. The addresses below name that host. False when it cannot bind.
    bool start(int port = 0, const QString& host = QStringLiteral("127.0.0.1"));
    void stop();
    int port() const;
    // "http://127.0.0.1:<port>/api/": the service base URL, ending in "/".
    QString baseUrl() const;
    // The address of a download registered under name.
    QString downloadUrl(const QString& name) const;

    // The answer of a path when no script applies.
    void setDefaultAnswer(const QString& path, const QVariantMap& envelope);
    void setDefaultAnswer(const QString& path, AnswerFn answer);
    bool hasDefaultAnswer(const QString& path) const;
    // Every path that has a default answer.
    QStringList defaultAnswerPaths() const;

    // Answers every request of the API before scripts and default answers
    // whenever it gives an answer (a service that answers every path alike).
    using AnswerOverride = std::function<std::optional<StandinReply>(const StandinRequest&)>;
    void setAnswerOverride(AnswerOverride answer);

    // Scripts the next answer (Once) or every answer (Always) of a path.
    void scriptAnswer(const QString& path, const StandinReply& reply, Times times = Times::Once);
    void clearScripts();

    // Every request so far, oldest first; or those of one path.
    QList<StandinRequest> requests() const;
    QList<StandinRequest> requests(const QString& path) const;
    std::optional<StandinRequest> lastRequest(const QString& path = QString()) const;
    void clearRequests();
    // Answers of a path written whole to their connections (or cut off) since
    // the requests were last cleared: an answer counts once it has left.
    int answersSent(const QString& path) const;
    // Appends to file one line per API request or download as it is received
    // ("received <path> <token>") and once its answer has left ("answered
    // <path> <token>"), "-" for no token: another process reads the order.
    bool logRequestsTo(const QString& file);

    // Downloads: single files by name, or every file of a folder by its name.
    void addDownload(const QString& name, const StandinDownload& download);
    void serveFolder(const QString& dir);
    // Downloads made when first asked for: called (on a server thread) for a
    // name that is neither registered nor in the served folder.
    using DownloadProvider = std::function<std::optional<StandinDownload>(const QString& name)>;
    void setDownloadProvider(DownloadProvider provider);
    // Serves a name before any registered download or provider whenever it
    // gives a download.
    void setDownloadOverride(DownloadProvider provider);
    // The site beside the API (/img/, /web/, /static/) is served as downloads
    // named by their path ("img/avatar/7.png").
    // Number of GETs of a download name (HEAD not counted).
    int downloadCount(const QString& name) const;

    // Requests under /oss/ go to handler (StandinObjectStorage installs it).
    using StorageHandler = std::function<StandinHttpResponse(const StandinHttpRequest&)>;
    void setStorageHandler(StorageHandler handler);
    // "http://127.0.0.1:<port>/oss": the object-storage endpoint.
    QString storageEndpoint() const;

    // The five fonts the canned answers name (the fourth and fifth: the
    // enterprise's), in place of the built-in ones; fewer replace the first.
    void setSampleFonts(const QList<StandinFont>& fonts);
    QList<StandinFont> sampleFonts() const;

    // The signature the service expects for a form (secret left out).
    static QString expectedSecret(const QVariantMap& form);
    // Decodes an application/x-www-form-urlencoded body.
    static QVariantMap decodeForm(const QByteArray& body);
    // The common envelope: {"errcode": code, "message": message, "quorvel_data": data}.
    static QVariantMap envelope(const QVariant& data = QVariantMap(), int errcode = 0,
                                const QString& message = QStringLiteral("success"));

  private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Fills the server's default answers per endpoint path (StandinAnswers.cpp).
void registerDefaultAnswers(StandinServer& server);
// The built-in answer of a path (and tag), addresses filled in for server.
QVariantMap defaultAnswerOf(const StandinServer& server, const QString& path, const QString& tag = QString());

// A font record as the service's lists carry it, addresses filled in for server.
QVariantMap standinFontRecord(const StandinServer& server, const StandinFont& font);

// The pages and pictures of the site beside the API that the answers name
// ("img/...", "web/...", "static/..."): a placeholder picture, a page, the
// recognition result; nullopt for other names.
std::optional<StandinDownload> standinSitePage(const StandinServer& server, const QString& name);

// Starts a stand-in for one test and points the program at it (the
// "service_base_url" setting); undoes that on destruction.
class ScopedStandin {
  public:
    ScopedStandin();
    ~ScopedStandin();
    StandinServer& server() { return m_server; }
    StandinServer* operator->() { return &m_server; }
    QString baseUrl() const { return m_server.baseUrl(); }
    bool isRunning() const { return m_running; }

  private:
    StandinServer m_server;
    bool m_running = false;
};
