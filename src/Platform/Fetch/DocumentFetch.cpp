/*
 * Starts a bounded fetch on the main thread and a one-shot timer beside it. Every result of a
 * started fetch comes through the fetch's own callback: the timer only aborts the transfer, which
 * makes that callback run with an error.
 */
#include "Platform/Fetch/DocumentFetch.h"

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Fetch/BoundedFetch.h"
#include "Platform/Fetch/ReplySizeLimit.h"

#include <QTimer>
#include <memory>

namespace DocumentFetch {

void getText(const QUrl& url, std::function<void(bool, const QByteArray&)> done, int timeoutMs) {
    Dispatch::onMain([url, done = std::move(done), timeoutMs]() mutable {
        if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https")) {
            done(false, {});
            return;
        }
        BoundedFetch::Request request;
        request.url = url;
        request.headers = {{"Accept-Encoding", "identity"}};
        request.maxBytes = ReplySizeLimit::kAnswerMaxBytes;
        // The time-out holds the whole request, not only between bytes: a
        // trickling server must not hold the caller.
        auto timer = std::make_shared<QTimer>();
        std::shared_ptr<BoundedFetch> fetch = BoundedFetch::start(
            std::move(request), [timer, done = std::move(done)](const BoundedFetch::Answer& answer) {
                // The callback shares ownership of the timer, which keeps it alive while the
                // transfer runs.
                timer->stop();
                const bool ok =
                    answer.error == QNetworkReply::NoError && answer.status >= 200 && answer.status < 300;
                done(ok, ok ? answer.body : QByteArray());
            });
        timer->setSingleShot(true);
        // A weak pointer, since the fetch's callback already holds the timer: a strong one back
        // would tie the two in a cycle.
        QObject::connect(timer.get(), &QTimer::timeout, [weak = std::weak_ptr<BoundedFetch>(fetch)] {
            if (auto f = weak.lock()) f->abort();
        });
        timer->start(timeoutMs);
    });
}

}  // namespace DocumentFetch
