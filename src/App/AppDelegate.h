#pragma once
// The application shell: runs the start-up in two fixed sequences (before and
// after the event loop starts), chooses the first window by the application
// version the service offers, keeps the window that stands for the
// application (showWindow), reacts to activation and to design applications
// being launched, takes URL-scheme hand-overs, and runs the quit sequence
// with the relaunch after an update. One per process; main thread only.

#include "Platform/Blocks.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QWidget>
#include <memory>

class KXAppWindowFactory;
class KXLocalFontsAnalyzer;
class KXMQTTManager;
class KXSingleInstance;
class ProcessLaunchWatcher;
class QAction;
class QMenu;

class AppDelegate : public QObject {
    Q_OBJECT
  public:
    // The one delegate (created on first use when main made none).
    static AppDelegate* sharedAppDelegate();
    // The first delegate made becomes the shared one.
    explicit AppDelegate(QObject* parent = nullptr);
    ~AppDelegate() override;

    // --- windows ---
    QWidget* showWindow() const { return m_showWindow; }
    // Keeps the window and becomes its window delegate (close and minimise
    // apply a pending catalogue update); it also gets the menu's shortcuts.
    void setShowWindow(QWidget* window);
    void setWindowFactory(std::shared_ptr<KXAppWindowFactory> factory);
    // Catalogue data steps of the shell's data update: the check at start and
    // the pending update applied when showWindow closes or is minimised.
    void setCatalogueDataSteps(VoidBlock check, VoidBlock applyPending);

    // --- start-up and quit ---
    void applicationWillFinishLaunching();
    void applicationDidFinishLaunching();
    // The quit sequence; runs once (also when the event loop ends). It starts
    // the bound of the whole quit, which the end of the process keeps too.
    void applicationWillTerminate();
    QDeadlineTimer quitBound() const { return m_quitBound; }
    // The link the program was started with (handled as a URL event at start).
    void setLaunchLink(const QString& link) { m_launchLink = link; }
    // The socket of the single-instance hand-over (KXSingleInstance::defaultName()).
    void setInstanceName(const QString& name) { m_instanceName = name; }

    // Steps before launch completes.
    void setupCrashRank();
    void setUpLog();
    void getSystemInfo();
    void getMacAddress();
    void setupCrashReport() {}
    void initLocalDB();
    void initBaseInfo();
    void addWebBrowserMonitor();
    // Steps after launch.
    void setUPBegainTime();
    void upinstallData();
    void loadMemoryFonts();
    void setupKeyWindow();
    void setUPINITData();
    void uploadhttpError();
    void setupAliyunOSS();
    void monitorOtherApp();

    void jumpToUpdateWindows();
    void jumpToKeyWindows();
    // The start-up update window cannot go on or was ordered out: the launch
    // window takes its place (once; later update windows do not reach here).
    void downloadUpgradePackageFail();

    // --- design applications ---
    struct DesignAppReaction {
        bool reloadOtherFonts = false;
        bool reloadMemberFonts = false;
    };
    static DesignAppReaction designApplicationReaction(const QString& applicationName, quint32 userType);
    void monitorLoadMemoryFonts(const QString& applicationName);

    // --- URL-scheme hand-over ---
    void handleURLEvent(const QString& link);
    void loadwebrowserInfo();
    QString webBrowserStr() const { return m_webBrowserStr; }

    // --- window delegate and activation ---
    bool windowShouldClose(QWidget* window);
    void windowDidMiniaturize(QWidget* window);
    void applicationDidBecomeActive();
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    void applicationWillResignActive();
    // Hiding, and files handed to the program, need nothing of the shell.
    void applicationWillHide() {}
    void applicationDidHide() {}
    void openURLs(const QList<QUrl>&) {}
    void updateAppData();

    // --- menu ---
    // The application menu: settings, clean cache, quit.
    QMenu* applicationMenu();
    void appSettingClick();
    void cleanCache();
    // Menu actions and hooks kept from earlier versions; they do nothing.
    void refresh() {}
    void onCoding() {}
    void settingWebfontState() {}
    void replyToApplicationShouldTerminate() {}
    void loadTempFonts() {}

    // UTF-8 JSON text to containers; invalid when the text is not JSON.
    static QVariant jsonToObject(const QString& text);

    bool didRunQuitSequence() const { return m_quitRan; }

    // --- kept with the shell, not called at start ---
    // The push client, when testMQtt made one.
    std::shared_ptr<KXMQTTManager> MQTTManager() const { return m_MQTTManager; }
    void setMQTTManager(std::shared_ptr<KXMQTTManager> manager) { m_MQTTManager = std::move(manager); }
    // Rebuilds the design-tool lists of the installed and the member fonts,
    // then takes the member fonts out again.
    void testJsDesign();
    // Makes the push client and connects it on a background queue; it is
    // kept in MQTTManager once made (done, on the main thread, follows).
    void testMQtt(VoidBlock done = {});
    // Sends the crash report the collector kept, if any (no step starts a
    // collector).
    void handleCrashReport();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Quit steps; an exception in one skips the rest of them.
    virtual void unloadSessionFonts();
    virtual void removeDesignToolFile();
    virtual void signOutUnlessAutologin();
    // Starts the program again, detached, once the quit sequence ran.
    virtual void relaunch();

  private:
    void showFirstWindow(QWidget* window, bool centre);
    void announceFirstWindow();
    QWidget* mainWindowTarget() const;

    QPointer<QWidget> m_showWindow;
    QPointer<QWidget> m_firstWindowWatched;
    QPointer<QWidget> m_updateWindow;  // the start-up update window while it is in use
    std::shared_ptr<KXAppWindowFactory> m_factory;
    std::shared_ptr<KXLocalFontsAnalyzer> m_localFonts;
    std::unique_ptr<ProcessLaunchWatcher> m_launchWatcher;
    std::shared_ptr<KXMQTTManager> m_MQTTManager;
    KXSingleInstance* m_instance = nullptr;
    QMenu* m_menu = nullptr;
    QList<QAction*> m_actions;
    VoidBlock m_catalogueCheck;
    VoidBlock m_catalogueApply;
    QString m_webBrowserStr;
    QString m_launchLink;
    QString m_instanceName;
    bool m_firstWindowAnnounced = false;
    bool m_quitRan = false;
    QDeadlineTimer m_quitBound;
};
