// Start-up: the first window by the offered version, the design-application
// table, machine information and the settings it fills, the start-up data
// (key material kept out of the archive), the stored error record over
// several starts, crash-guard reports and the placeholder window.

#include "App/AppDelegate.h"
#include "App/KXAppVersionCheck.h"
#include "App/KXDesktopEntry.h"
#include "App/KXErrorReports.h"
#include "App/KXStartupData.h"
#include "AppTestSupport.h"
#include "JsDesign/KXJsDesignTask.h"
#include "Platform/Config/AppConfig.h"
#include "Platform/CrashGuard/CrashGuard.h"
#include "Platform/CrashGuard/CrashReportStore.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Json/Json.h"
#include "Platform/Keychain/Keychain.h"
#include "Platform/MachineInfo/MachineInfo.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/Paths/KXPaths.h"
#include "Platform/PropertyList/PropertyList.h"
#include "ServiceCore/DataCore/KXCatalogueMemoryContext.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXFileManager.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXMLogManager.h"
#include "ServiceCore/FontsCore/KXMemberFontsCore.h"
#include "ServiceCore/NetCore/KXHTTPREQUEST.h"
#include "ServiceCore/NetCore/KXMQTTManager.h"
#include "TTFFontsAnalysis/KXLocalFontsAnalyzer.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "standin/StandinServer.h"
#include "support/CatalogueFixture.h"
#include "support/LaterMarkers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMutex>
#include <QTemporaryDir>

namespace {

// The ASSERT_TRUE leaves only this helper, not its caller: after a failed open the calling test is
// marked failed but runs on without the file. An existing file is truncated, and the QFile closes
// as it goes out of scope, so the data is readable once the helper returns.
void writeFile(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// ------------------------------------------------------------ version check

TEST(AppVersionCheck, ComparesRunsOfDigitsAsNumbers) {
    // Expected is the sign of a against b. 3.10.0 is above 3.9.9 because the run 10 is compared
    // with 9 as a number, where plain text would put '1' below '9'. 3.2 is below 3.2.0, so a
    // missing part does not count as zero, while 00 equals 0. Text after the same digits counts as
    // higher: 2.0.0rc is above 2.0.0.
    const struct {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {.a = "3.10.0", .b = "3.9.9", .expected = 1},  {.a = "3.2.1", .b = "3.2.1", .expected = 0},
        {.a = "3.2.1", .b = "3.2.10", .expected = -1}, {.a = "3.2", .b = "3.2.0", .expected = -1},
        {.a = "10.0", .b = "9.99", .expected = 1},     {.a = "1.0.0", .b = "1.0.00", .expected = 0},
        {.a = "2.0.0rc", .b = "2.0.0", .expected = 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KXAppVersionCheck::compareVersions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

// The window factory is swapped for one that records the kind of each window asked for, so a test
// can follow the version check from the scripted answer to the "launch" or "update" window without
// the real pages.
class FirstWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(standin.isRunning());
        factory = std::make_shared<RecordingWindowFactory>();
        delegate.setWindowFactory(factory);
    }
    // Runs the version check against a scripted answer and returns the window kinds made.
    QStringList firstWindowFor(const QString& running, const StandinReply& reply) {
        defaults().setValue(KXDefaultsKey::appVersion, running);
        standin->scriptAnswer("version", reply);
        // The factory is shared by the calls of one test. Without the clearing, a kind recorded by
        // an earlier call would end the wait below at once, before the new answer had been
        // handled.
        factory->made.clear();
        delegate.setupKeyWindow();
        // EXPECT and not ASSERT, because the method returns a value and ASSERT macros need a void
        // function. On a timeout the empty list goes back to the caller.
        EXPECT_TRUE(waitUntil([&] { return !factory->made.isEmpty(); }));
        return factory->made;
    }
    // The two addresses differ on purpose, .zip in upgrade_url and .tar.gz in download, so a test
    // can tell from the stored address which field the version check took: download for
    // switch_type 0, upgrade_url for 1.
    static StandinReply offer(const QString& version, int switchType = 0,
                              const QString& download = "http://127.0.0.1/files/update/new.tar.gz") {
        StandinReply r;
        r.data = QVariantMap{{"version", version},
                             {"switch_type", switchType},
                             {"upgrade_url", "http://127.0.0.1/files/update/new.zip"},
                             {"download", download}};
        return r;
    }

    ScopedStandin standin;
    std::shared_ptr<RecordingWindowFactory> factory;
    AppDelegate delegate;
};

TEST_F(FirstWindowTest, OfferedVersionChoosesTheWindow) {
    // Only an offer newer by number leads to the update window. The beta row matters because text
    // after equal digits compares as higher (2.0.0rc over 2.0.0), yet a beta of the running
    // version must not be offered. A service error and a dropped connection both lead to the
    // launch window, so a start-up without a usable answer still gets a window.
    const struct {
        const char* name;
        const char* running;
        StandinReply reply;
        const char* window;
    } cases[] = {
        {.name = "beta of the same version",
         .running = "3.2.1",
         .reply = offer("3.2.1_beta"),
         .window = "launch"},
        {.name = "newer by number", .running = "3.9.9", .reply = offer("3.10.0"), .window = "update"},
        {.name = "older", .running = "3.10.0", .reply = offer("3.9.9"), .window = "launch"},
        {.name = "service error",
         .running = "1.0.0",
         .reply = StandinReply::error(500, "busy"),
         .window = "launch"},
        {.name = "no connection", .running = "1.0.0", .reply = StandinReply::reset(), .window = "launch"},
    };
    // One delegate serves all rows, so each pass also shows that a further setupKeyWindow replaces
    // the window kept from the row before.
    for (const auto& c : cases) {
        const QStringList made = firstWindowFor(c.running, c.reply);
        EXPECT_EQ(made, QStringList{c.window}) << c.name;
        // Ends the test on a null window, since the next two lines dereference it.
        ASSERT_TRUE(delegate.showWindow()) << c.name;
        EXPECT_EQ(delegate.showWindow()->objectName(), c.window) << c.name;
        EXPECT_TRUE(delegate.showWindow()->isVisible()) << c.name;
    }
}

// The stored address is the key to the stored package. It first equals the download address that
// offer() gives by default, so the path stays; the second offer ends in newer.tar.gz, so the path
// is dropped and the new address stored. The steps build on each other's stored settings and can't
// be reordered.
TEST_F(FirstWindowTest, StoredPackageStaysForTheSameAddressAndGoesForANewOne) {
    defaults().setValue(KXDefaultsKey::downLoadUrl, "http://127.0.0.1/files/update/new.tar.gz");
    defaults().setValue(KXDefaultsKey::downLoadPackageString, "/cache/new.tar.gz");
    firstWindowFor("3.9.9", offer("3.10.0"));
    EXPECT_EQ(defaults().string(KXDefaultsKey::downLoadPackageString), "/cache/new.tar.gz");
    EXPECT_EQ(KXGlobalDataBase::sharedKXGlobalDataBase().switch_type(), 0);
    EXPECT_EQ(KXGlobalDataBase::sharedKXGlobalDataBase().versionInfoDic().value("version"), "3.10.0");

    firstWindowFor("3.9.9", offer("3.10.0", 0, "http://127.0.0.1/files/update/newer.tar.gz"));
    EXPECT_FALSE(defaults().contains(KXDefaultsKey::downLoadPackageString));
    EXPECT_EQ(defaults().string(KXDefaultsKey::downLoadUrl), "http://127.0.0.1/files/update/newer.tar.gz");

    // switch_type 1 offers the unpacked package's address and forgets that path.
    defaults().setValue(KXDefaultsKey::downLoadunzipPackageString, "/cache/Package3.10.0");
    // The offer carries the default download address again, but with switch_type 1 the stored
    // address must become the .zip one from upgrade_url.
    firstWindowFor("3.9.9", offer("3.10.0", 1));
    EXPECT_FALSE(defaults().contains(KXDefaultsKey::downLoadunzipPackageString));
    EXPECT_EQ(defaults().string(KXDefaultsKey::downLoadUrl), "http://127.0.0.1/files/update/new.zip");
    EXPECT_EQ(KXGlobalDataBase::sharedKXGlobalDataBase().switch_type(), 1);
}

TEST_F(FirstWindowTest, FailedUpdateDownloadReplacesTheUpdateWindowByTheLaunchWindow) {
    firstWindowFor("3.9.9", offer("3.10.0"));
    // A QPointer turns null when its widget is destroyed, which lets the test tell a hidden window
    // from a deleted one.
    QPointer<QWidget> update = delegate.showWindow();
    // The checks that follow don't wait, so the switch to the launch window has to happen inside
    // the post itself.
    KXNotificationCenter::defaultCenter().post("downloadUpgradePackageFailed");
    EXPECT_EQ(factory->made, (QStringList{"update", "launch"}));
    EXPECT_EQ(delegate.showWindow()->objectName(), "launch");
    // Still alive here: the old window is hidden at once, but its deletion is only queued.
    ASSERT_TRUE(update);
    EXPECT_FALSE(update->isVisible());
    // Deferred deletions are not carried out by ordinary event processing at this level, so they
    // are flushed by type. Without this the pointer below would still be set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(update.isNull()) << "the update window goes";
}

// ------------------------------------------------------------ design applications

TEST(AppDesignApplications, NamesAndUserTypes) {
    // Names are matched with their case: "Sketch" counts and "sketch" does not. A year in the name
    // is no obstacle, as the Photoshop and InDesign rows show. Sketch appears twice with different
    // user types to show that the type decides the member fonts alone: type 4 reloads them, type
    // 16 does not, and the other fonts are reloaded for both.
    const struct {
        const char* name;
        quint32 userType;
        bool other;
        bool member;
    } cases[] = {
        {.name = "Adobe Photoshop 2021", .userType = 4, .other = true, .member = true},
        {.name = "Sketch", .userType = 4, .other = true, .member = true},
        {.name = "Sketch", .userType = 16, .other = true, .member = false},
        {.name = "Microsoft Word", .userType = 2, .other = true, .member = false},
        {.name = "Microsoft PowerPoint", .userType = 8, .other = true, .member = false},
        {.name = "Adobe InDesign 2024", .userType = 4, .other = true, .member = true},
        {.name = "Microsoft Excel", .userType = 4, .other = false, .member = false},
        {.name = "sketch", .userType = 4, .other = false, .member = false},
        {.name = "bash", .userType = 4, .other = false, .member = false},
    };
    for (const auto& c : cases) {
        const AppDelegate::DesignAppReaction r = AppDelegate::designApplicationReaction(c.name, c.userType);
        EXPECT_EQ(r.reloadOtherFonts, c.other) << c.name << " / " << c.userType;
        EXPECT_EQ(r.reloadMemberFonts, c.member) << c.name << " / " << c.userType;
    }
}

// ------------------------------------------------------------ machine information

class MachineTree : public ::testing::Test {
  protected:
    // Builds a small system tree under a temporary root, so that MachineInfo reads known values
    // instead of those of the machine running the tests. The folder is deleted with the fixture.
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        writeFile(root.filePath("etc/machine-id"), "0123456789abcdef0123456789abcdef\n");
        // The value is quoted and a comment line follows, so reading the version as plain 12 needs
        // the quotes removed and the other lines passed over.
        writeFile(root.filePath("etc/os-release"), "NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n# c\n");
        writeFile(root.filePath("sys/class/dmi/id/product_name"), "ThinkPad X1 Carbon\n");
        writeFile(root.filePath("sys/class/net/lo/address"), "00:00:00:00:00:00\n");
        // The address expected from this tree. Its mixed case shows that letters are lowered:
        // AB:cd becomes ab:cd. By name, eth0 comes before lo, tun0 and wlan0.
        writeFile(root.filePath("sys/class/net/eth0/address"), "52:54:00:AB:cd:01\n");
        writeFile(root.filePath("sys/class/net/tun0/address"), "\n");
        // A second usable address, there so that the choice between interfaces is tested and not
        // just the skipping of unusable ones.
        writeFile(root.filePath("sys/class/net/wlan0/address"), "3c:22:fb:00:00:02\n");
    }
    QTemporaryDir root;
};

TEST_F(MachineTree, ReadsTheSystemFiles) {
    const MachineInfo info(root.path());
    EXPECT_EQ(info.machineId(), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(info.systemVersion(), "12");
    EXPECT_EQ(info.productName(), "ThinkPad X1 Carbon");
    EXPECT_EQ(info.hardwareAddress(), "52:54:00:ab:cd:01") << "first by name, loopback and empty skipped";

    // A root that does not exist gives empty strings, not an error. Callers such as getMacAddress
    // rely on that to recognise that nothing was read.
    const MachineInfo empty(root.filePath("nothing"));
    EXPECT_EQ(empty.hardwareAddress(), "");
    EXPECT_EQ(empty.systemVersion(), "");
}

TEST_F(MachineTree, MacAddressIsStoredOnlyWhenAbsent) {
    defaults().remove(KXDefaultsKey::macAddress);  // an earlier start-up of the process stored one
    const MachineInfo info(root.path());
    KXStartupData::getMacAddress(info);
    EXPECT_EQ(defaults().string(KXDefaultsKey::macAddress), "52:54:00:ab:cd:01");

    // Differs from the address in the tree, so a refresh would be noticed.
    defaults().setValue(KXDefaultsKey::macAddress, "aa:bb:cc:dd:ee:ff");
    KXStartupData::getMacAddress(info);
    EXPECT_EQ(defaults().string(KXDefaultsKey::macAddress), "aa:bb:cc:dd:ee:ff") << "never refreshed";

    // An empty stored value counts as absent. A start that reads no address leaves it empty, and
    // the next start that reads one fills it in.
    defaults().setValue(KXDefaultsKey::macAddress, "");
    KXStartupData::getMacAddress(MachineInfo(root.filePath("nothing")));
    EXPECT_EQ(defaults().string(KXDefaultsKey::macAddress), "") << "nothing read, nothing stored";
    KXStartupData::getMacAddress(info);
    EXPECT_EQ(defaults().string(KXDefaultsKey::macAddress), "52:54:00:ab:cd:01");
}

TEST_F(MachineTree, GbkFlagsAreResetOnlyByANewVersion) {
    const MachineInfo info(root.path());
    KXStartupData::getSystemInfo(info);  // first start ever
    EXPECT_EQ(defaults().string(KXDefaultsKey::bigFontsSet), "1");
    EXPECT_EQ(defaults().string(KXDefaultsKey::GB12345Fonts), "1");
    // getSystemInfo stores the running version itself. That is what makes the next call below see
    // an unchanged version and leave the two flags alone.
    EXPECT_EQ(defaults().string(KXDefaultsKey::appVersion), KXStartupData::runningVersion());
    EXPECT_EQ(defaults().string(KXDefaultsKey::SystemVersion), "12");
    EXPECT_EQ(defaults().string(KXDefaultsKey::macType), "ThinkPad X1 Carbon");

    // Both flags are moved away from the "1" a reset gives, so a reset by the restart would show.
    defaults().setValue(KXDefaultsKey::bigFontsSet, "0");
    defaults().setValue(KXDefaultsKey::GB12345Fonts, "0");
    KXStartupData::getSystemInfo(info);  // restart, same version
    EXPECT_EQ(defaults().string(KXDefaultsKey::bigFontsSet), "0");
    EXPECT_EQ(defaults().string(KXDefaultsKey::GB12345Fonts), "0");

    // Any stored version other than the running one stands for an update; the call after it must
    // set both flags back to "1".
    defaults().setValue(KXDefaultsKey::appVersion, "0.9.0");
    KXStartupData::getSystemInfo(info);  // first start of a new version
    EXPECT_EQ(defaults().string(KXDefaultsKey::bigFontsSet), "1");
    EXPECT_EQ(defaults().string(KXDefaultsKey::GB12345Fonts), "1");

    // Without a product name a fixed value is stored in place of an empty machine type.
    KXStartupData::getSystemInfo(MachineInfo(root.filePath("nothing")));
    EXPECT_EQ(defaults().string(KXDefaultsKey::macType), KXDefaultsValue::unknownMac);
}

// ------------------------------------------------------------ start-up data

class StartupDataTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(standin.isRunning());
        // Nothing an earlier answer stored in this home (the program started by
        // another test answers too): what a test waits for comes from its own.
        defaults().remove("wechatloginUrl");
        // Without the archive of an earlier answer, the test of a failed answer can take any
        // archive it finds as one written by that answer.
        KXFileManager::sharedKXFileManager().removeFileByPathkey("initData");
    }
    ScopedStandin standin;
    AppDelegate delegate;
};

TEST_F(StartupDataTest, StoresAddressesAndKeysButArchivesNoKeyMaterial) {
    delegate.initBaseInfo();
    // initBaseInfo returns before the answer is there, so the test waits for one key that SetUp
    // removed. The checks after it don't wait: they count on the answer's other values and the
    // archive being stored by the time this key is visible.
    ASSERT_TRUE(waitUntil([] { return UserDefaults::standard().contains("wechatloginUrl"); }));
    EXPECT_TRUE(defaults().string("wechatloginUrl").endsWith("/web/wxlogin"));
    EXPECT_TRUE(defaults().string("normal_shop_url").endsWith("/web/shop"));
    EXPECT_EQ(defaults().string("envMark"), "正式环境");
    EXPECT_EQ(KXGlobalDataBase::sharedKXGlobalDataBase().customContentA().size(), 3);
    EXPECT_EQ(Keychain::shared().value(KXKeychainItem::activate_secret_key).toMap().value("key"),
              "7A1C4E9B2D6F8A03");
    // The activation key belongs in the keychain only. The plain settings are checked here and the
    // archive below, as those are the other two places the answer is written to.
    EXPECT_FALSE(defaults().all().contains("activate_secret_key"));

    const std::optional<QVariantMap> archive =
        KXFileManager::sharedKXFileManager().returnDecryptDataByPathKey("initData");
    // Stops before the optional is dereferenced when no archive was written.
    ASSERT_TRUE(archive);
    EXPECT_TRUE(archive->contains("weixin_login_url"));
    EXPECT_FALSE(archive->contains("activate_secret_key"));
    QFile raw(KXFileManager::sharedKXFileManager().pathForDocumentWithComponent("initData"));
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_FALSE(raw.readAll().contains("7A1C4E9B2D6F8A03")) << "the key is nowhere in the file";
}

TEST_F(StartupDataTest, AFailedAnswerKeepsThePreviousValues) {
    // No archive is there: the failed answer must write none.
    defaults().setValue("wechatloginUrl", "https://old.example/wx");
    standin->scriptAnswer("getBaseInfo", StandinReply::error(1, "maintenance"));
    delegate.initBaseInfo();
    ASSERT_TRUE(waitUntil([&] { return !standin->requests("getBaseInfo").isEmpty(); }));
    // The order matters: first the answers must arrive, then the pool work they started must end.
    // Checked earlier, the old address would still be there merely because the failure had not
    // been handled yet.
    testing_support::requestsSentSoFarAnswered();
    testing_support::poolWorkDone();  // the answer has come and what it set off has run
    EXPECT_EQ(defaults().string("wechatloginUrl"), "https://old.example/wx");
    // Reads as empty because SetUp removed the archive and a failed answer may not create one.
    EXPECT_FALSE(KXFileManager::sharedKXFileManager().returnDecryptDataByPathKey("initData"));
}

TEST_F(StartupDataTest, InstallAndLaunchReports) {
    // Once the main window stored "install", only the launch is reported.
    defaults().remove(KXDefaultsKey::typeFrom);  // stored by an earlier run
    defaults().setValue(KXDefaultsKey::install, "yes");
    // With "install" stored, this call may send the launch view but may not start the delayed
    // install report. The count at the end of the test checks that.
    KXStartupData::upinstallData();
    ASSERT_TRUE(waitUntil([&] { return !standin->requests("brioView").isEmpty(); }));
    EXPECT_EQ(defaults().string(KXDefaultsKey::typeFrom), "official") << "from config.plist";

    // Until then the install report follows 10 seconds later; the channel is stored once.
    standin->clearRequests();
    // Without the stored "install" mark the next call takes the other path: the launch view at
    // once and the install report later.
    defaults().remove(KXDefaultsKey::install);
    // Unlike the "official" of config.plist, so the last check can tell a kept channel from one
    // read again.
    defaults().setValue(KXDefaultsKey::typeFrom, "store");
    KXStartupData::upinstallData();
    ASSERT_TRUE(waitUntil([&] { return !standin->requests("brioView").isEmpty(); }));
    EXPECT_TRUE(standin->requests("brioInstall").isEmpty()) << "the install report waits 10 s";
    // Twelve seconds leave two to spare over the ten-second delay.
    EXPECT_TRUE(waitUntil([&] { return !standin->requests("brioInstall").isEmpty(); }, 12000));
    testing_support::requestsSentSoFarAnswered();  // a second one sent with it would have come
    // A delayed report wrongly started by the first call would have been due before this one, so a
    // count of one covers both calls.
    EXPECT_EQ(standin->requests("brioInstall").size(), 1) << "none for the start with \"install\" stored";
    EXPECT_EQ(defaults().string(KXDefaultsKey::typeFrom), "store");
}

// ------------------------------------------------------------ error reports

class ErrorRecordTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(standin.isRunning());
        // The errors of earlier runs in this home (the program started by another test) are not this start's.
        KXFileManager::sharedKXFileManager().removeFileByPathkey(KXErrorReports::kRecordKey);
    }
    // Reads the stored file anew at each call. An empty optional means there is no record, which
    // differs from a record whose errorinfo is an empty text.
    std::optional<QVariantMap> record() {
        return KXFileManager::sharedKXFileManager().returnDecryptDataByPathKey(KXErrorReports::kRecordKey);
    }
    ScopedStandin standin;
};

// Each uploadhttpError call plays one program start. A start without a record stores an empty one
// and sends nothing; a start with one sends its text and deletes the record once the service has
// answered. A send that fails leaves the record, so the same text goes out again at the next
// start.
TEST_F(ErrorRecordTest, AlternatesOverStartsAndNeverSendsSecrets) {
    // First start: no record; the empty one is stored, nothing sent.
    KXErrorReports::uploadhttpError();
    // Checked without waiting: the empty record has to be stored before uploadhttpError returns.
    ASSERT_TRUE(record());
    EXPECT_EQ(record()->value("errorinfo"), "");
    testing_support::poolWorkDone();
    testing_support::requestsSentSoFarAnswered();  // a report sent would have reached the service
    EXPECT_TRUE(standin->requests("clientError").isEmpty());

    // Second start, no errors in between: an empty report, then the record goes.
    KXErrorReports::uploadhttpError();
    // Waiting for the record to go, not just for the request, ensures that the answer has been
    // handled. Otherwise the third call below could still find the old record and send it again.
    ASSERT_TRUE(waitUntil([&] { return !record(); }));
    ASSERT_EQ(standin->requests("clientError").size(), 1);
    EXPECT_EQ(standin->requests("clientError").at(0).form.value("error_info").toString(), "");
    EXPECT_EQ(standin->requests("clientError").at(0).form.value("module").toString(), "HTTP及服务器错误");
    EXPECT_EQ(standin->requests("clientError").at(0).form.value("error_tag").toString(), "用户登录");

    // Third start stores the empty record; during that run errors are added, one
    // of them (from an older writer) with secrets inside the text.
    KXErrorReports::uploadhttpError();
    KXHTTPREQUEST::writeHttpServerError(
        "login failed",
        {{"token", "tok-SECRET-1"}, {"password", "pw-SECRET-2"}, {"code", "839201"}, {"fontid", "1001"}});
    // The extra text is put straight into the record, past writeHttpServerError, so it tests the
    // blanking done when the record is sent. It holds a JSON text nested inside a string, a query
    // string and a number without quotes, each with a secret value.
    QVariantMap stored = *record();
    stored["errorinfo"] =
        stored["errorinfo"].toString() +
        "\n{\"param\": \"{\\\"token\\\":\\\"tok-SECRET-3\\\",\\\"secret\\\":\\\"abc\\\"}\", "
        "\"url\": \"https://x/?code=77123&token=tok-SECRET-4\", \"password\": 55512}";
    KXFileManager::sharedKXFileManager().writeEncryptDataWithDictionary(stored, KXErrorReports::kRecordKey);

    // A failed send keeps the record for the next start.
    standin->scriptAnswer("clientError", StandinReply::reset());
    // The dropped connection gives no answer. The count of two includes the empty report of the
    // second start.
    KXErrorReports::uploadhttpError();
    ASSERT_TRUE(waitUntil([&] { return standin->requests("clientError").size() == 2; }));
    testing_support::requestsSentSoFarAnswered();
    testing_support::poolWorkDone();  // the failed answer has come and been handled
    EXPECT_TRUE(record());

    // Fourth start: sent, scrubbed.
    KXErrorReports::uploadhttpError();
    ASSERT_TRUE(waitUntil([&] { return !record(); }));
    // The last request is the one that succeeded; the list also holds the two before it.
    const QString sent = standin->requests("clientError").last().form.value("error_info").toString();
    // The message and the font id must survive, so blanking the whole text would not pass.
    EXPECT_TRUE(sent.contains("login failed"));
    EXPECT_TRUE(sent.contains("1001"));
    // The prefix tok-SECRET covers the three tokens, in the map, the nested JSON and the query
    // string. The last entry is looked for with its escaped quotes, as it stood in the nested
    // text, so a chance "abc" elsewhere doesn't count.
    for (const char* secret : {"tok-SECRET", "pw-SECRET", "839201", "77123", "55512", "\\\"abc\\\""})
        EXPECT_FALSE(sent.contains(QLatin1String(secret))) << secret << " in " << sent.toStdString();
}

TEST_F(ErrorRecordTest, UnreadableDataRecordIsDeletedUnsent) {
    // The stored text carries the "data could not be read" message. A record with it is dropped
    // during the call itself, which is why the next check doesn't wait.
    KXFileManager::sharedKXFileManager().writeEncryptDataWithDictionary(
        {{"errorinfo", "2026-01-01 10:00:00:未能读取数据，因为它的格式不正确。"}},
        KXErrorReports::kRecordKey);
    KXErrorReports::uploadhttpError();
    EXPECT_FALSE(record());
    testing_support::poolWorkDone();
    testing_support::requestsSentSoFarAnswered();  // a report sent would have reached the service
    EXPECT_TRUE(standin->requests("clientError").isEmpty());
}

TEST(ErrorScrub, BlanksSecretValuesAtEveryDepth) {
    // Key names match in any case and only as a whole: Code is blanked, errcode and tokens are
    // kept. A number becomes an empty string, so 1234 turns into "" and the JSON stays well
    // formed. Quotes are matched at the depth they are escaped, with one backslash or three, and
    // the escaping is put back as it was. In query text the value ends at the next & or at the
    // end.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {.in = R"({"token": "abc", "a": 1})", .out = R"({"token": "", "a": 1})"},
        {.in = R"({"Code": 1234, "b": "x"})", .out = R"({"Code": "", "b": "x"})"},
        {.in = R"({"p": "{\"secret\":\"s1\",\"k\":2}"})", .out = R"({"p": "{\"secret\":\"\",\"k\":2}"})"},
        {.in = R"(x {\\\"password\\\":\\\"pw\\\"} y)", .out = R"(x {\\\"password\\\":\\\"\\\"} y)"},
        {.in = "GET /a?token=t1&x=2 code=9", .out = "GET /a?token=&x=2 code="},
        {.in = R"({"errcode": 122, "tokens": "kept"})", .out = R"({"errcode": 122, "tokens": "kept"})"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KXErrorReports::scrubSecrets(c.in), QString::fromUtf8(c.out)) << c.in;
}

TEST_F(ErrorRecordTest, CrashGuardReportsAMisuse) {
    AppDelegate delegate;
    delegate.setupCrashRank();
    // Calls the guard directly, so no real misuse is needed to follow a report from the guard to
    // the service.
    CrashGuard::report("NSRangeException", "index 5 beyond bounds [0 .. 1]", "KXHomeListView::rowAt",
                       "returned an empty value");
    ASSERT_TRUE(waitUntil([&] { return !standin->requests("clientError").isEmpty(); }));
    const StandinRequest sent = standin->requests("clientError").at(0);
    EXPECT_EQ(sent.form.value("error_tag"), "拦截到的异常");
    // The error_info field is itself a JSON text, so it is parsed again before its keys are
    // checked.
    const QVariantMap text = Json::parse(sent.form.value("error_info").toString().toUtf8()).toMap();
    EXPECT_EQ(text.value("errorName"), "NSRangeException");
    EXPECT_EQ(text.value("errorPlace"), "KXHomeListView::rowAt");
    EXPECT_TRUE(text.contains("errorReason") && text.contains("defaultToDo"));

    // Without a place, three keys; with the unreadable-data text, nothing is sent
    // and the stored record goes.
    EXPECT_EQ(Json::parse(KXErrorReports::crashGuardText(
                              {{"errorName", "n"}, {"errorReason", "r"}, {"defaultToDo", "d"}})
                              .toUtf8())
                  .toMap()
                  .keys(),
              (QStringList{"defaultToDo", "errorName", "errorReason"}));
    // Gives the next report a record to delete; without this call the check after it would pass
    // with nothing having been done.
    KXErrorReports::uploadhttpError();  // stores the empty record
    CrashGuard::report("NSInvalidArgumentException", "未能读取数据", "", "");
    EXPECT_FALSE(record());
    testing_support::poolWorkDone();
    testing_support::requestsSentSoFarAnswered();  // a report sent would have reached the service
    // Still the one request from the first report, so the second was not sent.
    EXPECT_EQ(standin->requests("clientError").size(), 1);
}

// ------------------------------------------------------------ the collector's crash report

// A report as the collector keeps it: a crash of this program, its frames named
// (the first given, then extraFrames more, then main).
QByteArray crashReport(const QString& frame = QStringLiteral("KXHomeListView::rowAt(int) + 52"),
                       int extraFrames = 0) {
    // The given frame stands at the top of the crashed thread, where the code looks for the place
    // of the crash; main comes last. Tests that cut the text tell by main's absence that the end
    // was removed.
    QVariantList frames{"velvo 0x55d1c0 " + frame};
    // Adds bulk. Each frame is 44 characters with an address of its own, so 15000 of them make at
    // least 660,000 bytes and 40000 at least 1,760,000. The store's size limit has to lie between
    // the two for the long report to be read and the oversized one refused.
    for (int i = 0; i < extraFrames; ++i)
        frames << QStringLiteral("velvo 0x%1 KXTableView::layoutRows() + 8").arg(0x560000 + i, 0, 16);
    frames << "velvo 0x55d100 main + 20";
    return Json::write(QVariantMap{
        {"report", QVariantMap{{"id", "6F1C2E0A-1B2C-4D5E-8F90-A1B2C3D4E5F6"},
                               {"timestamp", "2026-12-15T09:30:00.250Z"},
                               {"process_name", "velvo"},
                               {"pid", 4242},
                               {"identifier", "com.quillonet.Velvo"},
                               {"version", "3.2.1"}}},
        {"system", QVariantMap{{"os_version", "Debian GNU/Linux 12"}}},
        {"crash", QVariantMap{{"signal", "SIGSEGV"}, {"code", "SEGV_MAPERR"}, {"address", "0x0"}}},
        {"threads", QVariantList{QVariantMap{
                        {"index", 0}, {"crashed", true}, {"name", "main"}, {"backtrace", frames}}}}});
}

// Adds a log sink and a Documents folder to the error-record fixture. SetUp clears neither the
// pending report nor the Documents copies, so a test has to save or purge its own report first.
class CrashReportTest : public ErrorRecordTest {
  protected:
    struct LogSink : KXMLogger {
        // Log messages may come from pool threads while the test reads the lines, so both sides
        // take the lock.
        QMutex mutex;
        QStringList lines;
        void logMessage(const KXMLogMessage& m) override {
            QMutexLocker lock(&mutex);
            lines << m.message;
        }
        // Returns a copy and leaves the lines in place, so it can be called repeatedly.
        QStringList taken() {
            QMutexLocker lock(&mutex);
            return lines;
        }
    };
    void SetUp() override {
        // The base step must be kept: it checks that the service runs and removes the stored error
        // record.
        ErrorRecordTest::SetUp();
        // The desktop names its own Documents folder.
        writeFile(KXPaths::configHome() + "/user-dirs.dirs",
                  "# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
        // The folder named in user-dirs.dirs is not the usual Documents, so copies written to a
        // fixed name would not be found here.
        documents = QDir(KXPaths::home() + "/Dokumente");
        KXMLogManager::sharedInstance().addLogger(log);
    }
    // The log manager outlives the test. Left registered, the sink would be kept alive by it and
    // go on collecting the lines of later tests.
    void TearDown() override { KXMLogManager::sharedInstance().removeLogger(log); }
    static bool pending() { return CrashReportStore::loadPendingReport().has_value(); }
    QByteArray documentFile(const QString& name) const {
        QFile file(documents.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }
    QDir documents;
    std::shared_ptr<LogSink> log = std::make_shared<LogSink>();
    AppDelegate delegate;
};

TEST_F(CrashReportTest, APendingReportIsKeptInDocumentsSentLoggedAndPurgedOnTheAnswer) {
    // Both copies already exist, the text one with a long tail. The equality checks below fail if
    // an older file is kept or if its tail survives behind the shorter new text.
    writeFile(documents.filePath("crashdata.crash"), "an older report");
    writeFile(documents.filePath("kxcrashdata.txt"),
              "an older text that was longer than the new one " + QByteArray(4096, 'x'));
    const QByteArray raw = crashReport();
    ASSERT_TRUE(CrashReportStore::savePendingReport(raw));
    // A tag left over from another kind of report; the request must still carry the crash tag
    // checked below.
    KXGlobalDataBase::sharedKXGlobalDataBase().setError_tag("拦截到的异常");
    // The delay opens a gap between sending and answer, in which the report must still be pending.
    standin->scriptAnswer("clientError", StandinReply::delayed(500));

    // The two copies and the log line are checked right after this call, so they must be made
    // before it returns. Only the sending goes on afterwards.
    delegate.handleCrashReport();
    EXPECT_EQ(documentFile("crashdata.crash"), raw);
    const QString text = QString::fromUtf8(documentFile("kxcrashdata.txt"));
    EXPECT_TRUE(text.contains("Identifier:      com.quillonet.Velvo\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("Exception Type:  SIGSEGV (SEGV_MAPERR)\n")) << text.toStdString();
    EXPECT_TRUE(
        text.contains("Thread 0 Crashed:: main\n0   velvo 0x55d1c0 KXHomeListView::rowAt(int) + 52\n"))
        << text.toStdString();
    EXPECT_TRUE(log->taken().contains("Report: " + text));
    EXPECT_TRUE(pending()) << "purged only when the answer arrives";

    ASSERT_TRUE(waitUntil([&] { return !standin->requests("clientError").isEmpty(); }));
    const QVariantMap form = standin->requests("clientError").at(0).form;
    // The text sent, the text in Documents and the text logged are one and the same.
    EXPECT_EQ(form.value("error_info").toString(), text);
    EXPECT_EQ(form.value("error_tag").toString(), "程序崩溃");
    EXPECT_EQ(form.value("client_name").toString(), "");
    EXPECT_EQ(form.value("client_version").toString(), "");
    EXPECT_TRUE(waitUntil([&] { return !pending(); }));
}

TEST_F(CrashReportTest, NothingIsSentWithoutAReadableReportOrForACrashInTheLayoutHelpers) {
    // What happens to each kind of input. Unreadable bytes are copied and purged. A readable
    // report without content is copied and stays pending. A crash in the layout helpers is copied
    // and purged unsent. A report over the size limit is neither copied nor kept. None of them
    // gives a text file, a request or a log line.
    const struct {
        const char* what;
        std::optional<QByteArray> raw;  // the pending report; none: nothing pending
        bool copied;                    // crashdata.crash holds it afterwards
        bool keptPending;
    } cases[] = {
        {.what = "none pending", .raw = std::nullopt, .copied = false, .keptPending = false},
        {.what = "not a report",
         .raw = QByteArray("\x7f"
                           "ELF garbage {"),
         .copied = true,
         .keptPending = false},
        {.what = "a report with nothing to tell",
         .raw = QByteArray(R"({"threads": []})"),
         .copied = true,
         .keptPending = true},
        {.what = "a crash in the layout helpers",
         .raw = crashReport("Layout::frameFor(Layout::Anchors const&, QSize const&, QSize const&) + 16"),
         .copied = true,
         .keptPending = false},
        {.what = "a report too large to be one",
         .raw = crashReport("KXHomeListView::rowAt(int) + 52", 40000),
         .copied = false,
         .keptPending = false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts without the folder, so a copy found afterwards comes from this row, and
        // the code has to create the folder itself when it copies.
        documents.removeRecursively();
        // One row leaves its report pending on purpose; it must not reach the next row.
        CrashReportStore::purgePendingReport();
        if (c.raw) ASSERT_TRUE(CrashReportStore::savePendingReport(*c.raw));
        delegate.handleCrashReport();
        EXPECT_EQ(documentFile("crashdata.crash"), c.copied ? *c.raw : QByteArray("<none>"));
        EXPECT_EQ(documentFile("kxcrashdata.txt"), QByteArray("<none>"));
        EXPECT_EQ(pending(), c.keptPending);
    }
    // Waiting once after the loop covers the rows together, since a request from any of them would
    // be counted below.
    testing_support::poolWorkDone();
    testing_support::requestsSentSoFarAnswered();  // a report sent would have reached the service
    EXPECT_TRUE(standin->requests("clientError").isEmpty());
    for (const QString& line : log->taken()) EXPECT_FALSE(line.startsWith("Report: ")) << line.toStdString();
}

// A long report is sent cut at a line end, its header kept.
TEST_F(CrashReportTest, ALongReportIsSentCut) {
    const QByteArray raw = crashReport("KXHomeListView::rowAt(int) + 52", 15000);
    // Guards the test's own numbers: if the limit were lowered below this report, the report would
    // be refused instead of cut, and the failure shows that here.
    ASSERT_LT(raw.size(), CrashReportStore::kMaxReportBytes);
    ASSERT_TRUE(CrashReportStore::savePendingReport(raw));
    delegate.handleCrashReport();
    EXPECT_EQ(documentFile("crashdata.crash"), raw);
    ASSERT_TRUE(waitUntil([&] { return !standin->requests("clientError").isEmpty(); }));
    const QString sent = standin->requests("clientError").at(0).form.value("error_info").toString();
    // The full text would have over 660,000 characters, far above the bound of 262,144. The lower
    // bound of 204,800 shows that the cut keeps most of what is allowed instead of dropping the
    // frames altogether.
    EXPECT_LE(sent.size(), 256 * 1024);
    EXPECT_GT(sent.size(), 200 * 1024);
    EXPECT_TRUE(sent.contains("Identifier:      com.quillonet.Velvo\n"));
    // The text ends with a whole frame line and its newline. In a full text the last frame would
    // be main.
    EXPECT_TRUE(sent.endsWith(" KXTableView::layoutRows() + 8\n")) << sent.right(80).toStdString();
    // The readable copy is the cut text too, while crashdata.crash keeps the report whole.
    EXPECT_EQ(QString::fromUtf8(documentFile("kxcrashdata.txt")), sent);
    EXPECT_TRUE(waitUntil([&] { return !pending(); }));
}

// The Documents copies go through no link and over no file that is not an
// earlier copy: a link there, or a file with another name too, stays as it
// was with what it leads to; the report is sent all the same.
TEST_F(CrashReportTest, TheCopiesInDocumentsFollowNoLinkAndReplaceNoOtherFile) {
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath("notes.txt");
    const QString shared = elsewhere.filePath("shared.txt");
    writeFile(target, "the user's notes");
    writeFile(shared, "a file with two names");
    // Removes the files of earlier tests, since neither kind of link can be created over an
    // existing name.
    documents.removeRecursively();
    QDir().mkpath(documents.path());
    ASSERT_TRUE(QFile::link(target, documents.filePath("crashdata.crash")));
    // A hard link gives the file a second name, which a check for symbolic links alone would miss.
    // It can be made only within one file system, so the temporary folder and the test home have
    // to share one.
    ASSERT_EQ(::link(QFile::encodeName(shared).constData(),
                     QFile::encodeName(documents.filePath("kxcrashdata.txt")).constData()),
              0);
    ASSERT_TRUE(CrashReportStore::savePendingReport(crashReport()));
    delegate.handleCrashReport();
    // Both halves are needed: the link itself must not have been replaced, and the file it leads
    // to must not have been written.
    EXPECT_EQ(QFileInfo(documents.filePath("crashdata.crash")).symLinkTarget(), target);
    EXPECT_EQ(documentFile("crashdata.crash"), "the user's notes");
    EXPECT_EQ(documentFile("kxcrashdata.txt"), "a file with two names");
    ASSERT_TRUE(waitUntil([&] { return !pending(); })) << "sent and answered";
    // The temporary names start with a dot, so they are listed only with the Hidden filter.
    EXPECT_TRUE(documents.entryList({".velvo-download-*"}, QDir::Files | QDir::Hidden).isEmpty())
        << "nothing half-written is left";

    // Once they are gone, the copies are written.
    QFile::remove(documents.filePath("crashdata.crash"));
    QFile::remove(documents.filePath("kxcrashdata.txt"));
    // The answer above purged the first report, so a new one is needed. crashReport() gives the
    // same bytes at each call and so can serve as the expected content too.
    ASSERT_TRUE(CrashReportStore::savePendingReport(crashReport()));
    delegate.handleCrashReport();
    EXPECT_EQ(documentFile("crashdata.crash"), crashReport());
    EXPECT_TRUE(documentFile("kxcrashdata.txt").contains("Identifier:      com.quillonet.Velvo\n"));
    EXPECT_TRUE(waitUntil([&] { return !pending(); }));
}

// Only a regular file is read as the pending report: a FIFO in its place
// (no writer ever comes) and a link to a report are left unread, and the
// read returns at once. The read runs in a thread: should it wait for a
// writer, the guard opens one so that the test fails instead of hanging.
TEST_F(CrashReportTest, OnlyARegularFileIsReadAsThePendingReport) {
    const QString path = CrashReportStore::pendingReportPath();
    const QByteArray native = QFile::encodeName(path);
    QTemporaryDir elsewhere;
    writeFile(elsewhere.filePath("report.json"), crashReport());
    const struct {
        const char* what;
        // Puts the object in the report's place. It runs inside the loop, after the purge, because
        // both rows use the same path.
        std::function<bool()> make;
    } cases[] = {
        {"a FIFO", [&] { return ::mkfifo(native.constData(), 0600) == 0; }},
        {"a link to a report", [&] { return QFile::link(elsewhere.filePath("report.json"), path); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Also removes what the row before left there; otherwise the link could not be created
        // over the FIFO.
        CrashReportStore::purgePendingReport();
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_TRUE(c.make());
        auto read = std::async(std::launch::async, [] { return CrashReportStore::loadPendingReport(); });
        if (read.wait_for(std::chrono::milliseconds(testing_support::scaledMs(5000))) !=
            std::future_status::ready) {
            ADD_FAILURE() << "the read waits for a writer";
            // O_NONBLOCK keeps the guard from hanging itself: opening a FIFO for writing then
            // fails at once if no one is reading. If the read is waiting, the open lets it go on,
            // and the close gives it the end of the file.
            const int writer = ::open(native.constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) ::close(writer);
            // The thread must be done before the next row replaces the file under it.
            read.wait();
            continue;
        }
        EXPECT_FALSE(read.get().has_value());

        documents.removeRecursively();
        // The whole crash step has to pass over the object as well and leave no copy of what it
        // leads to.
        delegate.handleCrashReport();
        EXPECT_EQ(documentFile("crashdata.crash"), QByteArray("<none>"));
    }
    // Leaves no link behind that a later test or start-up would find in the report's place.
    CrashReportStore::purgePendingReport();
}

// What counts is whether an answer came, not what it says. A dropped connection keeps the report
// and the next call sends it again, while a 500 answer purges it.
TEST_F(CrashReportTest, AFailedSendKeepsTheReportAndAnErrorAnswerPurgesIt) {
    ASSERT_TRUE(CrashReportStore::savePendingReport(crashReport()));
    standin->scriptAnswer("clientError", StandinReply::reset());
    delegate.handleCrashReport();
    ASSERT_TRUE(waitUntil([&] { return standin->requests("clientError").size() == 1; }));
    testing_support::requestsSentSoFarAnswered();
    testing_support::poolWorkDone();  // the failed answer has come and been handled
    EXPECT_TRUE(pending()) << "sent again at a later call";

    standin->scriptAnswer("clientError", StandinReply::error(500, "busy"));
    delegate.handleCrashReport();
    ASSERT_TRUE(waitUntil([&] { return standin->requests("clientError").size() == 2; }));
    EXPECT_TRUE(waitUntil([&] { return !pending(); })) << "any answer purges it";
}

// ------------------------------------------------------------ the design-tool rebuild

// The shell's kept rebuild of the design-tool list: the installed fonts' entries
// come back from their sources, the member fonts' entries go; the file is left
// as it was.
TEST(AppDesignToolRebuild, ListsTheInstalledFontsWithoutTheMemberFonts) {
    // Looks member fonts up through KXMemberFontsCore, so the path the catalogue gives for font
    // 601 is the one the member-font code itself works with.
    class MemberContext : public KXCatalogueMemoryContext {
      public:
        QString memberFontPath(int fontid) const override {
            return KXMemberFontsCore().memberFontpathWithFontid(fontid);
        }
    };
    testing_support::installStandardCatalogue();
    auto context = std::make_shared<MemberContext>();
    context->setUser("u1", 4, true);
    context->setWebFontLists({"601", "7"}, {});
    KXCatalogueContext::setCurrent(context);
    KXUserCenterConfig::sharedKXUserCenterConfig().setWebActiveFontList({"601", "7"});
    KXJsDesignTask& task = KXJsDesignTask::sharedKXJsDesignTask();
    // The ids in list order, read anew at each call, so it can be polled while the list changes.
    auto ids = [&] {
        QStringList out;
        for (const QVariant& e : task.allUsedFonts()) out << e.toMap().value("id").toString();
        return out;
    };
    auto fileText = [] {
        QFile file(KXJsDesignTask::jsonFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };

    const QString installed = KXPaths::ensureDir(KXPaths::userFontsDir()) + "/VelvoTestHei.ttf";
    // QFile::copy does not overwrite, so a leftover file would make the next line fail.
    QFile::remove(installed);  // copied by an earlier run
    ASSERT_TRUE(QFile::copy(testing_support::fixture("fonts/zh-en.ttf"), installed));
    ASSERT_TRUE(PropertyList::write(KXPaths::ensureDir(KXPaths::fontsDownloadDir()) + "/fontsPlist.plist",
                                    QVariantMap{{"VelvoTestHei", installed}}));
    KXLocalFontsAnalyzer analyzer;
    // The database has to be set up before the record of font 7 is inserted.
    analyzer.initLocalDB();
    analyzer.insertdateDataWithdDatas({QVariantMap{
        {"fontid", 7}, {"fontname", "测试黑体"}, {"pName", "VelvoTestHei"}, {"ttfPath", installed}}});
    // The member font arrives in the background. The test waits for both the list and the file,
    // because the file text is taken as the reference on the next line.
    KXMemberFontsCore().addMemberFontid(601);
    ASSERT_TRUE(waitUntil([&] { return ids() == QStringList{"601"} && !fileText().isEmpty(); }));
    const QByteArray file = fileText();

    AppDelegate delegate;
    delegate.testJsDesign();
    // The rebuild swaps the list: 601, the member font, goes and 7, the installed one, comes.
    // Stopping here on a mismatch also protects the first() below from an empty list.
    ASSERT_EQ(ids(), QStringList{"7"});
    const QVariantMap entry = task.allUsedFonts().first().toMap();
    EXPECT_EQ(entry.value("font_name"), "测试黑体");
    EXPECT_EQ(entry.value("path"), KXJsDesignTask::designToolFontPath("VelvoTestHei.ttf"));
    // The rebuild changes only the list in memory; the file still has the text written before it.
    EXPECT_EQ(fileText(), file);
    task.removeJsDesignJsonfile();
    // The current context is shared by the process, so a later test would otherwise run with this
    // one's user and fonts.
    KXCatalogueContext::setCurrent(nullptr);
}

// ------------------------------------------------------------ the placeholder first window

TEST(AppPushClient, TheShellKeepsThePushClientItMade) {
    // Nothing listens there: the client is made and kept, its connection fails quietly.
    AppConfig::setOverride("mqtt_host", "127.0.0.1");
    AppConfig::setOverride("mqtt_port", "9");
    AppConfig::setOverride("mqtt_tls", "0");
    AppConfig::setOverride("mqtt_groupId", "GID_shell");
    AppDelegate delegate;
    // Making the shell creates no client; testMQtt does.
    EXPECT_EQ(delegate.MQTTManager(), nullptr);
    bool done = false;
    delegate.testMQtt([&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_NE(delegate.MQTTManager(), nullptr);
    // The group id comes from the override, which shows that the kept client was made from these
    // settings.
    EXPECT_EQ(delegate.MQTTManager()->groupId(), "GID_shell");
    EXPECT_NE(delegate.MQTTManager()->clientManager(), nullptr) << "it was asked to connect";
    // The overrides hold for the whole process, so they are emptied for the tests that follow.
    for (const char* key : {"mqtt_host", "mqtt_port", "mqtt_tls", "mqtt_groupId"})
        AppConfig::setOverride(key, {});
}

TEST(AppPlaceholderWindow, LooksLikeTheProgramDayAndNight) {
    for (const bool night : {false, true}) {
        // Set before the factory is used, since the window takes its day or night colours from
        // this setting.
        UserDefaults::standard().setValue(KXDefaultsKey::the, night);
        KXPlaceholderWindowFactory factory;
        std::unique_ptr<QWidget> window(factory.createLaunchWindow());
        EXPECT_EQ(window->windowTitle(), "Velvo");
        window->show();
        const QString path =
            testing_support::grabToPng(window.get(), night ? "placeholder-night" : "placeholder-day");
        const QImage image(path);
        ASSERT_FALSE(image.isNull());
        // Five pixels in from the lower left corner, well away from the title, so the background
        // colour alone is sampled.
        const QColor corner = image.pixelColor(5, image.height() - 5);
        EXPECT_EQ(corner, night ? QColor(0x1e, 0x1f, 0x24) : QColor(Qt::white));
        // The title is drawn in the middle: some pixels there are the text colour's.
        int textPixels = 0;
        const QColor text = night ? QColor(0xee, 0xee, 0xee) : QColor(0x22, 0x22, 0x22);
        // Scans the middle half of the height: for 400 rows, rows 100 to 299. Only pixels of
        // exactly the text colour count, so the blended edges of the letters are left out and the
        // bound of 50 stays low.
        for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == text) ++textPixels;
        EXPECT_GT(textPixels, 50);
    }
}

}  // namespace

namespace {

// ------------------------------------------------------------ the URL scheme's desktop entry

TEST(AppDesktopEntry, InstalledAndUserEntriesAreTheSameText) {
    // The desktop file in the source tree and the text the program generates must be equal to the
    // character, so a change to one has to be made in the other.
    QFile installed(QStringLiteral(VELVO_FIXTURES_DIR "/../../src/App/velvo.desktop"));
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(installed.readAll()), KXDesktopEntry::text("velvo"));

    // The space and the dollar sign are there to force quoting in the Exec line.
    const QString program = testing_support::testHome() + "/my apps/velvo $1";
    EXPECT_TRUE(KXDesktopEntry::registerProgram(program));
    QFile user(KXDesktopEntry::userEntryPath());
    ASSERT_TRUE(user.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(user.readAll());
    EXPECT_TRUE(text.contains("MimeType=x-scheme-handler/darodivivur;"));
    // The dollar sign is escaped twice, once for the quoted argument and once for the string
    // value. The path's $1 therefore appears in the file as two backslashes followed by $1, which
    // takes four backslashes in this literal.
    EXPECT_TRUE(text.contains("Exec=\"" + testing_support::testHome() + "/my apps/velvo \\\\$1\" %u"))
        << text.toStdString();
    EXPECT_FALSE(KXDesktopEntry::registerProgram(program)) << "kept while it names this program";
    // An open QFile can't be opened again, and the entry is read a second time after it is
    // rewritten.
    user.close();

    // Started from elsewhere (an installed copy after a run from a build folder): rewritten.
    const QString installed2 = testing_support::testHome() + "/prefix/lib/velvo/current/bin/velvo";
    EXPECT_TRUE(KXDesktopEntry::registerProgram(installed2));
    ASSERT_TRUE(user.open(QIODevice::ReadOnly));
    // A path without special characters is written without quotes.
    EXPECT_TRUE(QString::fromUtf8(user.readAll()).contains("Exec=" + installed2 + " %u"));

    // The shell itself writes none: a test's own program never lands there.
    QFile::remove(KXDesktopEntry::userEntryPath());
    AppDelegate delegate;
    // The file was removed just before, so an entry found afterwards could only have been written
    // by this call.
    delegate.addWebBrowserMonitor();
    EXPECT_FALSE(QFileInfo::exists(KXDesktopEntry::userEntryPath()));
}

}  // namespace
