/*
 * Sends descriptions of fonts to the service and stores the full records under the ids it answers,
 * matched by font hash. reportAll cuts a long list into chunks, and each passes through report,
 * which on success queues storeWithAnsweredIds off the main thread. When the sending fails or the
 * service refuses, the failure is logged and nothing of that chunk is stored. The chunk's
 * completion runs in these cases too, and reportAll depends on that to count down to its own.
 */
#include "TTFFontsAnalysis/KXLocalFontsReporter.h"

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Json/Json.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/DataCore/KXStringUtils.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "ServiceCore/NetCore/KXServiceAnswer.h"
#include "TTFFontsAnalysis/KXLocalFontsScanProgress.h"
#include "TTFFontsAnalysis/KXLocalFontsStore.h"

#include <QHash>

namespace {

QString reporterText(const QVariantMap& map, const char* key) {
    return Json::toText(map.value(QLatin1String(key)));
}

}  // namespace

KXLocalFontsReporter::KXLocalFontsReporter(std::shared_ptr<KXLocalFontsStore> store)
    : m_store(std::move(store)) {}

void KXLocalFontsReporter::report(const QVariantList& items, const QVariantList& records, bool singleFile,
                                  VoidBlock done) const {
    const KXLocalFontsReporter self = *this;  // the store lives as long as the report
    // Called once on each outcome: refused answer, stored answer or failed sending. An outcome
    // that skipped it would leave reportAll waiting for good.
    auto finish = [done] {
        if (done) done();
    };
    // The text and its signature are made on the calling thread (a pool
    // thread for the launch scan: thousands of fonts make long texts); the
    // transport sends from the main thread and answers there.
    KXHTTPBUSINESS business;
    business.uploadLocalFontsInfo(
        reportText(items),
        [self, records, singleFile, finish](const QVariantMap& answer) {
            if (!KXServiceAnswer::isSuccess(answer)) {
                const QString shown = QString::fromUtf8(Json::write(answer));
                KXLogError(singleFile
                               ? QStringLiteral("******************单字字体信息上传参数失败%1**************")
                                     .arg(shown)
                               : QStringLiteral("******************本地字体信息上传参数失败%1**************")
                                     .arg(shown));
                finish();
                return;
            }
            // A missing key gives an empty list at each step, so an answer without fonts assigns
            // no ids.
            const QVariantList fontids = answer.value("quorvel_data").toMap().value("fonts").toList();
            // Storing waits for the database, so it leaves the main thread; finish goes back there
            // because the counter in reportAll is not atomic.
            Dispatch::async(Dispatch::Priority::Default, [self, records, fontids, finish] {
                self.storeWithAnsweredIds(records, fontids);
                Dispatch::onMain(finish);
            });
        },
        [singleFile, finish](const KXHTTPError& error) {
            KXLogError(
                QStringLiteral("report not sent: %1 %2").arg(error.code).arg(error.localizedDescription));
            KXLogError(singleFile
                           ? QStringLiteral("******************单字字体信息上传服务失败**************")
                           : QStringLiteral("******************本地字体信息上传服务失败**************"));
            finish();
        });
}

void KXLocalFontsReporter::reportAll(const QVariantList& records, VoidBlock done) const {
    if (records.isEmpty()) {
        // done is due even with nothing to report, since the launch scan ends its progress there.
        if (done) Dispatch::onMain(done);
        return;
    }
    // Rounded up: 250 records give (250 + 99) / 100 = 3 chunks, 200 give 2.
    const qsizetype chunks = (records.size() + kReportChunk - 1) / kReportChunk;
    // Holds the full count before the first report goes out, so an early answer cannot bring it to
    // zero too soon.
    auto remaining = std::make_shared<qsizetype>(chunks);
    KXLocalFontsScanProgress::shared().addWork(KXLocalFontsScanProgress::Step::Report, records.size());
    for (qsizetype start = 0; start < records.size(); start += kReportChunk) {
        const QVariantList chunk = records.mid(start, kReportChunk);
        QVariantList items;
        for (const QVariant& r : chunk) items.append(uploadItem(r.toMap(), true));
        // Captures the real chunk size: for 250 records the last chunk advances by 50, and the
        // steps add up to the announced work.
        report(items, chunk, false, [remaining, done, count = chunk.size()] {
            KXLocalFontsScanProgress::shared().advance(KXLocalFontsScanProgress::Step::Report, count);
            // Failed chunks count as well, so done means that each report was handled, not that
            // each font was stored.
            if (--*remaining == 0 && done) done();
        });
    }
}

void KXLocalFontsReporter::storeWithAnsweredIds(QVariantList records, const QVariantList& fontids) const {
    QHash<QString, QString> idByHash;
    for (const QVariant& v : fontids) {
        const QVariantMap answer = v.toMap();
        // If a hash is answered twice, the later id wins; records sharing a hash all receive the
        // same id.
        idByHash.insert(reporterText(answer, "font_md5"), reporterText(answer, "font_id"));
    }
    for (QVariant& v : records) {
        QVariantMap record = v.toMap();
        const auto id = idByHash.constFind(reporterText(record, "font_md5"));
        // The record stays as it was; if it has no fontid, the store leaves it out.
        if (id == idByHash.cend() || id->isEmpty()) continue;
        record.insert("fontid", *id);
        // toMap gave a copy, so the changed record has to be written back into the list.
        v = record;
    }
    m_store->insert(records);
}

// encodeVersion affects the version alone; names and hash go out unencoded in both kinds of
// report.
QVariantMap KXLocalFontsReporter::uploadItem(const QVariantMap& record, bool encodeVersion) {
    const QString version = reporterText(record, "version");
    return {{"font_name", reporterText(record, "winfontname")},
            {"font_en_name", reporterText(record, "winFontenNameKey")},
            {"font_ps_name", reporterText(record, "winPSName")},
            {"font_version", encodeVersion ? KXStringUtils::URLEncode(version) : version},
            {"font_md5", reporterText(record, "font_md5")},
            {"platform_type", reporterText(record, "platform_type")}};
}

QString KXLocalFontsReporter::reportText(const QVariantList& items) {
    return QString::fromUtf8(Json::write(items, false));
}
