#include "ServiceCore/DataUpdate/KXCatalogueDataUpdate.h"

#include "Platform/Config/AppConfig.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Json/Json.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/Paths/KXPaths.h"
#include "Platform/Paths/NoRoom.h"
#include "Platform/PropertyList/PropertyList.h"
#include "Platform/Zip/ZipArchive.h"
#include "ServiceCore/DataCore/KXBaseDBManager.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXFileManager.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/NetCore/KXDownloadFolder.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "ServiceCore/NetCore/KXHTTPREQUEST.h"
#include "ServiceCore/RefeshDataCore/KXRefreshDataCore.h"
#include "UserCenter/KXUserCenterConfig.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kModule = QStringLiteral("更新app内置数据");
const QString kTagArchive = QStringLiteral("getInitTagData");

bool fail(QString* why, const QString& text) {
    if (why) *why = text;
    return false;
}

// Every entry must stay inside the folder it is unpacked into; one that would
// not (or a link) makes the whole package suspect.
bool checkEntries(const ZipArchive& zip, QString* why) {
    for (const ZipArchive::Entry& e : zip.entries()) {
        if (!ZipArchive::isSafeEntryName(e.name) || e.isSymlink)
            return fail(why, QStringLiteral("refused entry %1").arg(e.name));
    }
    return true;
}

// Takes the one file the update uses out of the package into target: the
// entry of that name nearest the top (metadata folders may come first).
// Nothing else of the package is unpacked. A package the disk had no room
// for (full or read-only) is no fault of the package: noRoom is set, and why
// says so with the folder.
bool extractEntry(const QString& zipPath, const QString& name, const QString& target, QString* why,
                  bool* noRoom) {
    ZipArchive zip;
    if (!zip.open(zipPath, why) || !checkEntries(zip, why)) return false;
    int index = -1;
    const QList<ZipArchive::Entry> entries = zip.entries();
    for (int i = 0; i < entries.size(); ++i) {
        const ZipArchive::Entry& e = entries.at(i);
        if (e.isDirectory || e.name.section('/', -1) != name) continue;
        if (index < 0 || e.name.count('/') < entries.at(index).name.count('/')) index = i;
    }
    if (index < 0) return fail(why, QStringLiteral("the package has no %1").arg(name));
    if (zip.extractTo(index, target, {}, why)) return true;
    *noRoom = zip.failedForRoom();
    if (*noRoom) fail(why, noRoomOnDisk(QFileInfo(target).absolutePath()));
    return false;
}

void setFlag(bool* flag) {
    if (flag) *flag = true;
}

}  // namespace

KXCatalogueDataUpdate& KXCatalogueDataUpdate::shared() {
    static KXCatalogueDataUpdate* instance = new KXCatalogueDataUpdate();  // lives as long as the process
    return *instance;
}

KXCatalogueDataUpdate::KXCatalogueDataUpdate()
    : m_queue(std::make_unique<Dispatch::SerialQueue>(QStringLiteral("KXCatalogueDataUpdate"))) {}

KXBaseDBManager& KXCatalogueDataUpdate::database() {
    return m_db ? *m_db : KXBaseDBManager::shareDBManager();
}

QString KXCatalogueDataUpdate::configPlistPath() {
    return KXPaths::dataDir() + "/config.plist";
}

QString KXCatalogueDataUpdate::configDataVersion() {
    const QVariantMap stored = PropertyList::read(configPlistPath()).toMap();
    const QVariant version = stored.value(QStringLiteral("dataVersion"));
    if (!Json::isNull(version)) return Json::toText(version);
    return AppConfig::string(QStringLiteral("dataVersion"));
}

bool KXCatalogueDataUpdate::writeConfigDataVersion(const QString& version) {
    QVariantMap stored = PropertyList::read(configPlistPath()).toMap();
    stored.insert(QStringLiteral("dataVersion"), version);
    KXPaths::ensureDir(KXPaths::dataDir());
    return PropertyList::write(configPlistPath(), stored);
}

QString KXCatalogueDataUpdate::pathForDocumentWithComponent(const QString& component) {
    if (component.isEmpty()) return KXPaths::cacheDir();
    const QString dir = KXDownloadFolder::path() + "/updataData";
    if (!QDir().mkpath(dir)) QDir().mkpath(dir);  // tried once more
    return dir + "/" + component;
}

// ---------------------------------------------------------------- the check

void KXCatalogueDataUpdate::setUPFilterData() {
    KXHTTPBUSINESS().getNewTagsSuceess(
        [](const QVariantMap& answer) {
            if (Json::toInt(answer.value(QStringLiteral("errcode")), -1) == 0) {
                KXUserCenterConfig::sharedKXUserCenterConfig().setBigTagInfo(
                    answer.value(QStringLiteral("quorvel_data")).toMap());
                KXFileManager::sharedKXFileManager().writeEncryptDataLater(answer, kTagArchive);
                return;
            }
            if (auto archived = KXFileManager::sharedKXFileManager().returnDecryptDataByPathKey(kTagArchive))
                KXUserCenterConfig::sharedKXUserCenterConfig().setBigTagInfo(
                    archived->value(QStringLiteral("quorvel_data")).toMap());
        },
        [](const KXHTTPError&) {
            if (auto archived = KXFileManager::sharedKXFileManager().returnDecryptDataByPathKey(kTagArchive))
                KXUserCenterConfig::sharedKXUserCenterConfig().setBigTagInfo(
                    archived->value(QStringLiteral("quorvel_data")).toMap());
        });
}

void KXCatalogueDataUpdate::setUPINITData(VoidBlock finished) {
    setUPFilterData();
    const QString version = configDataVersion();
    UserDefaults::standard().setValue(KXDefaultsKey::dataVersion, version);
    KXHTTPBUSINESS().GetChangedDataWithDataVersion(
        version, [this, finished](const QVariantMap& answer) { handleBaseData(answer, finished); },
        [finished](const KXHTTPError&) {
            if (finished) finished();
        });
}

void KXCatalogueDataUpdate::handleBaseData(const QVariantMap& answer, VoidBlock finished) {
    // The answer is read whatever its errcode; without payload every field is absent.
    const QVariantMap p = answer.value(QStringLiteral("quorvel_data")).toMap();
    KXRefreshDataCore& refresh = KXRefreshDataCore::sharedKXRefreshDataCore();
    refresh.setRecommend_expire(int(Json::toInt(p.value(QStringLiteral("recommend_expire")))));
    const QVariant recommendUrl = p.value(QStringLiteral("recommend_url"));
    if (Json::isNull(recommendUrl)) {
        UserDefaults::standard().remove(KXDefaultsKey::recommend_url);
    } else {
        UserDefaults::standard().setValue(KXDefaultsKey::recommend_url, Json::toText(recommendUrl));
    }
    refresh.hasNewData({});

    KXGlobalDataBase& global = KXGlobalDataBase::sharedKXGlobalDataBase();
    bool due = false;
    switch (Json::toInt(p.value(QStringLiteral("data_expire")))) {
        case 1:
            KXLogInfo(QStringLiteral("》》》》》》》》增量更新内置数据库》》》》》》》》》》"));
            global.setPartialUpdate(true);
            due = true;
            break;
        case 2:
            KXLogInfo(QStringLiteral("》》》》》》》》全量更新内置数据库》》》》》》》》》》"));
            due = true;
            break;
        default:
            KXLogInfo(QStringLiteral("》》》》》》》》无需更新内置数据库》》》》》》》》》》"));
            break;
    }
    const QVariant serverVersion = p.value(QStringLiteral("data_version"));
    if (Json::toInt(UserDefaults::standard().value(KXDefaultsKey::dataVersion)) < Json::toInt(serverVersion))
        due = true;
    if (!due) {
        if (finished) finished();
        return;
    }
    global.setUpdateDataDic({{QStringLiteral("data_version"), serverVersion},
                             {QStringLiteral("dataUrl"), p.value(QStringLiteral("data_url"))}});
    updateAppData([finished](bool) {
        if (finished) finished();
    });
}

// ---------------------------------------------------------------- applying

void KXCatalogueDataUpdate::updateAppData(BoolBlock done) {
    KXGlobalDataBase& global = KXGlobalDataBase::sharedKXGlobalDataBase();
    global.setCurrentModule(kModule);
    global.setError_tag(kModule);
    const QVariantMap pending = global.updateDataDic();
    if (pending.isEmpty()) {
        if (done) done(false);
        return;
    }
    if (done) m_waiters.push_back(std::move(done));
    // A second download of the same package would land on the same file.
    if (m_applying) return;
    m_applying = true;
    const bool partial = global.isPartialUpdate();
    KXLogInfo(partial ? QStringLiteral("》》》》》》》》下载增量包》》》》》》》》》》")
                      : QStringLiteral("》》》》》》》》下载全量包》》》》》》》》》》"));
    const QString url = Json::toText(pending.value(QStringLiteral("dataUrl")));
    KXBaseDBManager* db = &database();
    auto apply = [this, pending, partial, db](const QString& file) {
        m_queue->async([this, pending, partial, db, file] {
            QString why;
            bool unusable = false;
            bool ok = false;
            if (partial) {
                const QString dir =
                    pathForDocumentWithComponent(QString::number(QDateTime::currentSecsSinceEpoch()));
                KXLogDebug(QStringLiteral("》》》》》》》》下载增量包》》》》》》》》》》"));
                ok = applyIncrementalPackage(file, dir, *db, &why, &unusable);
            } else {
                KXLogDebug(
                    QStringLiteral("》》》》》》》》解压全量包 路径：%1  /n 目标路径：%2》》》》》》》》》》")
                        .arg(file, QFileInfo(db->path()).absolutePath()));
                ok = applyWholePackage(file, *db, &why, &unusable);
                if (!ok) KXLogError(QStringLiteral("》》》》》》》》全量包下载解压失败》》》》》》》》》》"));
            }
            // config.plist is where the version lives; the setting is its copy. Data
            // whose version cannot be recorded count as not applied: the next attempt
            // applies them again rather than every start fetching them anew.
            if (ok && !writeConfigDataVersion(Json::toText(pending.value(QStringLiteral("data_version"))))) {
                ok = false;
                why = QStringLiteral("cannot write %1").arg(configPlistPath());
            }
            if (!ok) KXLogError(QStringLiteral("catalogue data update failed: %1").arg(why));
            // A package that unpacked is kept for the next attempt; an applied or unusable one goes.
            const bool keep = !ok && !unusable;
            if (!keep) QFile::remove(file);
            Dispatch::onMain([this, ok, pending, partial, keep, file] {
                m_keptPackage = keep ? KeptPackage{pending, file} : KeptPackage{};
                finishApplying(ok, pending, partial);
            });
        });
    };
    // The package of this very update is on disk from a failed attempt: no second download.
    if (m_keptPackage.pending == pending && QFileInfo(m_keptPackage.file).isFile()) {
        apply(m_keptPackage.file);
        return;
    }
    if (!m_keptPackage.file.isEmpty()) QFile::remove(m_keptPackage.file);  // an older update's
    m_keptPackage = {};
    const bool started = KXHTTPREQUEST().downloadWithUrl(
        url, {},
        [apply](const QVariantMap& result) { apply(result.value(QStringLiteral("path")).toString()); },
        [this, pending, partial](const QVariantMap&) { finishApplying(false, pending, partial); });
    // The address is being fetched by someone else: this attempt fails and the update stays pending.
    if (!started) finishApplying(false, pending, partial);
}

void KXCatalogueDataUpdate::finishApplying(bool ok, const QVariantMap& pending, bool partial) {
    if (ok) {
        KXGlobalDataBase& global = KXGlobalDataBase::sharedKXGlobalDataBase();
        const QString version = Json::toText(pending.value(QStringLiteral("data_version")));
        KXLogInfo(partial ? QStringLiteral("》》》》》》》》增量数据更新成功》》》》》》》》》》")
                          : QStringLiteral("》》》》》》》》全量数据更新成功》》》》》》》》》》"));
        // A later check may have announced a newer package meanwhile: that one stays pending.
        if (global.updateDataDic() == pending) global.setUpdateDataDic({});
        // The copy of what config.plist holds now.
        UserDefaults::standard().setValue(KXDefaultsKey::dataVersion, version);
        KXLogInfo(
            (partial
                 ? QStringLiteral("》》》》》》》》增量数据更新成功，最新数据版本：%1》》》》》》》》》》")
                 : QStringLiteral("》》》》》》》》全量数据更新成功，最新数据版本：%1》》》》》》》》》》"))
                .arg(UserDefaults::standard().string(KXDefaultsKey::dataVersion)));
        if (partial) global.setPartialUpdate(false);
        KXNotificationCenter::defaultCenter().post(kCatalogueChanged);
    }
    m_applying = false;
    std::vector<BoolBlock> waiters;
    waiters.swap(m_waiters);
    for (const BoolBlock& done : waiters) done(ok);
}

bool KXCatalogueDataUpdate::applyIncrementalPackage(const QString& zipPath, const QString& workDir,
                                                    KXBaseDBManager& db, QString* why, bool* unusable) {
    // The working folder lives only as long as one attempt.
    struct RemoveFolder {
        QString path;
        ~RemoveFolder() { QDir(path).removeRecursively(); }
    } removeFolder{workDir};
    // A folder of the same second may hold an older package's list.
    QDir(workDir).removeRecursively();
    if (!QDir().mkpath(workDir)) return fail(why, QStringLiteral("cannot create %1").arg(workDir));
    const QString listPath = workDir + "/fonts.txt";
    bool noRoom = false;
    if (!extractEntry(zipPath, QStringLiteral("fonts.txt"), listPath, why, &noRoom)) {
        if (!noRoom) setFlag(unusable);
        return false;
    }
    QFile list(listPath);
    if (!list.open(QIODevice::ReadOnly)) return fail(why, QStringLiteral("cannot read %1").arg(listPath));
    QString parseError;
    const QVariant records = Json::parse(list.readAll(), &parseError);
    if (records.typeId() != QMetaType::QVariantList)
        return fail(why, QStringLiteral("fonts.txt is no JSON list %1").arg(parseError));
    bool ok = false;
    db.updateDataWithdDatas(records.toList(), [&](bool committed) { ok = committed; });
    return ok || fail(why, QStringLiteral("the catalogue refused the records"));
}

bool KXCatalogueDataUpdate::applyWholePackage(const QString& zipPath, KXBaseDBManager& db, QString* why,
                                              bool* unusable) {
    // Beside the catalogue, so the swap is a rename on one file system.
    const QString staged = QFileInfo(db.path()).absolutePath() + "/.fonts.sqlite.new";
    QFile::remove(staged);
    bool noRoom = false;
    if (!extractEntry(zipPath, QStringLiteral("fonts.sqlite"), staged, why, &noRoom)) {
        if (!noRoom) setFlag(unusable);
        return false;
    }
    bool ok = false;
    db.replaceDatabaseFile(staged, [&](bool swapped) { ok = swapped; });
    QFile::remove(staged);  // gone after a swap; a refused file is not kept
    return ok || fail(why, QStringLiteral("the new catalogue was refused"));
}
