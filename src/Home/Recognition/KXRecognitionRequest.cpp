/*
 * Takes a cut picture through a chain of callbacks: start() writes and uploads the archive, ask()
 * names it to the service, answered() reads the reply and starts the poller, and the poller's
 * outcome is translated for the caller. A failure at any of these steps goes straight to end()
 * with a message. m_files is set while the request has files on disk to delete. A request serves
 * one recognition, because its poller does.
 */
#include "Home/Recognition/KXRecognitionRequest.h"

#include "Home/Recognition/KXRecognitionArchive.h"
#include "Home/Recognition/KXRecognitionPictureStore.h"
#include "Platform/Clock/Clock.h"
#include "Platform/Dispatch/Dispatch.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"

#include <QFile>
#include <QFileInfo>

const QString KXRecognitionRequest::kConnectionFailed = QStringLiteral("服务器连接失败，稍后重试");
const QString KXRecognitionRequest::kTimedOut = QStringLiteral("识别超时，请重试");
const QString KXRecognitionRequest::kNoText = QStringLiteral("未检测到文字，请重新选择识别区域");

KXRecognitionRequest::KXRecognitionRequest(QObject* parent)
    : QObject(parent), m_poller(new KXRecognitionPoller(this)) {}

KXRecognitionRequest::~KXRecognitionRequest() {
    // The user's picture does not stay in the cache when the window goes first.
    removeFiles();
}

void KXRecognitionRequest::removeFiles() {
    // m_files is emptied before the removal, so a later call, such as the destructor's after the
    // upload has ended, finds nothing to do.
    if (m_files) KXRecognitionArchive::remove(*std::exchange(m_files, std::nullopt));
}

void KXRecognitionRequest::start(const QImage& cut, const QString& imageName, unsigned imageFileType,
                                 Done done) {
    m_done = std::move(done);
    QString error;
    const auto files = KXRecognitionArchive::write(cut, imageName, imageFileType,
                                                   Clock::current().msecsSinceEpoch(), &error);
    if (!files) {
        KXLogError(QStringLiteral("recognition archive not written: %1").arg(error));
        return end(false, kConnectionFailed);
    }
    QFile archive(files->archive);
    if (!archive.open(QIODevice::ReadOnly)) {
        // m_files is not set yet, so removeFiles() would miss these files; they are removed
        // directly.
        KXRecognitionArchive::remove(*files);
        return end(false, kConnectionFailed);
    }
    // The whole archive is held in memory, so the upload is handed bytes and not a file.
    const QByteArray bytes = archive.readAll();
    archive.close();
    const QString archiveName = QFileInfo(files->archive).fileName();
    m_objectKey = KXRecognitionPictureStore::keyPrefix() + archiveName;
    // Has to be set before the upload starts, because the upload's callback deletes the files
    // through it.
    m_files = files;
    KXRecognitionPictureStore::current().put(
        bytes, m_objectKey, this, [this, archiveName](bool ok, const QString& why) {
            // Done before the result is looked at, so the files go after a failed upload as well
            // as a good one.
            removeFiles();
            if (!ok) {
                KXLogError(QStringLiteral("recognition picture %1 not uploaded: %2").arg(m_objectKey, why));
                return end(false, kConnectionFailed);
            }
            ask(archiveName);
        });
}

void KXRecognitionRequest::ask(const QString& archiveName) {
    if (!m_httpB) m_httpB = std::make_unique<KXHTTPBUSINESS>(this);
    m_httpB->uploadAiFontImage_url(
        archiveName, [this](const QVariantMap& answer) { answered(answer); },
        [this](const KXHTTPError&) { end(false, kConnectionFailed); });
}

void KXRecognitionRequest::answered(const QVariantMap& answer) {
    // A reply without an error code reads as 0 and passes as success. If it also lacks the data,
    // expire and rate become 0, the poller ends as Unpollable, and the user gets the connection
    // message. With a non-zero code the service's own message is passed on unchanged.
    if (answer.value(QStringLiteral("errcode")).toInt() != 0)
        return end(false, answer.value(QStringLiteral("message")).toString());
    const QVariantMap data = answer.value(QStringLiteral("quorvel_data")).toMap();
    const QString ticket = data.value(QStringLiteral("ticket")).toString();
    const QString resultUrl = data.value(QStringLiteral("result_url")).toString();
    KXLogDebug(QStringLiteral("recognition %1 asked at %2, result at %3")
                   .arg(ticket, QString::number(Clock::current().msecsSinceEpoch()), resultUrl));
    m_poller->start(resultUrl, data.value(QStringLiteral("expire")).toInt(),
                    data.value(QStringLiteral("rate")).toInt(),
                    [this](KXRecognitionPoller::End e, const QVariantList& parts) {
                        // Only Result counts as success. NoText is a completed recognition, but it
                        // is reported as a failure so that its message asks for another area.
                        switch (e) {
                            case KXRecognitionPoller::End::Result:
                                return end(true, {}, parts);
                            case KXRecognitionPoller::End::NoText:
                                return end(false, kNoText);
                            case KXRecognitionPoller::End::TimedOut:
                                return end(false, kTimedOut);
                            case KXRecognitionPoller::End::Unpollable:
                                return end(false, kConnectionFailed);
                        }
                    });
}

void KXRecognitionRequest::end(bool ok, const QString& message, const QVariantList& parts) {
    if (!m_done) return;
    // Taking the callback out first makes every later end() return at the check above, including
    // one made from inside the callback. The local copy keeps the function alive while it runs.
    Done done = std::exchange(m_done, nullptr);
    done(ok, message, parts);
}
