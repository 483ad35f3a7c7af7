/*
 * Takes a click on a font row to an activated font. A font with a usable path goes straight to the
 * font core; another is downloaded, unpacked, recorded and then handed over. m_transfers holds the
 * waiting records by font id while the file is on its way, and m_busyByPath holds them by path
 * while the core activates, until KXEndCellLoadingNotification names that path. The policy
 * switches steps on or off for each page, and KXFontTransfers is told of the stages so that other
 * lists can follow. Records are held weakly, so rows may vanish at any point.
 */
#include "Home/MemberFonts/KXMemberFontsRoad.h"

#include "Home/HomeData/KXMarketingMarks.h"
#include "Home/HomeData/KXRecentFonts.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/Paths/NoRoom.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/FontsCore/KXFontPathsFile.h"
#include "ServiceCore/FontsCore/KXFontTransfers.h"
#include "ServiceCore/FontsCore/KXFontsCore.h"
#include "ServiceCore/FontsCore/KXMemberFontsCore.h"
#include "ServiceCore/FontsCore/KXMemberGatePages.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "ServiceCore/NetCore/KXHTTPREQUEST.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Toast/KXToast.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QUrl>

namespace {

// Used for timing keys: an address ending in /a/font.zip gives "font.zip", without any query. Text
// in which QUrl finds no file name is read as a file path.
QString lastComponent(const QString& urlOrPath) {
    const QString name = QUrl(urlOrPath).fileName();
    return name.isEmpty() ? QFileInfo(urlOrPath).fileName() : name;
}

}  // namespace

KXMemberFontsRoadPolicy KXMemberFontsRoadPolicy::myFonts() {
    KXMemberFontsRoadPolicy p;
    p.name = QStringLiteral("myFonts");
    return p;
}

// Differs from myFonts() in that each download goes to the member store and no plist entry is
// written. A font the store lacks is fetched again even if an installed copy is listed.
KXMemberFontsRoadPolicy KXMemberFontsRoadPolicy::memberList() {
    KXMemberFontsRoadPolicy p;
    p.name = QStringLiteral("memberList");
    p.ownLogin = false;
    p.otherPcAndThrottle = false;
    p.recentsUsed = false;
    p.storeCheckForEveryRecord = true;
    p.dropPlistEntryWhenStoreLacks = true;
    p.postScriptActivation = false;
    p.downloadProgress = true;
    p.selects = true;
    p.everyDownloadIsMember = true;
    p.localSection = false;
    return p;
}

// An open login page is switched first; a new window is opened only when that reports false.
void KXMemberFontsRoadOwner::openLogin(int loginType) {
    auto pages = KXMemberGatePages::current();
    if (pages->switchOpenLoginPage(loginType)) return;
    pages->openLoginWindow(loginType);
}

// A key rather than a file: font 12 gives "KXMemberFont:12". The same string is handed to the font
// core and used in m_busyByPath, so the end notice must carry it unchanged to be matched.
QString KXMemberFontsRoad::memberFontPath(int fontid) {
    return QStringLiteral("KXMemberFont:%1").arg(fontid);
}

// The same kind of key for a font known only by its PostScript name.
QString KXMemberFontsRoad::postScriptPath(const QString& psName) {
    return QStringLiteral("KXPSName:%1").arg(psName);
}

KXMemberFontsRoad::KXMemberFontsRoad(const KXMemberFontsRoadPolicy& policy, KXMemberFontsRoadOwner* owner,
                                     QObject* parent)
    : QObject(parent), m_policy(policy), m_owner(owner) {
    // Posted on the font core's thread: the records end on the main thread.
    auto ended = Dispatch::bound(this, [this](const QVariantMap& info) { endActivityCell(info); });
    // Ends of all paths arrive here, including those started elsewhere; endActivityCell() ignores
    // paths this road is not waiting for.
    KXNotificationCenter::defaultCenter().addObserver(
        KXEndCellLoadingNotification, this, [ended](const KXNotification& n) { ended(n.userInfo); });
}

// Only tracked transfers are given up. For the others another list started the fetch, and the
// shared state is that list's to end.
KXMemberFontsRoad::~KXMemberFontsRoad() {
    KXNotificationCenter::defaultCenter().removeObserver(this);
    // Their ends were bound to this road: no row may show them running for ever. A font handed to
    // the font core already ends by the core's own notice.
    for (auto it = m_transfers.cbegin(); it != m_transfers.cend(); ++it)
        if (it->tracked) KXFontTransfers::shared().abandon(it.key());
}

// click() uses this to decide whether to ask the store, and unpack() to decide where the file
// goes, so both must agree for a downloaded font to be found again.
bool KXMemberFontsRoad::sessionFont(const KXFontBaseModel& m) const {
    // A member font never goes to the user's font folder, whichever flag says so.
    return KXMarketingMarks::isMemberFont(m) || m.is_install == 0;
}

// The lock keeps a record alive while fn runs. Records that are gone are skipped, not removed.
void KXMemberFontsRoad::forEachLive(const Records& records,
                                    const std::function<void(const KXFontBaseModelPtr&)>& fn) {
    for (const auto& weak : records)
        if (KXFontBaseModelPtr m = weak.lock()) fn(m);
}

// The checks run from login to throttle before anything is recorded. After that the path is
// chosen: store, listed file, PostScript name, and last a download.
void KXMemberFontsRoad::click(const KXFontBaseModelPtr& m) {
    Q_ASSERT(Dispatch::isMainThread());
    if (!m) return;
    KXUserCenterConfig& user = KXUserCenterConfig::sharedKXUserCenterConfig();
    if (!user.islogin()) {
        // The condition covers the whole "or": type 0 is passed only when the page has its own
        // login and the font is no member font.
        if (m_owner) m_owner->openLogin(!m_policy.ownLogin || KXMarketingMarks::isMemberFont(*m) ? 1 : 0);
        return;
    }
    if (m_policy.otherPcAndThrottle) {
        // The click ends here even when there is no view to show the toast on.
        if (m->isOtherPcFont) {
            if (QWidget* view = m_owner ? m_owner->toastView() : nullptr)
                KXToast::showKXToastTitle(QString::fromUtf8(kOtherPcToast), 2, view);
            return;
        }
        if (!global().shouldBeActivate()) return;
    }
    const int fontid = m->fontid;
    // Recent use and the usage report are noted before the owner is asked, so they count even if
    // the list no longer holds the record.
    if (m_policy.recentsUsed && fontid != 0) KXRecentFonts::addRecentUsedFonts(QString::number(fontid));
    if (fontid > 0) sendUsageReport(fontid);

    if (m_owner && !m_owner->holdsRecord(m)) return;
    if (m_policy.selects && m_owner) m_owner->selectRecord(m);
    if (m_owner) m_owner->reloadRecord(m);

    // A font whose file is on its way already: this record joins that road.
    if (m_transfers.contains(fontid)) {
        // Starting again would replace the entry for this id and lose the records already waiting
        // in it.
        m_transfers[fontid].records.push_back(m);
        m->isLoading = true;
        if (m_owner) m_owner->reloadRecord(m);
        return;
    }

    // Three results follow. A font in the store gets its key as path. Otherwise a listed file that
    // exists is used as it is, unless the policy drops such entries. A listed file that is missing
    // is removed from the plist, and the empty path leads on to the download.
    KXFontPathsFile plist = KXFontPathsFile::fontsPlist();
    const QString listed = plist.value(m->fontname);
    m->ttfPath = listed;
    const bool fileExists = !listed.isEmpty() && QFileInfo::exists(listed);
    const bool checkStore = m_policy.storeCheckForEveryRecord || sessionFont(*m);
    const bool inStore = checkStore && KXMemberFontsCore().isMemberFontExistsAtPathWithFontid(fontid);
    if (inStore) {
        m->ttfPath = memberFontPath(fontid);
    } else if (!listed.isEmpty() && (m_policy.dropPlistEntryWhenStoreLacks || !fileExists)) {
        // A stale or (for the member list) an ordinary installed copy: fetch the font again.
        plist.removeValue(m->fontname);
        m->ttfPath.clear();
    }

    if (!m->ttfPath.isEmpty()) return activate(m, m->ttfPath);
    // Reached only without a usable path. With no download address either, the name is all that is
    // left to activate the font by.
    if (m_policy.postScriptActivation && m->download_url.isEmpty() && !m->ps_name.isEmpty()) {
        m->ttfPath = postScriptPath(m->ps_name);
        return activate(m, m->ttfPath);
    }
    download(m);
}

// An answer without "errcode" reads as 0 and so counts as success, clearing the pending ids. Any
// other code, or a network error, leaves them untouched.
void KXMemberFontsRoad::sendUsageReport(int fontid) {
    if (!m_business) m_business = std::make_unique<KXHTTPBUSINESS>();
    const QVariantList activation{QVariantMap{{QStringLiteral("fid"), QString::number(fontid)},
                                              {QStringLiteral("num"), QStringLiteral("1")}}};
    m_business->upLoadAppUseInfoDownloadids(
        {}, activation,
        [](const QVariantMap& answer) {
            if (answer.value(QStringLiteral("errcode")).toInt() != 0) return;
            global().setDownloadIds({});
            global().setActivation({});
        },
        [](const KXHTTPError&) {});
}

// A record is listed once per path, so its end is reported to the owner once, even after repeated
// clicks.
void KXMemberFontsRoad::busy(const QString& path, const KXFontBaseModelPtr& m) {
    Records& records = m_busyByPath[path];
    for (const auto& weak : records)
        if (weak.lock() == m) return;
    records.push_back(m);
}

// The rows are entered under the path before the font core gets it, because the end notice finds
// them only through that table.
void KXMemberFontsRoad::activate(const KXFontBaseModelPtr& m, const QString& path) {
    global().setActivationRecord(path, {{QStringLiteral("startTime"), global().getNowTimeTimestamp()}});
    // Held just short of full; endActivityCell() sets 1.0.
    m->progress = 0.95;
    m->cellType = 1;
    m->isLoading = true;
    if (m_owner) m_owner->reloadRecord(m);
    busy(path, m);
    KXFontTransfers::shared().handedOver(m->fontid, path);
    KXFontsCore::sharedKXFontsCore().activeFontsBypath(path, {}, {});
}

void KXMemberFontsRoad::download(const KXFontBaseModelPtr& m) {
    const int fontid = m->fontid;
    const QString url = m->download_url;
    const QString timingKey = lastComponent(url);
    if (!m_policy.ownLogin)
        KXLogDebug(QStringLiteral("*******************字体名称>>>>>>%1").arg(m->fontname));
    m->isLoading = true;
    if (m_owner) m_owner->reloadRecord(m);
    global().setActivationRecord(timingKey, {{QStringLiteral("startTime"), global().getNowTimeTimestamp()}});
    // The font's state drawn by every row; false: another list fetches it now.
    const bool tracked = KXFontTransfers::shared().startDownload(fontid);
    // Entered before the request starts, so its callbacks find the entry. The copy of the model
    // lets unpack() go on when no row is left.
    m_transfers.insert(fontid, Transfer{{m}, url, timingKey, m->copy(), tracked});

    if (!m_request) m_request = std::make_unique<KXHTTPREQUEST>();
    ProgressBlock percent;
    if (m_policy.downloadProgress)
        percent = Dispatch::bound(this, [this, fontid](double x) {
            KXFontTransfers::shared().downloadProgress(fontid, x);
            // Progress that comes after the transfer ended is dropped here; looking the id up with
            // [] would create an empty entry.
            if (!m_transfers.contains(fontid)) return;
            forEachLive(m_transfers[fontid].records, [this, x](const KXFontBaseModelPtr& r) {
                // The download takes the first 85 % of the bar: half the file shows as 0.425.
                r->progress = double(0.85f * float(x));
                r->cellType = 1;
                r->isLoading = true;
                if (m_owner) m_owner->reloadRecord(r);
            });
        });
    const bool started = m_request->downloadWithUrl(
        url, percent,
        Dispatch::bound(this,
                        [this, fontid](const QVariantMap& answer) {
                            unpack(fontid, answer.value(QStringLiteral("path")).toString());
                        }),
        Dispatch::bound(this,
                        [this, fontid](const QVariantMap& error) {
                            // The shared state gets the failure and its text first;
                            // transferFailed() then settles only this road's own rows.
                            KXFontTransfers::shared().failed(fontid, KXFontsCore::noRoomText(error));
                            transferFailed(fontid, QString());
                        }),
        this, KXHTTPREQUEST::kFontArchiveMaxBytes);
    if (!started) {
        // An untracked transfer belongs to the list that started it, so its shared state is left
        // alone.
        if (tracked) KXFontTransfers::shared().abandon(fontid);
        // Another list fetches this address now; its end reaches this road
        // through "endcellloading" only, so do not leave the row spinning.
        KXLogWarn(QStringLiteral("download of font %1 already running elsewhere").arg(fontid));
        transferFailed(fontid, QString());
    }
}

void KXMemberFontsRoad::unpack(int fontid, const QString& archive) {
    if (!m_transfers.contains(fontid)) return;
    const Transfer& t = m_transfers[fontid];
    KXFontBaseModelPtr m;
    // The first record still alive supplies the name and flags for the whole transfer.
    forEachLive(t.records, [&m](const KXFontBaseModelPtr& r) {
        if (!m) m = r;
    });
    // Every record went away: the archive is unpacked and recorded all the same, as the font it was.
    if (!m) m = t.font;
    if (m_policy.recentsUsed && fontid != 0) KXRecentFonts::addRecentUsedFonts(QString::number(fontid));
    // A member font sets both flags. An ordinary font with is_install 0 sets only storeFont and
    // goes to the store's other list. An installed ordinary font sets neither, unless the policy
    // treats each download as a member font.
    const bool storeFont = m_policy.everyDownloadIsMember || sessionFont(*m);
    const bool member = m_policy.everyDownloadIsMember || KXMarketingMarks::isMemberFont(*m);
    const bool memberList = m_policy.everyDownloadIsMember;
    const bool plistEntry = m_policy.localSection;
    const QString fontname = m->fontname;
    forEachLive(t.records, [](const KXFontBaseModelPtr& r) { r->isLoading = true; });

    auto progress = Dispatch::bound(this, [this, fontid](double x) {
        KXFontTransfers::shared().unpackProgress(fontid, x);
        if (!m_transfers.contains(fontid)) return;
        forEachLive(m_transfers[fontid].records, [this, x](const KXFontBaseModelPtr& r) {
            // Unpacking fills the remaining 15 %, so halfway shows as 0.925.
            r->progress = 0.85 + 0.15 * x;
            r->cellType = 1;
            r->isLoading = true;
            if (m_owner) m_owner->reloadRecord(r);
        });
    });
    // done and fail are bound to this road because they change its tables and rows, while success
    // calls them from the unpacker's thread.
    auto done = Dispatch::bound(this, [this, fontid, storeFont, archive](const QString& usable) {
        unpacked(fontid, usable, storeFont, archive);
    });
    auto fail = Dispatch::bound(this, [this, fontid, archive](const QString& why) {
        KXLogWarn(QStringLiteral("font %1 not unpacked: %2").arg(fontid).arg(why));
        KXFontTransfers::shared().failed(fontid, noRoomSaid(why));
        transferFailed(fontid, archive);
    });
    QElapsedTimer clock;
    clock.start();
    // Runs on the unpacker's thread: what is recorded here survives a page that goes away.
    auto success = [=](const QString& placed) {
        // An unpacker that reports success without a file is treated as failed, so the rows stop
        // spinning.
        if (placed.isEmpty()) return fail(QStringLiteral("no file"));
        const QString pseudo = memberFontPath(fontid);
        QString usable;
        if (storeFont) {
            // Recorded in the store's lists and registered for this session, so
            // that other applications (and the names lookup below) find it.
            KXMemberFontsCore store;
            if (member) {
                store.addMemberFontid(fontid);
                store.loadMemberFontWithPath(QString::number(fontid));
            } else {
                store.addOtherMemoryFontid(fontid);
                store.loadOtherFontWithPath(QString::number(fontid));
            }
            usable = pseudo;
        } else {
            // The next click finds the file under this name and skips the download.
            if (plistEntry) KXFontPathsFile::fontsPlist().setValue(fontname, placed);
            usable = placed;
        }
        // A store font is recorded under its key, for example "KXMemberFont:12", and one in the
        // user's folder under its real path.
        const QString dbPath = (storeFont && (member || !memberList)) ? pseudo : placed;
        KXFontsCore::sharedKXFontsCore().newDownloadFontInsertToLocalDB(
            {{QStringLiteral("fontid"), fontid}, {QStringLiteral("ttfpath"), dbPath}});
        if (memberList)
            KXLogDebug(QStringLiteral("*******************%1>>此次耗时Time: %2")
                           .arg(QStringLiteral("解压操作"))
                           .arg(double(clock.elapsed()) / 1000.0, 0, 'f', 4));
        // Comes last, so the font is already recorded when the main thread has it activated.
        done(usable);
    };
    // When set, m_unpacker takes the place of the font core's unzipping and gets the same
    // arguments.
    if (m_unpacker) return m_unpacker(archive, storeFont, fontid, progress, success, fail);
    KXFontsCore::sharedKXFontsCore().unzipFontFileWithFilePath(archive, storeFont, fontid, progress, success,
                                                               fail);
}

void KXMemberFontsRoad::unpacked(int fontid, const QString& usable, bool storeFont, const QString& archive) {
    Q_UNUSED(storeFont);
    if (!m_transfers.contains(fontid)) return;
    // Taken out before the owner is called, so a click made from one of its callbacks does not
    // join a transfer that is over.
    const Transfer t = m_transfers.take(fontid);
    forEachLive(t.records, [&](const KXFontBaseModelPtr& r) {
        r->ttfPath = usable;
        if (m_owner) {
            if (m_policy.localSection) m_owner->fontUnpacked(r);
            m_owner->reloadRecord(r);
        }
        // As in activate(), the rows must be listed under the path before the core is called
        // below.
        busy(usable, r);
    });

    // Timing: the download's record moves to the path handed to the font core.
    QVariantMap timing = global().activationRecord(t.timingKey);
    if (!timing.isEmpty()) {
        const qint64 start = timing.value(QStringLiteral("startTime")).toString().toLongLong();
        const qint64 now = global().getNowTimeTimestamp().toLongLong();
        // A start of 1000 and a present time of 1450 store "450"; startTime itself stays, so the
        // activation can still be measured from the click.
        timing.insert(QStringLiteral("download"), QString::number(now - start));
        global().setActivationRecord(usable, timing);
    }
    // Without this test, a key equal to the new path would delete the record written just above.
    if (t.timingKey != usable) global().removeActivationRecord(t.timingKey);
    // The archive's file name can differ from the address's last part, so its record is removed
    // separately.
    const QString archiveKey = lastComponent(archive);
    if (!archiveKey.isEmpty() && archiveKey != usable) global().removeActivationRecord(archiveKey);

    KXFontTransfers::shared().handedOver(fontid, usable);
    KXFontsCore::sharedKXFontsCore().activeFontsBypath(usable, {}, {});
}

// Does not touch KXFontTransfers: callers have reported the failure or given up the shared
// transfer beforehand. An empty archive means that no file arrived.
void KXMemberFontsRoad::transferFailed(int fontid, const QString& archive) {
    if (!m_transfers.contains(fontid)) return;
    const Transfer t = m_transfers.take(fontid);
    global().removeActivationRecord(t.timingKey);
    if (!archive.isEmpty()) global().removeActivationRecord(lastComponent(archive));
    forEachLive(t.records, [this](const KXFontBaseModelPtr& r) {
        // The spinner stops; the progress stays where it was: the font is not ready.
        r->isLoading = false;
        if (m_owner) {
            m_owner->reloadRecord(r);
            m_owner->transferFailed(r);
        }
    });
}

// Only the path is read from the notice, and the rows are set to full progress whatever else it
// holds.
void KXMemberFontsRoad::endActivityCell(const QVariantMap& userInfo) {
    Q_ASSERT(Dispatch::isMainThread());
    const QString path = userInfo.value(QStringLiteral("ttfPath")).toString();
    if (path.isEmpty()) return;
    const auto it = m_busyByPath.find(path);
    if (it == m_busyByPath.end()) return;
    // Copied and erased before the owner is called: a callback may start a new activation of the
    // same path, which needs a fresh entry and may change the table.
    const Records records = it.value();
    m_busyByPath.erase(it);
    forEachLive(records, [this](const KXFontBaseModelPtr& r) {
        r->isLoading = false;
        r->progress = 1.0;
        if (m_owner) {
            m_owner->reloadRecord(r);
            m_owner->activationEnded(r);
        }
    });
}
