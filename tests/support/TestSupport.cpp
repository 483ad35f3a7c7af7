/*
 * Helpers that wait, fetch, and handle files for tests. The waits run the event loop on the
 * calling thread in short slices, so replies and timers there are still delivered, and their
 * limits are stretched by scaledMs. httpGet and requestsSentSoFarAnswered are both built on
 * waitUntil.
 */
#include "support/TestSupport.h"

#include "ServiceCore/NetCore/KXHTTPREQUEST.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>

namespace testing_support {

int scaledMs(int ms) {
    // Read once, at the first call; an unset or non-numeric variable gives 0, which becomes 1.
    static const int scale = std::max(1, qEnvironmentVariableIntValue("VELVO_TEST_TIME_SCALE"));
    // Multiplied in 64 bits and capped, since 60000 at scale 50000 would overflow an int.
    return int(std::min<qint64>(qint64(ms) * scale, std::numeric_limits<int>::max()));
}

bool waitUntil(const std::function<bool()>& cond, int timeoutMs) {
    QDeadlineTimer deadline(scaledMs(timeoutMs));
    while (!cond()) {
        // Asked once more, as the condition may have come true since the loop's own check.
        if (deadline.hasExpired()) return cond();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

HttpGot httpGet(const QString& url) {
    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(QNetworkRequest(QUrl(url)));
    // The result is not needed: a reply without an answer has no status attribute, which toInt()
    // turns into 0.
    waitUntil([reply] { return reply->isFinished(); });
    HttpGot got{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    delete reply;
    return got;
}

void requestsSentSoFarAnswered() {
    // A path of no endpoint: it is answered at once, and no test counts it.
    auto answered = std::make_shared<bool>(false);
    KXHTTPREQUEST transport;
    // An error counts as an answer too. The callbacks share ownership of the flag, so one that
    // runs after the wait gave up still has it to write to.
    transport.getJosonWithURLString(
        KXHTTPREQUEST::serviceBaseUrl() + QStringLiteral("/testProbe"), {},
        [answered](const QVariantMap&) { *answered = true; },
        [answered](const KXHTTPError&) { *answered = true; });
    if (!waitUntil([answered] { return *answered; }, 60000)) ADD_FAILURE() << "the service did not answer";
}

void spin(int ms) {
    QDeadlineTimer deadline(scaledMs(ms));
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}

bool removeFolderBelow(const QString& dir, const QString& root) {
    if (dir.isEmpty() || root.isEmpty() || !QDir::isAbsolutePath(dir) || !QDir::isAbsolutePath(root))
        return false;
    // Cleaned before comparing, so that ".." cannot lead out: "/tmp/a/../b" becomes "/tmp/b",
    // which is not below "/tmp/a".
    const QString cleanRoot = QDir::cleanPath(root);
    const QString clean = QDir::cleanPath(dir);
    // The added slash rules out the root itself and siblings such as "/tmp/ab" for the root
    // "/tmp/a".
    if (!clean.startsWith(cleanRoot + u'/')) return false;
    return QDir(clean).removeRecursively();
}

QStringList relativeFilesUnder(const QString& dir) {
    QStringList files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) files << QDir(dir).relativeFilePath(it.next());
    // Directory iteration has no fixed order; sorting lets tests compare whole lists.
    files.sort();
    return files;
}

QString fixture(const QString& relative) {
    return QStringLiteral(VELVO_FIXTURES_DIR) + "/" + relative;
}

QString testHome() {
    return qEnvironmentVariable("HOME");
}

}  // namespace testing_support
