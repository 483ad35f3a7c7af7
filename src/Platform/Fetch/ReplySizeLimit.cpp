#include "Platform/Fetch/ReplySizeLimit.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QVariant>

namespace ReplySizeLimit {

namespace {
// Set on a reply stopped for its size: the bound it went past.
const char* const kExceededProperty = "velvoAnswerMaxBytes";
const QByteArray kAcceptEncoding = QByteArrayLiteral("Accept-Encoding");
}  // namespace

void askUncompressed(QNetworkRequest& request) {
    // Set by the caller, the header also keeps the network layer from
    // decompressing what a server sends compressed all the same.
    request.setRawHeader(kAcceptEncoding, QByteArrayLiteral("identity"));
}

qint64 announcedLength(const QNetworkReply* reply) {
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    return length.isValid() ? length.toLongLong() : -1;
}

void limit(QNetworkReply* reply, qint64 maxBytes) {
    Q_ASSERT(reply->request().rawHeader(kAcceptEncoding) == "identity");
    auto stop = [reply, maxBytes] {
        if (exceededBound(reply) >= 0) return;
        reply->setProperty(kExceededProperty, maxBytes);
        // Reaches the program's log as a warning.
        qWarning("answer of %s refused: larger than %lld bytes",
                 qPrintable(reply->url().toDisplayString(QUrl::RemoveQuery | QUrl::RemoveUserInfo)),
                 static_cast<long long>(maxBytes));
        reply->abort();
    };
    // The network thread reads no further than twice the bound, however late
    // the reply's thread gets to the reply. (It stops short of a full buffer:
    // a buffer of the bound itself could end below it and wait forever.)
    reply->setReadBufferSize(2 * maxBytes);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, maxBytes, stop] {
        if (announcedLength(reply) > maxBytes) stop();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, maxBytes, stop] {
        if (reply->bytesAvailable() > maxBytes) stop();
    });
}

qint64 exceededBound(const QNetworkReply* reply) {
    const QVariant bound = reply->property(kExceededProperty);
    return bound.isValid() ? bound.toLongLong() : -1;
}

}  // namespace ReplySizeLimit
