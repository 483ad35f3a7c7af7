#include "UPDateAPP/KXInstallAndLaunchTask.h"

#include "Platform/Config/AppConfig.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Json/Json.h"
#include "Platform/Paths/KXPaths.h"
#include "ServiceCore/DataCore/KXAESCrypt.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXFileManager.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "UPDateAPP/KXUpdateSignature.h"
#include "UserCenter/KXUserCenterConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

#include <cstdio>

namespace {

const char* const kProgramName = "velvo";

// The version this process was started as.
const QString& startVersion() {
    static const QString version = QStringLiteral(VELVO_VERSION);
    return version;
}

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

QString KXInstallAndLaunchTask::runningBundlePath() const {
    if (!m_bundlePath.isEmpty()) return m_bundlePath;
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + "/..");
}

QString KXInstallAndLaunchTask::backupPath() const {
    return KXPaths::kxDataDir() + "/" + QFileInfo(runningBundlePath()).fileName();
}

QString KXInstallAndLaunchTask::handOverFile() {
    return KXPaths::kxDataDir() + "/user.json";
}

bool KXInstallAndLaunchTask::copyTree(const QString& from, const QString& to) {
    if (!QDir().mkpath(to)) return false;
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir base(from);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString target = to + "/" + base.relativeFilePath(info.filePath());
        if (info.isSymLink()) {
            if (!QFile::link(info.symLinkTarget(), target)) return false;
        } else if (info.isDir()) {
            if (!QDir().mkpath(target)) return false;
        } else {
            if (m_copyFilter && !m_copyFilter(info.filePath())) return false;
            if (!QFile::copy(info.filePath(), target)) return false;
            QFile::setPermissions(target, info.permissions());
        }
    }
    return true;
}

// Copies the tree beside its destination and renames it into place; a tree
// already at the destination is moved aside first and put back on failure.
// Each step that fails is tried once more.
bool KXInstallAndLaunchTask::copyIntoPlace(const QString& from, const QString& to, const char* what) {
    const QString staging = to + ".velvo-new";
    const QString aside = to + ".velvo-old";
    for (int attempt = 0; attempt < 2; ++attempt) {
        QDir(staging).removeRecursively();
        if (copyTree(from, staging)) break;
        QDir(staging).removeRecursively();
        if (attempt == 0) {
            KXLogWarn(QStringLiteral("%1,拷贝%2不成功，需要重试。。。")
                          .arg(QLatin1String(Q_FUNC_INFO), QLatin1String(what)));
        } else {
            KXLogWarn(QStringLiteral("%1,拷贝%2不成功，不在重试。。。")
                          .arg(QLatin1String(Q_FUNC_INFO), QLatin1String(what)));
            return false;
        }
    }
    QDir(aside).removeRecursively();
    const bool hadOld = QFileInfo::exists(to);
    if (hadOld && !renamePath(to, aside) && !renamePath(to, aside)) {
        QDir(staging).removeRecursively();
        return false;
    }
    if (!renamePath(staging, to) && !renamePath(staging, to)) {
        if (hadOld) renamePath(aside, to);
        QDir(staging).removeRecursively();
        return false;
    }
    QDir(aside).removeRecursively();
    return true;
}

bool KXInstallAndLaunchTask::loadNewApplicationWithPath(const QString& path, bool isRemoveoldApplication) {
    if (!QFileInfo::exists(path)) {
        KXLogWarn(QStringLiteral("%1,更新app文件不存在").arg(QLatin1String(Q_FUNC_INFO)));
        return false;
    }
    QString why;
    if (!KXUpdateSignature::verifyTree(path, &why)) {
        KXLogError(QStringLiteral("update refused: %1").arg(why));
        return false;
    }
    const QString bundle = runningBundlePath();
    const QString backup = backupPath();
    KXPaths::ensureDir(KXPaths::kxDataDir());
    if (QFileInfo::exists(backup) && !QDir(backup).removeRecursively()) QDir(backup).removeRecursively();
    // Without a backup the running program is never touched.
    if (!copyIntoPlace(bundle, backup, "app到临时目录")) return false;
    if (!copyIntoPlace(path, bundle, "新app")) {
        KXLogWarn(QStringLiteral("%1,拷贝新app不成功，中断重试。。。").arg(QLatin1String(Q_FUNC_INFO)));
        // The running tree is still in place; when it is not, it comes back from the backup.
        if (!QFileInfo(bundle + "/bin/" + kProgramName).isFile()) copyIntoPlace(backup, bundle, "备份app");
        return false;
    }
    if (isRemoveoldApplication) QDir(backup).removeRecursively();
    QDir(path).removeRecursively();
    return true;
}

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
    QFile::remove(handOverFile());
    QSaveFile file(handOverFile());
    if (file.open(QIODevice::WriteOnly)) {
        file.write(text);
        file.commit();
    }
    return true;
}

void KXInstallAndLaunchTask::reopenApplication() {
    writeBaseInfoToFile();
    KXGlobalDataBase::sharedKXGlobalDataBase().setIsReopen(true);
    if (QCoreApplication::instance())
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                  Qt::QueuedConnection);
}

bool KXInstallAndLaunchTask::relaunchIfRequested() {
    if (!KXGlobalDataBase::sharedKXGlobalDataBase().isReopen()) return false;
    return QProcess::startDetached(runningBundlePath() + "/bin/" + kProgramName, {});
}
