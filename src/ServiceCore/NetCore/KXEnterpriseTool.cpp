#include "ServiceCore/NetCore/KXEnterpriseTool.h"

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Workspace/Workspace.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace {

constexpr int kTimeoutMs = 5000;

// Main thread: the shared network manager lives there.
void runQuery(const QString& url, const KXEnterpriseTool::LengthBlock& done) {
    QNetworkRequest request{QUrl(url)};
    request.setTransferTimeout(kTimeoutMs);
    QNetworkReply* reply = KXHTTPREQUEST::sharedNetworkManager()->head(request);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, done, url] {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const int code = status.isValid() ? status.toInt() : 0;
        // A refused address answers with an error page whose length means nothing.
        const bool failed = code >= 400 || (!status.isValid() && reply->error() != QNetworkReply::NoError);
        if (failed) {
            KXHTTPError error;
            error.code = code >= 400 ? code : int(reply->error());
            error.localizedDescription = reply->errorString();
            error.userInfo.insert(QStringLiteral("NSErrorFailingURLStringKey"), url);
            if (done) done(0, error);
        } else {
            const qint64 length = reply->rawHeader("Content-Length").trimmed().toLongLong();
            if (done) done(length, std::nullopt);
        }
        reply->deleteLater();
    });
}

}  // namespace

void KXEnterpriseTool::getUrlFileLength(const QString& url, LengthBlock withResultBlock) {
    m_block = withResultBlock;
    Dispatch::onMain([url, done = std::move(withResultBlock)] { runQuery(url, done); });
}

void KXEnterpriseTool::browserDownloadZipWithUrlpath(const QString& urlpath) {
    // A package download is a web address; the desktop opener also takes files, this does not.
    Workspace::openAddress(urlpath);
}
