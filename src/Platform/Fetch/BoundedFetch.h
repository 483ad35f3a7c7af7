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
// Requests start from any thread; done runs on the main thread exactly once.
// At most a few transfers run per host at a time; the others wait their turn.

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QPair>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

class BoundedFetch : public std::enable_shared_from_this<BoundedFetch> {
  public:
    using Header = QPair<QByteArray, QByteArray>;

    struct Request {
        QUrl url;                     // http or https
        QByteArray method = "GET";    // GET or POST
        QByteArray body;              // sent with POST
        QList<Header> headers;        // sent as given; "Accept-Encoding: identity" unless named here
        qint64 maxBytes = 0;          // the largest decoded body kept
        int idleTimeoutMs = 0;        // no progress for this long ends the transfer; 0: never
        bool followRedirects = true;  // up to 20, never from https to http
    };

    struct Answer {
        // NoError, or what failed, with QNetworkReply's codes; an HTTP status
        // of 400 or more sets the code QNetworkReply gives it.
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
        QString errorString;
        bool tooLarge = false;  // stopped at maxBytes (error OperationCanceledError)
        bool timedOut = false;  // stopped by the idle time-out (error OperationCanceledError)
        int status = 0;
        QUrl url;  // where the answer came from, after redirects
        QList<Header> headers;
        QByteArray body;  // decoded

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
    bool isFinished() const { return m_delivered; }
    QUrl url() const { return m_url; }

    BoundedFetch(QUrl url, Done done);  // use start()
    ~BoundedFetch();

    // Called by the network thread's transfer, on the main thread.
    void deliver(Answer answer);

  private:
    friend class BoundedTransfer;
    QUrl m_url;
    Done m_done;
    bool m_delivered = false;
    bool m_aborted = false;
    // The running transfer; read and written on the network thread only.
    class BoundedTransfer* m_transfer = nullptr;
};
