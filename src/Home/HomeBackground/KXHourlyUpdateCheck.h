#pragma once
// The main window's unattended self-update: once an hour it asks the service
// for a newer version, but only between 02:30 and 04:30 of the service's
// clock and only while the main window is out of sight. On the zip route the
// archive is downloaded, unpacked into the folder of its version and installed
// over the running program through the update engine (KXUpdateVersionCheck,
// KXInstallAndLaunchTask), which refuses any tree whose signature does not
// verify; the program then relaunches. The package of the other route is
// kept under the program's name (one of no known type is not) and, like a
// prepared one found when the window is shown again, offered by a notice that
// leads to the update window. Whatever is prepared already is not fetched again.
//
// The timer fires on a background queue; each step runs on the main thread,
// bound to this object. Unpacking runs on a pool thread.

#include "Home/HomeBackground/KXHomeBackgroundHost.h"
#include "Platform/Blocks.h"

#include <QDateTime>
#include <QObject>

class KXHourlyUpdateCheck : public QObject {
    Q_OBJECT
  public:
    static inline const QString kTimerName = QStringLiteral("checkIfNeedUpdateVersion");
    static constexpr int kIntervalSecs = 3600;

    explicit KXHourlyUpdateCheck(KXHomeBackgroundHost& host, QObject* parent = nullptr);

    // Starts the hourly timer: the first check at once.
    void checkIfNeedUpdateVersionEveryHour();
    // The hourly check.
    void checkIfNeedUpdateVersion();
    void checkUpdateVersionRequest();
    void startDownloadPackage();
    void unzipPackage();
    void openNewApp();
    // The ready-to-restart notice; the controller also calls it each time its view is shown.
    void showUpdateAlertView();

    // The service's clock: UTC advanced by eight hours. Read only: nothing
    // shared (such as a storage client's clock skew) is changed by reading it.
    static QDateTime serviceNow();
    // "HH:mm" of serviceNow().
    static QString serviceTimeOfDay();
    // True from "02:30" to "04:30", both included.
    static bool isUpdateTime(const QString& timeOfDay);

    // What relaunches the program after an install;
    // KXInstallAndLaunchTask::reopenApplication unless set (tests).
    void setRelaunch(VoidBlock relaunch) { m_relaunch = std::move(relaunch); }

  private:
    KXHomeBackgroundHost& m_host;
    VoidBlock m_relaunch;
};
