// The hourly update check: the night window on the service's clock, the
// version rule, and the unattended install of a signed package.

#include "Home/HomeBackground/KXHourlyUpdateCheck.h"
#include "HomeBackgroundTestSupport.h"
#include "Platform/Config/AppConfig.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Paths/KXPaths.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "UPDateAPP/KXInstallAndLaunchTask.h"
#include "Widgets/Alerts/KXBaseAlertCheckView.h"
#include "standin/StandinPackages.h"
#include "standin/StandinServer.h"
#include "support/InstalledPrefix.h"
#include "support/LaterMarkers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>

using namespace StandinPackages;

namespace {

// The key the test program is built to trust, and another made for this run.
const QByteArray kTestSeed = testing_support::InstalledPrefix::buildKeySeed();
const QByteArray kOtherSeed = newSeed();

// A file that cannot be opened reads as empty, so a missing package fails the content comparison
// instead of stopping the test.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// The tree a package carries. The mode 0100755 marks the program as a regular file that may be
// executed.
QList<PackageFile> newTree() {
    return {{"bin/velvo", "#!/bin/sh\necho new\n", 0100755},
            {"share/velvo/config.plist", "<plist>new</plist>"}};
}

// A temporary install prefix holding the running program.
struct Prefix : testing_support::InstalledPrefix {
    // Compares with the script text in newTree(), so the two have to be changed together.
    bool isNew() const { return program() == "#!/bin/sh\necho new\n"; }
};

// The same address goes under both names, so a test does not depend on which of them the route
// chosen by switch_type reads.
QVariantMap versionAnswer(const QString& version, int switchType, const QString& url) {
    return {{"version", version}, {"switch_type", switchType}, {"upgrade_url", url}, {"download", url}};
}

// Counts since the server started, not since the last check: a test either keeps a running total
// or takes the count before and waits for one more.
int versionRequests(StandinServer& server) {
    return server.requests("version").size();
}

}  // namespace

// The timer is fired by hand at chosen moments of the service's clock. Whether a check was sent is
// judged by what reaches the test server.
TEST(KXHourlyUpdateCheck, AsksOnlyBetweenHalfPastTwoAndHalfPastFourWhileOutOfSight) {
    startAsTheProgramStarts();
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    FakeBackgroundScheduler scheduler;
    TestHost host;
    KXHourlyUpdateCheck check(host);
    defaults().setValue("appVersion", "1.0.0");  // the stand-in announces 1.0.0: nothing to fetch

    check.checkIfNeedUpdateVersionEveryHour();
    ASSERT_TRUE(scheduler.hasTask(KXHourlyUpdateCheck::kTimerName));
    // The scheduler only stores these values and does not run timers as the clock moves, so they
    // are checked here and the firing is done with fire().
    EXPECT_EQ(scheduler.timers[KXHourlyUpdateCheck::kTimerName].start, 0);
    EXPECT_EQ(scheduler.timers[KXHourlyUpdateCheck::kTimerName].interval, 3600);
    EXPECT_TRUE(scheduler.timers[KXHourlyUpdateCheck::kTimerName].repeats);

    // The first two rows lie one minute outside the window and 14:30 catches a time read on a
    // twelve-hour clock. Both ends, 2:30 and 4:30, belong to the window. The last two rows are
    // inside it but with the window visible, so they must not ask.
    const struct {
        int hour, minute;
        bool minimized;
        bool asks;
    } cases[] = {
        {2, 29, true, false}, {4, 31, true, false}, {14, 30, true, false}, {2, 30, true, true},
        {4, 30, true, true},  {3, 0, true, true},   {2, 30, false, false}, {3, 15, false, false},
    };
    int expected = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1:%2 minimised %3").arg(c.hour).arg(c.minute).arg(c.minimized).toStdString());
        // The service runs at UTC+8, so 2:30 on the 15th is 18:30 UTC on the 14th. Going through
        // UTC keeps the rows valid in whatever time zone the tests run.
        scheduler.clock.set(serviceTime(2026, 12, 15, c.hour, c.minute));
        EXPECT_EQ(KXHourlyUpdateCheck::serviceTimeOfDay(), QTime(c.hour, c.minute).toString("HH:mm"));
        // In minutes after midnight the window is 150 to 270: 2:29 is 149 and 4:31 is 271. This
        // tests the time alone, so it also holds for the rows where the visible window prevents
        // the check.
        EXPECT_EQ(KXHourlyUpdateCheck::isUpdateTime(KXHourlyUpdateCheck::serviceTimeOfDay()),
                  c.hour * 60 + c.minute >= 150 && c.hour * 60 + c.minute <= 270);
        global().setIsMinimize(c.minimized);
        ASSERT_TRUE(scheduler.fire(KXHourlyUpdateCheck::kTimerName));
        if (c.asks) {
            ++expected;
            EXPECT_TRUE(waitUntil([&] { return versionRequests(standin.server()) == expected; }));
        } else {
            // A request that is not sent cannot be waited for. The pool is emptied first, so that
            // a check still queued has been sent, and then the requests are waited for; only after
            // that does an unchanged count prove anything.
            testing_support::poolWorkDone();
            testing_support::requestsSentSoFarAnswered();  // a check sent would have reached the service
            EXPECT_EQ(versionRequests(standin.server()), expected);
        }
    }
    EXPECT_EQ(expected, 3);
}

// Calls the request directly, which depends on neither the hour nor the minimised flag, so this
// test needs no fake clock.
TEST(KXHourlyUpdateCheck, OnlyAStrictlyNewerVersionIsPrepared) {
    startAsTheProgramStarts();
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    TestHost host;
    KXHourlyUpdateCheck check(host);
    // The parts are compared as numbers: 2.3.10 is newer than 2.3.9, though as text it would sort
    // before it. An equal version is not newer, and the "_beta" suffix does not keep 2.3.1 from
    // counting as newer than 2.3.0.
    const struct {
        const char* announced;
        const char* running;
        bool newer;
    } cases[] = {
        {"2.3.1_beta", "2.3.0", true},
        {"2.3.10", "2.3.9", true},
        {"2.3.9", "2.3.9", false},
        {"2.3.9", "2.3.10", false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 vs %2").arg(c.announced, c.running).toStdString());
        // A package that is not there: the download fails quietly.
        const QString url = standin->downloadUrl(QStringLiteral("missing-%1.zip").arg(n++));
        // The marker and the empty dictionary are set anew for each row, as a newer version
        // overwrites both. An older or equal one must leave them as they are.
        defaults().setValue("appVersion", c.running);
        defaults().setValue("downLoadUrl", "unchanged");
        global().setVersionInfoDic({});
        const int before = versionRequests(standin.server());
        standin->scriptAnswer("version", StandinReply{.data = versionAnswer(c.announced, 1, url)});
        check.checkUpdateVersionRequest();
        // The count rises when the request arrives, which is before its answer has been dealt
        // with; hence the second wait in both branches below.
        ASSERT_TRUE(waitUntil([&] { return versionRequests(standin.server()) == before + 1; }));
        if (c.newer) {
            EXPECT_TRUE(waitUntil([&] { return defaults().string("downLoadUrl") == url; }));
            EXPECT_EQ(global().versionInfoDic().value("version").toString(), c.announced);
        } else {
            testing_support::requestsSentSoFarAnswered();
            testing_support::poolWorkDone();  // the answer has come and what it set off has run
            EXPECT_EQ(defaults().string("downLoadUrl"), "unchanged");
            EXPECT_TRUE(global().versionInfoDic().isEmpty());
        }
    }
}

// The whole unattended route: ask, download, unpack, check the signature, install, relaunch. Three
// o'clock and the minimised flag meet both conditions of the hourly check.
TEST(KXHourlyUpdateCheck, SignedZipIsUnpackedInstalledAndRelaunchedWithoutANotice) {
    startAsTheProgramStarts();
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    FakeBackgroundScheduler scheduler(serviceTime(2026, 12, 15, 3, 0));
    Prefix prefix;
    TestHost host;
    KXHourlyUpdateCheck check(host);
    int relaunches = 0;
    // Counts instead of relaunching, so the test program itself keeps running.
    check.setRelaunch([&] { ++relaunches; });
    const QString url = publish(standin.server(), "update/velvo-2.0.0.zip",
                                zipBytes(signedTree(newTree(), kTestSeed, "velvo-2.0.0")));
    standin->scriptAnswer("version", StandinReply{.data = versionAnswer("2.0.0", 1, url)},
                          StandinServer::Times::Always);
    defaults().setValue("appVersion", "1.0.0");
    global().setIsMinimize(true);

    check.checkIfNeedUpdateVersion();
    // The relaunch comes after the install, so waiting for it is enough before looking at the
    // installed program.
    ASSERT_TRUE(waitUntil([&] { return relaunches == 1; }));
    EXPECT_TRUE(prefix.isNew());
    EXPECT_FALSE(QFileInfo::exists(defaults().string("downLoadPackageString"))) << "the archive is gone";
    EXPECT_TRUE(host.content.findChildren<KXBaseAlertCheckView*>().isEmpty());
    EXPECT_FALSE(global().isShowUpdateAlertView());
}

// The package differs from the one installed above only in the key that signed it, so the refusal
// rests on the signature and not on the contents or the version.
TEST(KXHourlyUpdateCheck, BadSignatureInstallsNothingAndIsNotFetchedAgain) {
    startAsTheProgramStarts();
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    FakeBackgroundScheduler scheduler(serviceTime(2026, 12, 15, 2, 45));
    Prefix prefix;
    TestHost host;
    KXHourlyUpdateCheck check(host);
    int relaunches = 0;
    check.setRelaunch([&] { ++relaunches; });
    const QString url = publish(standin.server(), "update/velvo-2.0.0.zip",
                                zipBytes(signedTree(newTree(), kOtherSeed, "velvo-2.0.0")));
    standin->scriptAnswer("version", StandinReply{.data = versionAnswer("2.0.0", 1, url)},
                          StandinServer::Times::Always);
    defaults().setValue("appVersion", "1.0.0");
    global().setIsMinimize(true);

    check.checkIfNeedUpdateVersion();
    // The failure flag marks the refusal. It also has to outlast this check, because the later
    // ones are expected to leave the same package alone.
    ASSERT_TRUE(waitUntil([&] { return global().isLoadNewApplicationFail(); }));
    EXPECT_EQ(prefix.program(), "old");
    EXPECT_EQ(relaunches, 0);
    EXPECT_EQ(standin->downloadCount("update/velvo-2.0.0.zip"), 1);

    // The next hours ask again but neither fetch nor install the refused package,
    // even once its unpacked tree is gone.
    ASSERT_TRUE(testing_support::removeFolderBelow(defaults().string("downLoadunzipPackageString"),
                                                   testing_support::testHome()));
    for (int hour = 0; hour < 2; ++hour) {
        // Each pass moves on half an hour, from 2:45 to 3:15 and then 3:45. Whole hours would put
        // the second pass at 4:45, outside the window, where no request would be sent and the wait
        // below would fail.
        scheduler.advance(3600 * 1000 / 2);
        const int before = versionRequests(standin.server());
        check.checkIfNeedUpdateVersion();
        ASSERT_TRUE(waitUntil([&] { return versionRequests(standin.server()) == before + 1; }));
        testing_support::requestsSentSoFarAnswered();
        testing_support::poolWorkDone();  // a download the answer set off would have been asked for
    }
    testing_support::requestsSentSoFarAnswered();
    EXPECT_EQ(standin->downloadCount("update/velvo-2.0.0.zip"), 1);
    EXPECT_EQ(prefix.program(), "old");
    EXPECT_EQ(relaunches, 0);
}

// Covers the case where the window is in use: the package is made ready but the install waits for
// the user, who is told by a notice on the content view.
TEST(KXHourlyUpdateCheck, PreparedPackagesAreOfferedOnceByTheNotice) {
    startAsTheProgramStarts();
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    Prefix prefix;
    TestHost host;
    KXHourlyUpdateCheck check(host);
    int relaunches = 0;
    check.setRelaunch([&] { ++relaunches; });

    // A zip whose unpacking ends while the window is visible is kept for the notice.
    const QString url = publish(standin.server(), "update/velvo-2.0.0.zip",
                                zipBytes(signedTree(newTree(), kTestSeed, "velvo-2.0.0")));
    standin->scriptAnswer("version", StandinReply{.data = versionAnswer("2.0.0", 1, url)});
    defaults().setValue("appVersion", "1.0.0");
    global().setIsMinimize(false);
    check.checkUpdateVersionRequest();
    // The path of the unpacked tree is stored once unpacking has ended, so from here on only an
    // unwanted install, relaunch or notice could still follow.
    ASSERT_TRUE(waitUntil([&] { return !defaults().string("downLoadunzipPackageString").isEmpty(); }));
    testing_support::poolWorkDone();
    testing_support::timersStartedBeforeFired(100);  // a relaunch or notice set off would have come
    EXPECT_EQ(relaunches, 0);
    EXPECT_EQ(prefix.program(), "old");
    EXPECT_TRUE(host.content.findChildren<KXBaseAlertCheckView*>().isEmpty());

    // Shown again: the notice, once; confirming opens the update window.
    check.showUpdateAlertView();
    auto notices = host.content.findChildren<KXBaseAlertCheckView*>();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.first()->contentLabel()->text(), "新版本已准备完毕，即将重启应用");
    // The notice may have no close button or a hidden one; either way confirming is the only
    // choice it offers.
    EXPECT_TRUE(notices.first()->closeBtn() == nullptr || notices.first()->closeBtn()->isHidden());
    // Asking a second time while the first notice is still there must not add another.
    check.showUpdateAlertView();
    EXPECT_EQ(host.content.findChildren<KXBaseAlertCheckView*>().size(), 1);
    notices.first()->sureBtnClick();
    EXPECT_EQ(host.calls, QStringList{"showAppUpdateWindow"});
}

// The package of the other route is kept under the program's name and brings
// the notice; the next hours use it and fetch nothing. A file of no package
// type is neither kept nor announced.
TEST(KXHourlyUpdateCheck, APackageIsFetchedOnceAndOnlyOfAPackageTypeBringsTheNotice) {
    startAsTheProgramStarts();
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    TestHost host;
    KXHourlyUpdateCheck check(host);
    defaults().setValue("appVersion", "1.0.0");
    global().setIsMinimize(true);
    // Looks the notices up at each call, so the same lambda serves the waits and the final count.
    const auto notices = [&] { return host.content.findChildren<KXBaseAlertCheckView*>().size(); };

    // Everything but the file type is as in the accepted case below: the version is newer and the
    // switch type is the same. The file is downloaded and then dropped.
    const QString entry = publish(standin.server(), "update/velvo-2.0.0.desktop", "[Desktop Entry]\n");
    standin->scriptAnswer("version", StandinReply{.data = versionAnswer("2.0.0", 0, entry)});
    check.checkUpdateVersionRequest();
    ASSERT_TRUE(waitUntil([&] { return standin->downloadCount("update/velvo-2.0.0.desktop") == 1; }));
    testing_support::requestsSentSoFarAnswered();
    testing_support::poolWorkDone();  // the download has ended and been looked at
    EXPECT_EQ(notices(), 0);
    EXPECT_TRUE(defaults().string("downLoadPackageString").isEmpty());

    const QString deb = publish(standin.server(), "update/velvo_2.0.0_amd64.deb", "a package");
    standin->scriptAnswer("version", StandinReply{.data = versionAnswer("2.0.0", 0, deb)},
                          StandinServer::Times::Always);
    check.checkUpdateVersionRequest();
    ASSERT_TRUE(waitUntil([&] { return notices() == 1; }));
    // Only the extension comes from the address: velvo_2.0.0_amd64.deb is kept as
    // velvo-update.deb.
    const QString kept = KXPaths::fontsDownloadDir() + "/velvo-update.deb";
    EXPECT_EQ(defaults().string("downLoadPackageString"), kept);
    EXPECT_EQ(readFile(kept), "a package");
    // A package of this type is kept as one file, so no unpacked tree is recorded for it.
    EXPECT_TRUE(defaults().string("downLoadunzipPackageString").isEmpty());

    // The next hours: nothing is fetched again.
    for (int hour = 0; hour < 2; ++hour) {
        // Each pass must produce a new version request, which shows that the check did run and
        // that the unchanged download count is not due to its having been skipped.
        const int before = versionRequests(standin.server());
        check.checkUpdateVersionRequest();
        ASSERT_TRUE(waitUntil([&] { return versionRequests(standin.server()) == before + 1; }));
        testing_support::requestsSentSoFarAnswered();
        testing_support::poolWorkDone();  // a download the answer set off would have been asked for
    }
    testing_support::requestsSentSoFarAnswered();
    // Three checks announced this package, the first and the two repeats: one download and one
    // notice in all.
    EXPECT_EQ(standin->downloadCount("update/velvo_2.0.0_amd64.deb"), 1);
    EXPECT_EQ(notices(), 1);
}
