/*
 * Carries a font from the catalogue to a usable file. downloadFontModel runs the whole chain: it
 * looks for a local-fonts row, downloads the archive if there is none, hands it to
 * installFontsByPath, which unpacks and records it, and ends with the design-tool entry that reads
 * that row back. Database and file work goes to pool threads, while installs and fetches report on
 * the main thread. One mutex guards the current download, the progress table and the retry
 * dictionary, and caller blocks run outside it. Web activation is a separate path that shares only
 * the row lookup and the design-tool entry.
 */
#include "ServiceCore/FontsCore/KXFontsCore.h"

#include "Home/HomeData/KXFilterData.h"
#include "Home/HomeData/KXMarketingMarks.h"
#include "JsDesign/KXJsDesignTask.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/FontServices/FontServices.h"
#include "Platform/Paths/NoRoom.h"
#include "Platform/Workspace/ProcessLaunchWatcher.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/FontsCore/KXAppChooser.h"
#include "ServiceCore/FontsCore/KXArchiveUnzipper.h"
#include "ServiceCore/FontsCore/KXChangeFontTask.h"
#include "ServiceCore/FontsCore/KXFontBatchDownload.h"
#include "ServiceCore/FontsCore/KXFontLookup.h"
#include "ServiceCore/FontsCore/KXFontNameReader.h"
#include "ServiceCore/FontsCore/KXFontNamesCache.h"
#include "ServiceCore/FontsCore/KXFontPathsFile.h"
#include "ServiceCore/FontsCore/KXFontUnzipper.h"
#include "ServiceCore/FontsCore/KXMemberFontTaskMap.h"
#include "ServiceCore/FontsCore/KXMemberFontsCore.h"
#include "ServiceCore/FontsCore/KXThirdFontsManager.h"
#include "ServiceCore/NetCore/KXDownloadTask.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "ServiceCore/NetCore/KXHTTPREQUEST.h"
#include "TTFFontsAnalysis/KXLocalFontsAnalyzer.h"
#include "TTFFontsAnalysis/KXLocalFontsStore.h"
#include "UserCenter/KXUserCenterConfig.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <functional>

// Built on the first call, which the language makes thread-safe, and kept until the process exits.
// The pool and network closures below capture this without owning it and rely on that lifetime.
KXFontsCore& KXFontsCore::sharedKXFontsCore() {
    static KXFontsCore core;
    return core;
}

void KXFontsCore::activeFontsBypath(const QString& path, VoidBlock, VoidBlock) {
    // The task is created on the calling thread and only start() runs on the pool. The closure
    // holds the task, so it outlives this call.
    Dispatch::async(Dispatch::Priority::Default, [task = KXChangeFontTask::create(path)] { task->start(); });
}

int KXFontsCore::getChooseApp() {
    return KXAppChooser::chooseFrontmost().type;
}

QVariantMap KXFontsCore::activeWithPath(const QString& path, int) {
    auto& cache = KXFontNamesCache::shared();
    // A hit answers without opening the font file.
    if (auto cached = cache.takeToFront(path)) return *cached;
    const QVariantMap names = KXFontNameReader::read(path);
    // A font that could not be read is read again next time rather than
    // remembered without names.
    if (names.size() > 1) cache.insertAtFront(path, names);
    return names;
}

// The two removals come before the size test, so the test counts only what is left. A dictionary
// of three entries that loses both falls to one, is not cached, and the file is read again on the
// next call.
QVariantMap KXFontsCore::getfontnamesBypath(const QString& path, int) {
    auto& cache = KXFontNamesCache::shared();
    if (auto cached = cache.takeToFront(path)) return *cached;
    const auto read = KXFontLookup::shared().namesOfFile(path);
    QVariantMap names = KXFontNameReader::dictionary(path, read);
    names.remove(QStringLiteral("FamilyName"));
    if (!read || read->postScript.isEmpty()) names.remove(QStringLiteral("pName"));
    if (names.size() > 1) cache.insertAtFront(path, names, KXFontNamesCache::Write::Now);
    return names;
}

QVariantMap KXFontsCore::fontBaseInfoByFontPath(const QString& path) {
    return KXFontNameReader::baseInfo(path);
}

QString KXFontsCore::runScptTaskWithScptStr(const QString& scptStr, const QString& ttfPath) {
    KXChangeFontTask::create(ttfPath)->runScript(scptStr);
    return QString("");
}

void KXFontsCore::sketchSetFontName(const QString& fontName, const QString& ttfPath) {
    KXChangeFontTask::create(ttfPath)->setSketchFont(fontName);
}

void KXFontsCore::registerFontWithPath(const QString& path) {
    KXThirdFontsManager().registerFontByPath(path);
}

void KXFontsCore::UnRegisterFontWithPath(const QString& path) {
    FontServices::shared().unregisterFontsForURL(path, FontServices::Scope::User);
}

void KXFontsCore::changeFontWithPath(const QString&, VoidBlock, VoidBlock) {}

QVariantList KXFontsCore::runningProcesses() const {
    const QHash<qint64, QString> table = ProcessLaunchWatcher::runningProcesses();
    QList<qint64> pids = table.keys();
    // A hash yields its keys in no fixed order; sorting makes the list repeatable for the same set
    // of processes.
    std::sort(pids.begin(), pids.end(), std::greater<>());
    QVariantList processes;
    for (qint64 pid : std::as_const(pids))
        processes.append(QVariantMap{{QStringLiteral("ProcessName"), table.value(pid)},
                                     {QStringLiteral("ProcessID"), QString::number(pid)}});
    return processes;
}

QString KXFontsCore::getProcessNameWithPid(qint64 pid) {
    if (pid <= 0) return {};
    // The exe link in /proc points at the program file, so a target of /usr/bin/foo gives "foo".
    // When the process has ended or its link may not be read, the target is empty, and so is the
    // name.
    const QString executable = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    return QFileInfo(executable).fileName();
}

bool KXFontsCore::checkSIPforAppIdentifier(const QString&) const {
    return true;
}

QVariantMap KXFontsCore::tryTimeD() const {
    // The map is copied out under the lock, so the caller's copy is unaffected by a later
    // setTryTimeD on another thread.
    QMutexLocker lock(&m_downloadsMutex);
    return m_tryTimeD;
}

void KXFontsCore::setTryTimeD(const QVariantMap& value) {
    QMutexLocker lock(&m_downloadsMutex);
    m_tryTimeD = value;
}

// ---------------------------------------------------------------- downloads

namespace {

// The marketing mark can say member font while isMemberFont is still false. Callers therefore copy
// the mark into the model or test both before they choose between the user's font folder and the
// store.
bool isMarkedMember(const KXFontBaseModelPtr& model) {
    return KXMarketingMarks::isMemberMarked(model->marketing);
}

QString idText(const KXFontBaseModelPtr& model) {
    return QString::number(model->fontid);
}

}  // namespace

bool KXFontsCore::downloadFontsWithFontPath(const QString& url, ProgressBlock, DictBlock success,
                                            DictBlock faile) {
    // The transport keeps the running-download table and ends every download
    // it starts in exactly one block, removing the entry first.
    auto ended = [this, success = std::move(success)](const QVariantMap& answer) {
        {
            // The ended download is forgotten, never one that runs still.
            QMutexLocker lock(&m_downloadsMutex);
            // By now m_currentTask may be a later download than the one that ended. If A ends
            // while B is current and running, B's state is not Completed and B stays reachable for
            // cancel and suspend. Failures do not pass through here: faile goes to the transport
            // unwrapped.
            if (m_currentTask && m_currentTask->state() == KXDownloadTask::State::Completed)
                m_currentTask.reset();
        }
        // Called after the lock's scope has closed. The mutex is not recursive, so a success block
        // that starts another download or asks for currentTask would otherwise deadlock.
        if (success) success(answer);
    };
    auto task = KXHTTPREQUEST().downloadTaskWithUrl(
        url, [this, url](double fraction) { downloadProgress(url, fraction); }, std::move(ended),
        std::move(faile), nullptr, KXHTTPREQUEST::kFontArchiveMaxBytes);
    // A refused start leaves m_currentTask as it was, so cancel and suspend still act on the
    // earlier download.
    if (!task) return false;
    QMutexLocker lock(&m_downloadsMutex);
    m_currentTask = std::move(task);
    return true;
}

QVariantMap KXFontsCore::progressD() const {
    QMutexLocker lock(&m_downloadsMutex);
    return m_progressD;
}

void KXFontsCore::downloadProgress(const QString& url, double fraction) {
    // Truncates rather than rounds: 0.999 gives 99, so 100 is not shown early. The product is
    // taken in single precision, where 0.29 comes out as 29; in double precision it would fall
    // just short and truncate to 28.
    const int percent = int(float(fraction) * 100.0f);
    QMutexLocker lock(&m_downloadsMutex);
    const QVariant stored = m_progressD.value(url);
    // Keeps a high-water mark. If a download of the same address starts again and reports 10 after
    // an earlier one reached 60, 60 stays. The validity test lets the very first report in even
    // when it is 0.
    if (stored.isValid() && stored.toString().toInt() >= percent) return;
    m_progressD.insert(url, QString::number(percent));
}

std::shared_ptr<KXDownloadTask> KXFontsCore::currentTask() const {
    // The returned pointer shares ownership, so suspend and resume can use the task after the lock
    // is gone, even if another thread cancels and forgets it meanwhile.
    QMutexLocker lock(&m_downloadsMutex);
    return m_currentTask;
}

void KXFontsCore::cancelDownloadTask() {
    std::shared_ptr<KXDownloadTask> task;
    {
        QMutexLocker lock(&m_downloadsMutex);
        // Taking the task and clearing the member is one step under the lock, so of two
        // simultaneous cancels only one gets the task. cancel() itself runs unlocked, so anything
        // it triggers may take the mutex again.
        task = std::exchange(m_currentTask, nullptr);
    }
    if (task) task->cancel();
}

void KXFontsCore::suspendDownloadTask() {
    if (auto task = currentTask()) task->suspend();
}

void KXFontsCore::resumeDownloadTask() {
    if (auto task = currentTask()) task->resume();
}

QString KXFontsCore::creatDirectoryWithSuggestName(const QString& suggestName) {
    return KXHTTPREQUEST::creatDirectoryWithSuggestName(suggestName);
}

// The test is the table row alone; this method does not look at the file. It reads model without a
// null check, so callers must rule out null first.
bool KXFontsCore::hasInstallFontModel(const KXFontBaseModelPtr& model) {
    return !KXLocalFontsStore::shared()->rowsWithIds({model->fontid}).isEmpty();
}

bool KXFontsCore::hasActivedWithFontModel(const KXFontBaseModelPtr& model) {
    const QStringList active = KXUserCenterConfig::sharedKXUserCenterConfig().webActiveFontList();
    return !active.isEmpty() && active.contains(idText(model));
}

void KXFontsCore::downloadFontStorageWithFontid(const QString& fontid, const QString& temppath) {
    KXFontPathsFile::tempFonts().setValue(fontid, temppath);
}

void KXFontsCore::addDesignToolEntry(int fontid, const QString& fontname, bool storeFont) {
    KXJsDesignTask& design = KXJsDesignTask::sharedKXJsDesignTask();
    const QString id = QString::number(fontid);
    // The two kinds use different arguments of addFontInfo: a store font passes an empty map and
    // its id, an ordinary font passes a filled map and no id.
    if (storeFont) {
        design.addFontInfo({}, id);
        return;
    }
    // The file path comes from the stored row, not from the caller, so the row must be written
    // before this runs. Without a row no entry is added.
    const QVariantList rows = KXLocalFontsStore::shared()->rowsWithIds({fontid});
    if (rows.isEmpty()) return;
    design.addFontInfo({{QStringLiteral("id"), id},
                        {QStringLiteral("font_name"), fontname},
                        {QStringLiteral("path"), rows.first().toMap().value(QStringLiteral("ttfPath"))}},
                       {});
}

// Reads the key that installFontsByPath sets when a disk took nothing more. Any other failure
// lacks it and yields an empty text, which reaches FetchEnded as an empty why.
QString KXFontsCore::noRoomText(const QVariantMap& error) {
    const QString folder = error.value(KXHTTPREQUEST::kNoRoomIn).toString();
    return folder.isEmpty() ? QString() : noRoomOnDisk(folder);
}

void KXFontsCore::downloadFontModel(const KXFontBaseModelPtr& model, FetchEnded ended) {
    // Each way out of this method goes through end, which posts to the main thread. Even a null
    // model is reported later, never from inside this call.
    auto end = [ended](bool here, const QString& why = QString()) {
        if (ended) Dispatch::onMain([ended, here, why] { ended(here, why); });
    };
    if (!model) return end(false);
    // Must come before storeFont is computed, or a font that only its mark shows to be a member
    // font would be treated as an ordinary one.
    if (isMarkedMember(model)) model->isMemberFont = true;
    const int fontid = model->fontid;
    const QString fontname = model->fontname;
    const bool storeFont = model->isMemberFont || model->is_install != 1;
    // The local-fonts lookup waits for its database: off the main thread.
    Dispatch::async(Dispatch::Priority::Default, [this, model, fontid, fontname, storeFont, end,
                                                  url = model->download_url] {
        // With a row present nothing is downloaded; only the design-tool entry is added again, and
        // the fetch counts as successful.
        if (hasInstallFontModel(model)) {
            addDesignToolEntry(fontid, fontname, storeFont);
            return end(true);
        }
        const bool started = downloadFontsWithFontPath(
            url, {},
            [this, model, fontid, fontname, storeFont, end](const QVariantMap& answer) {
                installFontsByPath(
                    answer.value(QStringLiteral("path")).toString(), model,
                    [this, fontid, fontname, storeFont, end,
                     member = model->isMemberFont](const QVariantMap&) {
                        // The install reports on the main thread, but the entry waits for the
                        // local-fonts database, so the work goes back to the pool. end(true) comes
                        // last, so the caller hears of it once the entry has been handled.
                        Dispatch::async(Dispatch::Priority::Default, [=, this] {
                            // Membership decides only the session registration. A member font
                            // fetched by a user without membership is still stored, gets its entry
                            // and ends as true.
                            if (member && KXUserCenterConfig::sharedKXUserCenterConfig().isMembership())
                                KXMemberFontsCore().loadMemberFontWithPath(QString::number(fontid));
                            addDesignToolEntry(fontid, fontname, storeFont);
                            end(true);
                        });
                    },
                    [end](const QVariantMap& error) { end(false, noRoomText(error)); });
            },
            [end](const QVariantMap& error) { end(false, noRoomText(error)); });
        // Another download of this address is running: its own caller hears of it.
        if (!started) end(false);
    });
}

void KXFontsCore::downloadFontsWithFontIds(const QStringList& fontIds, VoidBlock success, VoidBlock) {
    // Used for an empty id list, for ids the catalogue does not know and for a finished batch
    // alike, so success arrives on the main thread in each case.
    auto finish = [success] {
        if (success) Dispatch::onMain(success);
    };
    if (fontIds.isEmpty()) return finish();
    // The catalogue query waits for its database: off the main thread.
    Dispatch::async(Dispatch::Priority::Default, [this, fontIds, finish] {
        std::vector<KXFontBaseModelPtr> tasks;
        // One catalogue entry can hold several fonts. They are flattened into a single list,
        // because the batch works font by font.
        for (const KXFontEntry& entry : KXFilterData().fontDataWithFontID(fontIds.join(',')))
            tasks.insert(tasks.end(), entry.fonts.begin(), entry.fonts.end());
        if (tasks.empty()) return finish();
        downloadWithTasks(std::move(tasks), finish);
    });
}

void KXFontsCore::downloadWithTasks(std::vector<KXFontBaseModelPtr> tasks, VoidBlock done) {
    KXFontBatchDownload::start(std::move(tasks), std::move(done));
}

// ---------------------------------------------------------------- unpacking and installing

void KXFontsCore::unzipFontFileWithFilePath(const QString& filePath, bool isMemberFont, int fontid,
                                            ProgressBlock progress, StringBlock success, StringBlock fail,
                                            const QByteArray& password) {
    // previousPath stays empty here, unlike in installFontsByPath. A file of the same name but
    // other content is therefore kept, and the new font gets a name of its own.
    KXFontUnzipper::Request request;
    request.archivePath = filePath;
    request.toStore = isMemberFont;
    request.fontid = fontid;
    request.password = password;
    Dispatch::async(Dispatch::Priority::Default, [request, progress, success, fail] {
        const KXFontUnzipper::Result result = KXFontUnzipper::unzip(request, progress);
        if (result.ok()) {
            if (success) success(result.path);
        } else if (fail) {
            fail(result.error);
        }
    });
}

void KXFontsCore::unzipFileBesideArchiveWithFilePath(const QString& filePath, StringBlock success,
                                                     StringBlock fail) {
    Dispatch::async(Dispatch::Priority::Default, [filePath, success, fail] {
        // Tested inside the pool closure, so this answer arrives on the same kind of thread as the
        // others and never before the call returns.
        if (filePath.isEmpty() || filePath == QLatin1String("(null)")) {
            if (success) success(QString(""));
            return;
        }
        const KXArchiveUnzipper::Result result = KXArchiveUnzipper::unzipBesideArchive(filePath);
        // Logged apart from the callback, since fail may be empty and the reason would then be
        // lost.
        if (!result.ok()) KXLogWarn(QStringLiteral("unpacking %1 failed: %2").arg(filePath, result.error));
        if (result.ok()) {
            if (success) success(result.path);
        } else if (fail) {
            fail(result.error);
        }
    });
}

void KXFontsCore::installFontsByPath(const QString& path, const KXFontBaseModelPtr& model, DictBlock success,
                                     DictBlock faile) {
    // noRoomIn: the folder whose disk took nothing more, when that is why.
    auto failWith = [faile](const QString& why, const QString& noRoomIn = QString()) {
        // Callable from either thread: the caller's block runs on the main thread whether the
        // arguments were refused at once or the unpacking failed later. info is a fixed text,
        // message holds the actual reason.
        Dispatch::onMain([faile, why, noRoomIn] {
            if (!faile) return;
            QVariantMap error{{QStringLiteral("info"), QStringLiteral("解压失败")},
                              {QStringLiteral("message"), why}};
            if (!noRoomIn.isEmpty()) error.insert(KXHTTPREQUEST::kNoRoomIn, noRoomIn);
            faile(error);
        });
    };
    // Has to precede the mark test below, which dereferences model.
    if (path.isEmpty() || !model) return failWith(QStringLiteral("no archive"));
    if (isMarkedMember(model)) model->isMemberFont = true;

    KXFontUnzipper::Request request;
    request.archivePath = path;
    request.toStore = model->isMemberFont || model->is_install == 0;
    request.fontid = model->fontid;
    // These fields are read on the calling thread and captured by value. The pool work uses the
    // copies and leaves the model alone until the last step on the main thread.
    const bool member = model->isMemberFont;
    const QString fontname = model->fontname;
    const QString url = model->download_url;
    // Unpacking and recording run on a pool thread; the record and the caller hear of it on the main thread.
    Dispatch::async(Dispatch::Priority::Default, [=, this] {
        // The captured request is const inside this closure, so previousPath needs a copy to be
        // set on. The lookup is skipped for store fonts, which are not placed in the user's font
        // folder.
        KXFontUnzipper::Request req = request;
        // The file this font was installed to before may be replaced by the new one.
        if (!req.toStore) req.previousPath = KXFontPathsFile::fontsPlist().value(fontname);
        const KXFontUnzipper::Result result = KXFontUnzipper::unzip(req);
        // Leaves before anything is recorded, so a failed unpacking changes neither the table nor
        // the path files.
        if (!result.ok()) return failWith(result.error, result.noRoomIn);

        // A store font is recorded by id, not by file: font 123 becomes the member-font prefix
        // followed by 123. The model still receives the real file path in the last step.
        const QString ttfpath =
            req.toStore ? QLatin1String(KXLocalFontsAnalyzer::kMemberFontPrefix) + QString::number(req.fontid)
                        : result.path;
        // Written before success is posted, because downloadFontModel then calls
        // addDesignToolEntry, which needs this row.
        newDownloadFontInsertToLocalDB(
            {{QStringLiteral("fontid"), req.fontid}, {QStringLiteral("ttfpath"), ttfpath}});
        // Three destinations: an ordinary font goes to the path file, a member font to the member
        // id list, and a font that is in the store only because is_install is 0 to the other list.
        if (!req.toStore)
            recordNormalFont(fontname, url, result.path);
        else if (member)
            KXMemberFontsCore().addMemberFontid(req.fontid);
        else
            KXMemberFontsCore().addOtherMemoryFontid(req.fontid);
        // ttfPath is set on the main thread just before success, so the block already sees the
        // placed file in the model it is given.
        Dispatch::onMain([model, success, placed = result.path] {
            model->ttfPath = placed;
            if (success) success({{QStringLiteral("model"), QVariant::fromValue(model)}});
        });
    });
}

void KXFontsCore::writeNormalFontInfo(const KXFontBaseModelPtr& model) {
    recordNormalFont(model->fontname, model->download_url, model->ttfPath);
}

void KXFontsCore::recordNormalFont(const QString& fontname, const QString& downloadUrl,
                                   const QString& ttfPath) {
    // This entry is what the next install of the same font name reads as previousPath, which
    // allows that install to replace the file.
    KXFontPathsFile::fontsPlist().setValue(fontname, ttfPath);

    KXGlobalDataBase& global = KXGlobalDataBase::sharedKXGlobalDataBase();
    const QVariantMap timing = global.activationRecord(downloadUrl);
    // No timing was kept for this address, so a record left under the file's path belongs to an
    // earlier activation and is dropped.
    if (timing.isEmpty()) {
        global.removeActivationRecord(ttfPath);
        return;
    }
    // The download time is the difference of two timestamps: a startTime of 1000 and a present
    // time of 4500 store "3500". The other keys of the record are carried over unchanged.
    const qint64 start = timing.value(QStringLiteral("startTime")).toString().toLongLong();
    const qint64 now = global.getNowTimeTimestamp().toLongLong();
    QVariantMap moved = timing;
    moved.insert(QStringLiteral("download"), QString::number(now - start));
    // A copy replaces the path's record: keys left by an earlier activation of the file must not mix in.
    global.setActivationRecord(ttfPath, moved);
}

QVariantMap KXFontsCore::newDownloadFontInsertToLocalDB(const QVariantMap& fontInfo) {
    KXLocalFontsAnalyzer analyzer;
    std::optional<QVariantMap> record =
        analyzer.fontDetailInfoWithFontPathStr(fontInfo.value(QStringLiteral("ttfpath")).toString());
    // Nothing is inserted for a font that cannot be read; the empty map tells the caller so.
    if (!record) {
        KXLogError(QStringLiteral("installed font unreadable: %1").arg(fontInfo.value("ttfpath").toString()));
        return {};
    }
    // The analyzer was given only a path, so the id is added here. hasInstallFontModel and
    // addDesignToolEntry find the row by that id.
    record->insert(QStringLiteral("fontid"), fontInfo.value(QStringLiteral("fontid")));
    analyzer.insertFontToLocalDB(*record);
    return *record;
}

// ---------------------------------------------------------------- web activation

void KXFontsCore::listCellActiveFontsWithFontModel(const KXFontBaseModelPtr& model, bool isPurchased,
                                                   DictBlock success, DictBlock faile) {
    KXUserCenterConfig& user = KXUserCenterConfig::sharedKXUserCenterConfig();
    // This refusal runs faile directly on the calling thread, before the method returns.
    if (!model || !user.islogin() || model->fontid == 0) {
        if (faile) faile({});
        return;
    }
    // A purchase or a cellType of 10 passes without the gate. There is no return here: the request
    // below is sent either way.
    if (model->isMemberFont && !user.isMembership() && !isPurchased && model->cellType != 10)
        KXMemberFontTaskMap::sharedKXMemberFontTaskMap().memberFontClick();

    // The first list holds ids to add, the second ids to remove; activation fills only the first.
    KXHTTPBUSINESS().uploadFontActivateStateWithAdd_fonts(
        {idText(model)}, {},
        [model, success, faile](const QVariantMap& answer) {
            // A delivered answer can still be a refusal. A nonzero errcode sends the whole answer
            // to faile, while an answer without the key reads as 0 and counts as success.
            if (answer.value(QStringLiteral("errcode")).toInt() != 0) {
                if (faile) faile(answer);
                return;
            }
            QVariantMap result = answer;
            result.insert(QStringLiteral("currentmodel"), QVariant::fromValue(model));
            if (success) success(result);
        },
        [faile](const KXHTTPError& error) {
            if (faile) faile(error.userInfo);
        });

    // The mark is tested directly because isMemberFont is updated only later, in a block posted to
    // the main thread.
    const bool storeFont = model->isMemberFont || isMarkedMember(model) || model->is_install != 1;
    // Runs beside the request and does not wait for its answer, so the entry does not depend on
    // what the service says.
    Dispatch::async(Dispatch::Priority::Default, [this, model, storeFont] {
        if (!hasInstallFontModel(model)) return;
        // The flag is written on the main thread, not from the pool. That block may not have run
        // yet when the next call is made, which is why storeFont is passed instead of the flag.
        if (isMarkedMember(model)) Dispatch::onMain([model] { model->isMemberFont = true; });
        addDesignToolEntry(model->fontid, model->fontname, storeFont);
    });
}

void KXFontsCore::listCellUnActiveFontsWithFontModel(const KXFontBaseModelPtr& model, DictBlock success,
                                                     DictBlock faile) {
    if (!model) {
        if (faile) faile({});
        return;
    }
    // Done before the request is sent, so the design tool loses the font at once, whatever the
    // service answers.
    KXJsDesignTask::sharedKXJsDesignTask().removeFontInfoByfontid(idText(model));
    // The reverse of activation: the list to add is empty and the id stands in the list to remove.
    // errcode is judged the same way, but success gets the answer without "currentmodel".
    KXHTTPBUSINESS().uploadFontActivateStateWithAdd_fonts(
        {}, {idText(model)},
        [success, faile](const QVariantMap& answer) {
            if (answer.value(QStringLiteral("errcode")).toInt() != 0) {
                if (faile) faile(answer);
            } else if (success) {
                success(answer);
            }
        },
        [faile](const KXHTTPError& error) {
            if (faile) faile(error.userInfo);
        });
}
