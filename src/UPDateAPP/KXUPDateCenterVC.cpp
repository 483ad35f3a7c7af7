/*
 * Takes a new version from its address to a relaunched program, or to a package the user opens,
 * while one window shows the progress. setUPDownload chooses the course by isZipRoute and by what
 * is on disk; download then leads to unzipPackage and openNewApp, or to the open button. These
 * steps pass paths on through the stored settings, so each stores its result before the next one
 * runs. When openNewApp does not install, downloadDMGPackage takes over; an update that cannot go
 * on ends in failAndOrderOut.
 */
#include "UPDateAPP/KXUPDateCenterVC.h"

#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Json/Json.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "Platform/UI/Windows/WindowDragArea.h"
#include "Platform/Workspace/Workspace.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/NetCore/KXHTTPREQUEST.h"
#include "UPDateAPP/KXInstallAndLaunchTask.h"
#include "UPDateAPP/KXInstalledProgram.h"
#include "UPDateAPP/KXUpdateGradientView.h"
#include "UPDateAPP/KXUpdateVersionCheck.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Alerts/KXBaseAlertCheckView.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Toast/KXToast.h"

#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <QWindow>

namespace {

// Simulated progress in tenths, shared by every window of the process.
int g_tenths = 1;

// While another part of the program fetches the same package, try again after this.
constexpr int kBusyRetryMs = 1000;

QString setting(const QString& key) {
    return UserDefaults::standard().string(key);
}

void store(const QString& key, const QString& value) {
    UserDefaults::standard().setValue(key, value);
    UserDefaults::standard().synchronize();
}

// Why the update does not install itself, for the user.
QString refusalText(KXInstallAndLaunchTask::Refusal refusal) {
    using Refusal = KXInstallAndLaunchTask::Refusal;
    // None and Failed leave the switch for the general text below, so the user gets a line even
    // when no particular reason is recorded.
    switch (refusal) {
        case Refusal::NotInstalled:
            return QStringLiteral("当前程序不是安装版，无法自动更新");
        case Refusal::NoKey:
            return QStringLiteral("当前程序未内置更新签名公钥，无法自动更新");
        case Refusal::BadSignature:
            return QStringLiteral("安装包签名校验未通过，无法自动更新");
        case Refusal::None:
        case Refusal::Failed:
            break;
    }
    return QStringLiteral("新版本安装失败，无法自动更新");
}

bool installRefusedEarlier() {
    return KXGlobalDataBase::sharedKXGlobalDataBase().isLoadNewApplicationFail();
}

}  // namespace

KXUPDateCenterVC::KXUPDateCenterVC(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("KXUPDateCenterVC"));
    resize(kWidth, kHeight);
    setAutoFillBackground(true);

    m_titleLabel = new KXLabel(QStringLiteral("发现新版本"), this);
    m_titleLabel->setFont(boldSystemFontOfSize(22));
    Layout::anchor(m_titleLabel).left(40).top(36).size(200, 32);

    m_loadingLabel = new KXLabel(this);
    m_loadingLabel->setFont(systemFontOfSize(14));
    Layout::anchor(m_loadingLabel).left(40).right(40).top(72).height(22);

    m_contentView = new QTextEdit(this);
    m_contentView->setReadOnly(true);
    m_contentView->setFrameShape(QFrame::NoFrame);
    Layout::anchor(m_contentView).left(40).right(40).top(108).height(190);

    m_sucesslabel = new KXLabel(QStringLiteral("正在为您准备新版本，请稍候…"), this);
    m_sucesslabel->setFont(systemFontOfSize(12));
    Layout::anchor(m_sucesslabel).left(40).right(40).top(310).height(20);

    m_progressBg = new KXUpdateProgressTrack(this);
    Layout::anchor(m_progressBg).left(0).top(338).size(kFullBar, 10);

    m_bottomBg = new QWidget(this);
    Layout::anchor(m_bottomBg).left(0).right(0).bottom(0).height(62);
    m_openBtn = new KXBaseButton(m_bottomBg);
    m_openBtn->setTitle(QStringLiteral("打开安装包"));
    Layout::anchor(m_openBtn).centerX().centerY().size(160, 36);
    connect(m_openBtn, &QAbstractButton::clicked, this, [this] { openBtnClick(); });

    setupUI();
    // The window moves by its background.
    WindowDragArea::install(this);
    // The course starts once the window is built: a failure then always
    // reaches observers after the window has been shown.
    Dispatch::onMain(this, [this] { setUPDownload(); });
    KXUserCenterConfig::sharedKXUserCenterConfig().setIsAutologin(true);
}

KXUPDateCenterVC::~KXUPDateCenterVC() = default;

KXUpdateGradientView* KXUPDateCenterVC::progressView() const {
    return m_progressBg->fill();
}

int KXUPDateCenterVC::progressWidth() const {
    return m_progressBg->fillWidth();
}

void KXUPDateCenterVC::setupUI() {
    // The update window keeps its light look whatever the theme.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::WindowText, QColor(51, 51, 51));
    palette.setColor(QPalette::Text, QColor(90, 95, 103));
    setPalette(palette);

    m_openBtn->hide();
    m_bottomBg->setAutoFillBackground(false);
    m_contentView->setStyleSheet(
        QStringLiteral("QTextEdit { background: transparent; color: rgb(90,95,103); }"));
    m_contentView->setFont(systemFontOfSize(14));
    m_loadingLabel->setStyleSheet(QStringLiteral("color: rgb(153,153,153);"));
    m_sucesslabel->setStyleSheet(QStringLiteral("color: rgb(153,153,153);"));
    m_titleLabel->setStyleSheet(QStringLiteral("color: rgb(51,51,51);"));
    m_openBtn->setLayerCornerRadius(5);
    m_openBtn->setNormalBgColor(QColor(255, 217, 54));
    m_openBtn->setTitleColor(QColor(51, 51, 51), 14);
    m_openBtn->setKXBaseButtonAlignment(Qt::AlignCenter);

    setInfo(KXGlobalDataBase::sharedKXGlobalDataBase().versionInfoDic());
}

// The record is replaced whole, not merged: one with only "version" and "content" drops an earlier
// "download", so downloadDMGPackage asks the database first. The notes go in as plain text, so
// markup in them shows as typed.
void KXUPDateCenterVC::setInfo(const QVariantMap& info) {
    m_info = info;
    m_loadingLabel->setText(Json::toText(info.value(QStringLiteral("version"))));
    m_contentView->setPlainText(Json::toText(info.value(QStringLiteral("content"))));
}

// A non-zero switch_type means the zip course. It is asked again at each use, so a change takes
// effect in the middle of a course.
bool KXUPDateCenterVC::isZipRoute() const {
    return KXGlobalDataBase::sharedKXGlobalDataBase().switch_type() != 0;
}

void KXUPDateCenterVC::setProgressWidth(int width) {
    m_progressBg->setFillWidth(width);
}

// The busy retry in download also comes back here, so the disk is looked at anew on each call and
// work finished elsewhere in the meantime is used instead of a new fetch.
void KXUPDateCenterVC::setUPDownload() {
    if (isZipRoute()) {
        if (QFileInfo::exists(setting(KXDefaultsKey::downLoadunzipPackageString))) {
            startSimulatedProgress();
            return;
        }
        KXGlobalDataBase::sharedKXGlobalDataBase().setError_tag(QStringLiteral("下载更新"));
        download(setting(KXDefaultsKey::downLoadUrl), true, 0.9, false);
    } else {
        if (!KXUpdateVersionCheck::keptPackage().isEmpty()) {
            startSimulatedProgress();
            return;
        }
        KXGlobalDataBase::sharedKXGlobalDataBase().setError_tag(QStringLiteral("下载更新"));
        download(setting(KXDefaultsKey::downLoadUrl), true, 1.0, false);
    }
}

void KXUPDateCenterVC::download(const QString& url, bool showProgress, qreal barShare, bool fallback) {
    ProgressBlock percent;
    if (showProgress)
        percent = Dispatch::bound(this, [this, barShare](double fraction) {
            // Half a package at a share of 0.9 gives 0.5 * 600 * 0.9 = 270. A finished zip stands
            // at 540, which leaves the last tenth for the unpacking; the plain package has a share
            // of 1.0 and ends at 600.
            setProgressWidth(int(fraction * kFullBar * barShare));
        });
    // Fixed when the download starts: a fallback is kept and offered by the button, not unpacked,
    // even while isZipRoute still answers true.
    const bool zip = isZipRoute() && !fallback;
    auto success = [this, zip](const QVariantMap& answer) {
        store(KXDefaultsKey::downLoadPackageString, Json::toText(answer.value(QStringLiteral("path"))));
        if (zip) return unzipPackage();
        // The package the user installs stays once fetched (the download
        // folder is emptied at every start), in the program's own folder.
        const QString kept = KXUpdateVersionCheck::keepPackage(setting(KXDefaultsKey::downLoadPackageString));
        store(KXDefaultsKey::downLoadPackageString, kept);
        if (kept.isEmpty()) return failAndOrderOut();
        showOpenButton();
    };
    auto fail = [this](const QVariantMap& error) {
        KXLogError(QStringLiteral("update package not downloaded: %1")
                       .arg(Json::toText(error.value(QStringLiteral("localizedDescription")))));
        failAndOrderOut();
    };
    const bool started = KXHTTPREQUEST().downloadWithUrl(url, percent, success, fail, this);
    if (!started) {
        // The same package is being fetched elsewhere (the main window's check):
        // look again shortly, when it may be on disk already.
        Dispatch::after(this, kBusyRetryMs, [this, fallback] {
            // A fallback has to return to downloadDMGPackage; setUPDownload would start the zip
            // course from the top.
            if (fallback)
                downloadDMGPackage();
            else
                setUPDownload();
        });
    }
}

// One timer at a time: a second call while it runs changes nothing. Counted from 1, the run needs
// nine steps to reach 10, so 9 * 200 ms = 1.8 s.
void KXUPDateCenterVC::startSimulatedProgress() {
    if (m_refreshProgressTimer) return;
    m_refreshProgressTimer = new QTimer(this);
    m_refreshProgressTimer->setInterval(kStepMs);
    connect(m_refreshProgressTimer, &QTimer::timeout, this, [this] { updateProgressView(); });
    m_refreshProgressTimer->start();
}

// Each step adds a tenth: the first moves g_tenths from 1 to 2 and the bar to 2 * 600 / 10 = 120,
// the ninth fills it at 600. The counter stays at 10 afterwards, so a later window in the same
// process is done after its first step.
void KXUPDateCenterVC::updateProgressView() {
    g_tenths += 1;
    setProgressWidth(g_tenths * kFullBar / 10);
    if (g_tenths < 10) return;
    // The method is public and may run without a timer. The timer is deleted later because its own
    // signal may be in progress here, and the pointer is cleared so that startSimulatedProgress
    // can start a new one.
    if (m_refreshProgressTimer) {
        m_refreshProgressTimer->stop();
        m_refreshProgressTimer->deleteLater();
        m_refreshProgressTimer = nullptr;
    }
    if (isZipRoute())
        openNewApp();
    else
        openPackage();
}

int KXUPDateCenterVC::simulatedProgressTenths() {
    return g_tenths;
}

void KXUPDateCenterVC::resetSimulatedProgressForTesting() {
    g_tenths = 1;
}

void KXUPDateCenterVC::unzipPackage() {
    // The worker gets copies of the path and the version; storing, messages and the window are
    // left to done, which is bound to this view.
    const QString zip = setting(KXDefaultsKey::downLoadPackageString);
    const QString version = Json::toText(
        KXGlobalDataBase::sharedKXGlobalDataBase().versionInfoDic().value(QStringLiteral("version")));
    // Unpacking a program takes seconds: a worker does it while the window keeps drawing.
    auto done = Dispatch::bound(this, [this](const QString& tree, const QString& why) {
        // The text "(null)" counts as no tree too; otherwise it would be stored as the path of the
        // unpacked program.
        if (tree.isEmpty() || tree == QLatin1String("(null)")) {
            KXLogError(QStringLiteral("update package not unpacked: %1").arg(why));
            KXToast::showKXToastTitle(QStringLiteral("更新失败，请稍后再试"), 2, this);
            failAndOrderOut();
            return;
        }
        // Stored before the install, since openBtnClick reads the tree from this key and a later
        // setUPDownload that finds it on disk skips the download.
        store(KXDefaultsKey::downLoadunzipPackageString, tree);
        // Wider than the 600 of a full bar: the track clips its fill, so the bar looks full while
        // progressWidth returns 840.
        setProgressWidth(840);
        openNewApp();
    });
    Dispatch::async(Dispatch::Priority::Default, [zip, version, done] {
        QString why;
        const QString tree = KXUpdateVersionCheck::unpack(zip, version, &why);
        done(tree, why);
    });
}

void KXUPDateCenterVC::openNewApp() {
    KXUpdateVersionCheck::openNewApp(this, [this](KXUpdateVersionCheck::Install outcome) {
        // Only Installed leads to a relaunch; each other outcome goes on to the package the user
        // installs by hand.
        if (outcome == KXUpdateVersionCheck::Install::Installed)
            relaunch();
        else
            downloadDMGPackage();
    });
}

void KXUPDateCenterVC::downloadDMGPackage() {
    // The record of the check; a record handed in later may carry only the texts.
    QString url = Json::toText(
        KXGlobalDataBase::sharedKXGlobalDataBase().versionInfoDic().value(QStringLiteral("download")));
    if (url.isEmpty()) url = Json::toText(m_info.value(QStringLiteral("download")));
    KXUpdateVersionCheck::rememberFallback();
    // Takes the place of the zip's address under the same key; openBtnClick looks at its suffix to
    // tell a package from an unpacked program.
    store(KXDefaultsKey::downLoadUrl, url);
    download(url, false, 1.0, true);
}

void KXUPDateCenterVC::showOpenButton() {
    m_openBtn->show();
    // After a refused install the line says why the user installs it by hand.
    if (installRefusedEarlier())
        m_sucesslabel->setText(
            refusalText(KXInstallAndLaunchTask::sharedKXInstallAndLaunchTask().lastRefusal()));
    // After a plain download the line still asks the user to wait, so it is hidden once the
    // package is ready.
    m_sucesslabel->setVisible(installRefusedEarlier());
    m_progressBg->hide();
    m_progressBg->fill()->hide();
}

void KXUPDateCenterVC::openBtnClick() {
    const QString url = setting(KXDefaultsKey::downLoadUrl);
    // Only the path of the address counts, in lower case: "/p/app.ZIP?v=2" gives "zip", while
    // "/p/app.tar.gz" gives "gz" and is opened as a package.
    if (QFileInfo(QUrl(url).path()).suffix().toLower() != QLatin1String("zip")) {
        openPackage();
        return;
    }
    KXInstallAndLaunchTask& task = KXInstallAndLaunchTask::sharedKXInstallAndLaunchTask();
    // An install refused in this process would be refused again: the user installs the package.
    if (installRefusedEarlier()) {
        showPackageNotice(refusalText(task.lastRefusal()));
        return;
    }
    // A program run from its build folder never replaces itself.
    if (!KXInstalledProgram(task.runningProgram()).isInstalled()) {
        showPackageNotice(refusalText(KXInstallAndLaunchTask::Refusal::NotInstalled));
        return;
    }
    task.loadNewApplicationInBackground(
        setting(KXDefaultsKey::downLoadunzipPackageString), KXUpdateVersionCheck::offeredVersion(), true,
        this, [this](bool installed) {
            if (installed) return relaunch();
            // Set before the notice, so another click shows the reason through
            // installRefusedEarlier and does not run the install again.
            KXGlobalDataBase::sharedKXGlobalDataBase().setIsLoadNewApplicationFail(true);
            showPackageNotice(
                refusalText(KXInstallAndLaunchTask::sharedKXInstallAndLaunchTask().lastRefusal()));
        });
}

void KXUPDateCenterVC::openPackage() {
    // The update window stays above ordinary windows and could cover what the desktop opens, so it
    // goes first. A package that does not open is logged without the failure notification.
    orderOut();
    if (!KXUpdateVersionCheck::openDownloadedPackage())
        KXLogError(QStringLiteral("the downloaded package could not be opened"));
}

void KXUPDateCenterVC::showPackageNotice(const QString& why) {
    const QString package = KXUpdateVersionCheck::keptPackage();
    m_packageNotice = new KXBaseAlertCheckView(why, QStringLiteral("安装包已下载到：") + package,
                                               QStringLiteral("确定"), true, this);
    // The path is for the user to copy into a file manager or a terminal.
    m_packageNotice->contentLabel2()->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_packageNotice->contentLabel2()->setWordWrap(true);
    Layout::pinEdges(m_packageNotice);
    // Whichever way the notice is answered, the folder is opened first and the update then ends as
    // a failure.
    m_packageNotice->returnBlock = [this](bool) {
        handOverPackage();
        failAndOrderOut();
    };
    m_packageNotice->show();
    m_packageNotice->raise();
}

void KXUPDateCenterVC::handOverPackage() {
    const QString package = KXUpdateVersionCheck::keptPackage();
    if (!package.isEmpty()) Workspace::openLocalPath(QFileInfo(package).absolutePath());
}

// Hides the top-level window that carries this view. The signal follows in any case, even if that
// window was hidden before.
void KXUPDateCenterVC::orderOut() {
    window()->hide();
    Q_EMIT windowOrderedOut();
}

// The notification is posted after the window is hidden, so an observer that shows something of
// its own does not find the update window in front.
void KXUPDateCenterVC::failAndOrderOut() {
    orderOut();
    KXNotificationCenter::defaultCenter().post(KXDownloadUpgradePackageFailedNotification);
}

void KXUPDateCenterVC::relaunch() {
    KXInstallAndLaunchTask::sharedKXInstallAndLaunchTask().reopenApplication();
}
