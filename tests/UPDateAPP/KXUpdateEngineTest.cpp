#include "Platform/Config/AppConfig.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Json/Json.h"
#include "Platform/Paths/KXPaths.h"
#include "ServiceCore/DataCore/KXAESCrypt.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXFileManager.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/NetCore/KXHTTPREQUEST.h"
#include "UPDateAPP/KXInstallAndLaunchTask.h"
#include "UPDateAPP/KXUpdateSignature.h"
#include "UPDateAPP/KXUpdateVersionCheck.h"
#include "UpdateTestSupport.h"
#include "standin/StandinPackages.h"
#include "standin/StandinServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace StandinPackages;
using namespace update_test;

namespace {

const QByteArray kOtherSeed =
    QByteArray::fromHex("4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb");

KXInstallAndLaunchTask& task() {
    return KXInstallAndLaunchTask::sharedKXInstallAndLaunchTask();
}

QList<PackageFile> newTree() {
    return {{"bin/velvo", "#!/bin/sh\necho new\n", 0100755},
            {"share/velvo/config.plist", "<plist>new</plist>"},
            {"share/velvo/images/a.png", "png-new"}};
}

// A temporary prefix holding the "running" program, and the test key as the trusted one.
struct Prefix {
    QTemporaryDir dir;
    QString bundle;
    Prefix() {
        bundle = dir.filePath("opt/velvo");
        writeFile(bundle + "/bin/velvo", "old");
        writeFile(bundle + "/share/velvo/config.plist", "<plist>old</plist>");
        writeFile(bundle + "/share/velvo/old-only.txt", "old");
        task().setRunningBundlePath(bundle);
        task().setCopyFilterForTesting({});
        AppConfig::setOverride("update_public_key", publicKeyOf(kTestSeed));
    }
    ~Prefix() {
        task().setRunningBundlePath({});
        task().setCopyFilterForTesting({});
        AppConfig::setOverride("update_public_key", {});
    }
    bool isOld() const {
        return readFile(bundle + "/bin/velvo") == "old" &&
               QFileInfo::exists(bundle + "/share/velvo/old-only.txt");
    }
    bool isNew() const {
        return readFile(bundle + "/bin/velvo") == "#!/bin/sh\necho new\n" &&
               !QFileInfo::exists(bundle + "/share/velvo/old-only.txt") &&
               readFile(bundle + "/share/velvo/images/a.png") == "png-new";
    }
    // No staging or set-aside folders left beside the prefix.
    QStringList leftovers() const {
        return QDir(dir.filePath("opt")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
};

// Writes files as an unpacked tree at root.
QString unpackedTree(const QString& root, const QList<PackageFile>& files) {
    for (const PackageFile& f : files) writeFile(root + "/" + f.name, f.data);
    return root;
}

}  // namespace

TEST(KXUpdateVersionCheck, ComparesVersionsAndAcceptsOnlySafeVersionTexts) {
    const struct {
        const char* server;
        const char* current;
        bool newer;
    } versions[] = {
        {"2.4.0_beta", "2.4.0", false}, {"2.10.0", "2.9.3", true}, {"2.4.1", "2.4.0", true},
        {"2.4.0", "2.4.0", false},      {"2.4", "2.4.0", false},   {"2.4.0.1", "2.4.0", true},
        {"1.9.9", "2.0.0", false},      {"3.0.0", "", true},       {"2.3.1_beta", "2.3.0", true},
    };
    for (const auto& v : versions)
        EXPECT_EQ(KXUpdateVersionCheck::isNewerVersion(v.server, v.current), v.newer)
            << v.server << " vs " << v.current;

    for (const char* good : {"2.4.1", "2.4.1_beta", "v2-rc.1"}) {
        EXPECT_TRUE(KXUpdateVersionCheck::isSafeVersionText(good)) << good;
        EXPECT_EQ(KXUpdateVersionCheck::unpackFolder(good), KXPaths::fontsDownloadDir() + "/Package" + good);
    }
    for (const char* bad : {"", ".", "..", "../../x", "2.4/..", "a b", "/abs", "2.4\n"}) {
        EXPECT_FALSE(KXUpdateVersionCheck::isSafeVersionText(bad)) << bad;
        EXPECT_TRUE(KXUpdateVersionCheck::unpackFolder(bad).isEmpty()) << bad;
    }
}

TEST(KXUpdateVersionCheck, NewerAnswerPreparesStateAndClearsOnlyTheStalePathOfItsRoute) {
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setValue("appVersion", "2.9.3");
    defaults.setValue("downLoadUrl", "http://x/old.zip");
    defaults.setValue("downLoadPackageString", "/tmp/old.pkg");
    defaults.setValue("downLoadunzipPackageString", "/tmp/old-tree");
    auto answer = [](const QString& version, int switchType) {
        return QVariantMap{{"errcode", 0},
                           {"quorvel_data", QVariantMap{{"version", version},
                                                        {"switch_type", switchType},
                                                        {"upgrade_url", "http://x/new.zip"},
                                                        {"download", "http://x/new.tar.gz"}}}};
    };
    using O = KXUpdateVersionCheck::Outcome;
    EXPECT_EQ(KXUpdateVersionCheck::readAnswer({{"errcode", 3}}), O::ServerError);
    EXPECT_EQ(KXUpdateVersionCheck::readAnswer(answer("2.9.3_beta", 1)), O::NotNewer);
    EXPECT_EQ(defaults.string("downLoadUrl"), "http://x/old.zip");

    EXPECT_EQ(KXUpdateVersionCheck::readAnswer(answer("2.10.0", 1)), O::Newer);
    EXPECT_EQ(KXGlobalDataBase::sharedKXGlobalDataBase().switch_type(), 1);
    EXPECT_EQ(defaults.string("downLoadUrl"), "http://x/new.zip");
    EXPECT_FALSE(defaults.value("downLoadunzipPackageString").isValid());
    EXPECT_EQ(defaults.string("downLoadPackageString"), "/tmp/old.pkg");  // the other route's path stays

    defaults.setValue("downLoadunzipPackageString", "/tmp/tree");
    EXPECT_EQ(KXUpdateVersionCheck::readAnswer(answer("2.10.0", 7)), O::Newer);  // same URL: kept
    EXPECT_EQ(defaults.string("downLoadunzipPackageString"), "/tmp/tree");
}

TEST(KXUpdateVersionCheck, UnpackFindsTheProgramByNameAndRefusesHostileArchives) {
    QTemporaryDir dir;
    const QString zip = dir.filePath("update.zip");
    // Metadata first, as many archivers write it.
    writeFile(zip, zipBytes(signedTree(newTree(), kTestSeed, "Velvo-2.0.0",
                                       {{"__MACOSX/", ""}, {"__MACOSX/._velvo", "meta"}})));
    QString why;
    const QString tree = KXUpdateVersionCheck::unpack(zip, "2.0.0", &why);
    EXPECT_EQ(tree, KXPaths::fontsDownloadDir() + "/Package2.0.0/Velvo-2.0.0") << why.toStdString();
    EXPECT_TRUE(QFileInfo(tree + "/bin/velvo").isExecutable());
    EXPECT_FALSE(QFileInfo(tree + "/share/velvo/config.plist").isExecutable());
    EXPECT_FALSE(QFileInfo::exists(zip)) << "the archive is deleted after unpacking";

    QTemporaryDir outside;
    const QList<PackageFile> hostile[] = {
        {{"bin/velvo", "x"}, {"../../escape.txt", "x"}},
        {{"bin/velvo", "x"}, {outside.filePath("abs.txt"), "x"}},
        {{"bin/velvo", "x"}, {"share", "/etc", 0120777}},
        {{"readme.txt", "no program here"}},
    };
    for (const auto& files : hostile) {
        writeFile(zip, zipBytes(files));
        EXPECT_TRUE(KXUpdateVersionCheck::unpack(zip, "2.0.1", &why).isEmpty())
            << files.last().name.toStdString();
        EXPECT_FALSE(QFileInfo::exists(KXPaths::fontsDownloadDir() + "/escape.txt"));
        EXPECT_FALSE(QFileInfo::exists(outside.filePath("abs.txt")));
        EXPECT_FALSE(QFileInfo(KXPaths::fontsDownloadDir() + "/Package2.0.1/share").isSymLink());
    }
    writeFile(zip, zipBytes(newTree()));
    EXPECT_TRUE(KXUpdateVersionCheck::unpack(zip, "../../evil", &why).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(KXPaths::fontsDownloadDir()).absolutePath() + "/../evil"));
}

TEST(KXInstallAndLaunchTask, SignedPackageFromTheServiceIsInstalledIntoThePrefix) {
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    Prefix prefix;
    const QString url =
        publish(standin.server(), "update/velvo-2.0.0.zip",
                zipBytes(signedTree(newTree(), kTestSeed, "velvo-2.0.0", {{"__MACOSX/._x", "m"}})));
    std::optional<QString> downloaded;
    KXHTTPREQUEST().downloadWithUrl(
        url, {}, [&](const QVariantMap& r) { downloaded = r.value("path").toString(); },
        [&](const QVariantMap&) { downloaded = QString(); });
    ASSERT_TRUE(waitUntil([&] { return downloaded.has_value(); }));
    ASSERT_FALSE(downloaded->isEmpty());
    UserDefaults::standard().setValue("downLoadPackageString", *downloaded);
    KXGlobalDataBase::sharedKXGlobalDataBase().setVersionInfoDic({{"version", "2.0.0"}});
    // A backup left by an earlier attempt is replaced.
    writeFile(task().backupPath() + "/stale.txt", "stale");

    QString why;
    ASSERT_TRUE(KXUpdateVersionCheck::unzipPackage(&why)) << why.toStdString();
    const QString tree = UserDefaults::standard().string("downLoadunzipPackageString");
    EXPECT_EQ(KXUpdateVersionCheck::openNewApp(), KXUpdateVersionCheck::Install::Installed);
    EXPECT_TRUE(prefix.isNew());
    EXPECT_TRUE(QFileInfo(prefix.bundle + "/bin/velvo").isExecutable());
    EXPECT_FALSE(QFileInfo::exists(task().backupPath())) << "the backup goes after success";
    EXPECT_FALSE(QFileInfo::exists(tree)) << "the unpacked copy is gone";
    EXPECT_EQ(prefix.leftovers(), QStringList{"velvo"});
}

TEST(KXInstallAndLaunchTask, UnsignedOrWronglySignedTreesInstallNothing) {
    Prefix prefix;
    QTemporaryDir dir;
    QList<PackageFile> tampered = signedTree(newTree(), kTestSeed, {});
    tampered[1].data = "<plist>changed</plist>";
    QList<PackageFile> extra = signedTree(newTree(), kTestSeed, {});
    extra.append(PackageFile{"bin/helper", "added after signing"});
    QList<PackageFile> garbage = newTree();
    garbage.append(PackageFile{"velvo.sig", "not base64 at all!"});
    const struct {
        const char* what;
        QList<PackageFile> files;
    } cases[] = {
        {"unsigned", newTree()},
        {"signed by another key", signedTree(newTree(), kOtherSeed, {})},
        {"a file changed after signing", tampered},
        {"a file added after signing", extra},
        {"a malformed signature", garbage},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString tree = unpackedTree(dir.filePath(QString::number(n++)), c.files);
        EXPECT_FALSE(task().loadNewApplicationWithPath(tree, true));
        EXPECT_TRUE(prefix.isOld());
        EXPECT_TRUE(QFileInfo::exists(tree + "/bin/velvo"));
        EXPECT_EQ(prefix.leftovers(), QStringList{"velvo"});
    }
    // A link inside a signed tree is refused too.
    const QString linked = unpackedTree(dir.filePath("linked"), signedTree(newTree(), kTestSeed, {}));
    ASSERT_TRUE(QFile::link("/etc/passwd", linked + "/share/velvo/passwd"));
    EXPECT_FALSE(task().loadNewApplicationWithPath(linked, true));
    EXPECT_TRUE(prefix.isOld());

    // Through the install decision: the failure lasts for the process.
    UserDefaults::standard().setValue("downLoadunzipPackageString", dir.filePath("0"));
    EXPECT_EQ(KXUpdateVersionCheck::openNewApp(), KXUpdateVersionCheck::Install::UseDiskImage);
    EXPECT_TRUE(KXGlobalDataBase::sharedKXGlobalDataBase().isLoadNewApplicationFail());
    const QString good = unpackedTree(dir.filePath("good"), signedTree(newTree(), kTestSeed, {}));
    UserDefaults::standard().setValue("downLoadunzipPackageString", good);
    EXPECT_EQ(KXUpdateVersionCheck::openNewApp(), KXUpdateVersionCheck::Install::UseDiskImage);
    EXPECT_TRUE(prefix.isOld());
}

TEST(KXInstallAndLaunchTask, FailedCopiesLeaveTheRunningTreeWhole) {
    Prefix prefix;
    QTemporaryDir dir;
    // Nothing at the path: nothing changes on disk.
    EXPECT_FALSE(task().loadNewApplicationWithPath(dir.filePath("missing"), true));
    EXPECT_TRUE(prefix.isOld());
    EXPECT_FALSE(QFileInfo::exists(task().backupPath()));

    const struct {
        const char* what;
        const char* failingSource;  // part of the source path whose copy fails (both attempts)
    } cases[] = {
        {"the new tree cannot be copied", "/new/share/velvo/images/a.png"},
        {"no backup can be made", "/opt/velvo/share/velvo/old-only.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString tree = unpackedTree(dir.filePath("new"), signedTree(newTree(), kTestSeed, {}));
        int attempts = 0;
        task().setCopyFilterForTesting([&](const QString& source) {
            if (!source.endsWith(QLatin1String(c.failingSource))) return true;
            ++attempts;
            return false;
        });
        EXPECT_FALSE(task().loadNewApplicationWithPath(tree, true));
        EXPECT_EQ(attempts, 2) << "a failed copy is tried once more";
        EXPECT_TRUE(prefix.isOld());
        EXPECT_EQ(prefix.leftovers(), QStringList{"velvo"});
        task().setCopyFilterForTesting({});
    }

    // The backup is restored when the running tree is gone after a failed copy.
    const QString tree = unpackedTree(dir.filePath("new2"), signedTree(newTree(), kTestSeed, {}));
    task().setCopyFilterForTesting([&](const QString& source) {
        if (source.endsWith("/new2/bin/velvo")) {
            QDir(prefix.bundle).removeRecursively();  // the running tree vanishes meanwhile
            return false;
        }
        return true;
    });
    EXPECT_FALSE(task().loadNewApplicationWithPath(tree, false));
    EXPECT_TRUE(prefix.isOld());
}

TEST(KXInstallAndLaunchTask, HandOverFileFollowsTheSettings) {
    UserDefaults& defaults = UserDefaults::standard();
    auto written = [] {
        EXPECT_TRUE(task().writeBaseInfoToFile());
        return Json::parse(readFile(KXInstallAndLaunchTask::handOverFile())).toMap();
    };
    QVariantMap info = written();
    EXPECT_EQ(info.value("version").toString(), QStringLiteral(VELVO_VERSION));
    EXPECT_EQ(info.value("activeFontFirst").toString(), "1");
    EXPECT_EQ(info.value("GBK").toString(), "1");
    EXPECT_EQ(info.value("GB12345").toString(), "1");
    EXPECT_EQ(info.value("channal").toString(), AppConfig::string("From"));
    EXPECT_FALSE(info.contains("loginName"));
    EXPECT_FALSE(info.contains("autoLogin"));

    defaults.setValue(KXDefaultsKey::DisplayIsActivedFont, "0");
    defaults.setValue(KXDefaultsKey::bigFontsSet, "0");
    defaults.setValue(KXDefaultsKey::GB12345Fonts, "1");
    defaults.setValue(KXDefaultsKey::typeFrom, "store");
    info = written();
    EXPECT_EQ(info.value("activeFontFirst").toString(), "0");
    EXPECT_EQ(info.value("GBK").toString(), "0");
    EXPECT_EQ(info.value("GB12345").toString(), "1");
    EXPECT_EQ(info.value("channal").toString(), "store");
    for (const QVariant& v : info) EXPECT_EQ(v.typeId(), QMetaType::QString);

    // A remembered account: its name encrypted, never in the clear; no token stored.
    KXFileManager::sharedKXFileManager().writeEncryptDataWithDictionary({{"account", "alice@example.com"}},
                                                                        "accountInfo");
    info = written();
    EXPECT_NE(info.value("loginName").toString(), "alice@example.com");
    EXPECT_EQ(KXAESCrypt::AES128DecryptWithCiphertext(info.value("loginName").toString()),
              std::optional<QString>("alice@example.com"));
    EXPECT_EQ(info.value("autoLogin").toString(), "0");
    EXPECT_FALSE(readFile(KXInstallAndLaunchTask::handOverFile()).contains("password"));
}
