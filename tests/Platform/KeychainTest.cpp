#include "Platform/Keychain/Keychain.h"

#include "support/ChildTest.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>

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
    const QString found = Keychain::shared().string("token");
    Keychain earlier(QString::fromUtf8(earlierService));
    const QString left = earlier.string("token");
    earlier.remove("token");
    QDir(qEnvironmentVariable("VELVO_EARLIER_HOME")).removeRecursively();
    ASSERT_EQ(left, "left-behind") << "the earlier process's sign-in is still stored";
    EXPECT_TRUE(found.isEmpty()) << "a sign-in of an earlier process was found";
}
