#include "Platform/Fetch/ReplySizeLimit.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QVariant>

namespace ReplySizeLimit {

namespace {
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

}  // namespace ReplySizeLimit
