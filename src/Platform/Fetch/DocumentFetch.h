#pragma once
// Small documents the program reads by address (lists and flags the service
// publishes as static files): fetched without blocking anybody, with a short
// time-out, on the main thread's network access manager.

#include <QByteArray>
#include <QUrl>
#include <functional>

namespace DocumentFetch {

constexpr int kDefaultTimeoutMs = 8000;

// GETs the address; done(ok, body) runs exactly once on the main thread: ok is
// false on a network error, a status other than 2xx, the time-out or a body
// larger than ReplySizeLimit::kAnswerMaxBytes.
void getText(const QUrl& url, std::function<void(bool ok, const QByteArray& body)> done,
             int timeoutMs = kDefaultTimeoutMs);

}  // namespace DocumentFetch
