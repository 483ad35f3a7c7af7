#include "Platform/Keychain/Keychain.h"

#include "support/ChildTest.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>

namespace {

// True when a file under dir holds the text.
bool anyFileContains(const QString& dir, const QByteArray& text) {
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(text)) return true;
    }
    return false;
}

// True when service and home are those a test process of this process id
// made: its keychain service is named after its id and its home folder, a
// folder of its own in the temporary folder.
bool isEarlierProcessOfThisId(const QString& service, const QString& home) {
    if (home.isEmpty() || !QDir::isAbsolutePath(home)) return false;
    const QFileInfo folder(QDir::cleanPath(home));
    return folder.isDir() && folder.absolutePath() == QDir::cleanPath(QDir::tempPath()) &&
           folder.fileName().startsWith(QLatin1String("velvo-test-")) &&
           service == QStringLiteral("velvo-test-%1-%2").arg(qint64(getpid())).arg(folder.fileName());
}

}  // namespace

// Needs a Secret Service on the session bus (scripts/test starts gnome-keyring).
TEST(Keychain, SecretServiceKeepsItemsAcrossARestartOfTheStore) {
    if (qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").isEmpty()) GTEST_SKIP() << "no session bus";
    const QString service = qEnvironmentVariable("VELVO_KEYCHAIN_SERVICE") + "-store";  // this process's
    {
        Keychain k(service);
        ASSERT_TRUE(k.setValue("token", "tok-123"));
        ASSERT_EQ(k.backend(), Keychain::Backend::SecretService);
        ASSERT_TRUE(k.setValue("activate_secret_key", QVariantMap{{"key", "k1"}, {"iv", "i1"}}));
    }
    {
        Keychain k(service);
        EXPECT_EQ(k.string("token"), "tok-123");
        EXPECT_EQ(k.value("activate_secret_key").toMap().value("iv").toString(), "i1");
        EXPECT_TRUE(k.remove("token"));
        EXPECT_TRUE(k.remove("activate_secret_key"));
    }
    Keychain k(service);
    EXPECT_FALSE(k.value("token").isValid());
    EXPECT_EQ(k.backend(), Keychain::Backend::SecretService);
}

// A call that stops waiting leaves its job running; the job must finish into
// state of its own (run under ThreadSanitizer or AddressSanitizer to see it).
TEST(Keychain, ACallThatGivesUpLeavesItsJobToFinishAlone) {
    if (qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").isEmpty()) GTEST_SKIP() << "no session bus";
    const QString service = qEnvironmentVariable("VELVO_KEYCHAIN_SERVICE") + "-late";
    {
        Keychain impatient(service);
        impatient.setTimeoutMs(0);
        EXPECT_TRUE(impatient.setValue("late", "written late"));
        EXPECT_EQ(impatient.backend(), Keychain::Backend::Memory);  // it stopped waiting
        EXPECT_EQ(impatient.string("late"), "written late");
    }  // gone while its job may still run
    for (int i = 0; i < 10; ++i) {
        Keychain reader(service);
        reader.setTimeoutMs(0);
        reader.value("late");  // each read gives up; its job answers into its own state later
    }
    // The write ran to its end: it reached the Secret Service.
    EXPECT_TRUE(waitUntil([&] { return Keychain(service).string("late") == "written late"; }, 20000));
    Keychain(service).remove("late");
}

// The session bus connection is the process's once made: the test runs in a
// program of its own, which has made none before it changes the bus address.
TEST(Keychain, WithoutASecretServiceSecretsStayInMemoryOnly) {
    QProcess child;
    testing_support::startAlone(child, "Keychain.DISABLED_WithoutASecretServiceAlone");
    testing_support::expectPassedAlone(child, 60000);
}

TEST(Keychain, DISABLED_WithoutASecretServiceAlone) {
    // A bus address where nothing listens: the store must notice and fall back.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/velvo-bus");
    {
        Keychain k("velvo-test-memory");
        EXPECT_TRUE(k.setValue("token", "secret-token-xyz"));
        EXPECT_EQ(k.string("token"), "secret-token-xyz");
        EXPECT_EQ(k.backend(), Keychain::Backend::Memory);
    }
    EXPECT_FALSE(anyFileContains(QDir::homePath(), "secret-token-xyz"));
    Keychain fresh("velvo-test-memory", /*forceMemory=*/true);
    EXPECT_FALSE(fresh.value("token").isValid());  // gone with the run
}

// Test programs run side by side on one Secret Service, and a long run gives a later
// test process the id of an earlier one: what the earlier one left there (a sign-in)
// must not be found by the later one.
TEST(Keychain, ATestProcessFindsNothingAnEarlierOneOfItsIdLeft) {
    if (qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").isEmpty()) GTEST_SKIP() << "no session bus";
    QProcess child;
    testing_support::startAlone(child, "Keychain.DISABLED_LeavesATokenAndStartsAgainUnderItsId");
    testing_support::expectPassedAlone(child, 60000);
}

// The child above started by hand, without the set-up its parent gives it, ends
// failed and leaves its working folder and the folder it is pointed at whole.
TEST(Keychain, TheChildStartedWithoutItsParentsSetUpFailsAndTouchesNothing) {
    QTemporaryDir work(testing_support::testHome() + "/work-XXXXXX");
    ASSERT_TRUE(work.isValid());
    const QString kept = work.filePath("kept");
    QFile file(kept);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const struct {
        const char* name;
        QString home;  // empty: not set
    } cases[] = {{.name = "no earlier home", .home = {}},
                 {.name = "a folder no earlier test process made", .home = work.path()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("VELVO_EARLIER_KEYCHAIN_SERVICE", "velvo-test-1-velvo-test-abc");
        environment.remove("VELVO_EARLIER_HOME");
        if (!c.home.isEmpty()) environment.insert("VELVO_EARLIER_HOME", c.home);
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setWorkingDirectory(work.path());
        testing_support::startAlone(child, "Keychain.DISABLED_LeavesATokenAndStartsAgainUnderItsId");
        ASSERT_TRUE(testing_support::endsWithin(child, 60000));
        const QByteArray output = child.readAll();
        EXPECT_NE(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("started without the set-up")) << output.toStdString();
        EXPECT_TRUE(QFileInfo::exists(kept)) << "the child removed a folder it did not make";
    }
}

TEST(Keychain, DISABLED_LeavesATokenAndStartsAgainUnderItsId) {
    const QByteArray earlierService = qgetenv("VELVO_EARLIER_KEYCHAIN_SERVICE");
    if (earlierService.isEmpty()) {
        // The earlier process signs in and ends without signing out ...
        const QString service = qEnvironmentVariable("VELVO_KEYCHAIN_SERVICE");
        ASSERT_TRUE(Keychain::shared().setValue("token", "left-behind"));
        ASSERT_TRUE(waitUntil([&] { return Keychain(service).string("token") == "left-behind"; }, 30000))
            << "the sign-in did not reach the Secret Service";
        setenv("VELVO_EARLIER_KEYCHAIN_SERVICE", service.toUtf8().constData(), 1);
        setenv("VELVO_EARLIER_HOME", qgetenv("HOME").constData(), 1);
        // ... and the later one starts under the same process id.
        const QByteArray program = QCoreApplication::applicationFilePath().toLocal8Bit();
        char disabled[] = "--gtest_also_run_disabled_tests";
        char filter[] = "--gtest_filter=Keychain.DISABLED_LeavesATokenAndStartsAgainUnderItsId";
        char* argv[] = {const_cast<char*>(program.constData()), disabled, filter, nullptr};
        std::fflush(nullptr);
        ::execv(program.constData(), argv);
        FAIL() << "the test program did not start again";
    }
    // Only what the earlier process of this id made is taken away: its home
    // folder, whose name its keychain service ends with. A child started by hand
    // with some other set-up touches nothing.
    const QString earlierHome = qEnvironmentVariable("VELVO_EARLIER_HOME");
    ASSERT_TRUE(isEarlierProcessOfThisId(QString::fromUtf8(earlierService), earlierHome))
        << "started without the set-up of the test that runs it (service " << earlierService.constData()
        << ", home \"" << earlierHome.toStdString() << "\")";
    const QString found = Keychain::shared().string("token");
    Keychain earlier(QString::fromUtf8(earlierService));
    const QString left = earlier.string("token");
    earlier.remove("token");
    testing_support::removeFolderBelow(earlierHome, QDir::tempPath());
    ASSERT_EQ(left, "left-behind") << "the earlier process's sign-in is still stored";
    EXPECT_TRUE(found.isEmpty()) << "a sign-in of an earlier process was found";
}
