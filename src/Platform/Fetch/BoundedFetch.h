#pragma once
// HTTP answers that are read whole (service answers, published documents,
// pictures), bounded where their bytes arrive. A small HTTP/1.1 client on a
// network thread of its own reads each answer in steps of a few kilobytes,
// joins chunks, inflates gzip and deflate, and counts the decoded body as it
// grows: past the bound the connection is dropped at once, whatever the
// transfer encoding and however late the main thread runs.
//
// The platform's network manager cannot do this: it reads a chunked body on
// its internal thread for as long as the socket has bytes, before any handler
// of ours (on any thread) sees them, so an endless answer grows its buffers
// without bound.
//
// A file is fetched the same way, its body streamed to a sink on the network
// thread instead of kept, and a body can be sent from a file read as it goes.
//
// Requests start from any thread; done runs on the main thread exactly once.
// At most a few transfers run per host at a time; the others wait their turn.
// Pictures take only some of a host's places, so that service answers and
// font archives never wait behind pictures that stall.

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QPair>
#include <QString>
#include <QUrl>
#include <atomic>
#include <functional>
#include <memory>

class BoundedFetch : public std::enable_shared_from_this<BoundedFetch> {
  public:
    using Header = QPair<QByteArray, QByteArray>;

    // Takes a streamed body on the network thread: each decoded piece of an
    // answer with a status below 400 as it arrives (an error page is counted
    // against the bound, never written). Returning false ends the transfer
    // (Answer::sinkFailed). Nothing is written once done has run.
    class Sink {
      public:
        virtual ~Sink() = default;
        virtual bool write(const char* data, qint64 size) = 0;
    };

    using Progress = std::function<void(qint64 done, qint64 total)>;

    struct Request {
        QUrl url;                     // http or https
        QByteArray method = "GET";    // GET, POST, PUT, or another with a body
        QByteArray body;              // sent with any method but GET and HEAD
        QString bodyFile;             // or this file's content instead, read as it is sent
        QList<Header> headers;        // sent as given; "Accept-Encoding: identity" unless named here
        qint64 maxBytes = 0;          // the largest decoded body kept (or streamed)
        int idleTimeoutMs = 0;        // no progress for this long ends the transfer; 0: never
        bool followRedirects = true;  // up to 20, never from https to http
        bool picture = false;         // a picture's: runs in the places pictures may take
        std::shared_ptr<Sink> sink;   // the body goes here instead of into Answer::body
        // On the main thread before done, as the transfer goes (reports may be
        // merged; the last is the state at the end): the body's bytes sent of
        // all, and the answer's body bytes received as sent (before decoding)
        // of its Content-Length or -1, never an error page's.
        Progress uploadProgress;
        Progress downloadProgress;
        // Fewer than minBytes arriving in any rateWindowMs ends the transfer
        // (timed out): a server sending a byte now and then never holds a
        // place for long. 0: no bound on the rate.
        int rateWindowMs = 0;
        qint64 minBytes = 0;
    };

    struct Answer {
        // NoError, or what failed, with QNetworkReply's codes; an HTTP status
        // of 400 or more sets the code QNetworkReply gives it.
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
        QString errorString;
        bool tooLarge = false;    // stopped at maxBytes (error OperationCanceledError)
        bool timedOut = false;    // stopped by the idle time-out or the rate (error OperationCanceledError)
        bool sinkFailed = false;  // stopped by the sink (error OperationCanceledError)
        int status = 0;
        QUrl url;  // where the answer came from, after redirects
        QList<Header> headers;
        // Decoded; after an HTTP error status, the error page (its first
        // 64 KiB when the body was streamed); else empty after a failure.
        QByteArray body;

        // The first header of that name (any case), or a null array.
        QByteArray header(const QByteArray& name) const;
        // Content-Length, or -1.
        qint64 announcedLength() const;
    };
    using Done = std::function<void(const Answer&)>;

    // Starts request; done runs exactly once on the main thread.
    static std::shared_ptr<BoundedFetch> start(Request request, Done done);

    // Ends the transfer; done then gets OperationCanceledError, unless it has
    // run already. Main thread.
    void abort();
    // A suspended transfer reads nothing (the server is held back) and does
    // not time out until it is resumed. Main thread.
    void suspend();
    void resume();
    bool isFinished() const { return m_delivered; }
    QUrl url() const { return m_url; }

    BoundedFetch(QUrl url, Done done);  // use start()
    ~BoundedFetch();

    // Called by the network thread's transfer, on the main thread.
    void deliver(Answer answer);

  private:
    friend class BoundedTransfer;
    void setSuspended(bool suspended);
    // Network thread: keeps the latest figures and has them reported once.
    void progressed(bool upload, qint64 done, qint64 total);
    void reportProgress();

    QUrl m_url;
    Done m_done;
    Progress m_uploadProgress;
    Progress m_downloadProgress;
    bool m_wantsUploadProgress = false;
    bool m_wantsDownloadProgress = false;
    std::atomic<qint64> m_progress[4] = {0, 0, 0, 0};  // sent, to send, received, to receive
    std::atomic<bool> m_progressPosted{false};
    qint64 m_reported[2] = {-1, -1};  // the sent and received figures last reported (main thread)
    bool m_delivered = false;
    bool m_aborted = false;
    // The running transfer; read and written on the network thread only.
    class BoundedTransfer* m_transfer = nullptr;
};
