// The update window's four courses against packages the stand-in serves
// (real zips, signed with the test key, installed into a temporary prefix),
// the disk-image fallback after a failed install, the failures that end the
// update, the new-version prompt, and screenshots day and night.

#include "App/KXAppVersionCheck.h"
#include "App/KXAppWindowFactory.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Paths/KXPaths.h"
#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "ServiceCore/NetCore/KXDownloadFolder.h"
#include "UPDateAPP/KXOutlineButton.h"
#include "UPDateAPP/KXUPDateAPPView.h"
#include "UPDateAPP/KXUPDateCenterVC.h"
#include "UPDateAPP/KXUPDateCenterWC.h"
#include "UPDateAPP/KXUpdateCenterWindows.h"
#include "UPDateAPP/KXUpdateGradientView.h"
#include "UPDateAPP/KXUpdateVersionCheck.h"
#include "UpdateTestSupport.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Alerts/KXBaseAlertCheckView.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Toast/KXToast.h"
#include "support/LaterMarkers.h"
#include "support/ShownToast.h"
#include "support/TestScreenshot.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextEdit>
#include <optional>

using namespace update_test;
using namespace StandinPackages;

namespace {

// Defaults keys of the unpacked program's folder and of the downloaded package. Tests write a path
// under them to make a window find something on disk, and read kPackage back to learn where a
// download was put.
const QString kUnzipped = KXDefaultsKey::downLoadunzipPackageString;
const QString kPackage = KXDefaultsKey::downLoadPackageString;

// Every distinct fill width the window showed until done() held.
QList<int> widthsUntil(KXUPDateCenterVC* vc, const std::function<bool()>& done, bool* reached,
                       int timeoutMs = 30000) {
    // Only a repeat of the last width is dropped, so a bar that shows 0, 60, 60, 0 gives 0, 60, 0:
    // a bar that falls back stays visible in the list. Widths are sampled at each poll, so one
    // that comes and goes between two polls is not recorded.
    QList<int> widths;
    *reached = waitUntil(
        [&] {
            // The width is taken before done() is asked, so the poll that ends the wait also
            // leaves its width in the list.
            const int w = vc->progressWidth();
            if (widths.isEmpty() || widths.last() != w) widths.append(w);
            return done();
        },
        timeoutMs);
    // One more sample after the wait: the step that made done() true may have moved the bar since
    // the last reading. It also keeps the list from being empty, which callers rely on when they
    // read widths.last().
    const int w = vc->progressWidth();
    if (widths.isEmpty() || widths.last() != w) widths.append(w);
    return widths;
}

// Both bounds are excluded: with low 0 and high 540 a width of 0 or 540 does not count, but 60
// does. Tests use this to tell a bar caught part-way from one at rest at either end.
bool anyBetween(const QList<int>& widths, int low, int high) {
    return std::any_of(widths.begin(), widths.end(), [&](int w) { return w > low && w < high; });
}

// Passed by name as the condition of waits for the relaunch. The flag lives in a shared object, so
// a test that waits for a second relaunch must set it back to false first, or the wait ends at
// once.
bool isReopen() {
    return KXGlobalDataBase::sharedKXGlobalDataBase().isReopen();
}

// Fixture for tests that need a server, an installed program and a record of what the update did.
// Its members are built before SetUp runs, so the server is already up and the counters already
// listen when the stored state is cleaned. Each test gets new members, so download counts start
// from zero, while defaults and shared objects outlive the test and are reset by hand.
class UpdateWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        asANewProcessWithoutAnOffer();
        ASSERT_TRUE(standin.isRunning());
        // Short toasts keep one test's message from reaching into the next. The values are static,
        // so setting them here for each test also undoes the longer showing time that the test of
        // failing updates asks for.
        KXToast::setDurations(10, 50);
    }
    StandinServer& server() { return standin.server(); }
    // The body is one repeated letter, so a test can prove which package was kept, and that it is
    // complete, by comparing the file with the same number of 'd' bytes. The name stays the same
    // on each call, so downloadCount() for it adds up over the whole test.
    QString debUrl(int bytes = 2000, int rate = 0, int status = 200) {
        return serve(server(), "velvo_2.0.0_amd64.deb", QByteArray(bytes, 'd'), rate, status);
    }

    ScopedStandin standin;
    RunningProgram program;
    // Counts the notices that an update has ended without success. A refused install followed by a
    // working package leaves it at 0; loops over several cases set it back themselves.
    Counter failed{KXDownloadUpgradePackageFailedNotification};
    // Holds, in order, the addresses handed to the desktop. Tests compare the whole list where a
    // second opening would be an error.
    OpenedFiles opened;
};

}  // namespace

TEST(KXUpdateWindowFactory, TheShellsUpdateWindowIsTheUpdateCenter) {
    // The factory hands back a plain QWidget, so the cast below is what proves which window the
    // shell gets; the checks after it would dereference null without the assertion.
    std::unique_ptr<QWidget> window(KXPlaceholderWindowFactory().createUpdateWindow());
    auto* update = qobject_cast<KXUpdateCenterWindows*>(window.get());
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(update->size(), QSize(600, 410));
    EXPECT_TRUE(update->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(update->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(update->windowFlags() & Qt::WindowMaximizeButtonHint);

    KXUPDateCenterWC later;
    EXPECT_TRUE(later.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(KXGlobalDataBase::sharedKXGlobalDataBase().currentModule(), QStringLiteral("更新错误"));
    // setInfo takes the same "version" and "content" keys that the new-version prompt sends with
    // its request to open the window.
    later.setInfo({{"version", "3.1.0"}, {"content", "notes"}});
    EXPECT_EQ(later.contentViewController()->loadingLabel()->text(), "3.1.0");
    EXPECT_EQ(later.contentViewController()->contentView()->toPlainText(), "notes");
}

TEST_F(UpdateWindowTest, ZipFreshFollowsTheTransferThenUnpacksInstallsAndRelaunches) {
    // A large program sent at a limited rate gives the polls time to see the bar part-way. With an
    // instant transfer the check for a width between 0 and 540 would hang on luck.
    const QString zipUrl = serve(server(), "velvo-2.0.0.zip",
                                 zipBytes(signedTree(programTree(300000), kTestSeed, "velvo-2.0.0")), 500000);
    offer(true, zipUrl, debUrl());
    KXUpdateCenterWindows window;
    window.show();
    KXUPDateCenterVC* vc = window.contentViewController();
    EXPECT_EQ(vc->loadingLabel()->text(), "2.0.0");
    EXPECT_TRUE(vc->contentView()->toPlainText().contains(QStringLiteral("修复了若干问题")));
    EXPECT_FALSE(vc->openBtn()->isVisible());

    bool relaunched = false;
    const QList<int> widths = widthsUntil(vc, isReopen, &relaunched);
    ASSERT_TRUE(relaunched) << "widths seen: " << QDebug::toString(widths).toStdString();
    // The transfer moves the bar in steps up to nine tenths; unpacking fills it.
    EXPECT_TRUE(anyBetween(widths, 0, 540)) << QDebug::toString(widths).toStdString();
    // Nine tenths of the 600 wide window is 540. As the bounds are excluded, resting at 540 and
    // then at 840 passes, but any width between them fails: the bar must jump from the end of the
    // transfer to full. 840 is wider than the window, so the fill covers the whole visible track.
    EXPECT_FALSE(anyBetween(widths, 540, 840)) << QDebug::toString(widths).toStdString();
    EXPECT_EQ(widths.last(), 840);
    EXPECT_TRUE(program.isNew());
    // This also holds when the key has been cleared, since an empty path names no existing file.
    EXPECT_FALSE(QFileInfo::exists(UserDefaults::standard().string(kPackage))) << "the archive is deleted";
    EXPECT_TRUE(QFileInfo::exists(KXInstallAndLaunchTask::handOverFile()));
    EXPECT_TRUE(KXUserCenterConfig::sharedKXUserCenterConfig().isAutologin());
    EXPECT_EQ(KXGlobalDataBase::sharedKXGlobalDataBase().error_tag(), QStringLiteral("下载更新"));
    EXPECT_EQ(failed.count, 0);
}

TEST_F(UpdateWindowTest, TheStandinsSignedOfferOfAnInstalledTreeIsInstalledEndToEnd) {
    // What a tester does by hand: a key file, a program tree, the stand-in's offer.
    QTemporaryDir dir;
    const QString pem = dir.filePath("update-test.pem");
    writeFile(pem, privateKeyPem(kTestSeed));
    const QString tree = dir.filePath("lib/velvo/2.0.0");
    // The tree is written without a signature; offerSignedUpdate gets the key file along with the
    // folder, so the signature the install accepts comes from that step.
    unpackedTree(tree, programTree());
    QString error;
    ASSERT_TRUE(offerSignedUpdate(server(), tree, pem, "2.0.0", &error)) << error.toStdString();

    // The stored version must be lower than the offered 2.0.0, or the check would have no reason
    // to answer Newer. This test goes through the real check instead of offer(), so the window
    // works from what the check stored.
    UserDefaults::standard().setValue(KXDefaultsKey::appVersion, "1.0.0");
    // The check answers later, through the callback. An empty optional tells "no answer yet" apart
    // from every outcome, including one that would fail the next assertion.
    std::optional<KXUpdateVersionCheck::Outcome> outcome;
    KXUpdateVersionCheck::check([&](KXUpdateVersionCheck::Outcome o) { outcome = o; });
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    ASSERT_EQ(*outcome, KXUpdateVersionCheck::Outcome::Newer);
    KXUpdateCenterWindows window;
    window.show();
    ASSERT_TRUE(waitUntil(isReopen, 30000));
    EXPECT_TRUE(program.isNew());
    EXPECT_EQ(failed.count, 0);
}

TEST_F(UpdateWindowTest, ZipOnDiskRunsTheSimulatedProgressAndInstallsWithoutDownloading) {
    const QString tree = KXPaths::fontsDownloadDir() + "/Package2.0.0/velvo-2.0.0";
    // The zips put their files under a leading folder name; here that argument is empty because
    // `tree` is already the program's folder.
    unpackedTree(tree, signedTree(programTree(), kTestSeed, {}));
    UserDefaults::standard().setValue(kUnzipped, tree);
    // The archive's address is offered but no content is served for it: the window has to use the
    // folder on disk, and the count at the end shows that it did not ask.
    offer(true, server().downloadUrl("velvo-2.0.0.zip"), debUrl());
    KXUpdateCenterWindows window;
    window.show();
    bool relaunched = false;
    const QList<int> widths = widthsUntil(window.contentViewController(), isReopen, &relaunched);
    ASSERT_TRUE(relaunched);
    // The simulated bar moves by tenths of 600, or 60 at a time. It starts at one tenth and nine
    // steps bring it to ten: two tenths show as 120, six as 360 and ten as 600. Samples near the
    // start, middle and end show that it really ran.
    EXPECT_TRUE(widths.contains(120) && widths.contains(360) && widths.contains(600))
        << QDebug::toString(widths).toStdString();
    EXPECT_EQ(KXUPDateCenterVC::simulatedProgressTenths(), 10) << "nine steps from one tenth";
    EXPECT_TRUE(program.isNew());
    EXPECT_EQ(server().downloadCount("velvo-2.0.0.zip"), 0);
}

TEST_F(UpdateWindowTest, PackageFreshShowsTheOpenButtonWhichHandsThePackageToTheDesktop) {
    // The limited rate again leaves time to see the bar part-way. There is nothing to unpack on
    // this route, so the check below uses the full 600 as its upper bound, not 540.
    offer(false, QString(), debUrl(200000, 400000));
    KXUpdateCenterWindows window;
    window.show();
    KXUPDateCenterVC* vc = window.contentViewController();
    bool ready = false;
    const QList<int> widths = widthsUntil(
        vc, [&] { return vc->openBtn()->isVisible(); }, &ready);
    ASSERT_TRUE(ready);
    EXPECT_TRUE(anyBetween(widths, 0, 600)) << QDebug::toString(widths).toStdString();
    EXPECT_FALSE(vc->sucesslabel()->isVisible());
    EXPECT_FALSE(vc->progressBg()->isVisible());
    // Read before the click, so that the address handed to the desktop is compared with what was
    // stored while the button was waiting.
    const QString package = UserDefaults::standard().string(kPackage);
    EXPECT_EQ(readFile(package), QByteArray(200000, 'd'));
    const QImage shot = testing_support::screenshot(&window, "update-window-ready");
    EXPECT_TRUE(pixelIs(shot, vc->openBtn()->mapTo(&window, QPoint(10, 18)), QColor(255, 217, 54)));

    vc->openBtn()->click();
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls.first(), QUrl::fromLocalFile(package));
    // Handing the package over ends the window's work: it closes, yet this counts neither as a
    // failure nor as a relaunch, as the user finishes the install outside the program.
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(failed.count, 0);
    EXPECT_FALSE(isReopen());
}

TEST_F(UpdateWindowTest, PackageOnDiskOpensAfterTheSimulatedProgressWhichBelongsToTheProcess) {
    const QString package = KXPaths::fontsDownloadDir() + "/velvo-update.deb";
    writeFile(package, "deb");
    UserDefaults::standard().setValue(kPackage, package);
    offer(false, QString(), debUrl());
    {
        KXUpdateCenterWindows window;
        window.show();
        // No click here: a package already on disk is handed over by itself once the simulated
        // progress is through, whereas a fresh download waits behind the open button.
        ASSERT_TRUE(waitUntil([&] { return !opened.urls.isEmpty(); }));
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(opened.urls.first(), QUrl::fromLocalFile(package));
        EXPECT_EQ(KXUPDateCenterVC::simulatedProgressTenths(), 10);
    }
    // A second run in the same process ends at its first step.
    KXUPDateCenterWC again;
    again.showCentred();
    ASSERT_TRUE(waitUntil([&] { return opened.urls.size() == 2; }));
    // The count of tenths is static and is not set back for a new window. The first run left it at
    // 10, so the second run's first step makes it 11, which is already past the end, and the
    // package is opened at once.
    EXPECT_EQ(KXUPDateCenterVC::simulatedProgressTenths(), 11);
    EXPECT_FALSE(again.isVisible());
    EXPECT_EQ(server().downloadCount("velvo_2.0.0_amd64.deb"), 0);
}

TEST_F(UpdateWindowTest, FailedInstallFallsBackToThePackageForTheRestOfTheProcess) {
    // Unsigned: unpacks, but the install refuses it.
    const QString zipUrl = serve(server(), "velvo-2.0.0.zip", zipBytes(programTree()));
    const QString deb = debUrl(3000);
    offer(true, zipUrl, deb);
    {
        KXUpdateCenterWindows window;
        window.show();
        KXUPDateCenterVC* vc = window.contentViewController();
        // The open button is the sign that the fallback is complete: the archive was fetched,
        // unpacked and refused, and then the package was downloaded, all in one window and without
        // the user doing anything.
        ASSERT_TRUE(waitUntil([&] { return vc->openBtn()->isVisible(); }));
        EXPECT_TRUE(KXGlobalDataBase::sharedKXGlobalDataBase().isLoadNewApplicationFail());
        // The stored address is now the package's, not the archive's, so it matches the file that
        // kPackage points to.
        EXPECT_EQ(UserDefaults::standard().string(KXDefaultsKey::downLoadUrl), deb);
        EXPECT_EQ(readFile(UserDefaults::standard().string(kPackage)), QByteArray(3000, 'd'));
        EXPECT_FALSE(program.isNew());
        vc->openBtn()->click();
        EXPECT_EQ(opened.urls.size(), 1);
        EXPECT_FALSE(window.isVisible());
    }
    // Later in the process a program ready on disk is not tried again.
    const QString tree = KXPaths::fontsDownloadDir() + "/Package2.0.0/signed";
    // This program is signed and would be installed if it were tried, as the test of the archive
    // on disk shows. That it stays out can therefore only come from the mark left by the first
    // failure.
    unpackedTree(tree, signedTree(programTree(), kTestSeed, {}));
    UserDefaults::standard().setValue(kUnzipped, tree);
    offer(true, zipUrl, deb);
    KXUpdateCenterWindows again;
    again.show();
    ASSERT_TRUE(waitUntil([&] { return again.contentViewController()->openBtn()->isVisible(); }));
    EXPECT_FALSE(program.isNew());
    EXPECT_FALSE(isReopen());
    // One fetch for each window: the second window downloads the package again instead of handing
    // over the copy from the first.
    EXPECT_EQ(server().downloadCount("velvo_2.0.0_amd64.deb"), 2);
    // A refused install is not a failed update as long as the package can still be offered.
    EXPECT_EQ(failed.count, 0);
}

// An offer whose program is not installed (unsigned here, as every program
// is to a build without an update key) falls back to its package, which is
// kept: the next start, after its cleaning, fetches and unpacks nothing and
// hands that package on; a new offer is fetched.
TEST_F(UpdateWindowTest, AnOfferThatFellBackIsFetchedAgainOnlyOnceItChanges) {
    // Builds the service's whole answer, envelope included. The switch type 1 goes with an archive
    // address; the offers of a package alone in the tests below use 0.
    const auto answerOf = [](const QString& version, const QString& zip, const QString& deb) {
        return StandinServer::envelope(QVariantMap{{"version", version},
                                                   {"content", "notes"},
                                                   {"switch_type", 1},
                                                   {"upgrade_url", zip},
                                                   {"download", deb}});
    };
    const QString zipUrl = serve(server(), "velvo-2.0.0.zip", zipBytes(programTree()));
    const QString deb = debUrl(3000);
    ASSERT_EQ(KXAppVersionCheck::applyVersionAnswer(answerOf("2.0.0", zipUrl, deb), "1.0.0"),
              KXAppVersionCheck::FirstWindow::Update);
    {
        // The window is destroyed without a click, so the package is kept but has not been handed
        // on. That is the state in which the next start has to find it.
        KXUpdateCenterWindows window;
        window.show();
        ASSERT_TRUE(waitUntil([&] { return window.contentViewController()->openBtn()->isVisible(); }));
    }
    ASSERT_EQ(server().downloadCount("velvo-2.0.0.zip"), 1);
    ASSERT_EQ(server().downloadCount("velvo_2.0.0_amd64.deb"), 1);

    // The next start.
    asANewProcess();
    ASSERT_EQ(KXAppVersionCheck::applyVersionAnswer(answerOf("2.0.0", zipUrl, deb), "1.0.0"),
              KXAppVersionCheck::FirstWindow::Update);
    {
        KXUpdateCenterWindows window;
        window.show();
        // Waiting for the opening itself, not for the button, shows that the kept package takes
        // the route of a package on disk. The size of 3000 identifies it as the one from the first
        // start.
        ASSERT_TRUE(waitUntil([&] { return !opened.urls.isEmpty(); }));
        EXPECT_EQ(readFile(opened.urls.first().toLocalFile()), QByteArray(3000, 'd'));
    }
    EXPECT_EQ(server().downloadCount("velvo-2.0.0.zip"), 1);
    EXPECT_EQ(server().downloadCount("velvo_2.0.0_amd64.deb"), 1);
    EXPECT_FALSE(program.isNew());

    // A new offer.
    const QString newer = serve(server(), "velvo-2.0.1.zip", zipBytes(programTree()));
    const QString newerDeb = serve(server(), "velvo_2.0.1_amd64.deb", QByteArray(2000, 'e'));
    // With the mark of a failed install still set, the new archive would be passed over for its
    // package and the count of 1 for it below could not be reached.
    KXGlobalDataBase::sharedKXGlobalDataBase().setIsLoadNewApplicationFail(false);
    ASSERT_EQ(KXAppVersionCheck::applyVersionAnswer(answerOf("2.0.1", newer, newerDeb), "1.0.0"),
              KXAppVersionCheck::FirstWindow::Update);
    KXUpdateCenterWindows window;
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.contentViewController()->openBtn()->isVisible(); }));
    // The newer archive is unsigned too, so this offer goes the full way again: one fetch of the
    // archive, a refusal, then one fetch of its package.
    EXPECT_EQ(server().downloadCount("velvo-2.0.1.zip"), 1);
    EXPECT_EQ(server().downloadCount("velvo_2.0.1_amd64.deb"), 1);
}

// A start as the program makes it up to its update window: the clean-ups of
// a new process, the version check of the service's record and the update
// window from the program's window factory (none when nothing is newer).
std::unique_ptr<QWidget> startWith(const QVariantMap& record) {
    asANewProcess();
    // The window takes no arguments and works from what applying the answer has stored, so the
    // answer must be applied before the window is created. Callers must allow for the null result;
    // contentOf() turns it into a null they can assert on.
    if (KXAppVersionCheck::applyVersionAnswer(StandinServer::envelope(record), "1.0.0") !=
        KXAppVersionCheck::FirstWindow::Update)
        return nullptr;
    std::unique_ptr<QWidget> window(KXPlaceholderWindowFactory().createUpdateWindow());
    window->show();
    return window;
}

// Null for a null window as well as for a window of another type, since qobject_cast passes null
// through. The content belongs to the window, so the pointer must not be used after the caller's
// unique_ptr lets go.
KXUPDateCenterVC* contentOf(const std::unique_ptr<QWidget>& window) {
    auto* update = qobject_cast<KXUpdateCenterWindows*>(window.get());
    return update ? update->contentViewController() : nullptr;
}

// The bare record, without the envelope, which startWith() adds. Tests can therefore still read
// single fields from it, such as the package address.
QVariantMap record(const QString& version, int switchType, const QString& upgrade, const QString& download) {
    return {{"version", version},
            {"content", "notes"},
            {"switch_type", switchType},
            {"upgrade_url", upgrade},
            {"download", download}};
}

// The package the service offers is kept in the program's own folder under the
// program's name and type: a file of the user's under any name an offer could
// make (the version text may carry a type of its own) stays as it is, and the
// desktop is handed the kept package of a known type and nothing else, at
// this start or the next.
TEST_F(UpdateWindowTest, ThePackageIsKeptUnderTheProgramsNameAndNothingElseIsEverOpened) {
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // Names a download could take if it were named after the offer: the version used as it stands
    // with its own type, the same with an archive's type added, and a plain version with a
    // package's type. Each must keep its content through all cases.
    const QStringList usersFiles = {downloads + "/velvo-2.0.2.desktop",
                                    downloads + "/velvo-2.0.2.desktop.zip", downloads + "/velvo-2.0.2.deb"};
    for (const QString& file : usersFiles) writeFile(file, "the user's own");
    const QString unsignedZip = serve(server(), "velvo-2.0.2.zip", zipBytes(programTree()));
    // A desktop entry names a command to run, so it is not a type of package. It must neither be
    // kept nor handed to the desktop at either start.
    const QString desktopEntry =
        serve(server(), "velvo-2.0.2.desktop", "[Desktop Entry]\nType=Application\nExec=touch /tmp/owned\n");
    const QString deb = debUrl(3000);
    // The two names a package may be kept under. Only the type varies; nothing of the offered
    // version or of the address goes into them.
    const QString keptZip = KXPaths::fontsDownloadDir() + "/velvo-update.zip";
    const QString keptDeb = KXPaths::fontsDownloadDir() + "/velvo-update.deb";

    const struct {
        const char* what;
        QVariantMap offer;
        QString storedPath;  // left by an earlier version of the program
        QString kept;        // "": the offer cannot go on
        QString fetched;
        // Fetches of `fetched` during the first start. It is 2 where one address serves both
        // routes: once as the archive, which is refused, and once more as the package. The second
        // start must add none if a package was kept.
        int fetchesAtFirstStart;
    } cases[] = {
        {.what = "one address for archive and package, the archive refused, a version with a type",
         .offer = record("2.0.2.desktop", 1, unsignedZip, unsignedZip),
         .kept = keptZip,
         .fetched = "velvo-2.0.2.zip",
         .fetchesAtFirstStart = 2},
        {.what = "a package of a desktop entry's type, a version with that type",
         .offer = record("2.0.2.desktop", 0, QString(), desktopEntry),
         .fetched = "velvo-2.0.2.desktop",
         .fetchesAtFirstStart = 1},
        {.what = "a path among the user's files stored by an earlier version",
         .offer = record("2.0.2", 0, QString(), deb),
         .storedPath = downloads + "/velvo-2.0.2.deb",
         .kept = keptDeb,
         .fetched = "velvo_2.0.0_amd64.deb",
         .fetchesAtFirstStart = 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UserDefaults& defaults = UserDefaults::standard();
        // Both the stored keys and the kept files have to go. Either one left from the case before
        // could stand in for a download that this case is meant to make.
        for (const QString& key : {KXDefaultsKey::downLoadUrl, kPackage, kUnzipped}) defaults.remove(key);
        QFile::remove(keptZip);
        QFile::remove(keptDeb);
        if (!c.storedPath.isEmpty()) {
            // The stored address equals the offered one, so by address alone the stored path would
            // pass for this offer's package. The one fetch expected at the first start, and the
            // kept path after it, show that the path is not taken over.
            defaults.setValue(KXDefaultsKey::downLoadUrl, c.offer.value("download"));
            defaults.setValue(kPackage, c.storedPath);
        }
        // The server counts over the whole test, so each case works with the difference from here.
        const int fetchedBefore = server().downloadCount(c.fetched);
        failed.count = 0;
        opened.urls.clear();

        {
            const auto window = startWith(c.offer);
            KXUPDateCenterVC* vc = contentOf(window);
            ASSERT_TRUE(vc);
            // Waits for either ending, so a case that ends the wrong way fails in the checks below
            // at once instead of running into the timeout.
            ASSERT_TRUE(waitUntil([&] { return vc->openBtn()->isVisible() || failed.count > 0; }, 30000));
            testing_support::poolWorkDone();
            testing_support::requestsSentSoFarAnswered();  // a second failure or fetch would have come
            EXPECT_EQ(vc->openBtn()->isVisible(), !c.kept.isEmpty());
            EXPECT_EQ(failed.count, c.kept.isEmpty() ? 1 : 0);
            EXPECT_EQ(UserDefaults::standard().string(kPackage), c.kept);
            EXPECT_EQ(server().downloadCount(c.fetched) - fetchedBefore, c.fetchesAtFirstStart);
            EXPECT_TRUE(opened.urls.isEmpty()) << "nothing opened before the user asks";
        }
        // The next start: the kept package is opened, and it alone.
        {
            const auto window = startWith(c.offer);
            ASSERT_TRUE(contentOf(window));
            if (c.kept.isEmpty()) {
                // The counter is not reset between the two starts: the first start brought it to
                // 1, and the second must fail once more on its own.
                ASSERT_TRUE(waitUntil([&] { return failed.count == 2; }, 30000));
                testing_support::poolWorkDone();
                testing_support::timersStartedBeforeFired(500);  // an opening set off would have come
                EXPECT_TRUE(opened.urls.isEmpty());
            } else {
                ASSERT_TRUE(waitUntil([&] { return !opened.urls.isEmpty(); }, 30000));
                testing_support::poolWorkDone();
                testing_support::timersStartedBeforeFired(100);  // a second opening would have come
                testing_support::requestsSentSoFarAnswered();
                // Comparing the whole list, not just its first entry, also catches a second
                // opening and any other file.
                EXPECT_EQ(opened.urls, QList<QUrl>{QUrl::fromLocalFile(c.kept)});
                EXPECT_EQ(server().downloadCount(c.fetched) - fetchedBefore, c.fetchesAtFirstStart)
                    << "the kept package serves";
            }
        }
        for (const QString& file : usersFiles)
            EXPECT_EQ(readFile(file), "the user's own") << file.toStdString();
        // Hidden files are listed as well, so a partial download under a dotted name would also
        // raise the number above the three files written here.
        EXPECT_EQ(QDir(downloads).entryList(QDir::Files | QDir::Hidden).size(), usersFiles.size());
        EXPECT_FALSE(program.isNew());
    }
}

// An offer that is not the one that fell back takes its own route, though its
// package address is the old one: a newer signed archive after a refused one,
// or an archive after an offer of the package alone, is fetched and installed.
TEST_F(UpdateWindowTest, AnotherOfferWithTheSamePackageAddressTakesItsOwnRoute) {
    const QString deb = debUrl(3000);
    const QString refused = serve(server(), "velvo-2.0.0.zip", zipBytes(programTree()));
    const QString signedZip =
        serve(server(), "velvo-2.0.1.zip", zipBytes(signedTree(programTree(), kTestSeed, "velvo-2.0.1")));
    const struct {
        const char* what;
        // In the second pair the version and the package address are both unchanged; only the
        // switch type and the archive address differ. Neither of the unchanged values can
        // therefore be enough to recognise the offer that fell back.
        QVariantMap first, then;
    } cases[] = {
        {.what = "a newer signed archive after a refused one",
         .first = record("2.0.0", 1, refused, deb),
         .then = record("2.0.1", 1, signedZip, deb)},
        {.what = "an archive after the package alone",
         .first = record("2.0.0", 0, QString(), deb),
         .then = record("2.0.0", 1, signedZip, deb)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunningProgram running;  // a new installed program for each case
        // The first case leaves the flag set. Without this the second case's wait for the relaunch
        // would pass before anything was installed.
        KXGlobalDataBase::sharedKXGlobalDataBase().setIsReopen(false);
        opened.urls.clear();
        {
            const auto window = startWith(c.first);
            ASSERT_TRUE(contentOf(window));
            ASSERT_TRUE(waitUntil([&] { return contentOf(window)->openBtn()->isVisible(); }, 30000));
        }
        // Both cases fetch the same archive, so the count is taken just before the second start:
        // it goes from 0 to 1 in the first case and from 1 to 2 in the second.
        const int fetched = server().downloadCount("velvo-2.0.1.zip");
        const auto window = startWith(c.then);
        ASSERT_TRUE(contentOf(window));
        ASSERT_TRUE(waitUntil(isReopen, 30000)) << "installed and relaunched";
        EXPECT_TRUE(running.isNew());
        EXPECT_EQ(server().downloadCount("velvo-2.0.1.zip"), fetched + 1);
        EXPECT_TRUE(opened.urls.isEmpty()) << "the earlier package is not opened";
        EXPECT_EQ(failed.count, 0);
    }
}

// Run from its build folder, the program does not replace itself: the open
// button says why and where the downloaded package lies, by day and by night
// (the window keeps its light look); acknowledging it shows the package's
// folder and ends the update.
TEST_F(UpdateWindowTest, AProgramRunFromItsBuildFolderSaysWhereThePackageLies) {
    // The test's own executable stands in as the running program: it lies in a build folder and
    // not in an installed tree, which is the condition this test is about.
    KXInstallAndLaunchTask::sharedKXInstallAndLaunchTask().setRunningProgram(
        QCoreApplication::applicationFilePath());
    // As the service offers it: the same signed archive by both routes.
    const QString zipUrl =
        serve(server(), "velvo-2.0.0.zip", zipBytes(signedTree(programTree(), kTestSeed, "velvo-2.0.0")));
    // With the archive offered as the package too, the file kept after the refusal is a zip, which
    // is why the path expected below ends in .zip.
    offer(true, zipUrl, zipUrl);
    for (const bool day : {true, false}) {
        SCOPED_TRACE(day ? "day" : "night");
        KXThemeManager::themeManager().setIsNight(day);  // true: the day look
        failed.count = 0;
        opened.urls.clear();
        KXUPDateCenterWC window;
        window.showCentred();
        KXUPDateCenterVC* vc = window.contentViewController();
        ASSERT_TRUE(waitUntil([&] { return vc->openBtn()->isVisible(); }));
        const QString package = UserDefaults::standard().string(kPackage);
        ASSERT_TRUE(QFileInfo(package).isFile());
        // Why it is not installed, beside the button, before the user asks.
        EXPECT_EQ(vc->sucesslabel()->text(), QStringLiteral("当前程序不是安装版，无法自动更新"));
        EXPECT_TRUE(vc->sucesslabel()->isVisible());
        testing_support::screenshot(&window, day ? "update-refused-day" : "update-refused-night");

        vc->openBtn()->click();
        testing_support::poolWorkDone();
        testing_support::timersStartedBeforeFired(100);  // a closing set off would have come
        EXPECT_TRUE(window.isVisible()) << "the window stays until the user has read why";
        const auto* notice = vc->findChild<KXBaseAlertCheckView*>();
        ASSERT_NE(notice, nullptr) << "nothing said";
        ASSERT_TRUE(notice->isVisible());
        EXPECT_EQ(notice->contentLabel()->text(), QStringLiteral("当前程序不是安装版，无法自动更新"));
        // Kept in the program's own folder (its download folder is emptied at its next start).
        const QString kept = KXPaths::fontsDownloadDir() + "/velvo-update.zip";
        EXPECT_EQ(notice->contentLabel2()->text(), QStringLiteral("安装包已下载到：") + kept);
        EXPECT_EQ(package, kept);
        // The notice is a child of the window's content, so its geometry is in the content's
        // coordinates and can be compared with rect() directly.
        EXPECT_EQ(notice->geometry(), vc->rect()) << "over the whole window";
        const QImage shot = testing_support::screenshot(
            &window, day ? "update-not-installed-day" : "update-not-installed-night");
        EXPECT_TRUE(pixelIs(shot, notice->bgView()->mapTo(&window, QPoint(20, 20)), Qt::white));
        EXPECT_TRUE(pixelIs(shot, notice->checkBtn()->mapTo(&window, QPoint(8, 18)),
                            KXBaseAlertSheet::confirmNormalColor()));
        EXPECT_EQ(failed.count, 0);
        EXPECT_TRUE(opened.urls.isEmpty());

        notice->checkBtn()->click();
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(opened.urls, QList<QUrl>{QUrl::fromLocalFile(KXPaths::fontsDownloadDir())})
            << "the package's folder shown";
        // The one failure is counted on acknowledging, not on the click that brought the notice
        // up: before this click the count was still 0.
        EXPECT_EQ(failed.count, 1);
        EXPECT_FALSE(program.isNew());
        EXPECT_FALSE(isReopen());
    }
    KXThemeManager::themeManager().setIsNight(true);
}

TEST_F(UpdateWindowTest, AnUpdateThatCannotGoOnClosesTheWindowAndSaysSo) {
    KXToast::setDurations(10, 2000);  // the toast still shows when it is looked for
    const QString missingZip = serve(server(), "gone.zip", "x", 0, 404);
    const QString missingDeb = serve(server(), "gone.deb", "x", 0, 404);
    const QString unsigned_ = serve(server(), "unsigned.zip", zipBytes(programTree()));
    const QString noProgram = serve(server(), "empty.zip", zipBytes({{"readme.txt", "nothing"}}));
    // The first case offers a package that could be downloaded, yet the update has to end: a
    // refused install leads to the package, a failed fetch of the archive does not. The last case
    // is the same for an archive without a program in it, and is the only one checked for a toast.
    // Fields left out are empty or false.
    const struct {
        const char* what;
        bool zip;
        QString upgrade, download;
        bool toast;
    } cases[] = {
        {.what = "zip download fails", .zip = true, .upgrade = missingZip, .download = debUrl()},
        {.what = "package download fails", .zip = false, .download = missingDeb},
        {.what = "install fails and the fallback download fails",
         .zip = true,
         .upgrade = unsigned_,
         .download = missingDeb},
        {.what = "the archive holds no program",
         .zip = true,
         .upgrade = noProgram,
         .download = debUrl(),
         .toast = true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        failed.count = 0;
        // The refused install in the third case sets this mark. Left on, it would send the fourth
        // case straight to its package, and the archive without a program would never be unpacked.
        KXGlobalDataBase::sharedKXGlobalDataBase().setIsLoadNewApplicationFail(false);
        UserDefaults::standard().remove(kUnzipped);
        UserDefaults::standard().remove(kPackage);
        offer(c.zip, c.upgrade, c.download);
        KXUpdateCenterWindows window;
        window.show();
        // Waits for the first failure only. The calls after it let outstanding work finish, so
        // that the exact count of 1 also rules out a failure reported twice.
        ASSERT_TRUE(waitUntil([&] { return failed.count > 0; }));
        testing_support::poolWorkDone();
        testing_support::requestsSentSoFarAnswered();
        testing_support::timersStartedBeforeFired(100);  // a second failure would have come
        EXPECT_EQ(failed.count, 1);
        EXPECT_FALSE(window.isVisible());
        EXPECT_FALSE(window.contentViewController()->openBtn()->isVisible());
        if (c.toast) {
            EXPECT_TRUE(waitUntil([] { return shownToast() == QStringLiteral("更新失败，请稍后再试"); }))
                << shownToast().toStdString();
            // The toast was given a longer showing time for this test, so its end is awaited here
            // to keep it out of whatever runs next.
            EXPECT_TRUE(waitUntil([] { return !KXToast::isShowing(); }));
        }
        EXPECT_FALSE(program.isNew());
        EXPECT_TRUE(opened.urls.isEmpty());
    }
}

TEST(KXUPDateAPPView, ShowsTheVersionAndHandsTheOfferOnOrUsesAPackageOnDisk) {
    asANewProcessWithoutAnOffer();
    OpenedFiles opened;
    Counter asked{KXUpdateAppNotification};
    QWidget host;
    host.resize(800, 600);
    host.show();
    // Each call puts a new prompt over the host, which owns it. The prompt deletes itself when it
    // is answered, so it is returned in a QPointer, which becomes null then; a plain pointer could
    // not be asked whether the prompt is gone.
    auto make = [&] {
        auto* prompt = new KXUPDateAPPView(&host);
        Layout::pinEdges(prompt);
        prompt->show();
        prompt->setVersion("2.4.1");
        prompt->setContent(QStringLiteral("更快的搜索"));
        return QPointer<KXUPDateAPPView>(prompt);
    };
    QPointer<KXUPDateAPPView> prompt = make();
    EXPECT_EQ(prompt->versionLabel()->text(), QStringLiteral("版本号：V2.4.1"));
    EXPECT_EQ(prompt->textInfoView()->text(), QStringLiteral("更快的搜索"));

    // Nothing on disk: the main window is asked to open the update window.
    offer(true, "http://127.0.0.1:9/x.zip", "http://127.0.0.1:9/x.deb");
    // The offered addresses are not served by anything in this test. The prompt fetches nothing
    // itself: it either passes the offer on or uses what is on disk.
    prompt->updateClick();
    EXPECT_EQ(asked.count, 1);
    EXPECT_EQ(asked.lastUserInfo,
              (QVariantMap{{"content", QStringLiteral("更快的搜索")}, {"version", "2.4.1"}}));
    ASSERT_TRUE(isRemoved(prompt));

    prompt = make();
    // Postponing and closing both remove the prompt without asking for the update window, so the
    // count stays at the 1 from the first prompt.
    prompt->nextRemindClick();
    ASSERT_TRUE(isRemoved(prompt));
    prompt = make();
    prompt->closeBtnClick();
    ASSERT_TRUE(isRemoved(prompt));
    EXPECT_EQ(asked.count, 1);

    // A package kept on disk is handed to the desktop and the prompt closes;
    // the window it lies over (the main window) stays.
    const QString package = KXPaths::fontsDownloadDir() + "/velvo-update.deb";
    writeFile(package, "deb");
    UserDefaults::standard().setValue(kPackage, package);
    offer(false, {}, "http://127.0.0.1:9/x.deb");
    prompt = make();
    prompt->updateClick();
    EXPECT_EQ(opened.urls, QList<QUrl>{QUrl::fromLocalFile(package)});
    ASSERT_TRUE(isRemoved(prompt));
    EXPECT_TRUE(host.isVisible());
    EXPECT_EQ(asked.count, 1);

    // A signed program unpacked on disk is installed (off the main thread) and relaunched.
    RunningProgram program;
    const QString tree = KXPaths::fontsDownloadDir() + "/Package2.0.0/velvo-2.0.0";
    unpackedTree(tree, signedTree(programTree(), kTestSeed, {}));
    offer(true, "http://127.0.0.1:9/x.zip", "http://127.0.0.1:9/x.deb");
    UserDefaults::standard().setValue(kUnzipped, tree);
    prompt = make();
    prompt->updateClick();
    // The prompt is gone before the relaunch is awaited, so the install must not depend on the
    // prompt still being there.
    ASSERT_TRUE(isRemoved(prompt));
    ASSERT_TRUE(waitUntil(isReopen));
    EXPECT_TRUE(program.isNew());
    EXPECT_TRUE(host.isVisible());
    // This test has no fixture to tidy up after it, and the flag is shared; left set, it would end
    // a later wait for a relaunch at once.
    KXGlobalDataBase::sharedKXGlobalDataBase().setIsReopen(false);
}

// ------------------------------------------------------------ screenshots

class UpdateScreenshotTest : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        asANewProcessWithoutAnOffer();
        KXThemeManager::themeManager().setIsNight(GetParam());  // true: day look
    }
    // The look is shared by the whole process. It is put back here and not at the end of the test
    // bodies because TearDown also runs after a failed assertion.
    void TearDown() override { KXThemeManager::themeManager().setIsNight(true); }
    // Gives the two runs separate image files: "update-window" becomes "update-window-day" or
    // "update-window-night".
    QString name(const char* what) const {
        return QStringLiteral("%1-%2").arg(what, GetParam() ? "day" : "night");
    }
};

TEST_P(UpdateScreenshotTest, UpdateWindowWhileDownloading) {
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    // Slow enough for the picture to be taken in mid-transfer, with both filled and empty track in
    // view.
    offer(false, {}, serve(standin.server(), "slow.deb", QByteArray(400000, 'd'), 120000));
    KXUpdateCenterWindows window;
    window.show();
    KXUPDateCenterVC* vc = window.contentViewController();
    // At 200 the fill lies under both colour samples, at x 20 and x 150, while the sample of the
    // empty track at x 590 is reached only when about 98 in 100 of the 600 are filled.
    ASSERT_TRUE(waitUntil([&] { return vc->progressWidth() >= 200; }));
    const QImage shot = testing_support::screenshot(&window, name("update-window"));
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(pixelIs(shot, {5, 5}, Qt::white));
    // Only the height of the track's centre is used, as its middle could be filled or not. The
    // expected colours are the same in both runs: the window does not change with the look.
    const QPoint track = vc->progressBg()->geometry().center();
    EXPECT_TRUE(pixelIs(shot, {590, track.y()}, QColor(243, 243, 243)));
    EXPECT_TRUE(pixelIs(shot, {20, track.y()}, QColor(255, 242, 85)));
    EXPECT_TRUE(pixelIs(shot, {150, track.y()}, QColor(255, 173, 43)));
}

TEST_P(UpdateScreenshotTest, PromptOverAWindow) {
    QWidget host;
    host.resize(800, 600);
    host.setAutoFillBackground(true);
    QPalette palette = host.palette();
    // A known white ground makes the shade computable: black at 0.2 over 255 leaves 255 x 0.8 =
    // 204 in each channel.
    palette.setColor(QPalette::Window, Qt::white);
    host.setPalette(palette);
    host.show();
    auto* prompt = new KXUPDateAPPView(&host);
    Layout::pinEdges(prompt);
    prompt->show();
    prompt->setVersion("2.4.1");
    prompt->setContent(QStringLiteral("1. 新增字体对比功能\n2. 搜索更快\n3. 修复了若干问题"));
    testing_support::spin(50);
    const QImage shot = testing_support::screenshot(&host, name("update-prompt"));
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(pixelIs(shot, {10, 10}, QColor(204, 204, 204), 4)) << "white under black at 0.2";
    // Offsets are given inside each widget and mapped to the host, because the screenshot is of
    // the host; the samples thus follow the widgets if the layout moves them.
    auto inHost = [&](QWidget* w, QPoint offset) { return w->mapTo(&host, offset); };
    EXPECT_TRUE(pixelIs(shot, inHost(prompt->centerBg(), {8, 150}), Qt::white));
    EXPECT_TRUE(pixelIs(shot, inHost(prompt->updateBtn(), {12, 18}), QColor(255, 224, 43)));
    // Row 0 is the button's outline, not its fill. Its colour is allowed to be off by 40, as an
    // edge one pixel thin may be blended with its surroundings; the fills are checked without such
    // an allowance.
    EXPECT_TRUE(pixelIs(shot, inHost(prompt->updateBtn(), {60, 0}), QColor(201, 172, 0), 40));
    EXPECT_TRUE(pixelIs(shot, inHost(prompt->nextRemind(), {12, 18}), Qt::white));
    EXPECT_TRUE(pixelIs(shot, inHost(prompt->nextRemind(), {60, 0}), QColor(180, 180, 180), 40));
}

// The value is true for the day look, as in SetUp, so the test name and the screenshot name agree:
// the run ending in "/Day" writes the "-day" images.
INSTANTIATE_TEST_SUITE_P(DayAndNight, UpdateScreenshotTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Day" : "Night";
                         });
