/*
 * Repeats fetch and wait until a JSON array arrives or the retries run out. attempt() starts a
 * fetch, its answer goes to attemptEnded(), and that either finishes or schedules the next
 * attempt, so the attempts of one run never overlap. Every outcome leaves through finish(), which
 * reports to the caller. m_cycleNum holds the retries still left, not counting the attempt under
 * way.
 */
#include "Home/Recognition/KXRecognitionPoller.h"

#include "Platform/Clock/Clock.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Fetch/DocumentFetch.h"
#include "ServiceCore/DataCore/KXMLog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QPointer>
#include <algorithm>

KXRecognitionPoller::KXRecognitionPoller(QObject* parent) : QObject(parent) {
    m_fetch = [this](const QUrl& url, std::function<void(std::optional<QByteArray>)> done) {
        DocumentFetch::getText(url, Dispatch::bound(this, [done](bool ok, const QByteArray& body) {
                                   done(ok ? std::optional<QByteArray>(body) : std::nullopt);
                               }));
    };
    m_wait = [this](int ms, std::function<void()> fn) { Dispatch::after(this, ms, std::move(fn)); };
}

QUrl KXRecognitionPoller::attemptUrl(const QString& resultUrl, qint64 unixSecs) {
    // Appended, not formatted in: the address may hold percent escapes such as "%2F".
    return QUrl(resultUrl + u'?' + QString::number(unixSecs + kStorageClockSkew));
}

std::optional<QVariantList> KXRecognitionPoller::parseResult(const QByteArray& body) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    // None means "poll again", so a valid JSON object is treated like broken text. An empty array
    // is different: it returns a list with no parts, which ends the polling.
    if (error.error != QJsonParseError::NoError || !doc.isArray()) return std::nullopt;
    return doc.array().toVariantList();
}

void KXRecognitionPoller::start(const QString& resultUrl, int expire, int rate, Done done) {
    m_done = std::move(done);
    m_resultUrl = resultUrl;
    if (rate <= 0 || expire < 0) {
        KXLogError(
            QStringLiteral("recognition result cannot be polled: expire %1, rate %2").arg(expire).arg(rate));
        return finish(End::Unpollable);
    }
    // The service's rate is not trusted to keep the wait in range.
    m_timeInterval = std::min(rate, kMaxRateSeconds);
    // Whole retries after the first attempt, counted with the clamped rate. An expire of 10 and a
    // rate of 3 give 3 retries, so at most 4 attempts; an expire of 2 and a rate of 3 give a
    // single attempt.
    m_cycleNum = expire / m_timeInterval;
    attempt();
}

void KXRecognitionPoller::attempt() {
    ++m_attempts;
    const QUrl url = attemptUrl(m_resultUrl, Clock::current().secsSinceEpoch());
    // A replaced fetch may answer after the poller is gone; the guarded pointer is null by then
    // and the answer is dropped.
    QPointer<KXRecognitionPoller> self(this);
    m_fetch(url, [self](std::optional<QByteArray> body) {
        if (self) self->attemptEnded(body);
    });
}

void KXRecognitionPoller::attemptEnded(const std::optional<QByteArray>& body) {
    if (m_finished) return;
    const std::optional<QVariantList> parts = body ? parseResult(*body) : std::nullopt;
    if (parts) return parts->isEmpty() ? finish(End::NoText) : finish(End::Result, *parts);
    if (m_cycleNum <= 0) return finish(End::TimedOut);
    --m_cycleNum;
    // The interval is at most 60, so the product stays within 60000 ms.
    m_wait(m_timeInterval * 1000, [this] { attempt(); });
}

void KXRecognitionPoller::finish(End end, const QVariantList& parts) {
    if (m_finished) return;
    // Set before the callback runs, so an answer or a second finish() arriving during or after it
    // changes nothing.
    m_finished = true;
    m_cycleNum = 0;
    if (m_done) m_done(end, parts);
}
