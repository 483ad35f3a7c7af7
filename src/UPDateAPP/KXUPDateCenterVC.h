#pragma once
// The content of the update window: shows the version record (number and
// release notes) and runs one of four courses as soon as it is built:
//   zip, fresh:        download with the transport's progress (to 9/10 of the
//                      bar), unpack on a worker thread, install, relaunch;
//   zip, on disk:      simulated progress, install, relaunch;
//   package, fresh:    download with progress, then the open button;
//   package, on disk:  simulated progress, then the package is opened.
// A failed install turns a zip course into a download of the record's
// "download" package. A program that is not installed (run from its build
// folder) never replaces itself: its open button says so and where the
// downloaded package lies (kept in the program's cache folder). On Linux that
// package is one the user installs by hand (a distribution package or
// archive); only a package of a known type, kept under the program's own
// name, is handed to the desktop's handler for its type, and it is never run
// by this program.
//
// When the update cannot go on, the window is ordered out and
// "downloadUpgradePackageFailed" is posted. Main thread only; every late
// answer is bound to this view.

#include <QPointer>
#include <QVariantMap>
#include <QWidget>

class KXBaseAlertCheckView;
class KXBaseButton;
class KXUpdateProgressTrack;
class KXUpdateGradientView;
class QLabel;
class QTextEdit;
class QTimer;

inline const QString KXDownloadUpgradePackageFailedNotification =
    QStringLiteral("downloadUpgradePackageFailed");

class KXUPDateCenterVC : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kWidth = 600;
    static constexpr int kHeight = 410;
    static constexpr int kFullBar = 600;  // fill width of a full bar
    static constexpr int kStepMs = 200;   // simulated progress step

    // Builds the look, starts the course and keeps the signed-in user's
    // information across the relaunch (automatic login on).
    explicit KXUPDateCenterVC(QWidget* parent = nullptr);
    ~KXUPDateCenterVC() override;

    QVariantMap info() const { return m_info; }
    // Shows the record's "version" and "content".
    void setInfo(const QVariantMap& info);

    QLabel* loadingLabel() const { return m_loadingLabel; }
    QTextEdit* contentView() const { return m_contentView; }
    KXUpdateProgressTrack* progressBg() const { return m_progressBg; }
    KXUpdateGradientView* progressView() const;
    int progressWidth() const;
    KXBaseButton* openBtn() const { return m_openBtn; }
    QLabel* sucesslabel() const { return m_sucesslabel; }
    QWidget* bottomBg() const { return m_bottomBg; }
    QTimer* refreshProgressTimer() const { return m_refreshProgressTimer; }

    void setupUI();
    void setUPDownload();
    void updateProgressView();
    void unzipPackage();
    void openNewApp();
    void downloadDMGPackage();
    void openBtnClick();

    // The simulated progress in tenths; it belongs to the process and starts at 1.
    static int simulatedProgressTenths();
    static void resetSimulatedProgressForTesting();

  Q_SIGNALS:
    // The update cannot go on, or the package was handed to the desktop: the
    // window carrying this view has been ordered out.
    void windowOrderedOut();

  private:
    bool isZipRoute() const;
    void setProgressWidth(int width);
    void startSimulatedProgress();
    // Downloads url; refused while the same address is being fetched
    // elsewhere, in which case the course starts again a moment later.
    void download(const QString& url, bool showProgress, qreal barShare, bool fallback);
    void showOpenButton();
    // Closes the window and hands the downloaded package to the desktop.
    void openPackage();
    // Says why the package is not installed (a line) and where it lies;
    // acknowledging it shows the package's folder and ends the update as a
    // failure does.
    void showPackageNotice(const QString& why);
    // Opens the folder of the kept package on the desktop.
    void handOverPackage();
    void orderOut();
    void failAndOrderOut();
    void relaunch();

    QVariantMap m_info;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_loadingLabel = nullptr;
    QTextEdit* m_contentView = nullptr;
    KXUpdateProgressTrack* m_progressBg = nullptr;
    KXBaseButton* m_openBtn = nullptr;
    QLabel* m_sucesslabel = nullptr;
    QWidget* m_bottomBg = nullptr;
    QTimer* m_refreshProgressTimer = nullptr;
    QPointer<KXBaseAlertCheckView> m_packageNotice;
};
