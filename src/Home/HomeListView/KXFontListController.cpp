#include "Home/HomeListView/KXFontListController.h"

#include "Home/HomeData/KXRecentFonts.h"
#include "Home/HomeListView/KXHomeListTableCellView.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/UI/TableView/TableView.h"
#include "ServiceCore/DataCore/KXFileManager.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/FontsCore/KXFontPathsFile.h"
#include "ServiceCore/FontsCore/KXFontsCore.h"
#include "ServiceCore/FontsCore/KXMemberFontsCore.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "ServiceCore/NetCore/KXHTTPREQUEST.h"
#include "TTFFontsAnalysis/KXLocalFontsAnalyzer.h"
#include "UserCenter/KXUserCenterConfig.h"

#include <QDateTime>
#include <QFileInfo>
#include <QThread>
#include <QUrl>

namespace {

const QString kCacheFonts = QStringLiteral("cacheFonts");

// A dictionary file read again only when it changed on disk: rows are
// configured many times a second while scrolling, the files change rarely.
class DictionaryFileCache {
  public:
    using Reader = std::function<QVariantMap()>;
    QVariantMap read(const QString& path, const Reader& reader) {
        const QFileInfo info(path);
        const Stamp stamp{
            info.exists(), info.exists() ? info.lastModified().toMSecsSinceEpoch() : 0,
            info.exists() ? info.size() : 0,
            info.exists() ? info.fileTime(QFileDevice::FileMetadataChangeTime).toMSecsSinceEpoch() : 0};
        auto it = m_entries.find(path);
        if (it != m_entries.end() && it->stamp == stamp) return it->value;
        QVariantMap value = stamp.exists ? reader() : QVariantMap();
        m_entries.insert(path, {stamp, value});
        return value;
    }
    void forget(const QString& path) { m_entries.remove(path); }

  private:
    struct Stamp {
        bool exists = false;
        qint64 modified = 0;
        qint64 size = 0;
        qint64 changed = 0;
        bool operator==(const Stamp&) const = default;
    };
    struct Entry {
        Stamp stamp;
        QVariantMap value;
    };
    QHash<QString, Entry> m_entries;
};

DictionaryFileCache& fileCache() {
    static DictionaryFileCache cache;  // main thread only
    return cache;
}

QVariantMap installedFonts() {
    const KXFontPathsFile file = KXFontPathsFile::fontsPlist();
    return fileCache().read(file.path(), [file] { return file.dictionary(); });
}

QVariantMap cacheFonts() {
    KXFileManager& files = KXFileManager::sharedKXFileManager();
    const QString path = files.pathForDocumentWithComponent(kCacheFonts);
    return fileCache().read(
        path, [&files] { return files.returnDecryptDataByPathKey(kCacheFonts).value_or(QVariantMap()); });
}

KXUserCenterConfig& user() {
    return KXUserCenterConfig::sharedKXUserCenterConfig();
}

KXGlobalDataBase& global() {
    return KXGlobalDataBase::sharedKXGlobalDataBase();
}

void assertMain() {
    Q_ASSERT(Dispatch::isMainThread());
}

}  // namespace

QString KXFontListController::memberFontPath(int fontid) {
    return QStringLiteral("KXMemberFont:%1").arg(fontid);
}

int KXFontListController::fontIdOfGroupEntry(const QVariant& entry) {
    if (entry.typeId() == QMetaType::QVariantMap)
        return entry.toMap().value(QStringLiteral("fontid")).toInt();
    bool ok = false;
    const int id = entry.toString().trimmed().toInt(&ok);
    return ok ? id : 0;
}

bool KXFontListController::isCollectedFontId(int fontid) {
    if (fontid == 0) return false;
    for (const QVariant& group : user().groupsInfo())
        for (const QVariant& entry : group.toMap().value(QStringLiteral("fonts")).toList())
            if (fontIdOfGroupEntry(entry) == fontid) return true;
    return false;
}

KXFontListController::KXFontListController(QObject* parent) : QObject(parent) {
    // Posted from the font core's thread: the row ends on the main thread.
    auto ended = Dispatch::bound(this, [this](const QVariantMap& info) { endActivityCell(info); });
    KXNotificationCenter::defaultCenter().addObserver(
        KXEndCellLoadingNotification, this, [ended](const KXNotification& n) { ended(n.userInfo); });
}

KXFontListController::~KXFontListController() {
    KXNotificationCenter::defaultCenter().removeObserver(this);
}

void KXFontListController::attachTable(TableView* table, const QString& cellIdentifier) {
    m_table = table;
    m_cellIdentifier = cellIdentifier;
    if (table) table->setDataSource(this);
}

double KXFontListController::rowHeight() const {
    return m_rowHeight ? m_rowHeight() : 110.0;
}

void KXFontListController::setRows(KXFontEntryList rows) {
    assertMain();
    // A catalogue's worth of records takes a while to free: not on the main thread.
    auto old = std::make_shared<KXFontEntryList>(std::move(m_rows));
    if (old->size() > 256) Dispatch::async(Dispatch::Priority::Low, [old]() mutable { old.reset(); });
    m_rows = std::move(rows);
    m_selectedRow = 0;
}

void KXFontListController::removeRow(int row) {
    if (row < 0 || row >= count()) return;
    m_rows.erase(m_rows.begin() + row);
}

KXFontBaseModelPtr KXFontListController::recordAt(int row) const {
    if (row < 0 || row >= count() || m_rows[size_t(row)].fonts.empty()) return nullptr;
    return m_rows[size_t(row)].first();
}

int KXFontListController::numberOfRows() const {
    return count() + (m_trailingRows ? m_trailingRows() : 0);
}

double KXFontListController::heightOfRow(int row) const {
    const double h = rowHeight();
    if (!m_familyRows || row < 0 || row >= count()) return h;
    const KXFontEntry& entry = m_rows[size_t(row)];
    return entry.isFamily() && entry.first()->is_family_Expand ? h + 35 : h;
}

QWidget* KXFontListController::viewForRow(int row) {
    if (!m_table || row < 0 || row >= count() || m_rows[size_t(row)].fonts.empty()) return nullptr;
    auto* cell = m_table->makeViewWithIdentifier<KXHomeListTableCellView>(m_cellIdentifier);
    const KXFontEntry& entry = m_rows[size_t(row)];
    const KXFontBaseModelPtr m = entry.first();
    if (m_familyRows) {
        if (entry.isFamily()) m->is_family_default = 1;
    } else {
        m->is_family_default = 0;
    }
    cell->setDelegate(m_rowDelegate);
    configureRecord(*m, row);
    cell->setModel(m);
    return cell;
}

void KXFontListController::configureRecord(KXFontBaseModel& m, int row) const {
    const double h = rowHeight();
    m.rowHeight = h;
    m.cellHeight = h / 3.5;
    m.isCollected = false;
    m.isLocalFont = false;
    m.rowNum = row;

    // Fonts that may not be installed for good live in the temporary fonts
    // folder, except in the enterprise list.
    const QVariantMap paths = (m.is_install == 0 && m_tabTypeNum != 10) ? cacheFonts() : installedFonts();
    const QString path = paths.value(m.fontname).toString();
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        m.ttfPath = path;
        m.isLocalFont = true;
        m.cellType = quint64(m_tabTypeNum);
    }
    m.isCollected = isCollectedFontId(m.fontid);
    if (m_tabTypeNum == 10) m.cellType = 10;
}

void KXFontListController::reloadRow(int row) {
    reloadRows({row});
}

void KXFontListController::reloadRows(const QList<int>& rows) {
    if (!m_table) return;
    QList<int> valid;
    for (int r : rows)
        if (r >= 0 && r < m_table->numberOfRows()) valid << r;
    if (!valid.isEmpty()) m_table->reloadDataForRowIndexes(valid);
}

KXHTTPREQUEST& KXFontListController::REQUEST() {
    if (!m_request) m_request = std::make_unique<KXHTTPREQUEST>();
    return *m_request;
}

void KXFontListController::addRecentUsed(const QString& fontid) {
    // The archive has its own lock; keep the file work off the main thread.
    Dispatch::async(Dispatch::Priority::Default, [fontid] { KXRecentFonts::addRecentUsedFonts(fontid); });
}

void KXFontListController::sendUsageReport(int fontid) {
    if (!m_business) m_business = std::make_unique<KXHTTPBUSINESS>();
    const QVariantList activation{QVariantMap{{QStringLiteral("fid"), QString::number(fontid)},
                                              {QStringLiteral("num"), QStringLiteral("1")}}};
    m_business->upLoadAppUseInfoDownloadids(
        {}, activation,
        Dispatch::bound(this,
                        [](const QVariantMap& answer) {
                            if (answer.value(QStringLiteral("errcode")).toInt() != 0) return;
                            global().setDownloadIds({});
                            global().setActivation({});
                        }),
        [](const KXHTTPError&) {});
}

void KXFontListController::tableViewAction(const KXFontBaseModelPtr& m) {
    assertMain();
    if (!m) return;
    if (!user().islogin()) {
        if (m_owner.loginClick) m_owner.loginClick();
        return;
    }
    if (m->fontid != 0) addRecentUsed(QString::number(m->fontid));
    if (m->fontid > 0 && timed(*m)) sendUsageReport(m->fontid);

    QVariantMap installed = installedFonts();

    // One selected row: the previous one loses its mark.
    const int r = int(m->rowNum);
    if (r != m_selectedRow && m_selectedRow >= 0 && m_selectedRow < count()) {
        if (KXFontBaseModelPtr previous = recordAt(m_selectedRow)) previous->is_seleted = false;
        reloadRow(m_selectedRow);
    }
    m_selectedRow = r;
    m->is_seleted = true;
    reloadRow(r);

    const bool fileExists = !m->ttfPath.isEmpty() && QFileInfo::exists(m->ttfPath);
    if (m->isMemberFont || m->is_install == 0) {
        if (KXMemberFontsCore().isMemberFontExistsAtPathWithFontid(m->fontid))
            m->ttfPath = memberFontPath(m->fontid);
    } else if (!fileExists && !installed.value(m->fontname).toString().isEmpty()) {
        // The installed file is gone: forget it and fetch the font again.
        KXFontPathsFile::fontsPlist().setValue(m->fontname, QString());
        fileCache().forget(KXFontPathsFile::fontsPlist().path());
        installed.remove(m->fontname);
        m->ttfPath.clear();
    }

    if (!m->ttfPath.isEmpty()) return usePath(m, m->ttfPath, r);
    const QString known = installed.value(m->fontname).toString();
    if (!known.isEmpty()) {
        m->ttfPath = known;
        return usePath(m, known, r);
    }
    download(m, r);
}

void KXFontListController::usePath(const KXFontBaseModelPtr& m, const QString& path, int row) {
    if (timed(*m))
        global().setActivationValue(path, QStringLiteral("startTime"), global().getNowTimeTimestamp());
    m->progress = 0.95;
    m->isLoading = true;
    reloadRow(row);
    m_loadingCellD.insert(path, QString::number(row));
    KXFontsCore::sharedKXFontsCore().activeFontsBypath(path, {}, {});
}

void KXFontListController::download(const KXFontBaseModelPtr& m, int row) {
    const QString url = m->download_url;
    const QString timingKey = QUrl(url).fileName();
    if (timed(*m))
        global().setActivationValue(timingKey, QStringLiteral("startTime"), global().getNowTimeTimestamp());
    const QList<int> rows{row};
    REQUEST().downloadWithUrl(
        url,
        Dispatch::bound(this,
                        [this, m, row, url](double f) {
                            m->progress = 0.85 * f;
                            m->isLoading = true;
                            KXLogDebug(QStringLiteral("download %1: %2").arg(url).arg(f));
                            reloadRow(row);
                        }),
        Dispatch::bound(this,
                        [this, m, rows, timingKey](const QVariantMap& answer) {
                            m->isLoading = true;
                            activeFontsByPath(answer.value(QStringLiteral("path")).toString(), m, rows,
                                              timingKey);
                        }),
        Dispatch::bound(this,
                        [this, m, rows, timingKey](const QVariantMap&) { failed(m, rows, timingKey); }));
}

void KXFontListController::activeFontsByPath(const QString& archivePath, const KXFontBaseModelPtr& m,
                                             const QList<int>& rows, const QString& timingKey) {
    assertMain();
    if (m->fontid != 0) addRecentUsed(QString::number(m->fontid));
    const bool privateFont = m->isMemberFont || m->is_install == 0;
    const bool member = m->isMemberFont;
    const int fontid = m->fontid;
    const QString fontname = m->fontname;
    const int isLike = m->is_like;
    const bool pathInsert = m_tabTypeNum == 10 && isLike == 0;

    auto progress = Dispatch::bound(this, [this, m, rows](double u) {
        m->progress = 0.85 + 0.15 * u;
        reloadRows(rows);
    });
    auto done = Dispatch::bound(this, [this, m, rows, timingKey, privateFont](const QString& usable) {
        unpacked(m, rows, timingKey, usable, privateFont);
    });
    auto fail =
        Dispatch::bound(this, [this, m, rows, timingKey](const QString&) { failed(m, rows, timingKey); });

    const UnpackedFont font{fontid, fontname, isLike, privateFont, member, pathInsert};
    // Runs on the unpacker's thread: what is recorded there must not be lost
    // when the list goes away meanwhile.
    auto success = [font, done, fail](const QString& placed) {
        const QString usable = recordUnpackedFont(font, placed);
        if (usable.isEmpty()) return fail(QString());
        done(usable);
    };
    KXFontsCore::sharedKXFontsCore().unzipFontFileWithFilePath(archivePath, privateFont, fontid, progress,
                                                               success, fail);
}

QString KXFontListController::recordUnpackedFont(const UnpackedFont& font, const QString& placed) {
    if (placed.isEmpty()) {
        KXLogError(QStringLiteral("font %1 unpacked to no file").arg(font.fontid));
        return QString();
    }
    if (font.privateFont) {
        if (font.member)
            KXMemberFontsCore().addMemberFontid(font.fontid);
        else
            KXMemberFontsCore().addOtherMemoryFontid(font.fontid);
        return memberFontPath(font.fontid);
    }
    KXFontPathsFile::fontsPlist().setValue(font.fontname, placed);
    // The enterprise list's own fonts are stored by the analyser on the main thread.
    if (!font.pathInsert)
        newDownloadFontInsertToLocalDB({{QStringLiteral("fontid"), font.fontid},
                                        {QStringLiteral("is_like"), font.is_like},
                                        {QStringLiteral("ttfpath"), placed}});
    return placed;
}

void KXFontListController::unpacked(const KXFontBaseModelPtr& m, const QList<int>& rows,
                                    const QString& timingKey, const QString& usable, bool privateFont) {
    if (m_tabTypeNum == 10 && m->is_like == 0 && !privateFont) {
        // The analyser reports the font and stores it under the id the service gives.
        KXLocalFontsAnalyzer().insertFontToLocalDBWithPath(usable);
    }
    fileCache().forget(KXFontPathsFile::fontsPlist().path());
    m->ttfPath = usable;
    reloadRows(rows);

    if (privateFont || timed(*m)) {
        QVariantMap entry = global().activationRecord(timingKey);
        const qint64 start = entry.value(QStringLiteral("startTime")).toString().toLongLong();
        const qint64 now = global().getNowTimeTimestamp().toLongLong();
        if (start > 0) entry.insert(QStringLiteral("download"), QString::number((now - start) / 1000));
        for (auto it = entry.cbegin(); it != entry.cend(); ++it)
            global().setActivationValue(usable, it.key(), it.value());
        if (usable != timingKey) global().removeActivationRecord(timingKey);
    }
    const int row = rows.isEmpty() ? int(m->rowNum) : rows.last();
    m_loadingCellD.insert(usable, QString::number(row));
    KXFontsCore::sharedKXFontsCore().activeFontsBypath(usable, {}, {});
}

void KXFontListController::failed(const KXFontBaseModelPtr& m, const QList<int>& rows,
                                  const QString& timingKey) {
    if (timed(*m)) global().removeActivationRecord(timingKey);
    // Back to where it was before the click: not loading and not "ready".
    m->isLoading = false;
    m->progress = 0;
    for (int r : rows)
        for (auto it = m_loadingCellD.begin(); it != m_loadingCellD.end();)
            it = it.value().toString() == QString::number(r) ? m_loadingCellD.erase(it) : std::next(it);
    reloadRows(rows);
    if (m_table)
        for (int r : rows)
            if (auto* cell = qobject_cast<KXHomeListTableCellView*>(m_table->viewAtRow(r)))
                if (cell->model() == m) cell->transferFailed();
    Q_EMIT transferFailed(m);
}

void KXFontListController::endActivityCell(const QVariantMap& userInfo) {
    assertMain();
    KXLogDebug(
        QStringLiteral("end of busy state: %1").arg(userInfo.value(QStringLiteral("ttfPath")).toString()));
    if (m_rows.empty()) return;
    const QString path = userInfo.value(QStringLiteral("ttfPath")).toString();
    if (!userInfo.isEmpty() && endsByPath()) {
        if (m_selectedRow < 0 || m_selectedRow > count()) {
            KXLogDebug(QStringLiteral("selected row %1 out of the list").arg(m_selectedRow));
            return;
        }
        const QString k = m_loadingCellD.value(path).toString();
        bool ok = false;
        const int i = k.toInt(&ok);
        if (k.isEmpty() || !ok || i < 0 || i >= count()) return;
        m_loadingCellD.remove(path);
        return endRow(i);
    }
    if (m_selectedRow < 0 || m_selectedRow >= count()) {
        KXLogDebug(QStringLiteral("selected row %1 out of the list").arg(m_selectedRow));
        return;
    }
    KXFontBaseModelPtr m = recordAt(m_selectedRow);
    // Only a row that is busy ends: another list's hand-over must not mark an
    // idle row as ready.
    if (!m || !m->isLoading) return;
    const QString row = QString::number(m_selectedRow);
    for (auto it = m_loadingCellD.begin(); it != m_loadingCellD.end();)
        it = it.value().toString() == row ? m_loadingCellD.erase(it) : std::next(it);
    endRow(m_selectedRow);
}

void KXFontListController::endRow(int row) {
    KXFontBaseModelPtr m = recordAt(row);
    if (!m) {
        KXLogDebug(QStringLiteral("no record at row %1").arg(row));
        return;
    }
    m->progress = 1.0;
    m->isLoading = false;
    reloadRow(row);
    KXLogDebug(QStringLiteral("font %1 ready at row %2").arg(m->fontid).arg(row));
}

void KXFontListController::newDownloadFontInsertToLocalDB(const QVariantMap& entry) {
    const QString path = entry.value(QStringLiteral("ttfpath")).toString();
    if (path.startsWith(QLatin1String("KXMemberFont:"))) return;  // no readable file
    KXFontsCore::sharedKXFontsCore().newDownloadFontInsertToLocalDB(entry);
}

void KXFontListController::downloadTTFPath(const QString& path) {
    KXFontsCore::sharedKXFontsCore().activeFontsBypath(path, {}, {});
}

void KXFontListController::collectionBtnClick(const KXFontBaseModelPtr& model) {
    // A signed-out user is sent to sign in first.
    if (!model || !user().islogin()) {
        if (m_owner.loginClick) m_owner.loginClick();
        return;
    }
    if (m_owner.collect) m_owner.collect(model);
}

void KXFontListController::fontTitleClick(const KXFontBaseModelPtr& model) {
    Q_UNUSED(model);  // the detail page is not part of this program yet
}

void KXFontListController::familyExpandBtnClick(KXBaseButton* button) {
    if (m_owner.familyExpand) m_owner.familyExpand(button);
}

void KXFontListController::cellMemberBtnClick() {
    if (!user().islogin() && m_owner.openMember) m_owner.openMember();
}
