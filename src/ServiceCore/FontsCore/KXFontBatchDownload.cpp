/*
 * Works through a queue of fonts whose front record is the one in hand. A step passes over records
 * that need no download, starts one download and returns; the answer then installs the font or
 * counts a failure and schedules the next step. Nothing else drives the batch, so every outcome
 * must lead to another step or to the end.
 */
#include "ServiceCore/FontsCore/KXFontBatchDownload.h"

#include "Home/HomeData/KXMarketingMarks.h"
#include "Platform/Dispatch/Dispatch.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/FontsCore/KXFontsCore.h"
#include "UserCenter/KXUserCenterConfig.h"

#include <QThread>

namespace {

// Accepts comma-separated text or a list: "12,,15" gives "12" and "15".
QStringList idTexts(const QVariant& value) {
    if (value.typeId() == QMetaType::QString) return value.toString().split(',', Qt::SkipEmptyParts);
    QStringList ids;
    for (const QVariant& v : value.toList()) ids << v.toString();
    return ids;
}

QString threadText() {
    return QStringLiteral("%1").arg(quintptr(QThread::currentThreadId()), 0, 16);
}

}  // namespace

KXFontBatchDownload::KXFontBatchDownload(std::vector<KXFontBaseModelPtr> tasks, VoidBlock done,
                                         QList<int> delays)
    : m_tasks(std::move(tasks)), m_done(std::move(done)), m_delays(std::move(delays)) {}

void KXFontBatchDownload::start(std::vector<KXFontBaseModelPtr> tasks, VoidBlock done,
                                QList<int> retryDelaysMs) {
    // Once this function returns, only the queued steps and callbacks hold the batch; the last one
    // to go frees it.
    std::shared_ptr<KXFontBatchDownload> batch(
        new KXFontBatchDownload(std::move(tasks), std::move(done), std::move(retryDelaysMs)));
    batch->proceed();
}

// Queues the step even without a delay, so the caller's stack unwinds first and a long batch does
// not nest.
void KXFontBatchDownload::proceed(int delayMs) {
    auto self = shared_from_this();
    if (delayMs > 0)
        Dispatch::afterOnGlobal(delayMs, Dispatch::Priority::Background, [self] { self->next(); });
    else
        Dispatch::async(Dispatch::Priority::Background, [self] { self->next(); });
}

bool KXFontBatchDownload::mayUseMemberFont(const KXFontBaseModelPtr& model) {
    KXUserCenterConfig& user = KXUserCenterConfig::sharedKXUserCenterConfig();
    if (user.isMembership()) return true;
    const QStringList evipFonts = idTexts(user.evipInfo().value(QStringLiteral("evipFonts")));
    // Whole ids are compared as decimal text, so font 57 does not match an entry "157".
    return evipFonts.contains(QString::number(model->fontid));
}

void KXFontBatchDownload::next() {
    KXFontsCore& core = KXFontsCore::sharedKXFontsCore();
    while (!m_tasks.empty()) {
        // A reference into the vector: dropFront invalidates it, so the loop must continue at once
        // after dropping.
        const KXFontBaseModelPtr& task = m_tasks.front();
        if (core.hasInstallFontModel(task)) {
            KXLogDebug(QStringLiteral("当前字体存在内存或者本地，marking%1，id，%2")
                           .arg(task->marketing, QString::number(task->fontid)));
            dropFront();
            continue;
        }
        if (KXMarketingMarks::isMemberMarked(task->marketing)) {
            task->isMemberFont = true;
            if (!mayUseMemberFont(task)) {
                dropFront();
                continue;
            }
        }
        KXLogDebug(QStringLiteral(">>>>>测试：当前任务数%1").arg(m_tasks.size()));
        auto self = shared_from_this();
        // Another download of the same file (a row's, say) would never answer this batch: the
        // transport claims the URL in one step or refuses, and a refusal counts as a failure.
        const bool started = core.downloadFontsWithFontPath(
            task->download_url, {},
            [self](const QVariantMap& answer) { self->downloaded(answer.value("path").toString()); },
            [self](const QVariantMap& error) { self->failed(error); });
        if (!started) failed({{QStringLiteral("localizedDescription"), QStringLiteral("running already")}});
        return;
    }
    // Reached at once for an empty batch too. The exchange empties m_done, so the block cannot be
    // run twice.
    if (m_done) Dispatch::onMain(std::exchange(m_done, {}));
}

void KXFontBatchDownload::downloaded(const QString& path) {
    KXLogDebug(QStringLiteral(">>>>>测试：当前线程：%1下载成功，%2").arg(threadText(), path));
    KXFontsCore& core = KXFontsCore::sharedKXFontsCore();
    // Copied, not referenced, because the next line erases its slot.
    const KXFontBaseModelPtr task = m_tasks.front();
    dropFront();
    core.downloadFontStorageWithFontid(QString::number(task->fontid), path);
    auto self = shared_from_this();
    // Serves success and failure alike: the record has already left the queue, so a failed
    // installation is not tried again.
    auto goOn = [self](const QVariantMap&) { self->proceed(); };
    core.installFontsByPath(path, task, goOn, goOn);
}

void KXFontBatchDownload::failed(const QVariantMap& error) {
    KXLogDebug(QStringLiteral(">>>>>测试：当前线程：%1下载失败，%2")
                   .arg(threadText(), error.value(QStringLiteral("localizedDescription")).toString()));
    // With delays of 2000, 4000 and 8000 the first three failures wait that long in turn, and the
    // fourth skips the font. An empty list skips it at the first failure.
    if (m_failures < m_delays.size()) return proceed(m_delays.at(m_failures++));
    KXLogWarn(QStringLiteral("font %1 skipped after %2 failed downloads")
                  .arg(m_tasks.front()->fontid)
                  .arg(m_failures + 1));
    dropFront();
    proceed();
}

void KXFontBatchDownload::dropFront() {
    m_tasks.erase(m_tasks.begin());
    // The count belongs to the front record, so the next one starts with all its retries.
    m_failures = 0;
}
