// The window connected to its services: the website hand-over and the cart
// notifications reach the background services through the real controller,
// the update notification opens the update window, the preferences entry
// opens the preferences page, and the migration overlay comes up with the window.

#include "HomeWindowTestSupport.h"

#include "Home/HomeWindow/KXHomeBackgroundAdapter.h"
#include "Home/HomeWindow/KXHomeServicesSetup.h"
#include "Home/HomeWindow/KXHomeWindow.h"
#include "Home/Preferences/KXDataMoveView.h"
#include "Home/Preferences/KXSettingUpadateView.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "ServiceCore/DataMove/KXDataMover.h"
#include "UPDateAPP/KXUPDateCenterVC.h"
#include "UPDateAPP/KXUPDateCenterWC.h"
#include "Widgets/Alerts/KXBaseAlertChooseView.h"
#include "Widgets/Alerts/KXBaseAlertSheet.h"
#include "standin/StandinPackages.h"
#include "support/TestScreenshot.h"

#include <QLabel>
#include <QTextDocument>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Id = KXHomePageIdentifier;

namespace {

// Walks the application's top-level widgets, which include hidden ones, so TearDown also finds an
// update window that a test has hidden. The list is a snapshot: a window made or deleted
// afterwards does not change it.
QList<KXUPDateCenterWC*> updateWindows() {
    QList<KXUPDateCenterWC*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* u = qobject_cast<KXUPDateCenterWC*>(w)) found << u;
    return found;
}

}  // namespace

// Fixture for tests on the real window: SetUp registers the pages and installs the services, and
// each test then signs in or stores its state before it calls openWindow, because the window picks
// these up as it loads. Until openWindow has run, window is null and home does not point into a
// window.
class HomeServicesTest : public HomeWindowTest {
  protected:
    void SetUp() override {
        HomeWindowTest::SetUp();
        registerAllPages();
        registerPage(QStringLiteral("KXFontsSaleList"));
        installHomeWindowServices();
    }
    // The windows go first, while pages, services and server still stand, then the base fixture,
    // and the hooks last. The hooks and the browser type live in process-wide objects, so whatever
    // stayed in them would reach the next test. Deleting window is a no-op when it was never
    // opened or is already gone, since the QPointer then holds null.
    void TearDown() override {
        delete window;
        for (KXUPDateCenterWC* u : updateWindows()) delete u;
        HomeWindowTest::TearDown();
        KXHomeWindowHooks& h = KXHomeWindowHooks::shared();
        // Each chain empties its rightmost hook and passes that empty value leftwards, so hooks
        // may share a chain only if their types can be assigned to one another.
        h.webBrowserhandel = h.downloadWebFontsList = h.checkIfNeedUpdateVersionEveryHour = {};
        h.showUpdateAlertView = h.checkStartRefreshTime = h.upDateCloudFontA = h.upDateBuyCartState = {};
        h.showAppUpdateWindow = {};
        h.upDateAppNoti = h.cellBuyCartsClick = h.buyCartsGoToOrder = {};
        KXGlobalDataBase::sharedKXGlobalDataBase().setBrowserType(0);
    }
    // Shows the window and takes home from it, so both stand for the same program window; the
    // window owns the controller, and a test deletes neither.
    KXHomeViewController* openWindow() {
        window = new KXHomeWindow();
        window->show();
        home = window->contentViewController();
        return home;
    }
    QPointer<KXHomeWindow> window;
};

// Creation is checked from two sides: the adapter is counted among the controller's children,
// where a second one would show up, and the static lookup must return that same object.
TEST_F(HomeServicesTest, TheServicesAreMadeOnceAsTheViewLoads) {
    openWindow();
    const auto adapters = home->findChildren<KXHomeBackgroundAdapter*>();
    ASSERT_EQ(adapters.size(), 1);
    EXPECT_EQ(KXHomeBackgroundAdapter::of(home), adapters.first());
    EXPECT_EQ(adapters.first()->homeView(), home.data());
    // The order notifications have one observer: the controller, which hands them on.
    EXPECT_EQ(KXNotificationCenter::defaultCenter().observerCount(QStringLiteral("buyCartsGoToOrder")), 1);
    EXPECT_EQ(KXNotificationCenter::defaultCenter().observerCount(QStringLiteral("cellBuyCartsClick")), 1);
}

TEST_F(HomeServicesTest, AWebsiteHandOverThroughTheWindowSwitchesToTheMemberFonts) {
    signIn(1);  // the stored token signs in again
    openWindow();
    // Guards the wait below: were the member fonts already selected, it could succeed without any
    // hand-over.
    ASSERT_NE(selected(), Id::memberFonts);
    KXGlobalDataBase::sharedKXGlobalDataBase().setBrowserType(5);
    // Goes from a plain QWidget pointer across to the interface, as a caller would that knows
    // nothing of the window's class. The cast succeeds only because the window itself implements
    // the hand-over interface.
    dynamic_cast<KXBrowserHandoverTarget*>(static_cast<QWidget*>(window.data()))->webBrowserhandel();
    // Consumed at once; the switch follows the service's sign-in answer.
    EXPECT_EQ(KXGlobalDataBase::sharedKXGlobalDataBase().browserType(), 0u);
    ASSERT_TRUE(waitUntil([this] { return topIdentifier() == Id::memberFonts; }));
}

// No sign-in precedes openWindow here, so the hand-over cannot go through and puts an alert on top
// instead. The alert must cover the whole of home, or the page beneath could still be used around
// its edges.
TEST_F(HomeServicesTest, ASignedOutHandOverAsksForTheLoginOverTheWindow) {
    openWindow();
    KXGlobalDataBase::sharedKXGlobalDataBase().setBrowserType(1);
    window->webBrowserhandel();
    QWidget* top = home->topmostView();
    ASSERT_NE(top, nullptr);
    // inherits compares the class name as text through Qt's meta-object, so the test needs no
    // header of that class.
    EXPECT_TRUE(top->inherits("KXBaseAlertCheckView"));
    EXPECT_EQ(top->geometry(), home->rect());
}

TEST_F(HomeServicesTest, RepeatedHandOverLinksShowOneSheetAtATime) {
    openWindow();
    auto sheets = [this] { return home->findChildren<KXBaseAlertSheet*>().size(); };
    // The sequence covers a link repeated (1, 1 and 2, 2) and a change in both directions (1 to 2,
    // 2 to 1).
    for (quint64 kind : {1, 1, 2, 2, 1}) {
        KXGlobalDataBase::sharedKXGlobalDataBase().setBrowserType(kind);
        window->webBrowserhandel();
        // A sheet closed with deleteLater stays a child of home until its deferred delete runs;
        // sending those events now keeps it out of the count.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(sheets(), 1) << "after kind " << kind;
        if (auto* choose = home->findChild<KXBaseAlertChooseView*>()) {
            // The other account's question is shown whole.
            QLabel* question = choose->contentLabel();
            // Measures how tall the question becomes when wrapped at the label's width in the
            // label's font. The margin is set to 0 because a QTextDocument otherwise adds its own
            // around the text and the height would come out too large.
            QTextDocument doc;
            doc.setDefaultFont(question->font());
            doc.setDocumentMargin(0);
            doc.setPlainText(question->text());
            doc.setTextWidth(question->contentsRect().width());
            EXPECT_LE(doc.size().height(), question->contentsRect().height());
            testing_support::screenshot(window, "handover-other-account");
        }
    }
    // The latest link's question is the one shown.
    EXPECT_TRUE(home->topmostView()->inherits("KXBaseAlertCheckView"));
}

// The cart page is put in place first, so that there is something to replace; the order
// notification must then bring the personal centre and take the cart away.
TEST_F(HomeServicesTest, TheGoToOrderNotificationReplacesTheCartOnce) {
    signIn(1);
    openWindow();
    ASSERT_TRUE(home->addPage(QStringLiteral("KXFontsSaleList"), true));
    KXNotificationCenter::defaultCenter().post(QStringLiteral("buyCartsGoToOrder"));
    ASSERT_TRUE(waitUntil([this] { return topIdentifier() == Id::personalCenter; }));
    EXPECT_EQ(KXHomeViewController::currentPageCode(), KXHomeViewController::kPersonalCentrePageCode);
    // Counts over all subviews rather than looking at the top page, because a second personal
    // centre or a cart left underneath would not be seen from the top.
    int centres = 0, carts = 0;
    for (QWidget* w : home->subviews()) {
        centres += KXHomePageRegistry::identifierOf(w) == Id::personalCenter;
        carts += KXHomePageRegistry::identifierOf(w) == QStringLiteral("KXFontsSaleList");
    }
    EXPECT_EQ(centres, 1);
    EXPECT_EQ(carts, 0);
}

// Uses Qt's stack of override cursors as a counter. The stack is emptied before the post, since a
// cursor left from earlier would end the wait too soon and be counted as a handling.
TEST_F(HomeServicesTest, TheCartClickIsHandledOnce) {
    signIn(1);
    openWindow();
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    KXNotificationCenter::defaultCenter().post(QStringLiteral("cellBuyCartsClick"));
    ASSERT_TRUE(waitUntil([] { return QApplication::overrideCursor() != nullptr; }));
    testing_support::timersStartedBeforeFired(0);  // a second handling would be posted with the first
    // Each handling pushes the busy cursor once.
    int pushed = 0;
    // Each restore takes one cursor off the stack, so the number of rounds equals the number of
    // pushes; the loop also leaves the stack empty for later tests.
    while (QApplication::overrideCursor()) {
        QApplication::restoreOverrideCursor();
        ++pushed;
    }
    EXPECT_EQ(pushed, 1);
}

TEST_F(HomeServicesTest, TheUpdateNotificationOpensOneUpdateWindowWithTheRecord) {
    // A slow package keeps the first window's update going while the second notice comes.
    const QString url =
        StandinPackages::publish(standin.server(), "velvo_9.9.9_amd64.deb", QByteArray(400000, 'd'), 40000);
    // The address goes into both the shared version record and the stored defaults before the
    // window opens. Both outlive a test, so values left by an earlier one are overwritten or
    // removed here.
    KXGlobalDataBase::sharedKXGlobalDataBase().setVersionInfoDic({{"version", "9.9.9"}, {"download", url}});
    KXGlobalDataBase::sharedKXGlobalDataBase().setSwitch_type(0);
    UserDefaults::standard().setValue(KXDefaultsKey::downLoadUrl, url);
    UserDefaults::standard().remove(KXDefaultsKey::downLoadPackageString);
    openWindow();
    // Carries no download address: that is found only in the shared state set above.
    const QVariantMap record{{"version", "9.9.9"}, {"content", "新版本"}};
    KXNotificationCenter::defaultCenter().post(QStringLiteral("updateappnoti"), nullptr, record);
    ASSERT_TRUE(
        waitUntil([] { return updateWindows().size() == 1 && updateWindows().first()->isVisible(); }));
    EXPECT_EQ(updateWindows().first()->contentViewController()->info().value("version").toString(), "9.9.9");
    // A second notice brings the same window forward.
    QPointer<KXUPDateCenterWC> first = updateWindows().first();
    KXNotificationCenter::defaultCenter().post(QStringLiteral("updateappnoti"), nullptr, record);
    testing_support::timersStartedBeforeFired(0);  // a window of the second notice would be made by then
    ASSERT_TRUE(first) << "the first window is still at its download";
    // Compares the pointer, not just the count, so a first window swapped for a new one would fail
    // as well.
    EXPECT_EQ(updateWindows(), QList<KXUPDateCenterWC*>{first.data()});
    EXPECT_TRUE(first->isVisible());
}

TEST_F(HomeServicesTest, TheUpdateWindowTakesThePlaceOfTheMainWindowUntilItCloses) {
    openWindow();
    home->showAppUpdateWindow();
    ASSERT_EQ(updateWindows().size(), 1);
    KXUPDateCenterWC* update = updateWindows().first();
    EXPECT_TRUE(update->isVisible());
    EXPECT_FALSE(window->isVisible());
    // Hiding is enough to bring the main window back, and it happens within the call: nothing here
    // runs the event loop before the next check.
    update->hide();
    EXPECT_TRUE(window->isVisible());
}

TEST_F(HomeServicesTest, ThePreferencesEntryAndNotificationOpenThePreferencesPage) {
    openWindow();
    ASSERT_TRUE(home->entry(Id::settings)->isEnabled());
    home->tabViewTouched(home->entry(Id::settings));
    ASSERT_TRUE(home->topmostView()->inherits("KXSettingUpadateView"));
    EXPECT_EQ(home->topmostView()->geometry(), home->rect());
    EXPECT_EQ(KXHomeViewController::currentPageCode(), KXHomeViewController::kSettingsPageCode);
    // Takes the first page away, so that the wait below can only be met by a page the notification
    // opened.
    delete home->topmostView();

    KXNotificationCenter::defaultCenter().post(KXAddAppSettingViewNotification);
    ASSERT_TRUE(waitUntil([this] { return home->topmostView()->inherits("KXSettingUpadateView"); }));
}

// The stored flag is removed first, because the migration runs only as long as it is not marked as
// done.
TEST_F(HomeServicesTest, TheMigrationOverlayComesUpOnceWithTheWindow) {
    UserDefaults::standard().remove(KXDefaultsKey::datemove);
    const QString old = KXDataMover::oldUserFile();
    // QFile::open makes no directories, so the path has to exist before the file is written.
    QDir().mkpath(QFileInfo(old).absolutePath());
    {
        // A previous client's user: the overlay stays while its slow sign-in runs.
        QFile f(old);
        // The file lives in its own block: leaving it closes and flushes the file before
        // openWindow can read it.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(R"({"user": "demo", "pass": "demo1234"})").toBase64());
    }
    // Scripted before the window opens, because the sign-in starts with it; the delay keeps the
    // overlay in place long enough to be counted twice.
    standin->scriptAnswer("login", StandinReply::delayed(8000), StandinServer::Times::Always);
    openWindow();
    ASSERT_TRUE(waitUntil([this] { return home->findChildren<KXDataMoveView*>().size() == 1; }));
    // The flag is already stored while the overlay is still up, not when the migration ends; that
    // is what keeps a second show from starting another.
    EXPECT_EQ(UserDefaults::standard().string(KXDefaultsKey::datemove), QStringLiteral("YES"));
    // Out of sight and back: checked once only.
    window->showMinimized();
    window->showNormal();
    testing_support::timersStartedBeforeFired(0);  // what the show posted has run
    EXPECT_EQ(home->findChildren<KXDataMoveView*>().size(), 1);
    // Otherwise a later test would find a previous user and start a migration of its own.
    QFile::remove(old);
    // The sign-in ends here: announced after the test, it would sign a later test's user in.
    const QPointer<KXDataMoveView> overlay = home->findChild<KXDataMoveView*>();
    EXPECT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return overlay.isNull();
    }));
}
