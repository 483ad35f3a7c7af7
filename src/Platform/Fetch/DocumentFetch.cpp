#include "Platform/Fetch/DocumentFetch.h"

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Fetch/ReplySizeLimit.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <memory>

namespace DocumentFetch {

namespace {
QNetworkAccessManager& mainManager() {
    static auto* manager = new QNetworkAccessManager;  // main thread; lives as long as the process
    return *manager;
}
}  // namespace

void getText(const QUrl& url, std::function<void(bool, const QByteArray&)> done, int timeoutMs) {
    Dispatch::onMain([url, done = std::move(done), timeoutMs]() mutable {
        if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https")) {
            done(false, {});
            return;
        }
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        ReplySizeLimit::askUncompressed(request);
        QNetworkReply* reply = mainManager().get(request);
        ReplySizeLimit::limit(reply);
        // Whole-request limit, not only between bytes: a trickling server must not hold the caller.
        QTimer::singleShot(timeoutMs, reply, [reply] { reply->abort(); });
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, done = std::move(done)] {
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            const bool ok = reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
            const QByteArray body = ok ? reply->readAll() : QByteArray();
            reply->deleteLater();
            done(ok, body);
        });
    });
}

}  // namespace DocumentFetch
