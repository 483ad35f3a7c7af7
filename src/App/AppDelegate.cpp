/*
 * Carries the program from start to quit. Start-up sets up crash handling, logs, fonts and service
 * data, then the answer about the newest version decides between the update window and the launch
 * window. One window at a time, m_showWindow, stands for the program, and the event filter on it
 * drives the first-window announcement, the way out of a failed update and the applying of
 * catalogue data. A browser link is kept as text and evaluated when start-up data has arrived or a
 * main window exists. At quit, session fonts and login are cleared before the instance socket is
 * released.
 */
#include "App/AppDelegate.h"

#include "App/KXAppVersionCheck.h"
#include "App/KXAppWindowFactory.h"
#include "App/KXErrorReports.h"
#include "App/KXProcessEnd.h"
#include "App/KXSingleInstance.h"
#include "App/KXStartupData.h"
#include "App/KXURLHandover.h"
#include "JsDesign/KXJsDesignTask.h"
#include "Platform/CrashGuard/CrashGuard.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Json/Json.h"
#include "Platform/Keychain/Keychain.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/UI/ImageLoader/ImageLoader.h"
#include "Platform/UI/Windows/ContentView.h"
#include "Platform/UI/Windows/WindowCentring.h"
#include "Platform/Workspace/ProcessLaunchWatcher.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/DataCore/KXMLogManager.h"
#include "ServiceCore/FontsCore/KXMemberFontsCore.h"
#include "ServiceCore/NetCore/KXDownloadFolder.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "ServiceCore/NetCore/KXMQTTManager.h"
#include "TTFFontsAnalysis/KXLocalFontsAnalyzer.h"
#include "UPDateAPP/KXInstallAndLaunchTask.h"
#include "UserCenter/KXUserCenterConfig.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QScreen>
#include <QTextStream>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <exception>

namespace {

// Set by the first AppDelegate constructed and cleared by that same object's destructor.
AppDelegate* g_shared = nullptr;

// Windows the shell made itself (placeholders and pages from the factory).
const char* const kShellWindowProperty = "KXShellWindow";

const QString kDownloadUpgradePackageFailed = QStringLiteral("downloadUpgradePackageFailed");
const QString kAddAppSettingView = QStringLiteral("addAppSettingView");

// How long the quit sequence waits for the usage-time report.
constexpr int kQuitReportWaitMs = 3000;
constexpr int kLaunchWatchIntervalMs = 2000;

}  // namespace

AppDelegate* AppDelegate::sharedAppDelegate() {
    // The result need not be stored, since the constructor sets g_shared; qApp as parent owns the
    // object.
    if (!g_shared) new AppDelegate(qApp);
    return g_shared;
}

// Begins with the placeholder factory, and setWindowFactory replaces a null with the same, so
// m_factory can be used without a check.
AppDelegate::AppDelegate(QObject* parent)
    : QObject(parent),
      m_factory(std::make_shared<KXPlaceholderWindowFactory>()),
      m_instanceName(KXSingleInstance::defaultName()) {
    if (!g_shared) g_shared = this;
    // Under a plain QCoreApplication the cast gives null and nothing is connected, so
    // applicationWillTerminate would then have to be called directly.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QCoreApplication::aboutToQuit, this, &AppDelegate::applicationWillTerminate);
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                applicationDidBecomeActive();
            else if (state == Qt::ApplicationInactive)
                applicationWillResignActive();
        });
    }
}

AppDelegate::~AppDelegate() {
    KXNotificationCenter::defaultCenter().removeObserver(this);
    if (m_launchWatcher) m_launchWatcher->stop();
    // Only a window marked by showFirstWindow is deleted here; one set through setShowWindow alone
    // belongs to its maker. The menu has no parent, so it is deleted by hand.
    if (m_showWindow && m_showWindow->property(kShellWindowProperty).toBool()) delete m_showWindow;
    delete m_menu;
    if (g_shared == this) g_shared = nullptr;
}

void AppDelegate::setWindowFactory(std::shared_ptr<KXAppWindowFactory> factory) {
    m_factory = factory ? std::move(factory) : std::make_shared<KXPlaceholderWindowFactory>();
}

// Either step may be empty; both are tested before they are called.
void AppDelegate::setCatalogueDataSteps(VoidBlock check, VoidBlock applyPending) {
    m_catalogueCheck = std::move(check);
    m_catalogueApply = std::move(applyPending);
}

// ---------------------------------------------------------------- start-up

void AppDelegate::applicationWillFinishLaunching() {
    // Crash handling and the log come first so that the steps after them are covered by both.
    setupCrashRank();
    setUpLog();
    // Only the first program of the user gets here, before anything is downloaded.
    KXDownloadFolder::removeLeftovers();
    KXInstallAndLaunchTask::sharedKXInstallAndLaunchTask().removeLeftovers();
    getSystemInfo();
    getMacAddress();
    setupCrashReport();
    initLocalDB();
    initBaseInfo();
    addWebBrowserMonitor();
}

void AppDelegate::applicationDidFinishLaunching() {
    setUPBegainTime();
    upinstallData();
    loadMemoryFonts();
    setupKeyWindow();
    setUPINITData();
    ImageLoader::sharedLoader().setCacheLimits(100, 20971520);
    uploadhttpError();
    setupAliyunOSS();
    monitorOtherApp();
}

void AppDelegate::setupCrashRank() {
    CrashGuard::enableAllProtections();
    // Registered under this, so the destructor's removeObserver takes it away with the others.
    KXNotificationCenter::defaultCenter().addObserver(
        CrashGuard::reportNotification, this,
        [](const KXNotification& n) { KXErrorReports::dealwithCrashMessage(n.userInfo); });
}

void AppDelegate::setUpLog() {
    KXMLogManager::start();
    KXMLogManager& log = KXMLogManager::sharedInstance();
    log.addOSLogger();
    log.addFileLogger();
    KXLogDebug(QStringLiteral("-debugd打印日志--"));
    KXLogError(QString(61, '*') + QStringLiteral("初始化报错警告日志") + QString(55, '*'));
}

void AppDelegate::getSystemInfo() {
    KXStartupData::getSystemInfo();
}

void AppDelegate::getMacAddress() {
    KXStartupData::getMacAddress();
}

void AppDelegate::initLocalDB() {
    // Opening the database and the scan of installed fonts stay off the main
    // thread: the first window does not wait for thousands of fonts.
    m_localFonts = std::make_shared<KXLocalFontsAnalyzer>();
    // The task holds its own reference, so the analyzer stays alive while the scan runs even if
    // this object is destroyed.
    std::shared_ptr<KXLocalFontsAnalyzer> analyzer = m_localFonts;
    Dispatch::async(Dispatch::Priority::Default, [analyzer] { analyzer->initLocalFontsManager(); });
}

void AppDelegate::initBaseInfo() {
    KXGlobalDataBase& global = KXGlobalDataBase::sharedKXGlobalDataBase();
    global.setCurrentModule(QStringLiteral("初始化错误"));
    global.setError_tag(QStringLiteral("初始化数据"));
    // A link may have come before this answer. Once the answer has been applied, the stored link
    // text is evaluated with the new data.
    auto answered = Dispatch::bound(this, [this](const QVariantMap& answer) {
        if (KXStartupData::applyStartupDataAnswer(answer)) loadwebrowserInfo();
    });
    // The task captures the bound callback and not this, so the background thread does not touch
    // the delegate directly.
    Dispatch::async(Dispatch::Priority::Default, [answered] {
        KXHTTPBUSINESS business;
        business.GetINITDataWithDataVersion(QString(), answered, {});
    });
}

void AppDelegate::addWebBrowserMonitor() {
    if (!m_instance) {
        m_instance = new KXSingleInstance(m_instanceName, this);
        // An empty message means the program was started again without a link, which counts as
        // reopening; other text is treated as a link.
        m_instance->setMessageHandler([this](const QString& message) {
            if (message.isEmpty())
                applicationShouldHandleReopen(true);
            else
                handleURLEvent(message);
        });
    }
    if (!m_instance->listen()) KXLogWarn(QStringLiteral("links from the browser cannot reach this program"));
    // A link given at launch takes the same path as one received later from another start of the
    // program.
    if (!m_launchLink.isEmpty()) {
        const QString link = m_launchLink;
        Dispatch::onMain(this, [this, link] { handleURLEvent(link); });
    }
}

void AppDelegate::setUPBegainTime() {
    KXStartupData::setUPBegainTime();
}

void AppDelegate::upinstallData() {
    KXStartupData::upinstallData();
}

void AppDelegate::loadMemoryFonts() {
    KXMemberFontsCore().loadAllOtherMemoryFonts();
}

// Asks the service about the newest version and picks the first window from the answer. A failed
// request also leads to the launch window, so the program is usable without a network.
void AppDelegate::setupKeyWindow() {
    const QString running = UserDefaults::standard().string(KXDefaultsKey::appVersion);
    KXHTTPBUSINESS business;
    business.getNewAppVersionInfoSuceess(
        Dispatch::bound(this,
                        [this, running](const QVariantMap& answer) {
                            if (KXAppVersionCheck::applyVersionAnswer(answer, running) ==
                                KXAppVersionCheck::FirstWindow::Update)
                                jumpToUpdateWindows();
                            else
                                jumpToKeyWindows();
                        }),
        Dispatch::bound(this, [this](const KXHTTPError&) { jumpToKeyWindows(); }));
}

void AppDelegate::setUPINITData() {
    if (m_catalogueCheck) m_catalogueCheck();
}

void AppDelegate::uploadhttpError() {
    KXErrorReports::uploadhttpError();
}

void AppDelegate::setupAliyunOSS() {
    KXHTTPBUSINESS business;
    // A failure is only logged; start-up does not depend on this answer.
    business.getOssPasswordSuceess(
        [](const QVariantMap& answer) { KXStartupData::applyObjectStorageAnswer(answer); },
        [](const KXHTTPError& error) {
            KXLogError(QStringLiteral("tag176出错,%1").arg(error.localizedDescription));
        });
}

void AppDelegate::monitorOtherApp() {
    if (!m_launchWatcher) m_launchWatcher = std::make_unique<ProcessLaunchWatcher>();
    // Bound to this object, so the watcher's callback does not hold a bare pointer to it. The
    // process id is dropped because the reaction depends on the name alone.
    auto launched = Dispatch::bound(this, [this](const QString& name) { monitorLoadMemoryFonts(name); });
    m_launchWatcher->start(kLaunchWatchIntervalMs,
                           [launched](const QString& name, qint64) { launched(name); });
}

// ---------------------------------------------------------------- first window

void AppDelegate::jumpToUpdateWindows() {
    QWidget* window = m_factory->createUpdateWindow();
    // Without a window nothing has been changed yet, so the fallback is not armed for a window
    // that does not exist.
    if (!window) return;
    m_updateWindow = window;
    // Only while the start-up update window is in use: a later update window's
    // failure concerns that window alone.
    KXNotificationCenter::defaultCenter().removeObserver(this, kDownloadUpgradePackageFailed);
    // The earlier registration is removed above, so calling this twice still leaves one observer.
    // The reaction is brought to the main thread because it creates and hides windows.
    KXNotificationCenter::defaultCenter().addObserver(
        kDownloadUpgradePackageFailed, this, [this](const KXNotification&) {
            Dispatch::runOnMain(this, [this] { downloadUpgradePackageFail(); });
        });
    showFirstWindow(window, true);
}

void AppDelegate::jumpToKeyWindows() {
    showFirstWindow(m_factory->createLaunchWindow(), false);
}

void AppDelegate::downloadUpgradePackageFail() {
    // Once only, and only while the start-up update window stands for the program.
    if (!m_updateWindow || m_showWindow != m_updateWindow) return;
    KXNotificationCenter::defaultCenter().removeObserver(this, kDownloadUpgradePackageFailed);
    // Cleared before the next window is shown. A failed download and the hiding of the window can
    // both lead here, and the second call then stops at the check above.
    m_updateWindow = nullptr;
    jumpToKeyWindows();
}

// Makes the window the one that stands for the program, shows it and retires the one before. The
// new window is shown before the old one is hidden, so there is no gap without a window.
void AppDelegate::showFirstWindow(QWidget* window, bool centre) {
    if (!window) return;
    // Taken before setShowWindow overwrites m_showWindow, and guarded so that a window destroyed
    // meanwhile reads as null.
    QPointer<QWidget> previous = m_showWindow;
    window->setProperty(kShellWindowProperty, true);
    // Only the placeholder gets a menu bar; other windows reach the same actions through their
    // shortcuts, which setShowWindow adds.
    if (window->objectName() == QLatin1String("KXPlaceholderWindow") && window->layout()) {
        auto* bar = new QMenuBar(window);
        bar->addMenu(applicationMenu());
        window->layout()->setMenuBar(bar);
    }
    if (!m_firstWindowAnnounced) {
        // If the window is replaced before its first paint, the watch moves on to the new one, so
        // the announcement still belongs to a window that was really painted.
        m_firstWindowWatched = window;
        // setShowWindow installs the same filter again for a new window. Qt keeps a filter object
        // once per watched object, so events do not arrive twice.
        window->installEventFilter(this);
    }
    setShowWindow(window);
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    showWindowCentred(window, centre ? screen : nullptr);
    // A window this shell made and that no longer stands for the application goes.
    if (previous && previous != window && previous->property(kShellWindowProperty).toBool()) {
        previous->removeEventFilter(this);
        // The filter is gone by now, so this hide is not taken for the update window being closed.
        previous->hide();
        previous->deleteLater();
    }
}

void AppDelegate::setShowWindow(QWidget* window) {
    // Setting the same window again changes nothing, so its filter and actions stay in place.
    if (m_showWindow == window) return;
    if (m_showWindow) {
        m_showWindow->removeEventFilter(this);
        // The actions move from window to window. Left on the old one as well, a shortcut would
        // have two windows to answer in.
        for (QAction* action : std::as_const(m_actions)) m_showWindow->removeAction(action);
    }
    m_showWindow = window;
    if (!window) return;
    window->installEventFilter(this);
    // Called for its effect: it fills m_actions on first use, and without it the list added below
    // could be empty.
    applicationMenu();
    window->addActions(m_actions);
}

void AppDelegate::announceFirstWindow() {
    if (m_firstWindowAnnounced) return;
    m_firstWindowAnnounced = true;
    KXLogInfo(QStringLiteral("first window shown"));
    // The presence of the variable counts, not its value. The start-up benchmark waits for this
    // line, and Qt::endl flushes it so that it passes through a pipe at once.
    if (qEnvironmentVariableIsSet("VELVO_ANNOUNCE_FIRST_WINDOW")) {
        QTextStream out(stdout);
        out << "velvo: first window shown" << Qt::endl;
    }
}

bool AppDelegate::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_firstWindowWatched && event->type() == QEvent::Paint) {
        // Removing the filter ends the paint watch, but the same filter also serves the shown
        // window. It is put back in that case, or later hide, close and minimise events would be
        // missed.
        m_firstWindowWatched->removeEventFilter(this);
        if (m_firstWindowWatched == m_showWindow) m_showWindow->installEventFilter(this);
        m_firstWindowWatched = nullptr;
        // After this first frame is on screen.
        Dispatch::onMain(this, [this] { announceFirstWindow(); });
    }
    if (watched == m_showWindow && watched == m_updateWindow && event->type() == QEvent::Hide) {
        // The start-up update window ordered out (the package handed to the
        // desktop, or closed by the user): the program goes on, not invisible.
        // A minimised window stays visible and does not count.
        Dispatch::onMain(this, [this] {
            // Checked again when this runs, as things may have changed since the event: the window
            // may be visible again, or a restart may have been requested, in which case no launch
            // window should open.
            if (m_updateWindow && !m_updateWindow->isVisible() &&
                !KXGlobalDataBase::sharedKXGlobalDataBase().isReopen())
                downloadUpgradePackageFail();
        });
    }
    if (watched == m_showWindow) {
        if (event->type() == QEvent::Close) {
            if (!windowShouldClose(m_showWindow)) event->ignore();
        } else if (event->type() == QEvent::WindowStateChange && m_showWindow->isMinimized()) {
            // A state change also comes when a window is restored or maximised; the test above
            // lets only minimising through.
            windowDidMiniaturize(m_showWindow);
        }
    }
    // The base class does not consume the event, so the window still handles it after everything
    // above.
    return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------- design applications

AppDelegate::DesignAppReaction AppDelegate::designApplicationReaction(const QString& applicationName,
                                                                      quint32 userType) {
    static const QStringList kNames = {
        QStringLiteral("Microsoft Word"), QStringLiteral("Microsoft PowerPoint"),
        QStringLiteral("Photoshop"),      QStringLiteral("Adobe Illustrator"),
        QStringLiteral("InDesign"),       QStringLiteral("Sketch")};
    DesignAppReaction reaction;
    // The names are matched as parts, so a launched name with a maker or year around one of them
    // still counts. Upper and lower case must agree.
    for (const QString& name : kNames)
        if (applicationName.contains(name, Qt::CaseSensitive)) reaction.reloadOtherFonts = true;
    // Needs both conditions: a design program started by a user who is not a member reloads the
    // other fonts and leaves the member fonts alone.
    reaction.reloadMemberFonts = reaction.reloadOtherFonts && userType == KXUserCenterConfig::Member;
    return reaction;
}

void AppDelegate::monitorLoadMemoryFonts(const QString& applicationName) {
    const DesignAppReaction reaction =
        designApplicationReaction(applicationName, KXUserCenterConfig::sharedKXUserCenterConfig().userType());
    if (reaction.reloadOtherFonts) KXMemberFontsCore().loadAllOtherMemoryFonts();
    if (reaction.reloadMemberFonts) KXMemberFontsCore().loadAllMemberFonts();
}

// ---------------------------------------------------------------- URL-scheme hand-over

QWidget* AppDelegate::mainWindowTarget() const {
    // The main window is recognised by the interface it implements, not by being m_showWindow, so
    // a launch or update window without that interface is passed over. The result is null until
    // such a window exists.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (dynamic_cast<KXBrowserHandoverTarget*>(window)) return window;
    return nullptr;
}

// Stores the link's text, reports it to the service and, if a main window is there, acts on it.
// Otherwise the text waits in m_webBrowserStr for the start-up data answer, and a second link
// arriving before then replaces it.
void AppDelegate::handleURLEvent(const QString& link) {
    m_webBrowserStr = KXURLHandover::textOfLink(link);
    KXHTTPBUSINESS business;
    business.webBrowserOpenApplicationWithSecret(m_webBrowserStr, {}, {});
    // Decoded only after the request, which is given the text as it came in the link. From here on
    // the stored form is the decoded one, for instance "/" where the link had "%2F".
    m_webBrowserStr = QUrl::fromPercentEncoding(m_webBrowserStr.toUtf8());
    // The text itself is a credential of the web page: only its size is logged.
    KXLogDebug(QStringLiteral("hand-over link received (%1 characters)").arg(m_webBrowserStr.size()));
    if (mainWindowTarget()) loadwebrowserInfo();
}

void AppDelegate::loadwebrowserInfo() {
    KXGlobalDataBase& global = KXGlobalDataBase::sharedKXGlobalDataBase();
    const QVariant keys = Keychain::shared().value(KXKeychainItem::activate_secret_key);
    // Reset first, so that the result of an earlier link does not stand while this one is
    // evaluated.
    global.setBrowserType(KXURLHandover::Nothing);
    const KXURLHandover::Result result = KXURLHandover::evaluate(
        m_webBrowserStr, keys, KXUserCenterConfig::sharedKXUserCenterConfig().islogin(),
        UserDefaults::standard().string(KXDefaultsKey::uid));
    global.setBrowserType(result.kind);
    // The font id is written for this kind alone and otherwise keeps its old value, so readers
    // must look at the kind first.
    if (result.kind == KXURLHandover::UseFont) global.setWebBrowserFontid(result.fontid);
    if (QWidget* window = mainWindowTarget())
        dynamic_cast<KXBrowserHandoverTarget*>(window)->webBrowserhandel();
}

// ---------------------------------------------------------------- window delegate

bool AppDelegate::windowShouldClose(QWidget*) {
    // Closing is not refused; it is used as a moment to apply catalogue data that is waiting, as
    // is minimising.
    updateAppData();
    return true;
}

void AppDelegate::windowDidMiniaturize(QWidget*) {
    updateAppData();
}

void AppDelegate::updateAppData() {
    if (m_catalogueApply) m_catalogueApply();
}

void AppDelegate::applicationDidBecomeActive() {
    // Activation does not bring back a hidden window; that is left to
    // applicationShouldHandleReopen.
    if (!m_showWindow || !m_showWindow->isVisible()) return;
    // Another window of the program took the focus (the user clicked into the
    // login window): the keyboard stays there.
    const QWindow* focused = QGuiApplication::focusWindow();
    // With no focused window at all the test passes and the shown window is raised.
    if (focused && focused != m_showWindow->windowHandle()) return;
    m_showWindow->raise();
    m_showWindow->activateWindow();
}

// Brings the window back when the program is started a second time. showNormal comes first because
// show alone would leave a minimised window minimised.
bool AppDelegate::applicationShouldHandleReopen(bool) {
    if (m_showWindow) {
        if (m_showWindow->isMinimized()) m_showWindow->showNormal();
        m_showWindow->show();
        m_showWindow->raise();
        m_showWindow->activateWindow();
    }
    return true;
}

void AppDelegate::applicationWillResignActive() {
    KXLogVerbose(QStringLiteral("---"));
}

QVariant AppDelegate::jsonToObject(const QString& text) {
    return Json::parse(text.toUtf8());
}

// ---------------------------------------------------------------- menu

QMenu* AppDelegate::applicationMenu() {
    // Built once and then shared: the placeholder's menu bar and the shown window's shortcuts use
    // the same actions.
    if (m_menu) return m_menu;
    m_menu = new QMenu(QStringLiteral("Velvo"));
    QAction* settings = m_menu->addAction(QStringLiteral("设置…"), this, &AppDelegate::appSettingClick);
    settings->setShortcut(QKeySequence::Preferences);
    // Some platforms define no standard key for preferences, which leaves the shortcut empty;
    // Ctrl+comma is used there.
    if (settings->shortcut().isEmpty()) settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    QAction* clean = m_menu->addAction(QStringLiteral("清除缓存"), this, &AppDelegate::cleanCache);
    // The main window draws no menu bar of its own: the shortcut reaches it there.
    clean->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete));
    m_menu->addSeparator();
    QAction* quit =
        m_menu->addAction(QStringLiteral("退出 Velvo"), qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setObjectName(QStringLiteral("quitAction"));
    settings->setObjectName(QStringLiteral("settingsAction"));
    clean->setObjectName(QStringLiteral("cleanCacheAction"));
    // The list setShowWindow adds to the new window and takes off the old one; an action missing
    // here has no shortcut in a window without a menu bar.
    m_actions = {settings, clean, quit};
    return m_menu;
}

void AppDelegate::appSettingClick() {
    if (m_showWindow) {
        if (QWidget* content = contentViewOf(m_showWindow)) {
            const QObjectList children = content->children();
            // Children are searched from the back, where the topmost widget stands. Layouts and
            // other objects that are not widgets are skipped, and the first widget found decides.
            for (auto it = children.crbegin(); it != children.crend(); ++it) {
                auto* last = qobject_cast<QWidget*>(*it);
                if (!last) continue;
                // The older settings panel is open already.
                if (last->inherits("KXAppSettingView") ||
                    last->objectName() == QLatin1String("KXAppSettingView"))
                    return;
                break;
            }
        }
    }
    // The panel is not made here; the request goes out as a notification for an observer to
    // answer.
    KXNotificationCenter::defaultCenter().post(kAddAppSettingView);
}

void AppDelegate::cleanCache() {
    ImageLoader::sharedLoader().clearDiskCache();
}

// ---------------------------------------------------------------- kept, not called at start

void AppDelegate::testJsDesign() {
    KXJsDesignTask& task = KXJsDesignTask::sharedKXJsDesignTask();
    task.loadAllNormalFontInfo();
    task.loadAllMemberFontInfo();
    task.unloadAllMemberFontInfo();
}

// Connects in the background and then hands the finished manager back through the bound callback.
// The member is set before done runs, so done may use it; done may also be empty.
void AppDelegate::testMQtt(VoidBlock done) {
    // Connecting may wait on the network: not on the main thread.
    auto keep = Dispatch::bound(this, [this, done](std::shared_ptr<KXMQTTManager> manager) {
        m_MQTTManager = std::move(manager);
        if (done) done();
    });
    Dispatch::async(Dispatch::Priority::Default, [keep] {
        auto manager = std::make_shared<KXMQTTManager>();
        manager->initMQTTINFO();
        keep(manager);
    });
}

void AppDelegate::handleCrashReport() {
    KXErrorReports::handleCrashReport();
}

// ---------------------------------------------------------------- quit

void AppDelegate::applicationWillTerminate() {
    // Runs once, even if it is called directly and aboutToQuit follows.
    if (m_quitRan) return;
    m_quitRan = true;
    // The clock starts before the first step, so time spent on unloading fonts shortens the later
    // wait for the report.
    m_quitBound = QDeadlineTimer(KXProcessEnd::kQuitBoundMs);
    // A failure skips the rest of these three steps but not what follows: the watcher, the socket,
    // the restart and the log are still dealt with.
    try {
        unloadSessionFonts();
        removeDesignToolFile();
        signOutUnlessAutologin();
    } catch (const std::exception& e) {
        KXLogError(QStringLiteral("quit sequence stopped: %1").arg(QString::fromUtf8(e.what())));
    } catch (...) {
        KXLogError(QStringLiteral("quit sequence stopped by an unknown failure"));
    }
    if (m_launchWatcher) m_launchWatcher->stop();
    // The next program must find the hand-over socket free.
    if (m_instance) m_instance->close();
    if (KXGlobalDataBase::sharedKXGlobalDataBase().isReopen()) relaunch();
    KXLogInfo(QStringLiteral("quit sequence done"));
    // Last, so that the messages of the quit sequence itself are written out too.
    KXMLogManager::sharedInstance().flush();
}

void AppDelegate::unloadSessionFonts() {
    KXMemberFontsCore core;
    core.unLoadAllMemberFonts();
    core.unLoadAllOtherMemoryFonts();
}

void AppDelegate::removeDesignToolFile() {
    KXJsDesignTask::sharedKXJsDesignTask().removeJsDesignJsonfile();
}

void AppDelegate::signOutUnlessAutologin() {
    KXUserCenterConfig& user = KXUserCenterConfig::sharedKXUserCenterConfig();
    // With automatic login the user's data stays for the next start, and no usage time is
    // reported.
    if (user.isAutologin()) return;
    user.removeUserInfo();
    const qint64 used =
        QDateTime::currentSecsSinceEpoch() - KXGlobalDataBase::sharedKXGlobalDataBase().appStartTime();
    // The process ends after this: wait a moment for the report to leave.
    auto loop = std::make_shared<QEventLoop>();
    // Shared with the callbacks, because an answer may come after the wait has been given up and
    // this function has returned.
    auto finished = std::make_shared<bool>(false);
    auto done = [loop, finished] {
        *finished = true;
        loop->quit();
    };
    KXHTTPBUSINESS business;
    business.appUsedTime(
        double(used), [done](const QVariantMap&) { done(); },
        [done](const KXHTTPError& error) {
            KXLogWarn(QStringLiteral("usage-time report failed: %1 (%2)")
                          .arg(error.localizedDescription)
                          .arg(error.code));
            done();
        });
    // The answer may already have come during the call above. Quitting a loop that is not yet
    // running has no effect, so starting it then would wait out the full time for nothing.
    if (!*finished) {
        // Within the bound of the whole quit, which leaves time for background work.
        const int wait = int(std::min<qint64>(kQuitReportWaitMs, m_quitBound.remainingTime()));
        // With 1200 ms left of the quit's bound the wait is 1200 ms, with 8000 ms left it is 3000.
        // With the bound used up the timer fires at once.
        QTimer::singleShot(std::max(wait, 0), loop.get(), [loop] { loop->quit(); });
        loop->exec();
        if (!*finished) KXLogWarn(QStringLiteral("usage-time report unanswered after %1 ms").arg(wait));
    }
}

void AppDelegate::relaunch() {
    KXInstallAndLaunchTask::sharedKXInstallAndLaunchTask().relaunchIfRequested();
}
