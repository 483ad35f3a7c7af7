/*
 * Feeds a table with font rows and takes a clicked font through download, unpacking and recording
 * to activation. A click enters at tableViewAction and goes on in usePath or download; a download
 * continues through activeFontsByPath, recordUnpackedFont and unpacked, or ends in failed. Rows
 * and records are changed on the main thread, while files and matching are worked on elsewhere.
 * Transfer state lives in the shared KXFontTransfers, so it can be closed after the list has gone.
 * Preview pictures take their own path, where m_previewRequest makes late answers void.
 */
#include "Home/HomeListView/KXFontListController.h"

#include "Home/FontDetail/KXFontDetailView.h"
#include "Home/HomeData/KXMarketingMarks.h"
#include "Home/HomeData/KXRecentFonts.h"
#include "Home/HomeListView/KXHomeListPanels.h"
#include "Home/HomeListView/KXHomeListTableCellView.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/Paths/NoRoom.h"
#include "Platform/UI/Layout/Layout.h"
#include "Platform/UI/TableView/TableView.h"
#include "ServiceCore/DataCore/KXFileManager.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/FontsCore/KXFontPathsFile.h"
#include "ServiceCore/FontsCore/KXFontTransfers.h"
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
    // The stamp is taken before the file is read: a write that lands in between leaves an older
    // stamp in the cache, and the next call reads again. A missing file is cached as an empty map
    // without calling the reader.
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
    // Makes the next read go to disk whatever the stamp says. The controller calls it after the
    // paths file was changed, when the change could be too quick for the file times to show.
    void forget(const QString& path) { m_entries.remove(path); }

  private:
    // Size and both times are compared together, so a rewrite of the same length, or one whose
    // modification time was set back, can still be told by the metadata change time.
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

// The path serves the stamp only; the content comes through KXFileManager, and a file that gives
// no value counts as an empty map.
QVariantMap cacheFonts() {
    KXFileManager& files = KXFileManager::sharedKXFileManager();
    const QString path = files.pathForDocumentWithComponent(kCacheFonts);
    return fileCache().read(
        path, [&files] { return files.returnDecryptDataByPathKey(kCacheFonts).value_or(QVariantMap()); });
}

void assertMain() {
    Q_ASSERT(Dispatch::isMainThread());
}

}  // namespace

// A marker that stands where a file path would: font 17 gives "KXMemberFont:17". It is compared
// with ttfPath and known by its prefix in newDownloadFontInsertToLocalDB, so the two texts must
// change together.
QString KXFontListController::memberFontPath(int fontid) {
    return QStringLiteral("KXMemberFont:%1").arg(fontid);
}

// A group lists its fonts either as dictionaries or as bare ids. " 42 " gives 42; what cannot be
// read gives 0.
int KXFontListController::fontIdOfGroupEntry(const QVariant& entry) {
    if (entry.typeId() == QMetaType::QVariantMap)
        return entry.toMap().value(QStringLiteral("fontid")).toInt();
    bool ok = false;
    const int id = entry.toString().trimmed().toInt(&ok);
    return ok ? id : 0;
}

bool KXFontListController::isCollectedFontId(int fontid) {
    // Zero is also what an unreadable group entry yields, so without this test a record without an
    // id could count as collected.
    if (fontid == 0) return false;
    for (const QVariant& group : user().groupsInfo())
        for (const QVariant& entry : group.toMap().value(QStringLiteral("fonts")).toList())
            if (fontIdOfGroupEntry(entry) == fontid) return true;
    return false;
}

KXFontListController::KXFontListController(QObject* parent) : QObject(parent) {}

KXFontListController::~KXFontListController() = default;

void KXFontListController::attachTable(TableView* table, const QString& cellIdentifier) {
    m_table = table;
    m_cellIdentifier = cellIdentifier;
    if (table) table->setDataSource(this);
}

void KXFontListController::setPolicy(const KXFontListPolicy& policy) {
    m_policy = policy;
}

void KXFontListController::setTabTypeNum(int kind) {
    m_tabTypeNum = kind;
}

void KXFontListController::setHeaderRows(std::function<double(int)> height,
                                         std::function<QWidget*(int)> view) {
    m_headerHeight = std::move(height);
    m_headerView = std::move(view);
}

double KXFontListController::rowHeight() const {
    return m_rowHeight ? m_rowHeight() : 110.0;
}

// Takes over the new rows and puts the selection index back to 0. The table is not reloaded; the
// caller does that.
void KXFontListController::setRows(KXFontEntryList rows) {
    assertMain();
    // A catalogue's worth of records takes a while to free: not on the main thread.
    // (The list must move into the job: a copy kept here would be freed here
    // whenever the job ran first.)
    KXFontEntryList old = std::exchange(m_rows, std::move(rows));
    // Short lists are cheap enough to be freed right here when old goes out of scope.
    if (old.size() > 256) releaseFontEntryListInBackground(std::move(old));
    m_selectedRow = 0;
}

// The table is not told. The rows behind move up by one, and their rowNum is put right when they
// are next laid out.
void KXFontListController::removeRow(int row) {
    if (row < 0 || row >= count()) return;
    m_rows.erase(m_rows.begin() + row);
}

// Takes a font row, not a table row, and gives null for a row outside the list or an entry without
// records, so callers must test the answer.
KXFontBaseModelPtr KXFontListController::recordAt(int row) const {
    if (row < 0 || row >= count() || m_rows[size_t(row)].fonts.empty()) return nullptr;
    return m_rows[size_t(row)].first();
}

// Table rows are header rows, then font rows, then trailing rows. A trailing row has no entry
// behind it, and viewForRow gives null for it.
int KXFontListController::numberOfRows() const {
    return headerRows() + count() + (m_trailingRows ? m_trailingRows() : 0);
}

// With 2 header rows, table row 5 is font row 3. The head of an expanded family is 35 px higher,
// so the default 110 becomes 145.
double KXFontListController::heightOfRow(int tableRow) const {
    if (tableRow < headerRows()) return m_headerHeight ? m_headerHeight(tableRow) : rowHeight();
    const int row = tableRow - headerRows();
    const double h = rowHeight();
    if (!m_familyRows || row < 0 || row >= count()) return h;
    const KXFontEntry& entry = m_rows[size_t(row)];
    if (!entry.isFamily()) return h;
    // The table asks for every row's height: a record nobody has asked for
    // yet is not expanded, and is not made here.
    const KXFontBaseModelPtr head = entry.fonts.made(0);
    return head && head->is_family_Expand ? h + 35 : h;
}

QWidget* KXFontListController::viewForRow(int tableRow) {
    if (tableRow < headerRows()) return m_headerView ? m_headerView(tableRow) : nullptr;
    const int row = tableRow - headerRows();
    if (!m_table || row < 0 || row >= count() || m_rows[size_t(row)].fonts.empty()) return nullptr;
    // Cells are fetched by identifier and may be reused ones, so delegate and model are set each
    // time.
    auto* cell = m_table->makeViewWithIdentifier<KXHomeListTableCellView>(m_cellIdentifier);
    const KXFontEntry& entry = m_rows[size_t(row)];
    const KXFontBaseModelPtr m = entry.first();
    // The mark is written in both directions where it matters: a list without family rows clears
    // it, since its records may come from a list that had set it.
    if (m_familyRows) {
        if (entry.isFamily()) m->is_family_default = 1;
    } else {
        m->is_family_default = 0;
    }
    cell->setDelegate(m_rowDelegate);
    // Must run before setModel, so that the cell gets this layout's height, path, flags and row
    // number.
    configureRecord(*m, row);
    cell->setModel(m);
    return cell;
}

// Writes again what a record knows about its surroundings, at each layout, because the row may
// have moved, the font been installed or removed, or a collection changed since. What was set on
// an earlier layout is therefore not to be relied on.
void KXFontListController::configureRecord(KXFontBaseModel& m, int row) const {
    const double h = rowHeight();
    m.rowHeight = h;
    // For a row height of 110 this is about 31.4.
    m.cellHeight = h / 3.5;
    m.isCollected = false;
    // A font being fetched keeps what its road marked.
    if (!KXFontTransfers::shared().isRunning(m.fontid)) m.isLocalFont = false;
    // Clicks and collection refreshes use this number as the font row, so header rows are not
    // counted in it.
    m.rowNum = row;

    // Fonts that may not be installed for good live in the temporary fonts
    // folder, except in the enterprise list.
    const QVariantMap paths = (m.is_install == 0 && m_tabTypeNum != 10) ? cacheFonts() : installedFonts();
    const QString path = paths.value(m.fontname).toString();
    // A recorded path counts only while its file exists. Otherwise ttfPath keeps its old value,
    // and tableViewAction decides what becomes of it at the click.
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        m.ttfPath = path;
        m.isLocalFont = true;
        if (m_policy.followsKind) m.cellType = quint64(m_tabTypeNum);
    }
    m.isCollected = isCollectedFontId(m.fontid);
    // In list kind 10 the type is set whether or not the font is installed, unlike the assignment
    // above.
    if (m_policy.followsKind && m_tabTypeNum == 10) m.cellType = 10;
}

void KXFontListController::reloadRow(int row) {
    reloadRows({row});
}

// Takes font rows and turns them into table rows. Numbers that no longer fit the table, for
// instance after rows were removed, are dropped.
void KXFontListController::reloadRows(const QList<int>& rows) {
    if (!m_table) return;
    QList<int> valid;
    for (int r : rows)
        if (r >= 0 && tableRow(r) < m_table->numberOfRows()) valid << tableRow(r);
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
                            // The stored ids and activation records are emptied only once the
                            // service has accepted the report; after an error they remain for a
                            // later one.
                            if (answer.value(QStringLiteral("errcode")).toInt() != 0) return;
                            global().setDownloadIds({});
                            global().setActivation({});
                        }),
        [](const KXHTTPError&) {});
}

// The steps build on each other: sign-in comes first, so a signed-out click leaves no trace; then
// recents and usage, then the selection mark, and last the source of the font. That source is the
// member store if the policy asks it, else the recorded path, else a download.
void KXFontListController::tableViewAction(const KXFontBaseModelPtr& m) {
    assertMain();
    if (!m) return;
    if (m_policy.loginRequired && !user().islogin()) {
        if (m_owner.loginClick) m_owner.loginClick();
        return;
    }
    if (m_policy.recentsAtClick && m->fontid != 0) addRecentUsed(QString::number(m->fontid));
    if (m->fontid >= m_policy.lowestReportedId && timed(*m)) sendUsageReport(m->fontid);

    // A working copy: a stale entry is taken out of it as well as out of the file, so that the
    // lookup further down cannot bring the dead path back.
    QVariantMap installed = installedFonts();

    // One selected row: the previous one loses its mark.
    const int r = int(m->rowNum);
    // A second click on the selected row skips this, so the row is not unmarked and redrawn for
    // nothing.
    if (r != m_selectedRow && m_selectedRow >= 0 && m_selectedRow < count()) {
        if (KXFontBaseModelPtr previous = recordAt(m_selectedRow)) previous->is_seleted = false;
        reloadRow(m_selectedRow);
    }
    m_selectedRow = r;
    m->is_seleted = true;
    reloadRow(r);

    // A member marker is no file, so a record carrying one counts as missing here unless the store
    // check below confirms it.
    const bool fileExists = !m->ttfPath.isEmpty() && QFileInfo::exists(m->ttfPath);
    const bool privateFont = KXMarketingMarks::isMemberFont(*m) || m->is_install == 0;
    if (privateFont && m_policy.memberStoreCheck &&
        KXMemberFontsCore().isMemberFontExistsAtPathWithFontid(m->fontid)) {
        m->ttfPath = memberFontPath(m->fontid);
    } else if (!fileExists) {
        // The recorded file is gone: forget it and fetch the font again.
        if (!installed.value(m->fontname).toString().isEmpty()) {
            KXFontPathsFile::fontsPlist().removeValue(m->fontname);
            // The next layout must see the removal even if the file's stamp looks unchanged.
            fileCache().forget(KXFontPathsFile::fontsPlist().path());
            installed.remove(m->fontname);
            m->ttfPath.clear();
        } else if (m_policy.clearMissingPathAlways || m->ttfPath == memberFontPath(m->fontid)) {
            // This also covers a marker the store did not confirm: cleared, it lets the click go
            // on to the download.
            m->ttfPath.clear();
        }
    }

    if (!m->ttfPath.isEmpty()) return usePath(m, m->ttfPath, r);
    const QString known = installed.value(m->fontname).toString();
    if (!known.isEmpty()) {
        m->ttfPath = known;
        return usePath(m, known, r);
    }
    // Reached when neither the record nor the installed fonts give a path.
    download(m, r);
}

// Activates a font that needs no download. Its start time is stored under the path itself, since
// there is no archive whose name could serve as key.
void KXFontListController::usePath(const KXFontBaseModelPtr& m, const QString& path, int row) {
    KXFontTransfers& transfers = KXFontTransfers::shared();
    if (transfers.isRunning(m->fontid)) return;  // the running transfer ends this click too
    if (timed(*m))
        global().setActivationValue(path, QStringLiteral("startTime"), global().getNowTimeTimestamp());
    markBusy(*m);
    reloadRow(row);
    // The transfer is marked as handed over before activation is asked for, the same order as in
    // unpacked().
    transfers.handedOver(m->fontid, path);
    KXFontsCore::sharedKXFontsCore().activeFontsBypath(path, {}, {});
}

// Starts the transfer and returns at once; the rest happens in the callbacks. They hold the record
// by shared pointer, so it stays valid even if setRows replaces the list meanwhile.
void KXFontListController::download(const KXFontBaseModelPtr& m, int row) {
    KXFontTransfers& transfers = KXFontTransfers::shared();
    const int fontid = m->fontid;
    // A second click on a font on its way joins its transfer: no second request.
    if (!transfers.startDownload(fontid)) return;
    const QString url = m->download_url;
    // The final path is not known yet, so timing is kept under the archive's name: an address
    // ending in "/a/font.zip?x=1" gives "font.zip". unpacked() moves the record to the final path,
    // failed() removes it.
    const QString timingKey = QUrl(url).fileName();
    if (timed(*m))
        global().setActivationValue(timingKey, QStringLiteral("startTime"), global().getNowTimeTimestamp());
    markBusy(*m);
    // Set after startDownload, because configureRecord clears this flag for a font without a
    // running transfer, and the reload below configures the row.
    if (m_policy.downloadMarksLocal) m->isLocalFont = true;
    reloadRow(row);
    // The transfer's state follows the download whether or not this list is
    // still there; the list's own part of the road only while it is.
    QPointer<KXFontListController> self(this);
    const bool started = REQUEST().downloadWithUrl(
        url,
        [fontid](double f) {
            // Progress goes to the shared transfer state by id alone and needs neither list nor
            // record.
            Dispatch::runOnMain([fontid, f] { KXFontTransfers::shared().downloadProgress(fontid, f); });
        },
        [self, m, timingKey](const QVariantMap& answer) {
            const QString archive = answer.value(QStringLiteral("path")).toString();
            Dispatch::runOnMain([self, m, timingKey, archive] {
                // The list that would unpack it is gone: nothing is installed,
                // and nothing failed either.
                if (!self) return KXFontTransfers::shared().abandon(m->fontid);
                self->activeFontsByPath(archive, m, timingKey);
            });
        },
        [self, m, timingKey](const QVariantMap& error) {
            // The text is worked out before the hop, so only a string has to cross to the main
            // thread.
            const QString why = KXFontsCore::noRoomText(error);
            Dispatch::runOnMain([self, m, timingKey, why] {
                if (!self) return KXFontTransfers::shared().failed(m->fontid, why);
                self->failed(m, timingKey, why);
            });
        },
        nullptr, KXHTTPREQUEST::kFontArchiveMaxBytes);
    if (!started) {
        // Fetched by a part of the program that keeps no transfer state: this
        // click cannot follow it.
        KXLogWarn(QStringLiteral("download of font %1 already running elsewhere").arg(fontid));
        // Takes back the startDownload above. If the font stayed marked as running, later clicks
        // would be taken for joining a transfer that nobody ends.
        transfers.abandon(fontid);
    }
}

// Unpacks a finished download. Whatever the unpacker's thread needs is copied into locals and an
// UnpackedFont first, so that thread does not read the record, which may change on the main
// thread.
void KXFontListController::activeFontsByPath(const QString& archivePath, const KXFontBaseModelPtr& m,
                                             const QString& timingKey) {
    assertMain();
    // The font counts as recently used once its archive has arrived, whether or not the policy
    // also notes it at the click.
    if (m->fontid != 0) addRecentUsed(QString::number(m->fontid));
    const bool member = KXMarketingMarks::isMemberFont(*m);
    const bool privateFont = member || m->is_install == 0;
    const int fontid = m->fontid;
    const QString fontname = m->fontname;
    const int isLike = m->is_like;
    // True in list kind 10 for records whose is_like is 0; recordUnpackedFont then adds no
    // local-fonts row.
    const bool pathInsert = m_tabTypeNum == 10 && isLike == 0;
    const bool recordPrivately = m_policy.recordsPrivately;

    auto progress = [fontid](double u) {
        Dispatch::runOnMain([fontid, u] { KXFontTransfers::shared().unpackProgress(fontid, u); });
    };
    QPointer<KXFontListController> self(this);
    auto done = [self, m, timingKey, privateFont, recordPrivately](const QString& usable) {
        Dispatch::runOnMain([self, m, timingKey, usable, privateFont, recordPrivately] {
            // The font is placed and recorded; without its list nobody hands it over.
            if (!self) return KXFontTransfers::shared().finished(m->fontid);
            // What is passed on is narrower than privateFont: a private font in a list that keeps
            // no private records is treated like an ordinary file from here on.
            self->unpacked(m, timingKey, usable, privateFont && recordPrivately);
        });
    };
    auto fail = [self, m, timingKey](const QString& error) {
        const QString why = noRoomSaid(error);
        Dispatch::runOnMain([self, m, timingKey, why] {
            if (!self) return KXFontTransfers::shared().failed(m->fontid, why);
            self->failed(m, timingKey, why);
        });
    };

    const UnpackedFont font{fontid, fontname, isLike, privateFont, member, pathInsert, recordPrivately};
    // Runs on the unpacker's thread: what is recorded there must not be lost
    // when the list goes away meanwhile.
    auto success = [font, done, fail](const QString& placed) {
        // Recording comes before the hop to the main thread, so done() reports a font that is
        // already entered.
        const QString usable = recordUnpackedFont(font, placed);
        // No recorded path means failure, with an empty reason, as the detail has gone to the log.
        if (usable.isEmpty()) return fail(QString());
        done(usable);
    };
    // A set unpacker takes the place of the shared core with the same arguments, so it has to call
    // progress, success or fail in the same way.
    if (m_unpacker) return m_unpacker(archivePath, privateFont, fontid, progress, success, fail);
    KXFontsCore::sharedKXFontsCore().unzipFontFileWithFilePath(archivePath, privateFont, fontid, progress,
                                                               success, fail);
}

// Works from the passed values alone, as the list may be gone. The result becomes the record's
// ttfPath: private font 17 is entered by id and gives "KXMemberFont:17", another font gives the
// path it was placed at. Empty means nothing was recorded.
QString KXFontListController::recordUnpackedFont(const UnpackedFont& font, const QString& placed) {
    if (placed.isEmpty()) {
        KXLogError(QStringLiteral("font %1 unpacked to no file").arg(font.fontid));
        return QString();
    }
    if (font.privateFont && font.recordPrivately) {
        if (font.member)
            KXMemberFontsCore().addMemberFontid(font.fontid);
        else
            KXMemberFontsCore().addOtherMemoryFontid(font.fontid);
        return memberFontPath(font.fontid);
    }
    // Keyed by fontname, the same key that configureRecord and tableViewAction look up.
    KXFontPathsFile::fontsPlist().setValue(font.fontname, placed);
    // The enterprise list's own fonts are stored by the analyser on the main thread;
    // a list that keeps no private records adds no local-fonts row either.
    if (!font.pathInsert && font.recordPrivately)
        newDownloadFontInsertToLocalDB({{QStringLiteral("fontid"), font.fontid},
                                        {QStringLiteral("is_like"), font.is_like},
                                        {QStringLiteral("ttfpath"), placed}});
    return placed;
}

// Runs on the main thread once the font is recorded. The record gets its path before its row is
// redrawn, timing moves to the final key, and only then is the font activated.
void KXFontListController::unpacked(const KXFontBaseModelPtr& m, const QString& timingKey,
                                    const QString& usable, bool privateFont) {
    if (m_tabTypeNum == 10 && m->is_like == 0 && !privateFont) {
        // The analyser reads the file, reports the font and stores it under the id the
        // service gives: off the main thread.
        Dispatch::async(Dispatch::Priority::Default,
                        [usable] { KXLocalFontsAnalyzer().insertFontToLocalDBWithPath(usable); });
    }
    // Drops the cached paths so that the redraw below finds the entry just written on the
    // unpacker's thread.
    fileCache().forget(KXFontPathsFile::fontsPlist().path());
    m->ttfPath = usable;
    reloadRecord(m);

    if (privateFont || timed(*m)) {
        QVariantMap entry = global().activationRecord(timingKey);
        const qint64 start = entry.value(QStringLiteral("startTime")).toString().toLongLong();
        const qint64 now = global().getNowTimeTimestamp().toLongLong();
        // The stored times are in milliseconds. From 1000000 to 1012500 gives "12500" with a unit
        // of 1, and "12" in whole seconds with 1000.
        const qint64 unit = m_policy.downloadTimeInMilliseconds ? 1 : 1000;
        // A record without a start time reads as 0 and gets no duration; otherwise the whole time
        // since the epoch would be entered.
        if (start > 0) entry.insert(QStringLiteral("download"), QString::number((now - start) / unit));
        for (auto it = entry.cbegin(); it != entry.cend(); ++it)
            global().setActivationValue(usable, it.key(), it.value());
        // If both keys are the same, removing the old one would delete the values just written.
        if (usable != timingKey) global().removeActivationRecord(timingKey);
    }
    KXFontTransfers::shared().handedOver(m->fontid, usable);
    KXFontsCore::sharedKXFontsCore().activeFontsBypath(usable, {}, {});
}

// Removes the timing so that a broken download leaves no start time behind. The signal comes last,
// when the shared state already says failed.
void KXFontListController::failed(const KXFontBaseModelPtr& m, const QString& timingKey, const QString& why) {
    if (timed(*m)) global().removeActivationRecord(timingKey);
    KXFontTransfers::shared().failed(m->fontid, why);
    Q_EMIT transferFailed(m);
}

// Compares by identity and only with records already made: one that nobody asked for cannot be the
// clicked one, and making the whole catalogue for this search would be costly. If the record has
// left the list, nothing is redrawn.
void KXFontListController::reloadRecord(const KXFontBaseModelPtr& m) {
    // Where the record is now: the rows may have moved since the click.
    for (int r = 0; r < count(); ++r)
        if (!m_rows[size_t(r)].fonts.empty() && m_rows[size_t(r)].fonts.made(0) == m) return reloadRow(r);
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

// Asks for the details first and opens the page only for an errcode of 0 with a non-empty
// dictionary; after any other answer the list stays as it is. An answer without errcode reads as 0
// too.
void KXFontListController::fontTitleClick(const KXFontBaseModelPtr& model) {
    if (!model) return;
    if (!m_business) m_business = std::make_unique<KXHTTPBUSINESS>();
    m_business->getFontDetailInfoByFontid(
        model->fontid,
        Dispatch::bound(this,
                        [this](const QVariantMap& answer) {
                            if (answer.value(QStringLiteral("errcode")).toInt() != 0) return;
                            const QVariant payload = answer.value(QStringLiteral("quorvel_data"));
                            if (payload.typeId() != QMetaType::QVariantMap || payload.toMap().isEmpty())
                                return;
                            openFontDetail(payload.toMap());
                        }),
        [](const KXHTTPError&) {});
}

// Policy decides whether the list unfolds the family itself or the owner is told.
void KXFontListController::familyExpandBtnClick(KXBaseButton* button) {
    if (!button || m_policy.familyButton == KXFontListPolicy::FamilyButton::None) return;
    if (!expandsInline()) {
        if (m_owner.familyExpand) m_owner.familyExpand(button);
        return;
    }
    bool ok = false;
    // The button carries its row as its object name, "12" for row 12. A name that is no number is
    // ignored, and the checked state says whether to open or close.
    const int index = button->objectName().toInt(&ok);
    if (ok) expandFamilyInline(index, button->isChecked());
}

// A signed-out user is passed to the owner's member action, a signed-in one goes straight to the
// purchase page.
void KXFontListController::cellMemberBtnClick() {
    if (!user().islogin()) {
        if (m_owner.openMember) m_owner.openMember();
        return;
    }
    KXHomeListPanels::openPurchasePage(KXHomeListPanels::PurchaseOpening::Plain);
}

void KXFontListController::markBusy(KXFontBaseModel& m) const {
    // The catalogue keeps its kind in cellType; the list pages mark the road.
    if (!m_policy.followsKind) m.cellType = 1;
}

// Under the Table policy the whole table is laid out again, and an index equal to count() is still
// accepted; otherwise index must be an existing font row and only that row is redrawn.
void KXFontListController::refreshowCell(int index) {
    if (m_policy.refresh == KXFontListPolicy::Refresh::Table) {
        if (m_table && index <= count()) m_table->reloadData();
        return;
    }
    if (index < 0 || index >= count()) return;
    reloadRow(index);
}

// Picks the font rows whose previews are fetched: some rows before the first visible one, then a
// fixed number, cut at the list's end. Were the lead 10 and the window 50, first visible row 30 of
// 60 would give start 20 and, as 70 passes the end, length 40. Near the top it starts at 0. No
// window is returned when nothing would be in it.
std::optional<std::pair<int, int>> KXFontListController::previewWindow(int firstVisible, int count) {
    const int start = firstVisible < kPreviewLead ? 0 : firstVisible - kPreviewLead;
    const int length = start + kPreviewWindow >= count ? count - start : kPreviewWindow;
    if (start > count || length > count || length <= 0) return std::nullopt;
    return std::make_pair(start, length);
}

// Must choose the same records as getNewShowData, or pictures would be asked for that nobody
// takes, or awaited without having been asked for. An entry gives its first font or, by policy,
// its whole family.
QStringList KXFontListController::previewIds(int start, int length) const {
    QStringList ids;
    for (int r = start; r < start + length && r < count(); ++r) {
        const KXFontEntry& entry = m_rows[size_t(r)];
        if (entry.fonts.empty()) continue;
        if (!m_policy.previewIdsOfWholeFamily) {
            ids << QString::number(entry.first()->fontid);
            continue;
        }
        for (const KXFontBaseModelPtr& f : entry.fonts) ids << QString::number(f->fontid);
    }
    return ids;
}

// The request number goes up even for an empty text or an empty list, so clearing the text also
// voids answers still under way.
void KXFontListController::changeFontImage(const QString& customStr) {
    assertMain();
    // Pictures still on their way were asked for an earlier text or window.
    const int request = ++m_previewRequest;
    if (count() == 0 || customStr.isEmpty()) return;
    // The user's own fonts found by a search draw the text themselves (a
    // record nobody has asked for is a catalogue font's).
    if (m_policy.ownFontsDrawText) {
        for (const KXFontEntry& entry : m_rows) {
            if (entry.isFamily() || entry.fonts.empty()) continue;
            if (const KXFontBaseModelPtr own = entry.fonts.made(0); own && own->isMyfontsSearch)
                own->localTitle = customStr;
        }
    }
    int firstVisible = 0;
    if (m_table) {
        m_table->reloadData();
        // The window counts font rows, so header rows are taken off; while a header is still
        // visible the result would be negative and is held at 0.
        firstVisible = std::max(0, m_table->rowsInVisibleRect().location - headerRows());
    }
    const auto window = previewWindow(firstVisible, count());
    if (!window) return;
    const QStringList ids = previewIds(window->first, window->second);
    if (!m_business) m_business = std::make_unique<KXHTTPBUSINESS>();
    m_business->GetFontImgsByString(
        customStr, ids,
        Dispatch::bound(this,
                        [this, request, window](const QVariantMap& answer) {
                            // Only the answer of the latest text counts.
                            if (request != m_previewRequest ||
                                answer.value(QStringLiteral("errcode")).toInt() != 0)
                                return;
                            const QVariantList lists = answer.value(QStringLiteral("quorvel_data"))
                                                           .toMap()
                                                           .value(QStringLiteral("lists"))
                                                           .toList();
                            // The window of the request is used, not the present one: the answer
                            // belongs to the rows that were asked for, wherever the user has
                            // scrolled since.
                            getNewShowData(lists, window->first, window->second);
                        }),
        [](const KXHTTPError&) {});
}

// Lets the rows draw the text themselves. Indexing the slots makes records nobody has asked for
// yet, so rows not shown so far carry the text as well.
void KXFontListController::setLocalTitles(const QString& text) {
    assertMain();
    ++m_previewRequest;  // pictures on their way would cover the text
    for (const KXFontEntry& entry : m_rows)
        for (size_t i = 0; i < entry.fonts.size(); ++i) entry.fonts[i]->localTitle = text;
    if (m_table) m_table->reloadData();
}

// Puts back the pictures of the catalogue row behind each record. Only records already made are
// visited, as one made later has had no preview written to it. A slot without a catalogue row has
// nothing to restore from and is left alone.
void KXFontListController::restoreCataloguePictures() {
    assertMain();
    ++m_previewRequest;  // the pictures still on their way are for the text that went
    QList<int> rows;
    for (int r = 0; r < count(); ++r) {
        const KXFontSlots& fonts = m_rows[size_t(r)].fonts;
        bool changed = false;
        for (size_t i = 0; i < fonts.size(); ++i) {
            const KXCatalogueRow* row = fonts.slot(i).row();
            const KXFontBaseModelPtr m = fonts.made(i);
            if (!row || !m) continue;
            m->image = row->string(KXCatalogueRow::Image);
            m->night_image = row->string(KXCatalogueRow::NightImage);
            m->isnew_imgage = row->string(KXCatalogueRow::NewImage);
            changed = true;
        }
        if (changed) rows << r;
    }
    reloadRows(rows);
}

// Brings fetched pictures to their records in three steps: collect records and ids on the main
// thread, match them by id on a pool thread, then write pictures and redraw on the main thread.
void KXFontListController::getNewShowData(const QVariantList& lists, int start, int length) {
    assertMain();
    // Carries a result back, so the pool thread fills these and leaves the record's own fields
    // alone.
    struct Match {
        KXFontBaseModelPtr record;
        QString image;
        QString nightImage;
    };
    // The window's records and their ids, read here where records change.
    std::vector<std::pair<KXFontBaseModelPtr, int>> wanted;
    for (int r = start; r < start + length && r < count(); ++r) {
        const KXFontEntry& entry = m_rows[size_t(r)];
        for (size_t i = 0; i < entry.fonts.size(); ++i) {
            // Keeps to the first font of each entry when previewIds asked for no others.
            if (i > 0 && !m_policy.previewIdsOfWholeFamily) break;
            wanted.emplace_back(entry.fonts[i], entry.fonts[i]->fontid);
        }
    }
    // All rows of the window are redrawn, whether or not a picture came for them.
    QList<int> rows;
    for (int r = start; r < start + length && r < count(); ++r) rows << r;
    // Matched on a pool thread; the pictures are written on the main thread.
    auto apply = Dispatch::bound(this, [this, rows](const std::shared_ptr<std::vector<Match>>& matches) {
        for (const Match& m : *matches) {
            m.record->image = m.image;
            m.record->night_image = m.nightImage;
            // Cleared along with the new pictures; restoreCataloguePictures sets it again from the
            // catalogue.
            m.record->isnew_imgage = QString();
        }
        reloadRows(rows);
    });
    Dispatch::async(Dispatch::Priority::Default, [lists, wanted = std::move(wanted), apply] {
        QHash<int, QVariantMap> byId;  // the first item of an id counts
        for (const QVariant& v : lists) {
            const QVariantMap item = v.toMap();
            const int id = item.value(QStringLiteral("fontid")).toInt();
            if (!byId.contains(id)) byId.insert(id, item);
        }
        auto matches = std::make_shared<std::vector<Match>>();
        for (const auto& [record, id] : wanted) {
            const auto it = byId.constFind(id);
            // A font the answer does not mention keeps the picture it had.
            if (it == byId.cend()) continue;
            matches->push_back({record, it->value(QStringLiteral("image")).toString(),
                                it->value(QStringLiteral("night_image")).toString()});
        }
        apply(matches);
    });
}

// Tells whether the family button unfolds rows here. Under InlineOrOwner this holds while the
// first row is an expanded family, the state autoExpandFamilyFont leaves behind.
bool KXFontListController::expandsInline() const {
    switch (m_policy.familyButton) {
        case KXFontListPolicy::FamilyButton::Inline:
            return true;
        case KXFontListPolicy::FamilyButton::InlineOrOwner:
            // A single-family result shows its fonts inline.
            return !m_rows.empty() && m_rows.front().isFamily() &&
                   m_rows.front().first()->is_family_Expand == 1;
        default:
            return false;
    }
}

// Opens or closes a family in place. The family's own row stays and stands for its first font; the
// later fonts follow it as single rows. The table is reloaded whole, since every row below moves.
void KXFontListController::expandFamilyInline(int index, bool on) {
    assertMain();
    if (index < 0 || index >= count() || !m_rows[size_t(index)].isFamily()) return;
    // A copy, because inserting into or erasing from m_rows may move the entry it comes from.
    const std::vector<KXFontBaseModelPtr> fonts = m_rows[size_t(index)].fonts;
    // The entries after the group that are its own later fonts (already shown inline).
    size_t shown = 0;
    // Compares record by record behind the group: for fonts A, B, C, D followed by rows B, C, D,
    // shown becomes 3. A family, an empty entry or another font ends the count, so closing does
    // not take rows that belong to someone else.
    while (shown + 1 < fonts.size() && index + 1 + int(shown) < count()) {
        const KXFontEntry& next = m_rows[size_t(index) + 1 + shown];
        if (next.isFamily() || next.fonts.empty() || next.first() != fonts[shown + 1]) break;
        ++shown;
    }
    // Every font gets the flag, not just the head, so the inline rows carry the same state as
    // their group.
    for (const KXFontBaseModelPtr& f : fonts) f->is_family_Expand = on ? 1 : 0;
    auto at = m_rows.begin() + index + 1;
    if (on) {
        // Opening a family that is already open adds nothing, so its fonts do not appear twice.
        if (shown == 0) {
            KXFontEntryList later;
            for (size_t i = 1; i < fonts.size(); ++i) later.emplace_back(fonts[i]);
            m_rows.insert(at, later.begin(), later.end());
        }
    } else {
        m_rows.erase(at, at + int(shown));
    }
    if (m_table) m_table->reloadData();
    if (on && m_owner.endScroll) m_owner.endScroll();
}

// Opens a list that consists of exactly one family. Appending is enough, since the end of the list
// is directly behind the group, and the rows come out as expandFamilyInline expects them for
// closing. Once the fonts are added the size is no longer 1, so a second call does nothing. The
// table is not reloaded here.
void KXFontListController::autoExpandFamilyFont() {
    if (m_rows.size() != 1 || !m_rows.front().isFamily()) return;
    const std::vector<KXFontBaseModelPtr> fonts = m_rows.front().fonts;
    for (const KXFontBaseModelPtr& f : fonts) f->is_family_Expand = 1;
    for (size_t i = 1; i < fonts.size(); ++i) m_rows.emplace_back(fonts[i]);
}

KXFontDetailView* KXFontListController::openFontDetail(const QVariantMap& payload) {
    // The owner's host comes first, then the table's parent; with neither there is no page and
    // null is returned. The host is the page's parent and so deletes it with itself.
    QWidget* host = m_owner.detailHost ? m_owner.detailHost() : (m_table ? m_table->parentWidget() : nullptr);
    if (!host) return nullptr;
    auto* page = new KXFontDetailView(host);
    page->setInfoDic(payload);
    Layout::pinEdges(page);
    page->show();
    // The host may hold other children, and the page has to lie above them.
    page->raise();
    return page;
}
