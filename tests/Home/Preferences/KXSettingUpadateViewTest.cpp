// The preferences page: the notifications its leaving posts, the show-activated
// switch signed out and signed in, the enterprise layout, the version check's
// reactions, the older settings panel, and screenshots day and night.

#include "App/AppDelegate.h"
#include "Home/HomeWindow/KXHomePageRegistry.h"
#include "Home/HomeWindow/KXHomeServicesSetup.h"
#include "Home/HomeWindow/KXHomeViewController.h"
#include "Home/HomeWindow/KXHomeWindow.h"
#include "Home/Preferences/KXAppSettingView.h"
#include "Home/Preferences/KXAppSettingViewController.h"
#include "Home/Preferences/KXSettingSwitch.h"
#include "Home/Preferences/KXSettingUpadateView.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Keychain/Keychain.h"
#include "Platform/Paths/KXPaths.h"
#include "Platform/UI/Layout/Layout.h"
#include "PreferencesTestSupport.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "UPDateAPP/KXInstallAndLaunchTask.h"
#include "UPDateAPP/KXOutlineButton.h"
#include "UPDateAPP/KXUPDateCenterVC.h"
#include "UPDateAPP/KXUPDateCenterWC.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Alerts/KXBaseAlertCheckView.h"
#include "Widgets/Hud/MLHudAlert.h"
#include "Widgets/Toast/KXToast.h"
#include "standin/StandinPackages.h"
#include "standin/StandinServer.h"
#include "support/CatalogueFixture.h"
#include "support/FakeDesktopOpener.h"
#include "support/InstalledPrefix.h"
#include "support/LaterMarkers.h"
#include "support/ShownToast.h"
#include "support/TestScreenshot.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <optional>

namespace {

void signIn(bool in) {
    if (in)
        Keychain::shared().setValue(KXKeychainItem::token, "token-of-test");
    else
        Keychain::shared().remove(KXKeychainItem::token);
}

// Counts the hides of a window as they happen, and notes the update window
// there at the last one (it may be gone by the time the test looks).
struct WindowHides : QObject {
    explicit WindowHides(QWidget* window) { window->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide) {
            ++count;
            updateWindow = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* wc = qobject_cast<KXUPDateCenterWC*>(w)) updateWindow = wc;
            updateWindowMade = !updateWindow.isNull();
        }
        return QObject::eventFilter(watched, event);
    }
    int count = 0;
    bool updateWindowMade = false;
    QPointer<KXUPDateCenterWC> updateWindow;
};

// A window standing for the main window, white, with the page laid over it.
struct UpdateViewHost {
    QWidget window;
    UpdateViewHost() {
        window.resize(480, 640);
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, Qt::white);
        window.setPalette(palette);
        window.show();
    }
    KXSettingUpadateView* page() {
        auto* page = new KXSettingUpadateView(&window);
        Layout::pinEdges(page);
        page->show();
        return page;
    }
};

}  // namespace

TEST(KXSettingUpadateView, LeavingPostsWhatChanged) {
    signIn(true);
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    using Step = void (*)(KXSettingUpadateView*);
    const Step gbk = [](KXSettingUpadateView* p) { p->switchBtn()->click(); };
    const Step gb90 = [](KXSettingUpadateView* p) { p->gb90SwitchBtn()->click(); };
    const Step activation = [](KXSettingUpadateView* p) { p->activationSwitchBtn()->click(); };
    const struct {
        const char* what;
        QList<Step> steps;
        bool display;
        bool bigFonts;
    } cases[] = {
        {.what = "no change, show-activated never stored", .steps = {}, .display = false, .bigFonts = false},
        {.what = "GBK off and on again", .steps = {gbk, gbk}, .display = false, .bigFonts = false},
        {.what = "only show-activated", .steps = {activation}, .display = true, .bigFonts = false},
        {.what = "only GBK", .steps = {gbk}, .display = true, .bigFonts = true},
        {.what = "only GB12345", .steps = {gb90}, .display = true, .bigFonts = true},
        {.what = "show-activated off and on again",
         .steps = {activation, activation},
         .display = false,
         .bigFonts = false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        defaults().setValue(KXDefaultsKey::bigFontsSet, "1");
        defaults().setValue(KXDefaultsKey::GB12345Fonts, "0");
        defaults().remove(KXDefaultsKey::DisplayIsActivedFont);
        UpdateViewHost host;
        QPointer<KXSettingUpadateView> page = host.page();
        EXPECT_TRUE(page->oldGbkSwitchBtnState());
        EXPECT_FALSE(page->oldGb90SwitchBtnState());
        EXPECT_TRUE(page->oldActivationSwitchBtnState()) << "absent counts as on";
        NoteCounter display(KXSettingDisplayIsActivedFontNotification);
        NoteCounter bigFonts(KXBigFontsSetNotification);
        for (Step step : c.steps) step(page);
        page->backHomeBtnClick();
        EXPECT_EQ(display.value(), c.display ? 1 : 0);
        if (c.bigFonts)
            EXPECT_TRUE(waitUntil([&] { return bigFonts.value() == 1; }));
        else
            testing_support::timersStartedBeforeFired(200);  // a note posted later would have come
        EXPECT_EQ(bigFonts.value(), c.bigFonts ? 1 : 0);
        EXPECT_TRUE(isRemoved(page)) << "the page removes itself";
    }
    // The switches stored their settings as they went.
    EXPECT_EQ(defaults().string(KXDefaultsKey::bigFontsSet), "1");
    EXPECT_EQ(defaults().string(KXDefaultsKey::DisplayIsActivedFont), "1");
    // The service heard every show-activated change (requests travel on
    // parallel connections, so their order of arrival is not checked).
    ASSERT_TRUE(waitUntil([&] { return standin->requests("userSetup").size() == 3; }));
    QStringList sent;
    for (const StandinRequest& r : standin->requests("userSetup"))
        sent.append(r.form.value("activate").toString());
    sent.sort();
    EXPECT_EQ(sent, (QStringList{"0", "0", "1"}));
}

TEST(KXSettingUpadateView, ShowActivatedClickSignedOutChangesNothing) {
    signIn(false);
    defaults().remove(KXDefaultsKey::DisplayIsActivedFont);  // an earlier test may have stored it
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    KXToast::setDurations(10, 2000);
    UpdateViewHost host;
    KXSettingUpadateView* page = host.page();
    ASSERT_TRUE(page->activationSwitchBtn()->isOn());
    page->activationSwitchBtn()->click();
    EXPECT_TRUE(page->activationSwitchBtn()->isOn());
    EXPECT_FALSE(defaults().contains(KXDefaultsKey::DisplayIsActivedFont));
    EXPECT_TRUE(waitUntil([] { return shownToast() == QStringLiteral("请登录后操作"); }))
        << shownToast().toStdString();
    testing_support::requestsSentSoFarAnswered();  // a setting sent would have reached the service
    EXPECT_TRUE(standin->requests("userSetup").isEmpty());
    NoteCounter display(KXSettingDisplayIsActivedFontNotification);
    page->backHomeBtnClick();
    EXPECT_EQ(display.value(), 0);
}

TEST(KXSettingUpadateView, EnterpriseAccountsHaveNoShowActivatedSection) {
    for (const quint32 type : {quint32(2), quint32(16)}) {
        KXUserCenterConfig::sharedKXUserCenterConfig().setUserType(type);
        UpdateViewHost host;
        KXSettingUpadateView* page = host.page();
        testing_support::spin(20);
        const bool enterprise = type == 16;
        // Shown or hidden once, as the page is built from the account's type: nothing later changes it.
        EXPECT_EQ(page->activationView()->isVisible(), !enterprise);
        // The folder section 10 below the section shown above it.
        const QWidget* above = enterprise ? page->secBgView() : page->activationView();
        EXPECT_EQ(page->thrBgView()->y(), above->geometry().bottom() + 1 + 10);
        EXPECT_EQ(page->thrBgView()->y(), KXSettingUpadateView::kSectionsTop + page->thrBgViewTop());
        EXPECT_GT(page->fourBgView()->y(), page->thrBgView()->geometry().bottom());
    }
    KXUserCenterConfig::sharedKXUserCenterConfig().setUserType(1);
}

TEST(KXSettingUpadateView, ShowsTheVersionAndOpensTheFontFolder) {
    defaults().setValue(KXDefaultsKey::appVersion, "2.3.0");
    FolderOpener opener;
    UpdateViewHost host;
    KXSettingUpadateView* page = host.page();
    EXPECT_EQ(page->currentVersionLabel()->text(), QStringLiteral("当前版本    V2.3.0"));
    page->seePathBtn()->click();
    EXPECT_EQ(opener.urls, QList<QUrl>{QUrl::fromLocalFile(KXPaths::userFontsDir())});
}

TEST(KXSettingUpadateView, VersionCheckReactions) {
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    MLHudAlert::setDismissDelayMs(5000);
    defaults().setValue(KXDefaultsKey::appVersion, "1.0.0");
    QWidget mainWindow;
    mainWindow.resize(400, 300);
    mainWindow.show();
    AppDelegate::sharedAppDelegate()->setShowWindow(&mainWindow);
    UpdateViewHost host;
    KXSettingUpadateView* page = host.page();

    // No newer version: the check alert over the page's parent, edge to edge.
    page->checkUpdateBtn()->click();
    ASSERT_TRUE(waitUntil([&] { return host.window.findChild<KXBaseAlertCheckView*>() != nullptr; }));
    auto* alert = host.window.findChild<KXBaseAlertCheckView*>();
    EXPECT_EQ(alert->contentLabel()->text(), QStringLiteral("当前已是最新版墨集软件"));
    EXPECT_EQ(alert->checkBtn()->title(), QStringLiteral("确定"));
    EXPECT_EQ(alert->geometry(), host.window.rect());
    alert->sureBtnClick();

    // The request fails: a HUD says so.
    standin->scriptAnswer("version", StandinReply::reset());
    page->checkUpdateBtn()->click();
    ASSERT_TRUE(waitUntil([&] {
        return MLHudAlert::exists() && MLHudAlert::shared().isShown() &&
               MLHudAlert::shared().messageField()->text() == QStringLiteral("检查网络失败");
    }));

    // A newer version: the program's window hides and the update window opens;
    // when the update cannot go on, the program's window comes back.
    StandinDownload gone;
    gone.httpStatus = 404;
    standin->addDownload("gone.deb", gone);
    StandinReply newer;
    newer.data = QVariantMap{{"version", "9.0.0"},
                             {"content", "notes"},
                             {"switch_type", 0},
                             {"download", standin->downloadUrl("gone.deb")}};
    standin->scriptAnswer("version", newer);
    // The hide and the show again can fall between two looks of a poll: each
    // is recorded as it happens, with the update window shown at the hide.
    WindowHides hides(&mainWindow);
    page->checkUpdateBtn()->click();
    ASSERT_TRUE(waitUntil([&] { return hides.count > 0; }));
    EXPECT_TRUE(hides.updateWindowMade);
    ASSERT_TRUE(waitUntil([&] { return mainWindow.isVisible(); }));
    EXPECT_EQ(hides.count, 1);
    EXPECT_TRUE(isRemoved(hides.updateWindow));
    AppDelegate::sharedAppDelegate()->setShowWindow(nullptr);
}

TEST(KXAppSettingView, SwitchPostsAtOnceAndThePreferencesCommandLeavesItAlone) {
    defaults().setValue(KXDefaultsKey::bigFontsSet, "1");
    UpdateViewHost host;
    auto* panel = new KXAppSettingView(&host.window);
    Layout::pinEdges(panel);
    panel->show();
    EXPECT_TRUE(panel->switchBtn()->isOn());
    EXPECT_EQ(panel->switchBtn()->trackColor(), QColor(49, 123, 255));
    NoteCounter bigFonts(KXBigFontsSetNotification);
    panel->switchBtn()->click();
    EXPECT_EQ(bigFonts.value(), 1) << "posted at once, on the main thread";
    EXPECT_EQ(defaults().string(KXDefaultsKey::bigFontsSet), "0");
    EXPECT_FALSE(panel->switchBtn()->isOn());
    EXPECT_EQ(panel->switchBtn()->trackColor(), QColor(221, 221, 221));

    // With the panel on top of the shown window, the preferences command opens nothing.
    AppDelegate::sharedAppDelegate()->setShowWindow(&host.window);
    NoteCounter settings(KXAddAppSettingViewNotification);
    AppDelegate::sharedAppDelegate()->appSettingClick();
    EXPECT_EQ(settings.value(), 0);
    QPointer<KXAppSettingView> gone(panel);
    panel->closeBtnClick();
    EXPECT_TRUE(isRemoved(gone));
    AppDelegate::sharedAppDelegate()->appSettingClick();
    EXPECT_EQ(settings.value(), 1);
    AppDelegate::sharedAppDelegate()->setShowWindow(nullptr);
}

TEST(KXAppSettingWindowController, TheRadioPairShowsTheStoredSettingAndNeverChangesIt) {
    for (const char* stored : {"0", "1"}) {
        SCOPED_TRACE(stored);
        defaults().setValue(KXDefaultsKey::bigFontsSet, stored);
        const bool on = QString(stored) == "1";
        KXAppSettingWindowController window;
        window.show();
        EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
        KXAppSettingViewController* page = window.contentViewController();
        EXPECT_EQ(page->bigFontsSetBtn()->isChecked(), on)
            << "the GBK button stands for a setting other than 0";
        EXPECT_EQ(page->smallFontsSetBtn()->isChecked(), !on);

        NoteCounter bigFonts(KXBigFontsSetNotification);
        (on ? page->smallFontsSetBtn() : page->bigFontsSetBtn())->click();
        EXPECT_EQ(bigFonts.value(), 1);
        EXPECT_EQ(defaults().string(KXDefaultsKey::bigFontsSet), stored);
        EXPECT_EQ(page->bigFontsSetBtn()->isChecked(), on) << "the click is undone";
        EXPECT_EQ(page->smallFontsSetBtn()->isChecked(), !on);
    }
}

// Opened from the main window's navigation, every caption of the page fits its
// label at the window's width, and the folder path is shortened with an ellipsis.
TEST(KXSettingUpadateView, EveryTextFitsItsLabelInTheMainWindow) {
    defaults().setValue(KXDefaultsKey::appVersion, "1.0.0");
    defaults().setValue(KXDefaultsKey::install, "yes");
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    ASSERT_FALSE(testing_support::installStandardCatalogue().isEmpty());
    installHomeWindowServices();
    for (bool day : {true, false}) {
        KXThemeManager::themeManager().setIsNight(day);  // true: the day look
        QPointer<KXHomeWindow> window = KXHomeWindow::openMainWindow();
        ASSERT_TRUE(window);
        KXHomeViewController* home = window->contentViewController();
        home->tabViewTouched(home->entry(KXHomePageIdentifier::settings));
        auto* page = qobject_cast<KXSettingUpadateView*>(home->topmostView());
        ASSERT_TRUE(page);
        testing_support::spin(50);
        ASSERT_EQ(page->width(), KXHomeViewController::kWidth);
        int captions = 0;
        for (QLabel* label : page->findChildren<QLabel*>()) {
            if (!label->isVisibleTo(page) || label->text().isEmpty()) continue;
            EXPECT_TRUE(textFits(label));
            captions += label->text().contains(QStringLiteral("开启后")) ? 1 : 0;
        }
        EXPECT_EQ(captions, 3) << "the GBK, GB12345 and show-activated captions";
        EXPECT_TRUE(page->pathLabel()->text().contains(QChar(0x2026)));
        EXPECT_EQ(page->pathLabel()->toolTip(), KXPaths::userFontsDir());
        testing_support::screenshot(window,
                                    QStringLiteral("preferences-in-window-%1").arg(day ? "day" : "night"));
        delete window;
    }
    KXThemeManager::themeManager().setIsNight(true);
}

// 打开文件夹 in the main window's settings page: when the desktop's opener
// says nothing opens the folder, a notice says so and shows the folder's path
// as plain text to copy; when it opens, nothing is shown.
TEST(KXSettingUpadateView, AFolderNothingOpensIsShownToCopy) {
    defaults().setValue(KXDefaultsKey::appVersion, "1.0.0");
    defaults().setValue(KXDefaultsKey::install, "yes");
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    ASSERT_FALSE(testing_support::installStandardCatalogue().isEmpty());
    installHomeWindowServices();
    QPointer<KXHomeWindow> window = KXHomeWindow::openMainWindow();
    ASSERT_TRUE(window);
    KXHomeViewController* home = window->contentViewController();
    home->tabViewTouched(home->entry(KXHomePageIdentifier::settings));
    auto* page = qobject_cast<KXSettingUpadateView*>(home->topmostView());
    ASSERT_TRUE(page);
    const QString folder = KXPaths::userFontsDir();
    const QString handed = QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded);
    auto notices = [&] {
        QList<KXBaseAlertCheckView*> shown;
        for (auto* notice : window->findChildren<KXBaseAlertCheckView*>("unopenedNotice"))
            if (notice->isVisible()) shown << notice;
        return shown;
    };

    {
        FakeDesktopOpener opener(0);
        page->seePathBtn()->click();
        ASSERT_TRUE(waitUntil([&] { return opener.addresses() == QStringList{handed}; }));
        ASSERT_TRUE(opener.runsEnded());
        EXPECT_TRUE(notices().isEmpty()) << "the folder opened";
    }
    {
        FakeDesktopOpener opener(3);  // xdg-open: no program for it
        page->seePathBtn()->click();
        ASSERT_TRUE(waitUntil([&] { return !notices().isEmpty(); }));
        EXPECT_EQ(opener.addresses(), QStringList{handed});
        ASSERT_EQ(notices().size(), 1);
        KXBaseAlertCheckView* notice = notices().first();
        EXPECT_EQ(notice->contentLabel()->text(), QStringLiteral("没有可打开此文件夹的程序，请复制路径"));
        EXPECT_EQ(notice->contentLabel2()->text(), folder);
        EXPECT_EQ(notice->contentLabel2()->textFormat(), Qt::PlainText);
        EXPECT_TRUE(notice->contentLabel2()->textInteractionFlags() & Qt::TextSelectableByMouse);
        EXPECT_TRUE(textFits(notice->contentLabel()));
        testing_support::screenshot(window, QStringLiteral("preferences-unopened-folder"));
        notice->checkBtn()->click();
        EXPECT_TRUE(notices().isEmpty());
    }
    delete window;
}

namespace {

// The main window and the update window of an update checked for from the preferences page.
struct CheckedUpdate {
    QPointer<KXHomeWindow> window;
    QPointer<KXUPDateCenterWC> update;
    QPointer<KXUPDateCenterVC> vc;
};

// The service offers version with package (switch_type 1: the archive, 0: a
// package installed by hand); the main window opens as the launch hands it
// over, standing for the program, and the preferences page's button checks.
// Ends once the update window shows its open button.
void checkForUpdateFromPreferences(StandinServer& server, const QString& version, int switchType,
                                   const QString& package, CheckedUpdate* out) {
    server.setDefaultAnswer("version", StandinServer::envelope(QVariantMap{{"version", version},
                                                                           {"content", "notes"},
                                                                           {"switch_type", switchType},
                                                                           {"upgrade_url", package},
                                                                           {"download", package}}));
    installHomeWindowServices();
    QPointer<KXHomeWindow> window = KXHomeWindow::openMainWindow();
    ASSERT_TRUE(window);
    AppDelegate::sharedAppDelegate()->setShowWindow(window);
    KXHomeViewController* home = window->contentViewController();
    home->tabViewTouched(home->entry(KXHomePageIdentifier::settings));
    auto* page = qobject_cast<KXSettingUpadateView*>(home->topmostView());
    ASSERT_TRUE(page);
    page->checkUpdateBtn()->click();
    ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }));
    QPointer<KXUPDateCenterWC> update;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* wc = qobject_cast<KXUPDateCenterWC*>(w)) update = wc;
    ASSERT_TRUE(update);
    QPointer<KXUPDateCenterVC> vc = update->contentViewController();
    ASSERT_TRUE(waitUntil([&] { return !vc || vc->openBtn()->isVisible(); }, 30000));
    ASSERT_TRUE(vc) << "the update window went without its open button";
    *out = {window, update, vc};
}

}  // namespace

// An update that cannot install itself, checked for from the preferences page
// (the service's package address is the archive's own, so nothing but the
// archive is offered): a copy run from its build folder, and an installed copy
// given a package whose signature does not verify. The update window says why
// in words, its open button shows the kept package's folder (a notice gives its
// path when nothing opens it) and gives the main window back for good: nothing
// there promises a restart.
TEST(KXSettingUpadateView, AnUpdateThisCopyCannotInstallSaysWhyAndShowsThePackage) {
    defaults().setValue(KXDefaultsKey::appVersion, "1.0.0");
    defaults().setValue(KXDefaultsKey::install, "yes");
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    ASSERT_FALSE(testing_support::installStandardCatalogue().isEmpty());
    const QList<StandinPackages::PackageFile> tree{{"bin/velvo", "#!/bin/sh\necho new\n", 0100755}};
    const struct {
        const char* name;
        bool installed;
        QByteArray seed;
        QString version;  // each case an offer of its own
        QString why;
    } cases[] = {
        {"run from its build folder", false, testing_support::InstalledPrefix::buildKeySeed(), "2.0.0",
         QStringLiteral("当前程序不是安装版，无法自动更新")},
        {"installed, signed by another key", true, QByteArray(32, 'k'), "2.0.1",
         QStringLiteral("安装包签名校验未通过，无法自动更新")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KXGlobalDataBase::sharedKXGlobalDataBase().setIsLoadNewApplicationFail(false);
        KXGlobalDataBase::sharedKXGlobalDataBase().setIsShowUpdateAlertView(false);
        std::optional<testing_support::InstalledPrefix> prefix;
        if (c.installed)
            prefix.emplace();
        else
            KXInstallAndLaunchTask::sharedKXInstallAndLaunchTask().setRunningProgram(
                QCoreApplication::applicationFilePath());
        const QString zip = StandinPackages::publish(
            standin.server(), "update/velvo-" + c.version + ".zip",
            StandinPackages::zipBytes(StandinPackages::signedTree(tree, c.seed, "velvo-" + c.version)));
        CheckedUpdate checked;
        ASSERT_NO_FATAL_FAILURE(checkForUpdateFromPreferences(standin.server(), c.version, 1, zip, &checked));
        QPointer<KXHomeWindow> window = checked.window;
        QPointer<KXUPDateCenterWC> update = checked.update;
        QPointer<KXUPDateCenterVC> vc = checked.vc;
        EXPECT_TRUE(vc->sucesslabel()->isVisible());
        EXPECT_EQ(vc->sucesslabel()->text(), c.why);
        const QString kept = KXPaths::fontsDownloadDir() + "/velvo-update.zip";
        ASSERT_TRUE(QFileInfo(kept).isFile());

        FakeDesktopOpener opener(3);  // xdg-open: no program for it
        vc->openBtn()->click();
        auto* why = vc->findChild<KXBaseAlertCheckView*>();
        ASSERT_TRUE(why);
        EXPECT_EQ(why->contentLabel()->text(), c.why);
        EXPECT_EQ(why->contentLabel2()->text(), QStringLiteral("安装包已下载到：") + kept);
        why->checkBtn()->click();

        // The package's folder is handed to the desktop; nothing opens it here.
        const QString folder = QFileInfo(kept).absolutePath();
        ASSERT_TRUE(waitUntil([&] {
            return opener.addresses() ==
                   QStringList{QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded)};
        }));
        ASSERT_TRUE(waitUntil([&] { return window->isVisible(); }));
        EXPECT_TRUE(waitUntil([&] { return update.isNull() || !update->isVisible(); }));
        KXBaseAlertCheckView* unopened = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            unopened = window->findChild<KXBaseAlertCheckView*>("unopenedNotice");
            return unopened && unopened->isVisible();
        }));
        EXPECT_EQ(unopened->contentLabel()->text(), QStringLiteral("没有可打开此文件夹的程序，请复制路径"));
        EXPECT_EQ(unopened->contentLabel2()->text(), folder);
        unopened->checkBtn()->click();
        // The main window appeared again (the notice above came after): nothing promises a restart.
        for (auto* notice : window->findChildren<KXBaseAlertCheckView*>())
            EXPECT_FALSE(notice->isVisible()) << notice->contentLabel()->text().toStdString();
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(qobject_cast<KXUPDateCenterWC*>(w) && w->isVisible()) << "an update window again";
        EXPECT_TRUE(window->isVisible());
        AppDelegate::sharedAppDelegate()->setShowWindow(nullptr);
        delete window;
        KXInstallAndLaunchTask::sharedKXInstallAndLaunchTask().setRunningProgram({});
    }
}

// The package of an update that is installed by hand (a .deb offer) goes to
// the desktop as it is: when nothing opens it, the notice over the main window
// calls it a file and gives its path.
TEST(KXSettingUpadateView, APackageNothingOpensIsNamedAFile) {
    defaults().setValue(KXDefaultsKey::appVersion, "1.0.0");
    defaults().setValue(KXDefaultsKey::install, "yes");
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    ASSERT_FALSE(testing_support::installStandardCatalogue().isEmpty());
    KXGlobalDataBase::sharedKXGlobalDataBase().setIsLoadNewApplicationFail(false);
    const QString deb =
        StandinPackages::publish(standin.server(), "update/velvo_2.0.0_amd64.deb", QByteArray(2000, 'd'));
    CheckedUpdate checked;
    ASSERT_NO_FATAL_FAILURE(checkForUpdateFromPreferences(standin.server(), "2.0.0", 0, deb, &checked));
    QPointer<KXHomeWindow> window = checked.window;
    QPointer<KXUPDateCenterVC> vc = checked.vc;
    const QString kept = KXPaths::fontsDownloadDir() + "/velvo-update.deb";
    ASSERT_TRUE(QFileInfo(kept).isFile());

    FakeDesktopOpener opener(3);  // xdg-open: no program for it
    vc->openBtn()->click();
    ASSERT_TRUE(waitUntil([&] {
        return opener.addresses() == QStringList{QUrl::fromLocalFile(kept).toString(QUrl::FullyEncoded)};
    }));
    ASSERT_TRUE(waitUntil([&] { return window->isVisible(); }));
    KXBaseAlertCheckView* unopened = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        unopened = window->findChild<KXBaseAlertCheckView*>("unopenedNotice");
        return unopened && unopened->isVisible();
    }));
    EXPECT_EQ(unopened->contentLabel()->text(), QStringLiteral("没有可打开此文件的程序，请复制路径"));
    EXPECT_EQ(unopened->contentLabel2()->text(), kept);
    EXPECT_TRUE(textFits(unopened->contentLabel()));
    testing_support::screenshot(window, QStringLiteral("preferences-unopened-package"));
    AppDelegate::sharedAppDelegate()->setShowWindow(nullptr);
    delete window;
}

// ------------------------------------------------------------ screenshots

class PreferencesScreenshotTest : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override { KXThemeManager::themeManager().setIsNight(GetParam()); }  // true: day look
    void TearDown() override { KXThemeManager::themeManager().setIsNight(true); }
    QString name(const char* what) const {
        return QStringLiteral("%1-%2").arg(what, GetParam() ? "day" : "night");
    }
};

TEST_P(PreferencesScreenshotTest, PreferencesPage) {
    defaults().setValue(KXDefaultsKey::bigFontsSet, "1");
    defaults().setValue(KXDefaultsKey::GB12345Fonts, "0");
    defaults().setValue(KXDefaultsKey::appVersion, "1.0.0");
    UpdateViewHost host;
    KXSettingUpadateView* page = host.page();
    testing_support::spin(50);
    const QImage shot = testing_support::screenshot(&host.window, name("preferences"));
    ASSERT_FALSE(shot.isNull());
    auto at = [&](QWidget* w, QPoint p) { return w->mapTo(&host.window, p); };
    EXPECT_TRUE(pixelIs(shot, {5, 60}, QColor(245, 245, 245)));
    EXPECT_TRUE(pixelIs(shot, at(page->topBgView(), {200, 5}), Qt::white));
    EXPECT_TRUE(pixelIs(shot, at(page->secBgView(), {10, 58}), Qt::white));
    EXPECT_TRUE(pixelIs(shot, at(page->switchBtn(), {4, 12}), QColor(255, 224, 43))) << "GBK on";
    EXPECT_TRUE(pixelIs(shot, at(page->switchBtn(), {20, 7}), Qt::white)) << "its knob right";
    EXPECT_TRUE(pixelIs(shot, at(page->gb90SwitchBtn(), {24, 12}), QColor(102, 102, 102))) << "GB12345 off";
    EXPECT_TRUE(pixelIs(shot, at(page->gb90SwitchBtn(), {7, 7}), Qt::white)) << "its knob left";
    EXPECT_TRUE(pixelIs(shot, at(page->checkUpdateBtn(), {44, 0}), QColor(216, 216, 216), 30)) << "border";
}

TEST_P(PreferencesScreenshotTest, OlderSettingsPanel) {
    defaults().setValue(KXDefaultsKey::bigFontsSet, "1");
    UpdateViewHost host;
    auto* panel = new KXAppSettingView(&host.window);
    Layout::pinEdges(panel);
    panel->show();
    testing_support::spin(50);
    const QImage shot = testing_support::screenshot(&host.window, name("older-settings"));
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(pixelIs(shot, {5, 5}, QColor(102, 102, 102), 4)) << "white under black at 0.6";
    auto at = [&](QWidget* w, QPoint p) { return w->mapTo(&host.window, p); };
    EXPECT_TRUE(pixelIs(shot, at(panel->topBgView(), {100, 10}), QColor(252, 252, 252)));
    EXPECT_TRUE(pixelIs(shot, at(panel->switchBtn(), {4, 12}), QColor(49, 123, 255)));
    EXPECT_TRUE(pixelIs(shot, at(panel->seePathBtn(), {70, 0}), QColor(53, 125, 255), 40));
}

INSTANTIATE_TEST_SUITE_P(DayAndNight, PreferencesScreenshotTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Day" : "Night";
                         });
