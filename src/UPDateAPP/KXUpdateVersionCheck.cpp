/*
 * Carries an update from the server's answer to a program tree or package file ready to install. A
 * newer version goes through takeOffer, which stores the record in KXGlobalDataBase and picks one
 * of two routes: an archive, unpacked by unzipPackage and installed by openNewApp, or a package,
 * placed by keepPackage and opened by openDownloadedPackage. The steps pass their paths on through
 * UserDefaults keys and the version through versionInfoDic, so an offer has to be taken before
 * unpacking or installing.
 */
#include "UPDateAPP/KXUpdateVersionCheck.h"

#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Json/Json.h"
#include "Platform/Paths/KXPaths.h"
#include "Platform/Workspace/Workspace.h"
#include "Platform/Zip/ZipArchive.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/NetCore/KXDownloadFolder.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "ServiceCore/NetCore/KXHTTPREQUEST.h"
#include "UPDateAPP/KXInstallAndLaunchTask.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace {

// The address of the offer last taken; takeOffer compares the new address with it to tell whether
// the stored paths still belong to the offer.
const QString kDownLoadUrl = QStringLiteral("downLoadUrl");
const QString kPackage = QStringLiteral("downLoadPackageString");
const QString kUnzipped = QStringLiteral("downLoadunzipPackageString");
const QString kAppVersion = QStringLiteral("appVersion");
// The offer whose archive fell back to its package: {"version", "upgrade_url"}.
const QString kFellBack = QStringLiteral("downLoadFallbackOffer");
const QString kKeptName = QStringLiteral("velvo-update");

// Both values are turned into text, so takeOffer compares text with text when it checks a later
// record against the stored map.
QVariantMap offerOf(const QVariantMap& record) {
    return {{QStringLiteral("version"), Json::toText(record.value(QStringLiteral("version")))},
            {QStringLiteral("upgrade_url"), Json::toText(record.value(QStringLiteral("upgrade_url")))}};
}

// Writes the reason only when the caller asked for one. unpack returns text, so it discards the
// false through the comma operator and returns an empty QString.
bool fail(QString* why, const QString& text) {
    if (why) *why = text;
    return false;
}

bool isProgramTree(const QString& dir) {
    return QFileInfo(dir + "/bin/velvo").isFile();
}

}  // namespace

// Splits both texts into alternating runs of digits and non-digits and decides at the first pair
// that differs. For 2.10.0 against 2.9.3 the runs 2 and . are equal, then 10 has more digits than
// 9, so the answer is true. When one text runs out first, the longer one is newer: 2.1.1 beats
// 2.1, while equal texts give false.
bool KXUpdateVersionCheck::isNewerVersion(const QString& server, const QString& current) {
    // Only the server text loses the suffix, so 3.0_beta offered to a running 3.0 compares equal
    // and is not newer.
    const QString a = QString(server).remove(QStringLiteral("_beta"));
    static const QRegularExpression runs(QStringLiteral("\\d+|\\D+"));
    auto ia = runs.globalMatch(a);
    auto ib = runs.globalMatch(current);
    while (ia.hasNext() && ib.hasNext()) {
        const QString x = ia.next().captured(), y = ib.next().captured();
        const bool dx = x.at(0).isDigit(), dy = y.at(0).isDigit();
        if (dx && dy) {
            // Compare as numbers of any length: drop leading zeros, then length, then text.
            QString nx = x, ny = y;
            while (nx.size() > 1 && nx.startsWith('0')) nx.remove(0, 1);
            while (ny.size() > 1 && ny.startsWith('0')) ny.remove(0, 1);
            if (nx.size() != ny.size()) return nx.size() > ny.size();
            if (nx != ny) return nx > ny;
        } else if (x != y) {
            return x > y;
        }
    }
    return ia.hasNext() && !ib.hasNext();
}

bool KXUpdateVersionCheck::isSafeVersionText(const QString& version) {
    // The pattern is anchored and needs at least one character, so an empty text or one with a
    // slash anywhere is refused and "Package" plus the version stays a single folder name.
    static const QRegularExpression allowed(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9A-Za-z._-]+")));
    return version != QLatin1String(".") && version != QLatin1String("..") &&
           allowed.match(version).hasMatch();
}

QString KXUpdateVersionCheck::unpackFolder(const QString& version) {
    if (!isSafeVersionText(version)) return {};
    return KXPaths::fontsDownloadDir() + "/Package" + version;
}

KXUpdateVersionCheck::Outcome KXUpdateVersionCheck::readAnswer(const QVariantMap& answer) {
    if (Json::toInt(answer.value(QStringLiteral("errcode")), -1) != 0) return Outcome::ServerError;
    const QVariantMap record = answer.value(QStringLiteral("quorvel_data")).toMap();
    UserDefaults& defaults = UserDefaults::standard();
    if (!isNewerVersion(Json::toText(record.value(QStringLiteral("version"))), defaults.string(kAppVersion)))
        return Outcome::NotNewer;
    // Shared state changes only here, for a newer version; the other outcomes leave an earlier
    // offer as it was.
    takeOffer(record);
    return Outcome::Newer;
}

void KXUpdateVersionCheck::takeOffer(const QVariantMap& record) {
    KXGlobalDataBase& global = KXGlobalDataBase::sharedKXGlobalDataBase();
    global.setVersionInfoDic(record);
    UserDefaults& defaults = UserDefaults::standard();
    const QString upgrade = Json::toText(record.value(QStringLiteral("upgrade_url")));
    const QString package = Json::toText(record.value(QStringLiteral("download")));
    const QString before = defaults.string(kDownLoadUrl);
    bool zipRoute = Json::toInt(record.value(QStringLiteral("switch_type"))) != 0;
    // This very offer fell back to its package before (its program was not
    // installed): the package fetched then serves, and the archive is neither
    // fetched nor unpacked again until the offer changes. Any other offer
    // (a new version, a new archive) takes its own route.
    const QVariant fellBack = defaults.value(kFellBack);
    if (fellBack.isValid()) {
        if (fellBack.toMap() != offerOf(record))
            defaults.remove(kFellBack);
        else if (!package.isEmpty())
            zipRoute = false;
    }
    global.setSwitch_type(zipRoute ? 1 : 0);
    const QString url = zipRoute ? upgrade : package;
    // The same address leaves the stored paths alone, so a package already fetched for this offer
    // can be used again.
    if (before != url) {
        if (!zipRoute) {
            // The program's copy of the previous package goes with it.
            const QString stale = keptPackage();
            // keptPackage finds the file through kPackage, so this has to happen before that key
            // is removed below.
            if (!stale.isEmpty()) QFile::remove(stale);
        }
        defaults.remove(zipRoute ? kUnzipped : kPackage);
        defaults.setValue(kDownLoadUrl, url);
        defaults.synchronize();
    }
}

void KXUpdateVersionCheck::rememberFallback() {
    UserDefaults& defaults = UserDefaults::standard();
    // Takes the record from versionInfoDic, so it has to be called while the offer that fell back
    // is still the current one.
    defaults.setValue(kFellBack, offerOf(KXGlobalDataBase::sharedKXGlobalDataBase().versionInfoDic()));
    defaults.synchronize();
}

void KXUpdateVersionCheck::check(std::function<void(Outcome)> done) {
    KXHTTPBUSINESS().getNewAppVersionInfoSuceess(
        [done](const QVariantMap& answer) {
            const Outcome outcome = readAnswer(answer);
            if (done) done(outcome);
        },
        [done](const KXHTTPError&) {
            if (done) done(Outcome::RequestFailed);
        });
}

QString KXUpdateVersionCheck::unpack(const QString& zipPath, const QString& version, QString* why) {
    const QString folder = unpackFolder(version);
    // Deletes the archive on every return below, a refused version included. It is declared before
    // zip and therefore destroyed after it, so the file goes only once the ZipArchive object is
    // gone.
    struct RemoveArchive {
        QString path;
        ~RemoveArchive() { QFile::remove(path); }
    } removeArchive{zipPath};
    if (folder.isEmpty()) return fail(why, QStringLiteral("unusable version text")), QString();
    ZipArchive zip;
    if (!zip.open(zipPath, why)) return {};
    // A program file may be as large as the package that brings it (an
    // instrumented build's is over 400 MB); the archive's budget still holds.
    zip.setEntryMaxBytes(KXHTTPREQUEST::kPackageMaxBytes);
    const QList<ZipArchive::Entry> entries = zip.entries();
    // All entries are checked before the folder is emptied, so a refused archive writes nothing
    // and leaves an earlier tree in place.
    for (const ZipArchive::Entry& e : entries)
        if (!ZipArchive::isSafeEntryName(e.name) || e.isSymlink)
            return fail(why, QStringLiteral("refused entry %1").arg(e.name)), QString();
    QDir(folder).removeRecursively();
    if (!QDir().mkpath(folder)) return fail(why, QStringLiteral("cannot create %1").arg(folder)), QString();
    for (int i = 0; i < entries.size(); ++i) {
        const ZipArchive::Entry& e = entries.at(i);
        const QString target = folder + "/" + e.name;
        if (e.isDirectory) {
            QDir().mkpath(target);
            continue;
        }
        if (!zip.extractTo(i, target, {}, why)) return {};
        // Program files keep their execute bits; nothing else is taken from the archive.
        if (e.unixMode & 0111)
            QFile::setPermissions(
                target, QFile::permissions(target) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    }
    // The program by name: metadata folders often come first in a listing.
    if (isProgramTree(folder)) return folder;
    const QStringList children = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& child : children)
        if (isProgramTree(folder + "/" + child)) return folder + "/" + child;
    fail(why, QStringLiteral("the package holds no program"));
    return {};
}

bool KXUpdateVersionCheck::unzipPackage(QString* why) {
    UserDefaults& defaults = UserDefaults::standard();
    const QString tree = unpack(defaults.string(kPackage), offeredVersion(), why);
    if (tree.isEmpty()) return false;
    // Stored only after a full unpack, since openNewApp installs whatever tree this key names.
    defaults.setValue(kUnzipped, tree);
    defaults.synchronize();
    return true;
}

QString KXUpdateVersionCheck::offeredVersion() {
    return Json::toText(
        KXGlobalDataBase::sharedKXGlobalDataBase().versionInfoDic().value(QStringLiteral("version")));
}

void KXUpdateVersionCheck::openNewApp(const QObject* context, std::function<void(Install)> done) {
    KXGlobalDataBase& global = KXGlobalDataBase::sharedKXGlobalDataBase();
    // After one failed install in this process done is called at once, before this method returns;
    // otherwise it comes later, from the install task. Callers have to cope with both orders.
    if (global.isLoadNewApplicationFail()) {
        done(Install::UseDiskImage);
        return;
    }
    const QString tree = UserDefaults::standard().string(kUnzipped);
    KXInstallAndLaunchTask::sharedKXInstallAndLaunchTask().loadNewApplicationInBackground(
        tree, offeredVersion(), true, context, [done](bool installed) {
            if (!installed) KXGlobalDataBase::sharedKXGlobalDataBase().setIsLoadNewApplicationFail(true);
            done(installed ? Install::Installed : Install::UseDiskImage);
        });
}

QString KXUpdateVersionCheck::keptPackagePath(const QString& suffix) {
    const QString type = suffix.toLower();
    if (!KXDownloadFolder::packageSuffixes().contains(type)) return {};
    return KXPaths::fontsDownloadDir() + "/" + kKeptName + "." + type;
}

QString KXUpdateVersionCheck::keepPackage(const QString& downloaded) {
    const QFileInfo file(downloaded);
    const QString kept = keptPackagePath(file.suffix());
    if (kept.isEmpty() || !file.isFile()) {
        KXLogError(QStringLiteral("update package of no known type: not kept"));
        QFile::remove(downloaded);
        return {};
    }
    // The file may already be in its place; going on would delete it at the removal of kept below.
    if (file.absoluteFilePath() == kept) return kept;
    // Nothing of the program's name is replaced in a folder that is not the program's.
    if (KXDownloadFolder::isLinkedElsewhere(KXPaths::fontsDownloadDir())) {
        QFile::remove(downloaded);
        return {};
    }
    KXPaths::ensureDir(KXPaths::fontsDownloadDir());
    // QFile::rename does not overwrite, so the earlier package has to go first.
    QFile::remove(kept);
    if (!QFile::rename(downloaded, kept)) {
        KXLogError(QStringLiteral("update package not kept at %1").arg(kept));
        QFile::remove(downloaded);
        return {};
    }
    return kept;
}

QString KXUpdateVersionCheck::keptPackage() {
    const QFileInfo file(UserDefaults::standard().string(kPackage));
    // The stored path must match the program's own place exactly. takeOffer deletes what this
    // method returns, so a looser test could remove a file the program does not own.
    if (file.filePath().isEmpty() || file.absoluteFilePath() != keptPackagePath(file.suffix())) return {};
    // isFile follows links, so a link is ruled out separately.
    if (!file.isFile() || file.isSymLink()) return {};
    return file.absoluteFilePath();
}

bool KXUpdateVersionCheck::openDownloadedPackage() {
    const QString file = keptPackage();
    if (file.isEmpty()) return false;
    return Workspace::openLocalPath(file);
}
