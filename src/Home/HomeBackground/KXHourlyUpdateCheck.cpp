/*
 * Carries an update from the hourly tick to a relaunch or a notice. checkIfNeedUpdateVersion
 * filters by clock and window state, checkUpdateVersionRequest asks for a version, and
 * startDownloadPackage picks the route from switch_type(): non-zero downloads, unpacks and
 * installs, zero downloads, keeps the file and shows the notice. Package paths travel through
 * UserDefaults and KXUpdateVersionCheck rather than as arguments. Two flags in global() hold back
 * a refused package and a second notice.
 */
#include "Home/HomeBackground/KXHourlyUpdateCheck.h"

#include "Home/HomeBackground/KXHomeBackgroundScheduler.h"
#include "Platform/Clock/Clock.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/NetCore/KXHTTPREQUEST.h"
#include "UPDateAPP/KXInstallAndLaunchTask.h"
#include "UPDateAPP/KXInstalledProgram.h"
#include "UPDateAPP/KXUpdateVersionCheck.h"
#include "Widgets/Alerts/KXBaseAlertCheckView.h"

#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QWidget>

namespace {

// Keys in UserDefaults: the first is read as the download address, the second is written with the
// path of the fetched package, the third is read as the path of the unpacked program.
const QString kDownLoadUrl = QStringLiteral("downLoadUrl");
const QString kPackage = QStringLiteral("downLoadPackageString");
const QString kUnzipped = QStringLiteral("downLoadunzipPackageString");
constexpr qint64 kServiceOffsetSecs = 8 * 3600;

}  // namespace

KXHourlyUpdateCheck::KXHourlyUpdateCheck(KXHomeBackgroundHost& host, QObject* parent)
    : QObject(parent), m_host(host) {}

// Shifting the UTC value makes time() read as service time whatever zone the computer is set to:
// 18:45 UTC gives 02:45 of the next day. The result is still marked as UTC, so use it for reading
// the clock, not as an instant.
QDateTime KXHourlyUpdateCheck::serviceNow() {
    return Clock::current().now().toUTC().addSecs(kServiceOffsetSecs);
}

QString KXHourlyUpdateCheck::serviceTimeOfDay() {
    return QLocale::c().toString(serviceNow().time(), QStringLiteral("HH:mm"));
}

// The hour must be zero-padded, as serviceTimeOfDay() writes it: "3:00" would sort after "04:30"
// and be refused. Seconds are already dropped, so the whole minute 04:30 counts and 04:31 does
// not. Hourly ticks that began at 10:10 fall inside at 03:10 and 04:10.
bool KXHourlyUpdateCheck::isUpdateTime(const QString& timeOfDay) {
    // Texts of the same "HH:mm" shape compare as their times do.
    return !(QStringLiteral("02:30") > timeOfDay) && !(timeOfDay > QStringLiteral("04:30"));
}

void KXHourlyUpdateCheck::checkIfNeedUpdateVersionEveryHour() {
    KXLogDebug(QStringLiteral("-------检查版本更新-开启一小时循环---------"));
    // The timer's thread only hops: the step reads the window's state on the main thread.
    auto step = Dispatch::bound(this, [this] { checkIfNeedUpdateVersion(); });
    KXHomeBackgroundScheduler::current().execTask(step, 0, kIntervalSecs, true, kTimerName);
}

void KXHourlyUpdateCheck::checkIfNeedUpdateVersion() {
    KXLogDebug(QStringLiteral("-------检查版本更新-小时循环---------"));
    const QString time = serviceTimeOfDay();
    KXLogDebug(QStringLiteral("checkIfNeedUpdateVersion-%1").arg(time));
    if (!isUpdateTime(time)) {
        KXLogDebug(QStringLiteral("checkIfNeedUpdateVersion-not-%1").arg(time));
        return;
    }
    if (global().isMinimize()) checkUpdateVersionRequest();
}

void KXHourlyUpdateCheck::checkUpdateVersionRequest() {
    KXLogDebug(QStringLiteral("checkUpdateVersionRequest"));
    // The answer may come after this object is gone, so the callback holds a guarded pointer and
    // tests it before starting the download.
    QPointer<KXHourlyUpdateCheck> self(this);
    KXUpdateVersionCheck::check([self](KXUpdateVersionCheck::Outcome outcome) {
        using O = KXUpdateVersionCheck::Outcome;
        switch (outcome) {
            case O::RequestFailed:
                KXLogDebug(QStringLiteral("checkRequest3"));
                return;
            case O::ServerError:
                KXLogDebug(QStringLiteral("checkRequest2"));
                return;
            case O::NotNewer:
                KXLogDebug(QStringLiteral("checkRequest1"));
                return;
            case O::Newer:
                break;
        }
        KXLogInfo(QStringLiteral("getNewAppVersionInfo:%1")
                      .arg(global().versionInfoDic().value(QStringLiteral("version")).toString()));
        KXLogDebug(QStringLiteral("checkUpdateVersionRequest-succeed"));
        if (self) self->startDownloadPackage();
    });
}

void KXHourlyUpdateCheck::startDownloadPackage() {
    // A package refused in this process is neither installed nor fetched again until the next start.
    if (global().isLoadNewApplicationFail()) {
        KXLogDebug(QStringLiteral("update package refused earlier in this run: not downloaded again"));
        return;
    }
    UserDefaults& defaults = UserDefaults::standard();
    // A package prepared earlier (the same offer) is used again, not fetched again.
    const bool zipRoute = global().switch_type() != 0;
    // The route is read once and captured by the download callback, so a finished download is
    // stored and continued on the route it started on, even if switch_type() has changed
    // meanwhile.
    if (zipRoute) {
        const QString unpacked = defaults.string(kUnzipped);
        // The stored path may outlive the folder it names; if the folder is gone, control falls
        // through to a new download.
        if (!unpacked.isEmpty() && QFileInfo::exists(unpacked)) {
            openNewApp();
            return;
        }
    } else if (!KXUpdateVersionCheck::keptPackage().isEmpty()) {
        showUpdateAlertView();
        return;
    }
    KXLogDebug(QStringLiteral("Download--startDownloadPackage"));
    global().setError_tag(QStringLiteral("下载更新"));
    const QString url = defaults.string(kDownLoadUrl);
    QPointer<KXHourlyUpdateCheck> self(this);
    KXHTTPREQUEST().downloadWithUrl(
        url, {},
        [self, zipRoute](const QVariantMap& result) {
            KXLogDebug(QStringLiteral("Download--endDownloadPackage"));
            const QString path = result.value(QStringLiteral("path")).toString();
            UserDefaults& defaults = UserDefaults::standard();
            // The package the user installs is kept under the program's name;
            // one of no known type is not kept, and nothing announces it.
            defaults.setValue(kPackage, zipRoute ? path : KXUpdateVersionCheck::keepPackage(path));
            defaults.synchronize();
            // The path is already written here, so a download that outlasts this object stays
            // recorded and just the next step is dropped.
            if (!self) return;
            if (zipRoute)
                self->unzipPackage();
            else
                self->showUpdateAlertView();
        },
        {});
}

void KXHourlyUpdateCheck::unzipPackage() {
    // The worker carries just this bound callback, so the outcome is handled on the main thread,
    // where the window state may be read.
    auto done = Dispatch::bound(this, [this](bool ok, const QString& why) {
        KXLogDebug(QStringLiteral("DownloadPackage-unzipend"));
        if (!ok) {
            KXLogWarn(QStringLiteral("update package not unpacked: %1").arg(why));
            return;
        }
        // The window may have come back while the archive was unpacked, so its state is asked
        // again; if it is visible, the running program is not replaced now.
        if (global().isMinimize()) openNewApp();
    });
    Dispatch::async(Dispatch::Priority::Background, [done] {
        QString why;
        const bool ok = KXUpdateVersionCheck::unzipPackage(&why);
        done(ok, why);
    });
}

void KXHourlyUpdateCheck::openNewApp() {
    if (global().isLoadNewApplicationFail()) return;
    // The engine installs only a tree whose signature verifies; a refusal lasts for the process.
    KXUpdateVersionCheck::openNewApp(this, [this](KXUpdateVersionCheck::Install outcome) {
        if (outcome != KXUpdateVersionCheck::Install::Installed) {
            KXLogWarn(QStringLiteral("update package not installed"));
            return;
        }
        if (m_relaunch)
            m_relaunch();
        else
            KXInstallAndLaunchTask::sharedKXInstallAndLaunchTask().reopenApplication();
    });
}

void KXHourlyUpdateCheck::showUpdateAlertView() {
    UserDefaults& defaults = UserDefaults::standard();
    const QString package =
        global().switch_type() ? defaults.string(kUnzipped) : KXUpdateVersionCheck::keptPackage();
    // The controller calls this with nothing prepared as well, and a stored path may point to a
    // deleted package; both end here without a notice.
    if (package.isEmpty() || !QFileInfo::exists(package)) return;
    // An unpacked program whose install was refused in this run restarts nothing.
    if (global().switch_type() && global().isLoadNewApplicationFail()) return;
    if (global().isShowUpdateAlertView()) {
        KXLogDebug(QStringLiteral("isShowUpdateAlertView"));
        return;
    }
    // A copy that cannot install itself (run from its build folder) never
    // restarts into an unpacked program: announcing it would only lead back
    // to the update window, which says so again.
    if (global().switch_type() &&
        !KXInstalledProgram(KXInstallAndLaunchTask::sharedKXInstallAndLaunchTask().runningProgram())
             .isInstalled()) {
        KXLogDebug(QStringLiteral("update package kept: this copy cannot install it"));
        return;
    }
    QWidget* content = m_host.applicationContentView();
    // Leaving before the flag is set lets a later call show the notice once there is a view to
    // hold it.
    if (!content) return;
    auto* sheet = new KXBaseAlertCheckView(QStringLiteral("新版本已准备完毕，即将重启应用"), QString(),
                                           QStringLiteral("确定"), true, content);
    Layout::pinEdges(sheet);
    sheet->show();
    sheet->raise();
    global().setIsShowUpdateAlertView(true);
    QPointer<KXHourlyUpdateCheck> self(this);
    // The sheet belongs to the content view and may outlive this object, hence the guarded
    // pointer. Its answer is ignored: either value opens the update window. The shown flag is not
    // cleared here.
    sheet->returnBlock = [self](bool) {
        if (self) self->m_host.showAppUpdateWindow();
    };
}
