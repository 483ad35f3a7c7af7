/*
 * Joins the scanner, the store and the reporter into the operations the program uses on its table
 * of local fonts. At start-up the database is opened on the calling thread; a background task then
 * drops vanished rows, collects new fonts and hands them to the reporter, which stores them with
 * the ids the service answers. Scanner and reporter share one store, so rows written by either
 * path land in the same table. insertLocalFontsToDB starts the same scan without opening the
 * database or removing rows.
 */
#include "TTFFontsAnalysis/KXLocalFontsAnalyzer.h"

#include "JsDesign/KXJsDesignTask.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Json/Json.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "TTFFontsAnalysis/KXLocalFontsScanProgress.h"
#include "UserCenter/KXUserCenterConfig.h"

#include <QFileInfo>
#include <QSet>

namespace {

QString text(const QVariantMap& map, const char* key) {
    return Json::toText(map.value(QLatin1String(key)));
}

}  // namespace

struct KXLocalFontsAnalyzer::Impl {
    // Declared first because members are initialised in this order and the two below are built
    // from it.
    std::shared_ptr<KXLocalFontsStore> store = KXLocalFontsStore::shared();
    KXLocalFontsScanner scanner{store};
    KXLocalFontsReporter reporter{store};

    // The launch scan, counted in the scan's progress until done is due.
    static void launchScan(const std::shared_ptr<Impl>& self, bool removeVanished, VoidBlock done) {
        // Begun before the task is queued, so the scan already counts as running when the caller
        // gets control back. The matching end comes in the completion of reportAll, which runs
        // even when there are no new fonts.
        KXLocalFontsScanProgress::shared().begin();
        Dispatch::async(Dispatch::Priority::Default, [self, removeVanished, done] {
            if (removeVanished) self->removeNotLocalFonts();
            // The task holds Impl, so the analyser may be destroyed while the scan runs. The
            // completion needs only done, because reports in flight keep the store alive
            // themselves.
            self->reporter.reportAll(self->scanner.newFonts(), [done] {
                KXLocalFontsScanProgress::shared().end();
                if (done) done();
            });
        });
    }

    void removeNotLocalFonts() {
        // Without a value nothing is deleted: an unknown list must not be taken for an empty one,
        // under which each row would count as no longer offered.
        if (const std::optional<QSet<QString>> offered = KXLocalFontsScanner::offeredPostScriptNames())
            // A store font is offered only while registered; its row lasts as long as its file.
            store->removeRowsNotOffered(*offered, &KXLocalFontsScanner::isStoreFontPresent);
    }
};

KXLocalFontsAnalyzer::KXLocalFontsAnalyzer() : d(std::make_shared<Impl>()) {}
KXLocalFontsAnalyzer::~KXLocalFontsAnalyzer() = default;

QString KXLocalFontsAnalyzer::getdbpath() {
    return KXLocalFontsStore::databasePath();
}

QStringList KXLocalFontsAnalyzer::defaultFontFolders() {
    return KXLocalFontsScanner::defaultFontFolders();
}

void KXLocalFontsAnalyzer::setFontFolders(const QStringList& folders) {
    d->scanner.setFontFolders(folders);
}

void KXLocalFontsAnalyzer::initLocalFontsManager(VoidBlock done) {
    // Finishes before the scan is queued, so the background task meets a database that has already
    // been opened or replaced.
    initLocalDB();
    Impl::launchScan(d, true, std::move(done));
}

void KXLocalFontsAnalyzer::initLocalDB() {
    d->store->openReplacingUnusable();
}

void KXLocalFontsAnalyzer::createLocalDB() {
    d->store->open();
}

void KXLocalFontsAnalyzer::removeNotLocalFonts() {
    d->removeNotLocalFonts();
}

void KXLocalFontsAnalyzer::insertLocalFontsToDB(VoidBlock done) {
    Impl::launchScan(d, false, std::move(done));
}

QVariantList KXLocalFontsAnalyzer::getLocalFontsArray() {
    return d->scanner.folderRecords();
}

std::optional<QVariantMap> KXLocalFontsAnalyzer::fontDetailInfoWithFontPathStr(const QString& path) const {
    return KXLocalFontsScanner::fileRecord(path);
}

void KXLocalFontsAnalyzer::insertFontToLocalDB(const QVariantMap& fontInfo) {
    if (fontInfo.isEmpty()) return;
    const QString ttfPath = text(fontInfo, "ttfPath");
    // A store font reaches the design-tool file through the store, with its store path.
    if (!ttfPath.startsWith(QLatin1String(kMemberFontPrefix)))
        KXJsDesignTask::sharedKXJsDesignTask().addFontInfo(
            {{"id", text(fontInfo, "fontid")}, {"font_name", text(fontInfo, "fontname")}, {"path", ttfPath}},
            {});
    // The caller's map stays unchanged; addTime is set on the copy, replacing one that came with
    // it.
    QVariantMap record = fontInfo;
    record.insert("addTime", KXGlobalDataBase::sharedKXGlobalDataBase().getNowTimeTimestamp());
    // The old row has to go first: insert leaves out a record whose id is already stored, so a
    // font installed again under the same id and names would otherwise keep its old path and time.
    d->store->removeByName(text(record, "fontname"), text(record, "pName"));
    d->store->insert({record});
}

void KXLocalFontsAnalyzer::insertFontToLocalDBWithPath(const QString& path) {
    if (path.isEmpty()) return;
    const std::optional<QVariantMap> info = fontDetailInfoWithFontPathStr(path);
    if (!info) return;
    // Returns before the service has answered, so the row is not there yet when the caller
    // continues. The version is sent as it stands here, whereas the launch scan sends it
    // URL-encoded.
    d->reporter.report({uploadItem(*info, false)}, {*info}, true);
}

void KXLocalFontsAnalyzer::insertdateDataWithdDatas(const QVariantList& records, const BoolBlock& callBack) {
    d->store->insert(records);
    // Runs on the calling thread, before this method returns.
    if (callBack) callBack(true);
}

void KXLocalFontsAnalyzer::setFontsInfo(const QVariantList& items, const QVariantList& records,
                                        VoidBlock done) {
    d->reporter.report(items, records, false, std::move(done));
}

void KXLocalFontsAnalyzer::setFontidToFontsInfo(const QVariantList& records, const QVariantList& fontids) {
    d->reporter.storeWithAnsweredIds(records, fontids);
}

std::optional<QVariantMap> KXLocalFontsAnalyzer::localFontsDetailInfoWithFontPathStr(const QString&) const {
    return std::nullopt;
}

QVariantList KXLocalFontsAnalyzer::getLocalFontInfoArray() {
    return d->store->rows();
}

QVariantList KXLocalFontsAnalyzer::localFontsDetailInfoWithFontIDs(const QString& fontids) {
    QList<qint64> ids;
    for (const QString& part : fontids.split(',', Qt::SkipEmptyParts)) {
        bool ok = false;
        // Parts that are not numbers are skipped without failing the rest: "12,x,,7" asks for the
        // rows 12 and 7.
        const qint64 id = part.trimmed().toLongLong(&ok);
        if (ok) ids << id;
    }
    return d->store->rowsWithIds(ids);
}

std::vector<KXFontBaseModelPtr> KXLocalFontsAnalyzer::searchLocalFontsBykeyWord(const QString& keyWord) {
    return d->store->searchByName(keyWord);
}

QVariantList KXLocalFontsAnalyzer::jsDesignFontInfoByFontPaths(const QStringList& paths) {
    const QStringList activeList = KXUserCenterConfig::sharedKXUserCenterConfig().webActiveFontList();
    const QSet<QString> active(activeList.cbegin(), activeList.cend());
    // Paths are matched as exact text, so another spelling of the same file finds no row.
    const QSet<QString> wanted(paths.cbegin(), paths.cend());
    QVariantList entries;
    for (const KXLocalFontsStore::PathRow& row : d->store->pathRows()) {
        // The active list holds ids as text, so the row's number is turned into decimal text
        // before the lookup.
        const QString id = QString::number(row.fontid);
        // A row must pass both tests, being asked for and web-activated. Entries follow the order
        // of the store's rows, not that of paths.
        if (!wanted.contains(row.ttfPath) || !active.contains(id)) continue;
        entries.append(
            QVariantMap{{"id", id},
                        {"font_name", row.fontName},
                        {"path", KXJsDesignTask::designToolFontPath(QFileInfo(row.ttfPath).fileName())}});
    }
    return entries;
}

QString KXLocalFontsAnalyzer::fontMd5(const QVariantMap& info, const QString& sizeText) {
    return KXLocalFontsScanner::fontMd5(info, sizeText);
}

QVariantMap KXLocalFontsAnalyzer::uploadItem(const QVariantMap& record, bool encodeVersion) {
    return KXLocalFontsReporter::uploadItem(record, encodeVersion);
}

QString KXLocalFontsAnalyzer::reportText(const QVariantList& items) {
    return KXLocalFontsReporter::reportText(items);
}
