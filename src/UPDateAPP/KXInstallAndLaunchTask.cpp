/*
 * Replaces the running program by an unpacked tree and starts the result. An install first checks
 * the tree, the running copy, the version text and the signature, then copies to a hidden staging
 * folder, renames it to the version's name and switches the link. The running version's folder and
 * the unpacked tree are deleted only after that. reopenApplication writes the hand-over file, sets
 * the reopen flag and queues the quit; relaunchIfRequested later reads that flag and starts the
 * path the install left in m_relaunchProgram.
 */
#include "UPDateAPP/KXInstallAndLaunchTask.h"

#include "Platform/Build/BuildIdentity.h"
#include "Platform/Config/AppConfig.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Json/Json.h"
#include "Platform/Paths/KXLeftovers.h"
#include "Platform/Paths/KXPaths.h"
#include "Platform/Paths/SaveWhole.h"
#include "ServiceCore/DataCore/KXAESCrypt.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXFileManager.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/NetCore/KXDownloadFolder.h"
#include "UPDateAPP/KXInstalledProgram.h"
#include "UPDateAPP/KXUpdateSignature.h"
#include "UPDateAPP/KXUpdateVersionCheck.h"
#include "UserCenter/KXUserCenterConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <unistd.h>
#include <cstdio>

namespace {

const char* const kProgramName = "velvo";

// The version this process was started as.
const QString& startVersion() {
    static const QString version = BuildIdentity::version();
    return version;
}

// rename(2) replaces an existing file or link in one step, which QFile::rename refuses to do. It
// fails on a folder that is not empty and across file systems, so callers stage their new entry
// beside the destination.
bool renamePath(const QString& from, const QString& to) {
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// "1" when the setting is absent or "1", else "0".
QString onUnlessOff(const QString& key) {
    const QVariant value = UserDefaults::standard().value(key);
    return (!value.isValid() || Json::toText(value) == QLatin1String("1")) ? QStringLiteral("1")
                                                                           : QStringLiteral("0");
}

}  // namespace

KXInstallAndLaunchTask& KXInstallAndLaunchTask::sharedKXInstallAndLaunchTask() {
    static KXInstallAndLaunchTask instance;
    return instance;
}

QString KXInstallAndLaunchTask::handOverFile() {
    return KXPaths::kxDataDir() + "/user.json";
}

// Stops at the first failure and leaves what it has copied so far; copyBeside clears that away.
bool KXInstallAndLaunchTask::copyTree(const QString& from, const QString& to) {
    if (!QDir().mkpath(to)) return false;
    // System makes the listing include links whose target is missing. Linked folders are listed
    // but not entered, as FollowSymlinks is not given.
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir base(from);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString target = to + "/" + base.relativeFilePath(info.filePath());
        // The link test comes first because isDir() follows links: a link to a folder would
        // otherwise become an empty real folder.
        if (info.isSymLink()) {
            if (!QFile::link(info.symLinkTarget(), target)) return false;
        } else if (info.isDir()) {
            if (!QDir().mkpath(target)) return false;
        } else {
            if (m_copyFilter && !m_copyFilter(info.filePath())) return false;
            // QFile::copy does not overwrite, so a file left in the target from an earlier attempt
            // would fail the whole copy.
            if (!QFile::copy(info.filePath(), target)) return false;
            QFile::setPermissions(target, info.permissions());
        }
    }
    return true;
}

// Copies the tree to a hidden sibling of its destination and renames it into
// place; each step that fails is tried once more.
bool KXInstallAndLaunchTask::copyBeside(const QString& from, const QString& to) {
    const QFileInfo destination(to);
    // For ".../velvo/2.1" this is ".../velvo/.2.1.velvo-new": in the same folder, so the rename
    // stays on one file system, and in the form removeLeftovers looks for when the process ends
    // midway.
    const QString staging = destination.absolutePath() + "/." + destination.fileName() + ".velvo-new";
    for (int attempt = 0; attempt < 2; ++attempt) {
        QDir(staging).removeRecursively();
        if (copyTree(from, staging)) break;
        QDir(staging).removeRecursively();
        if (attempt == 0) {
            KXLogWarn(QStringLiteral("%1,拷贝新app不成功，需要重试。。。").arg(QLatin1String(Q_FUNC_INFO)));
        } else {
            KXLogWarn(QStringLiteral("%1,拷贝新app不成功，中断重试。。。").arg(QLatin1String(Q_FUNC_INFO)));
            return false;
        }
    }
    // The second rename runs only if the first failed. Both need the destination absent or an
    // empty folder, which is why the caller deletes an old folder of this version beforehand.
    if (renamePath(staging, to) || renamePath(staging, to)) return true;
    QDir(staging).removeRecursively();
    return false;
}

// Points link at target in one step: a new link is made beside it and renamed over it.
bool KXInstallAndLaunchTask::switchLink(const QString& link, const QString& target) {
    const QFileInfo info(link);
    const QString fresh = info.absolutePath() + "/." + info.fileName() + ".velvo-new";
    for (int attempt = 0; attempt < 2; ++attempt) {
        // symlink() fails on a name that exists, so a link left by the last attempt or an
        // interrupted install goes first.
        QFile::remove(fresh);
        // The target is stored as given. The install passes a bare version such as "2.1", which is
        // resolved from the link's own folder. If either call fails, the existing link still names
        // the old version.
        if (::symlink(QFile::encodeName(target).constData(), QFile::encodeName(fresh).constData()) == 0 &&
            renamePath(fresh, link))
            return true;
    }
    QFile::remove(fresh);
    return false;
}

void KXInstallAndLaunchTask::removeLeftovers() {
    const KXInstalledProgram running(m_program);
    // The pattern wants the leading dot and the suffix: ".2.1.velvo-new" matches, while the folder
    // "2.1" and the link "current" do not.
    if (running.isInstalled())
        KXLeftovers::removeMatching(running.programsFolder(), QStringLiteral("\\..+\\.velvo-new"),
                                    QDir::AllEntries | QDir::System);
    const UserDefaults& defaults = UserDefaults::standard();
    // Going through QUrl drops a query before the suffix is read: a path ending in "a.ZIP?x=1"
    // gives "zip".
    const bool zipOffer =
        QFileInfo(QUrl(defaults.string(KXDefaultsKey::downLoadUrl)).path()).suffix().toLower() ==
        QLatin1String("zip");
    const QString kept = zipOffer ? defaults.string(KXDefaultsKey::downLoadunzipPackageString) : QString();
    // Deleting below a linked download folder would delete in the place it links to.
    if (KXDownloadFolder::isLinkedElsewhere(KXPaths::fontsDownloadDir())) return;
    const QDir packages(KXPaths::fontsDownloadDir());
    const QStringList unpacked = packages.entryList(
        {QStringLiteral("Package*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString& name : unpacked) {
        const QString folder = packages.filePath(name);
        // The added slash keeps a name from matching a longer one: a kept path
        // ".../Package2.1/velvo" spares "Package2.1" but not "Package2". With nothing kept, every
        // listed folder goes.
        if (!kept.isEmpty() && (kept == folder || kept.startsWith(folder + "/"))) continue;
        QDir(folder).removeRecursively();
    }
}

// The refusal starts as Failed, so exits that set no reason of their own report that. The checks
// down to the comparison with the running version change nothing on disk.
bool KXInstallAndLaunchTask::loadNewApplicationWithPath(const QString& path, const QString& version,
                                                        bool isRemoveoldApplication) {
    m_lastRefusal = Refusal::Failed;
    if (!QFileInfo::exists(path)) {
        KXLogWarn(QStringLiteral("%1,更新app文件不存在").arg(QLatin1String(Q_FUNC_INFO)));
        return false;
    }
    const KXInstalledProgram running(m_program);
    if (!running.isInstalled()) {
        KXLogWarn(QStringLiteral("%1 is not an installed copy of the program (it runs from %2): it does not "
                                 "replace itself")
                      .arg(running.executable(), QFileInfo(running.executable()).absolutePath()));
        m_lastRefusal = Refusal::NotInstalled;
        return false;
    }
    // The version becomes a folder name beside the link, so "current" would collide with the link
    // itself, and a leading dot with the form of the staging names.
    if (!KXUpdateVersionCheck::isSafeVersionText(version) ||
        version == QLatin1String(KXInstalledProgram::kCurrentLink) || version.startsWith('.')) {
        KXLogError(QStringLiteral("update refused: unusable version text"));
        return false;
    }
    QString why;
    if (!KXUpdateSignature::verifyTree(path, &why)) {
        KXLogError(QStringLiteral("update refused: %1").arg(why));
        // Separates a program that has no key to check with from a tree that did not pass the
        // check.
        m_lastRefusal = KXUpdateSignature::hasUsableKey() ? Refusal::BadSignature : Refusal::NoKey;
        return false;
    }
    const QString folder = running.programsFolder() + "/" + version;
    // Without this test the next step would delete the folder the program is running from. Both
    // paths derive from the same canonical folder, so comparing text is enough.
    if (folder == running.versionFolder()) {
        KXLogWarn(QStringLiteral("update refused: version %1 is the running one").arg(version));
        return false;
    }
    // A folder of this version left by an earlier attempt is not in use: it goes.
    if (QFileInfo::exists(folder) && !QDir(folder).removeRecursively()) QDir(folder).removeRecursively();
    // Once this succeeds the new tree is complete under its version name, but the link still leads
    // to the old one.
    if (!copyBeside(path, folder)) return false;
    // The order matters: the link is switched only after bin/velvo proved executable, so a tree
    // that cannot start does not become the current one.
    if (!QFileInfo(folder + "/bin/" + kProgramName).isExecutable() ||
        !switchLink(running.programsFolder() + "/" + KXInstalledProgram::kCurrentLink, version)) {
        KXLogWarn(QStringLiteral("%1,拷贝新app不成功，中断重试。。。").arg(QLatin1String(Q_FUNC_INFO)));
        // The running version stays in use.
        QDir(folder).removeRecursively();
        return false;
    }
    // Remembered before the old folder goes. Afterwards a fresh KXInstalledProgram could not
    // resolve the deleted executable, would count as not installed and would return that dead path
    // as its launcher.
    m_relaunchProgram = running.launcher();
    m_lastRefusal = Refusal::None;
    if (isRemoveoldApplication) QDir(running.versionFolder()).removeRecursively();
    // The unpacked copy goes, and with it the folder it was unpacked into
    // (metadata folders of the archive beside the tree included).
    const QString unpacked = KXUpdateVersionCheck::unpackFolder(version);
    // The tree may lie deeper than the unpack folder: for ".../Package2.1/velvo" all of
    // "Package2.1" goes, while a tree from elsewhere loses only its own folder.
    const bool inUnpackFolder = !unpacked.isEmpty() && (path == unpacked || path.startsWith(unpacked + "/"));
    QDir(inUnpackFolder ? unpacked : path).removeRecursively();
    return true;
}

void KXInstallAndLaunchTask::loadNewApplicationInBackground(const QString& path, const QString& version,
                                                            bool isRemoveoldApplication,
                                                            const QObject* context,
                                                            std::function<void(bool installed)> done) {
    // Copying a program takes seconds: the windows keep drawing meanwhile.
    auto back = Dispatch::bound(context, std::move(done));
    // Path and version are captured by value because the caller's strings may be gone when the
    // worker runs. The task is the one static instance, so capturing this is enough.
    Dispatch::async(Dispatch::Priority::High, [this, path, version, isRemoveoldApplication, back] {
        back(loadNewApplicationWithPath(path, version, isRemoveoldApplication));
    });
}

// False when no JSON text could be made or saveWhole answers false; reopenApplication goes on in
// either case.
bool KXInstallAndLaunchTask::writeBaseInfoToFile() {
    UserDefaults& defaults = UserDefaults::standard();
    QVariantMap info;
    info.insert(QStringLiteral("version"), startVersion());
    const QVariant channel = defaults.value(KXDefaultsKey::typeFrom);
    info.insert(QStringLiteral("channal"),
                channel.isValid() ? Json::toText(channel) : AppConfig::string(QStringLiteral("From")));
    info.insert(QStringLiteral("activeFontFirst"), onUnlessOff(KXDefaultsKey::DisplayIsActivedFont));
    info.insert(QStringLiteral("GBK"), onUnlessOff(KXDefaultsKey::bigFontsSet));
    info.insert(QStringLiteral("GB12345"), onUnlessOff(KXDefaultsKey::GB12345Fonts));
    // Without a stored account both "loginName" and "autoLogin" are absent from the file, not
    // empty. If encrypting the name fails, "loginName" is written as an empty string.
    if (auto account =
            KXFileManager::sharedKXFileManager().returnDecryptDataByPathKey(QStringLiteral("accountInfo"))) {
        const auto name =
            KXAESCrypt::AES128EncryptWithPlainText(Json::toText(account->value(QStringLiteral("account"))));
        info.insert(QStringLiteral("loginName"), name.value_or(QString()));
        info.insert(QStringLiteral("autoLogin"), KXUserCenterConfig::sharedKXUserCenterConfig().islogin()
                                                     ? QStringLiteral("1")
                                                     : QStringLiteral("0"));
    }
    const QByteArray text = Json::write(info, true);
    if (text.isEmpty()) return false;
    KXPaths::ensureDir(KXPaths::kxDataDir());
    // The old file goes first, so a failed write leaves no outdated hand-over data to be read.
    QFile::remove(handOverFile());
    return saveWhole(handOverFile(), text);
}

void KXInstallAndLaunchTask::reopenApplication() {
    writeBaseInfoToFile();
    KXGlobalDataBase::sharedKXGlobalDataBase().setIsReopen(true);
    // Queued, so the quit is handled by the event loop after the current handler has returned.
    // Nothing is started here.
    if (QCoreApplication::instance())
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                  Qt::QueuedConnection);
}

bool KXInstallAndLaunchTask::relaunchIfRequested() {
    if (!KXGlobalDataBase::sharedKXGlobalDataBase().isReopen()) return false;
    // Through the link of the version in use: the folder of this one may be gone.
    const QString program =
        m_relaunchProgram.isEmpty() ? KXInstalledProgram(m_program).launcher() : m_relaunchProgram;
    // A detached process lives on after this one ends. False therefore means either that no
    // relaunch was asked for or that the start failed.
    if (QProcess::startDetached(program, {})) return true;
    KXLogError(QStringLiteral("cannot start the updated program %1").arg(program));
    return false;
}
