/*
 * Follows an update from the version check to the running program: the server's answer is read
 * into the defaults, the archive is unpacked, the tree's signature is checked, and the program's
 * own folder under an installed prefix is replaced. The packages are built and signed inside the
 * tests. The steps hand paths and versions to each other through UserDefaults and
 * KXGlobalDataBase, and the install task is one shared object, so tests set the values they need
 * and take overrides and copy filters out again. Refusals are judged by what is left on disk as
 * well as by the result.
 */
#include "Platform/Config/AppConfig.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Json/Json.h"
#include "Platform/Paths/KXPaths.h"
#include "Platform/PropertyList/PropertyList.h"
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

#include "support/InstalledPrefix.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <optional>

using namespace StandinPackages;
using namespace update_test;
using testing_support::InstalledPrefix;

namespace {

// The task is shared by the process, so a copy filter or running program set through it stays in
// force after the test that set it.
KXInstallAndLaunchTask& task() {
    return KXInstallAndLaunchTask::sharedKXInstallAndLaunchTask();
}

// 0100755 is the mode of a regular file that may be executed; the two other files keep the default
// mode. Tests rely on the order, changing the program through index 0 and the property list
// through index 1.
QList<PackageFile> newTree() {
    return {{"bin/velvo", "#!/bin/sh\necho new\n", 0100755},
            {"share/velvo/config.plist", "<plist>new</plist>"},
            {"share/velvo/images/a.png", "png-new"}};
}

// An installed prefix whose program is still the old one.
bool isOld(const InstalledPrefix& prefix) {
    // Three signs are needed together: the program's text, a file only the old version has,
    // reached through current, and the exact list of folders. The list would show a half-copied
    // new version that the first two miss.
    return prefix.program() == "old" &&
           QFileInfo::exists(prefix.root() + "/lib/velvo/current/share/velvo/old-only.txt") &&
           prefix.programFolders() == QStringList{"1.0.0", "current"};
}

// Installs on the worker, as the update window does, and waits for the answer.
std::optional<KXUpdateVersionCheck::Install> openNewApp() {
    // The callback writes to a local, so the wait must end before the function returns. An empty
    // result means that no answer came while waiting.
    QObject context;
    std::optional<KXUpdateVersionCheck::Install> outcome;
    KXUpdateVersionCheck::openNewApp(&context, [&](KXUpdateVersionCheck::Install o) { outcome = o; });
    waitUntil([&] { return outcome.has_value(); });
    return outcome;
}

}  // namespace

TEST(KXUpdateVersionCheck, ComparesVersionsAndAcceptsOnlySafeVersionTexts) {
    // Parts are compared as numbers, so 2.10.0 is above 2.9.3 although it sorts lower as text. A
    // suffix such as _beta adds nothing: 2.4.0_beta is not above 2.4.0, but 2.3.1_beta is above
    // 2.3.0. A fourth part counts, and every version tried against an empty current one is newer.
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

    // The version text becomes part of a folder name, so 2.4.1 is unpacked into Package2.4.1.
    for (const char* good : {"2.4.1", "2.4.1_beta", "v2-rc.1"}) {
        EXPECT_TRUE(KXUpdateVersionCheck::isSafeVersionText(good)) << good;
        EXPECT_EQ(KXUpdateVersionCheck::unpackFolder(good), KXPaths::fontsDownloadDir() + "/Package" + good);
    }
    // Each of these would leave the download folder or make an awkward name. The last one is there
    // because a pattern that ends in $ also matches before a closing line break.
    for (const char* bad : {"", ".", "..", "../../x", "2.4/..", "a b", "/abs", "2.4\n"}) {
        EXPECT_FALSE(KXUpdateVersionCheck::isSafeVersionText(bad)) << bad;
        // A refused text gives an empty path, which callers must take as a refusal and not join to
        // a file name.
        EXPECT_TRUE(KXUpdateVersionCheck::unpackFolder(bad).isEmpty()) << bad;
    }
}

TEST(KXUpdateVersionCheck, NewerAnswerPreparesStateAndClearsOnlyTheStalePathOfItsRoute) {
    UserDefaults& defaults = UserDefaults::standard();
    // The stored state is that of an earlier update: a URL and a finished path for each of the two
    // routes. Each answer below is judged by which of these it changes.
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
    // Neither an error nor an answer that is not newer may touch what is stored, or a download
    // already made would be lost.
    EXPECT_EQ(defaults.string("downLoadUrl"), "http://x/old.zip");

    EXPECT_EQ(KXUpdateVersionCheck::readAnswer(answer("2.10.0", 1)), O::Newer);
    EXPECT_EQ(KXGlobalDataBase::sharedKXGlobalDataBase().switch_type(), 1);
    EXPECT_EQ(defaults.string("downLoadUrl"), "http://x/new.zip");
    // An invalid value means the key was removed, not set to an empty text.
    EXPECT_FALSE(defaults.value("downLoadunzipPackageString").isValid());
    EXPECT_EQ(defaults.string("downLoadPackageString"), "/tmp/old.pkg");  // the other route's path stays

    // The path is put back to see that a repeated check, which names the URL already stored, does
    // not throw away an unpacked tree.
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
    // The archive has a folder of its own on top and metadata before it. The returned path is the
    // folder that holds bin/velvo, so neither the first entry nor a fixed name can be used to find
    // it.
    const QString tree = KXUpdateVersionCheck::unpack(zip, "2.0.0", &why);
    EXPECT_EQ(tree, KXPaths::fontsDownloadDir() + "/Package2.0.0/Velvo-2.0.0") << why.toStdString();
    // The mode bits have to survive the archive: a program without its execute bit could not be
    // started after the install.
    EXPECT_TRUE(QFileInfo(tree + "/bin/velvo").isExecutable());
    EXPECT_FALSE(QFileInfo(tree + "/share/velvo/config.plist").isExecutable());
    EXPECT_FALSE(QFileInfo::exists(zip)) << "the archive is deleted after unpacking";

    // A real folder that can be written to, so an absolute entry name that was followed would
    // leave a visible file and not just fail.
    QTemporaryDir outside;
    // One entry climbs out with "..", one has an absolute name, and one is a symbolic link, marked
    // by the file type in 0120777 with its target as data. The last archive has harmless names but
    // no program.
    const QList<PackageFile> hostile[] = {
        {{"bin/velvo", "x"}, {"../../escape.txt", "x"}},
        {{"bin/velvo", "x"}, {outside.filePath("abs.txt"), "x"}},
        {{"bin/velvo", "x"}, {"share", "/etc", 0120777}},
        {{"readme.txt", "no program here"}},
    };
    for (const auto& files : hostile) {
        // Every round writes the archive again at the same path, since a successful unpack deletes
        // it.
        writeFile(zip, zipBytes(files));
        EXPECT_TRUE(KXUpdateVersionCheck::unpack(zip, "2.0.1", &why).isEmpty())
            << files.last().name.toStdString();
        EXPECT_FALSE(QFileInfo::exists(KXPaths::fontsDownloadDir() + "/escape.txt"));
        EXPECT_FALSE(QFileInfo::exists(outside.filePath("abs.txt")));
        EXPECT_FALSE(QFileInfo(KXPaths::fontsDownloadDir() + "/Package2.0.1/share").isSymLink());
    }
    // This tree is complete, so only the version text can be the reason for the refusal.
    writeFile(zip, zipBytes(newTree()));
    EXPECT_TRUE(KXUpdateVersionCheck::unpack(zip, "../../evil", &why).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(KXPaths::fontsDownloadDir()).absolutePath() + "/../evil"));
}

// The bound on one entry of a font archive does not hold for a program file:
// a package's own bound does (an instrumented program is over 400 MB).
TEST(KXUpdateVersionCheck, AProgramFileLargerThanTheEntryBoundOfFontArchivesIsUnpacked) {
    AppConfig::setOverride("zip_entry_max_bytes", 64 * 1024);  // the font archives' bound, scaled down
    // Four times the bound set above, so applying that bound to the program would stop the
    // unpacking.
    QByteArray program(256 * 1024, '\0');
    // Zeros would pack down to almost nothing, and a bound on the packed size would not be
    // reached. The start value is fixed, so every run has the same bytes, and it must not be 0,
    // because xorshift never leaves 0.
    quint32 state = 2463534242u;  // xorshift: bytes that do not compress
    for (char& c : program) {
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        c = char(state);
    }
    QList<PackageFile> files = newTree();
    files[0].data = program;
    QTemporaryDir dir;
    const QString zip = dir.filePath("update.zip");
    writeFile(zip, zipBytes(files));
    QString why;
    const QString tree = KXUpdateVersionCheck::unpack(zip, "2.0.2", &why);
    // Taken out before the assertions: a failing ASSERT leaves the test at once and would keep the
    // small bound in force for later tests.
    AppConfig::setOverride("zip_entry_max_bytes", QVariant());
    ASSERT_FALSE(tree.isEmpty()) << why.toStdString();
    QFile unpacked(tree + "/bin/velvo");
    ASSERT_TRUE(unpacked.open(QIODevice::ReadOnly));
    EXPECT_EQ(unpacked.readAll(), program);
}

TEST(KXInstallAndLaunchTask, SignedPackageReplacesOnlyTheProgramsOwnFolderOffTheMainThread) {
    asANewProcess();  // no install has failed in it yet
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    InstalledPrefix prefix;
    // Taken before the install, with names and contents, and compared afterwards to show that
    // other programs' files in the prefix are untouched.
    const QMap<QString, QByteArray> foreign = prefix.foreignFiles();
    const QString url =
        publish(standin.server(), "update/velvo-2.0.0.zip",
                zipBytes(signedTree(newTree(), prefix.seed(), "velvo-2.0.0", {{"__MACOSX/._x", "m"}})));
    // Holds three states: no value while the download runs, an empty string after a failure, and a
    // path after success. The wait ends on either answer, and the line after it tells them apart.
    std::optional<QString> downloaded;
    KXHTTPREQUEST().downloadWithUrl(
        url, {}, [&](const QVariantMap& r) { downloaded = r.value("path").toString(); },
        [&](const QVariantMap&) { downloaded = QString(); });
    ASSERT_TRUE(waitUntil([&] { return downloaded.has_value(); }));
    ASSERT_FALSE(downloaded->isEmpty());
    // unzipPackage gets no archive or version as an argument. The path comes from the defaults and
    // the version from the shared data, so both must be set before it is called.
    UserDefaults::standard().setValue("downLoadPackageString", *downloaded);
    KXGlobalDataBase::sharedKXGlobalDataBase().setVersionInfoDic({{"version", "2.0.0"}});
    // A folder of the new version left by an earlier attempt is replaced.
    writeFile(prefix.root() + "/lib/velvo/2.0.0/stale.txt", "stale");

    QString why;
    ASSERT_TRUE(KXUpdateVersionCheck::unzipPackage(&why)) << why.toStdString();
    // unzipPackage leaves the unpacked tree's path here for the install to pick up. It is kept in
    // a local to check later that the tree is gone.
    const QString tree = UserDefaults::standard().string("downLoadunzipPackageString");
    bool copiedOnMain = false;
    // The filter is asked about the paths being copied and lets them pass by returning true; here
    // it only notes the thread.
    task().setCopyFilterForTesting([&](const QString&) {
        if (Dispatch::isMainThread()) copiedOnMain = true;
        return true;
    });
    EXPECT_EQ(openNewApp(), KXUpdateVersionCheck::Install::Installed);
    // The filter refers to a local of this test, so it has to be taken out before the test ends.
    task().setCopyFilterForTesting({});
    EXPECT_FALSE(copiedOnMain) << "the program is copied on a worker";

    EXPECT_EQ(prefix.foreignFiles(), foreign) << "nothing outside lib/velvo changes";
    // The new folder is there and 1.0.0 is gone, so the old version is removed once the switch is
    // done.
    EXPECT_EQ(prefix.programFolders(), (QStringList{"2.0.0", "current"}));
    EXPECT_FALSE(QFileInfo::exists(prefix.root() + "/lib/velvo/2.0.0/stale.txt"));
    EXPECT_FALSE(QFileInfo::exists(tree)) << "the unpacked copy is gone";
    EXPECT_FALSE(QFileInfo::exists(KXUpdateVersionCheck::unpackFolder("2.0.0")))
        << "and the folder it was unpacked into, metadata beside it included";
    QProcess run;
    // Starting the program through bin/velvo checks the way to the new folder and the execute bit
    // together, which comparing file contents would not.
    run.start(prefix.root() + "/bin/velvo", {});
    ASSERT_TRUE(run.waitForFinished(5000));
    EXPECT_EQ(run.readAllStandardOutput(), "new\n") << "the new version runs through bin/velvo";
}

TEST(KXInstallAndLaunchTask, UnsignedOrWronglySignedTreesInstallNothing) {
    InstalledPrefix prefix;
    const QMap<QString, QByteArray> foreign = prefix.foreignFiles();
    QTemporaryDir dir;
    QList<PackageFile> tampered = signedTree(newTree(), prefix.seed(), {});
    // The tree was signed with the old bytes, so the signature no longer fits this file.
    tampered[1].data = "<plist>changed</plist>";
    QList<PackageFile> extra = signedTree(newTree(), prefix.seed(), {});
    // The signed files themselves are unchanged here. The case is refused only if the check also
    // notices files that the signature does not cover.
    extra.append(PackageFile{"bin/helper", "added after signing"});
    QList<PackageFile> garbage = newTree();
    garbage.append(PackageFile{"velvo.sig", "not base64 at all!"});
    const struct {
        const char* what;
        QList<PackageFile> files;
    } cases[] = {
        {"unsigned", newTree()},
        {"signed by another key", signedTree(newTree(), newSeed(), {})},
        {"a file changed after signing", tampered},
        {"a file added after signing", extra},
        {"a malformed signature", garbage},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a numbered folder of its own. Folder 0 holds the unsigned tree and is
        // used again further down.
        const QString tree = unpackedTree(dir.filePath(QString::number(n++)), c.files);
        EXPECT_FALSE(task().loadNewApplicationWithPath(tree, "2.0.0", true));
        EXPECT_TRUE(isOld(prefix));
        // A refused tree stays where it is, so a failed check does not delete what was downloaded.
        EXPECT_TRUE(QFileInfo::exists(tree + "/bin/velvo"));
    }
    // A link inside a signed tree is refused too.
    const QString linked = unpackedTree(dir.filePath("linked"), signedTree(newTree(), prefix.seed(), {}));
    // The link is added after the tree was signed and unpacked, and its target exists, so it is
    // not refused for pointing nowhere.
    ASSERT_TRUE(QFile::link("/etc/passwd", linked + "/share/velvo/passwd"));
    EXPECT_FALSE(task().loadNewApplicationWithPath(linked, "2.0.0", true));
    EXPECT_TRUE(isOld(prefix));
    // So is a version text that is no folder name of its own.
    const QString good = unpackedTree(dir.filePath("good"), signedTree(newTree(), prefix.seed(), {}));
    // The tree is correctly signed, so the version text alone decides. "current" is already the
    // name of an entry in lib/velvo, and 1.0.0 is the folder of the installed version, which the
    // copy would have to overwrite.
    for (const char* version : {"", "current", "../../share", ".hidden", "1.0.0"}) {
        EXPECT_FALSE(task().loadNewApplicationWithPath(good, version, true)) << version;
        EXPECT_TRUE(isOld(prefix)) << version;
    }
    EXPECT_EQ(prefix.foreignFiles(), foreign);

    // Through the install decision: the failure lasts for the process.
    KXGlobalDataBase::sharedKXGlobalDataBase().setVersionInfoDic({{"version", "2.0.0"}});
    UserDefaults::standard().setValue("downLoadunzipPackageString", dir.filePath("0"));
    EXPECT_EQ(openNewApp(), KXUpdateVersionCheck::Install::UseDiskImage);
    EXPECT_TRUE(KXGlobalDataBase::sharedKXGlobalDataBase().isLoadNewApplicationFail());
    // A good tree would install, but after the failure above it is not tried. The answer stays
    // UseDiskImage and the old program remains.
    UserDefaults::standard().setValue("downLoadunzipPackageString", good);
    EXPECT_EQ(openNewApp(), KXUpdateVersionCheck::Install::UseDiskImage);
    EXPECT_TRUE(isOld(prefix));
}

// The key a tree must be signed with is the one the program is built with:
// neither its resources nor its environment can name another.
TEST(KXInstallAndLaunchTask, OnlyTheKeyTheProgramIsBuiltWithIsTrusted) {
    InstalledPrefix prefix;
    // Two fresh keys, neither of them the prefix's own, so that each place that might name a key
    // can be told apart by the tree it would let in.
    const QByteArray resourcesSeed = newSeed();
    const QByteArray environmentSeed = newSeed();
    QTemporaryDir resources;
    ASSERT_TRUE(PropertyList::write(resources.filePath("config.plist"),
                                    QVariantMap{{"update_public_key", publicKeyOf(resourcesSeed)}}));
    const QByteArray resourcesDir = qgetenv("VELVO_RESOURCES_DIR");
    qputenv("VELVO_RESOURCES_DIR", QFile::encodeName(resources.path()));
    // The configuration has to be read again, or the changed resources folder would have no effect
    // and the check below would pass without testing anything.
    AppConfig::reload();
    QTemporaryDir dir;
    const QString fromResources =
        unpackedTree(dir.filePath("resources"), signedTree(newTree(), resourcesSeed, {}));
    EXPECT_FALSE(task().loadNewApplicationWithPath(fromResources, "2.0.0", true)) << "the resources' key";
    EXPECT_TRUE(isOld(prefix));

    qputenv("VELVO_UPDATE_PUBLIC_KEY", publicKeyOf(environmentSeed).toLatin1());
    const QString fromEnvironment =
        unpackedTree(dir.filePath("environment"), signedTree(newTree(), environmentSeed, {}));
    EXPECT_FALSE(task().loadNewApplicationWithPath(fromEnvironment, "2.0.0", true))
        << "the environment's key";
    EXPECT_TRUE(isOld(prefix));

    // The build's own key still installs, whatever the two say.
    const QString own = unpackedTree(dir.filePath("own"), signedTree(newTree(), prefix.seed(), {}));
    // Both foreign keys are still in place here, so this shows that they neither add a key nor
    // push out the build's own one.
    EXPECT_TRUE(task().loadNewApplicationWithPath(own, "2.0.0", true));
    EXPECT_FALSE(isOld(prefix));

    qunsetenv("VELVO_UPDATE_PUBLIC_KEY");
    // A variable that was not set reads as empty, so it is removed again and not set to an empty
    // text. The reload afterwards brings back the usual resources for later tests.
    if (resourcesDir.isEmpty())
        qunsetenv("VELVO_RESOURCES_DIR");
    else
        qputenv("VELVO_RESOURCES_DIR", resourcesDir);
    AppConfig::reload();
}

TEST(KXInstallAndLaunchTask, AProgramOutsideItsInstallFolderOrAFailedCopyChangesNothing) {
    InstalledPrefix prefix;
    QTemporaryDir dir;
    // Nothing at the path: nothing changes on disk.
    EXPECT_FALSE(task().loadNewApplicationWithPath(dir.filePath("missing"), "2.0.0", true));
    EXPECT_TRUE(isOld(prefix));

    // The new tree cannot be copied, twice.
    const QString tree = unpackedTree(dir.filePath("new"), signedTree(newTree(), prefix.seed(), {}));
    int attempts = 0;
    // Refuses one file deep in the tree and lets the others pass, so the copy fails after it has
    // begun. The path includes the folder name "new", which ties the filter to this source tree.
    task().setCopyFilterForTesting([&](const QString& source) {
        if (!source.endsWith(QLatin1String("/new/share/velvo/images/a.png"))) return true;
        ++attempts;
        return false;
    });
    EXPECT_FALSE(task().loadNewApplicationWithPath(tree, "2.0.0", true));
    task().setCopyFilterForTesting({});
    EXPECT_EQ(attempts, 2) << "a failed copy is tried once more";
    // Looks at the list of folders too, so neither attempt may leave a partly copied 2.0.0 behind.
    EXPECT_TRUE(isOld(prefix));

    // Run from a build folder (or a prefix without the program's own folder):
    // the program does not replace itself, whatever lies around it.
    for (const QString& program :
         {dir.filePath("build/velvo"), dir.filePath("usr/bin/velvo"), prefix.root() + "/bin/other-tool"}) {
        SCOPED_TRACE(program.toStdString());
        // Written before the snapshot below, because one of the three programs lies in the prefix
        // and would otherwise count as a change.
        writeFile(program, "running");
        const QMap<QString, QByteArray> before = prefix.foreignFiles();
        task().setRunningProgram(program);
        // The filter is gone and the tree is correctly signed, so only the place of the running
        // program can stop this install. usr/bin/velvo has the right name but no lib/velvo beside
        // it, and other-tool has the right prefix but not the program's name.
        EXPECT_FALSE(task().loadNewApplicationWithPath(tree, "2.0.0", true));
        EXPECT_EQ(readFile(program), "running");
        EXPECT_EQ(prefix.foreignFiles(), before);
        EXPECT_TRUE(QFileInfo::exists(tree + "/bin/velvo"));
    }
    EXPECT_TRUE(isOld(prefix));
}

TEST(KXInstallAndLaunchTask, HandOverFileFollowsTheSettings) {
    UserDefaults& defaults = UserDefaults::standard();
    // What an earlier run of this test set and remembered.
    for (const QString& key : {KXDefaultsKey::DisplayIsActivedFont, KXDefaultsKey::bigFontsSet,
                               KXDefaultsKey::GB12345Fonts, KXDefaultsKey::typeFrom})
        defaults.remove(key);
    // A remembered account would add loginName and autoLogin to the file, so it goes before the
    // first write.
    KXFileManager::sharedKXFileManager().removeFileByPathkey("accountInfo");
    // Writes the file and reads it back from disk, so each check sees what another program would
    // read and not values held in memory.
    auto written = [] {
        EXPECT_TRUE(task().writeBaseInfoToFile());
        return Json::parse(readFile(KXInstallAndLaunchTask::handOverFile())).toMap();
    };
    QVariantMap info = written();
    EXPECT_EQ(info.value("version").toString(), QStringLiteral(VELVO_VERSION));
    // With nothing set, the three switches count as on and the channel comes from the
    // configuration's From value.
    EXPECT_EQ(info.value("activeFontFirst").toString(), "1");
    EXPECT_EQ(info.value("GBK").toString(), "1");
    EXPECT_EQ(info.value("GB12345").toString(), "1");
    EXPECT_EQ(info.value("channal").toString(), AppConfig::string("From"));
    // Without an account the two keys are missing altogether, so a reader must test for them and
    // not for an empty text.
    EXPECT_FALSE(info.contains("loginName"));
    EXPECT_FALSE(info.contains("autoLogin"));

    // One of the switches is given "1" and the other two "0", so a value written under the wrong
    // key would show.
    defaults.setValue(KXDefaultsKey::DisplayIsActivedFont, "0");
    defaults.setValue(KXDefaultsKey::bigFontsSet, "0");
    defaults.setValue(KXDefaultsKey::GB12345Fonts, "1");
    defaults.setValue(KXDefaultsKey::typeFrom, "store");
    info = written();
    EXPECT_EQ(info.value("activeFontFirst").toString(), "0");
    EXPECT_EQ(info.value("GBK").toString(), "0");
    EXPECT_EQ(info.value("GB12345").toString(), "1");
    EXPECT_EQ(info.value("channal").toString(), "store");
    // toString() above would accept numbers and booleans too. This loop makes sure every value is
    // stored as text, so a switch is "0" and not 0.
    for (const QVariant& v : info) EXPECT_EQ(v.typeId(), QMetaType::QString);

    // A remembered account: its name encrypted, never in the clear; no token stored.
    KXFileManager::sharedKXFileManager().writeEncryptDataWithDictionary({{"account", "alice@example.com"}},
                                                                        "accountInfo");
    info = written();
    EXPECT_NE(info.value("loginName").toString(), "alice@example.com");
    // Compared as an optional, so a decryption that fails and gives no value is a mismatch as
    // well. Together with the line above it shows that the name is changed in the file but can be
    // recovered from it.
    EXPECT_EQ(KXAESCrypt::AES128DecryptWithCiphertext(info.value("loginName").toString()),
              std::optional<QString>("alice@example.com"));
    // The key is now present but "0": an account without a stored token does not log in by itself.
    EXPECT_EQ(info.value("autoLogin").toString(), "0");
    // Searches the raw text of the file, so the word may appear neither as a key nor inside a
    // value.
    EXPECT_FALSE(readFile(KXInstallAndLaunchTask::handOverFile()).contains("password"));
}
