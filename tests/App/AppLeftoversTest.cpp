// What a killed run leaves behind: the real program removes the leftovers of
// downloads, unpacking, copies into the font folders, catalogue packages and
// self-updates when it starts, keeps its own files and the update offer in
// hand, follows no link, and a second start that hands over to a running
// program removes nothing.

#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Paths/KXPaths.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "standin/StandinServer.h"
#include "support/RunningProgram.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <memory>

namespace {

using testing_support::RunningVelvo;

void writeLeftover(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

QByteArray readLeftover(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class AppLeftovers : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(standin.isRunning()); }
    // The program (the build's unless another is given), offscreen, started.
    std::unique_ptr<RunningVelvo> start(const QString& program = RunningVelvo::executable()) {
        QProcessEnvironment env;
        env.insert("QT_QPA_PLATFORM", "offscreen");
        auto velvo = std::make_unique<RunningVelvo>(standin.baseUrl(), env);
        velvo->program = program;
        velvo->start();
        return velvo;
    }
    static void quit(RunningVelvo& velvo) {
        velvo.process.terminate();
        ASSERT_TRUE(velvo.waitForExit());
    }

    ScopedStandin standin;
};

TEST_F(AppLeftovers, TheFirstStartRemovesWhatAKilledRunLeftAndASecondStartNothing) {
    const QString downloads = KXPaths::downloadsDir();
    const QString fonts = KXPaths::fontsDownloadDir();
    // A font archive, its half-unpacked folder, a data package and its working folder,
    // and what older versions left beside the font lists.
    const QStringList leftovers = {
        downloads + "/3f786850e387550fdab836ed7e6dc881de23001b.zip",
        downloads + "/.velvo-download-AbC123",
        downloads + "/unzip-Xy12Zq/0/big.ttf",
        downloads + "/updataData/1765760000/fonts.txt",
        fonts + "/.unzip-k2L9pQ/3/font.ttf",
        fonts + "/.velvo-download-Qw3rTy",
        KXPaths::kxDataDir() + "/updataData/1765700000/fonts.txt",
        // A copy into a font folder cut short, a whole catalogue not swapped in,
        // and the unpacked package of an offer that was refused.
        KXPaths::userFontsDir() + "/VelvoHei.ttf.velvo-part",
        KXPaths::memberFontsDir() + "/3f786850e387550fdab836ed7e6dc881.ttf.velvo-part",
        KXPaths::dataDir() + "/.fonts.sqlite.new",
        fonts + "/Package1.9.0/bin/velvo",
        // A plain download into Documents cut short.
        KXPaths::documentsDir() + "/.velvo-download-Zx81Qe",
    };
    for (const QString& file : leftovers) writeLeftover(file, QByteArray(4096, 'x'));
    const QStringList own = {fonts + "/fontsPlist.plist",
                             fonts + "/tempFonts.plist",
                             fonts + "/Package2.0.0/velvo/bin/velvo",
                             KXPaths::kxDataDir() + "/fontsTemp",
                             KXPaths::userFontsDir() + "/VelvoHei.ttf",
                             KXPaths::userFontsDir() + "/notes.velvo-part/VelvoKai.ttf",
                             KXPaths::documentsDir() + "/.velvo-download-notes.txt",
                             KXPaths::documentsDir() + "/velvo-download-Zx81Qe"};
    for (const QString& file : own) writeLeftover(file, "own " + file.toUtf8());
    // The offer in hand: a zip package unpacked and not installed yet.
    UserDefaults::standard().setValue(KXDefaultsKey::downLoadUrl, "https://example.com/velvo-2.0.0.zip");
    UserDefaults::standard().setValue(KXDefaultsKey::downLoadunzipPackageString,
                                      fonts + "/Package2.0.0/velvo");
    ASSERT_TRUE(UserDefaults::standard().synchronize());

    const auto first = start();
    ASSERT_TRUE(first->waitForFirstWindow()) << first->process.readAllStandardError().toStdString();
    for (const QString& file : leftovers) EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
    EXPECT_FALSE(QFileInfo::exists(fonts + "/.unzip-k2L9pQ"));
    EXPECT_FALSE(QFileInfo::exists(KXPaths::kxDataDir() + "/updataData"));
    EXPECT_FALSE(QFileInfo::exists(fonts + "/Package1.9.0"));
    for (const QString& file : own)
        EXPECT_EQ(readLeftover(file), "own " + file.toUtf8()) << file.toStdString();

    // A download of the running program: a second start hands over and leaves it.
    const QString running = downloads + "/0123456789abcdef0123456789abcdef01234567.zip";
    writeLeftover(running, "in use");
    const auto second = start();
    ASSERT_TRUE(second->waitForExit());
    EXPECT_EQ(second->process.exitCode(), 0);
    EXPECT_EQ(readLeftover(running), "in use");
    quit(*first);
}

// A link in place of one of the program's own folders (downloads, the old
// data folder, the font lists) leads to a folder of the user's: nothing in it
// goes, not even what carries the program's names, and the log says so once.
TEST_F(AppLeftovers, LinkedFoldersKeepEverythingInTheFoldersTheyPointAt) {
    QTemporaryDir elsewhere;
    const QString downloadsTarget = elsewhere.filePath("Downloads");
    const QString dataTarget = elsewhere.filePath("Data");
    const QString listsTarget = elsewhere.filePath("Lists");
    const QStringList theirs = {downloadsTarget + "/holiday.jpg",
                                downloadsTarget + "/photos/sea.jpg",
                                downloadsTarget + "/unzip.txt",
                                downloadsTarget + "/3f786850e387550fdab836ed7e6dc881de23001b.zip",
                                downloadsTarget + "/.velvo-download-AbC123",
                                downloadsTarget + "/unzip-Xy12Zq/0/big.ttf",
                                downloadsTarget + "/updataData/1765760000/fonts.txt",
                                dataTarget + "/1765700000/fonts.txt",
                                dataTarget + "/report.pdf",
                                listsTarget + "/.unzip-k2L9pQ/3/font.ttf",
                                listsTarget + "/Package1.9.0/bin/velvo"};
    for (const QString& file : theirs) writeLeftover(file, "theirs " + file.toUtf8());
    // The folders an earlier start of this test program made give way to the
    // links, and the links go with the test: the later tests' program makes its own folders.
    const QStringList linked = {KXPaths::downloadsDir(), KXPaths::kxDataDir() + "/updataData",
                                KXPaths::fontsDownloadDir()};
    for (const QString& dir : linked) QDir(dir).removeRecursively();
    const auto unlink = qScopeGuard([&linked] {
        for (const QString& link : linked) QFile::remove(link);
    });
    QDir().mkpath(KXPaths::cacheDir());
    QDir().mkpath(KXPaths::kxDataDir());
    QDir().mkpath(QFileInfo(KXPaths::fontsDownloadDir()).absolutePath());
    ASSERT_TRUE(QFile::link(downloadsTarget, KXPaths::downloadsDir()));
    ASSERT_TRUE(QFile::link(dataTarget, KXPaths::kxDataDir() + "/updataData"));
    ASSERT_TRUE(QFile::link(listsTarget, KXPaths::fontsDownloadDir()));
    QDir(KXPaths::logsDir("velvo")).removeRecursively();  // an earlier run's program wrote there too

    const auto velvo = start();
    ASSERT_TRUE(velvo->waitForFirstWindow()) << velvo->process.readAllStandardError().toStdString();
    for (const QString& file : theirs)
        EXPECT_EQ(readLeftover(file), "theirs " + file.toUtf8()) << file.toStdString();
    EXPECT_TRUE(QFileInfo(KXPaths::downloadsDir()).isSymLink());
    EXPECT_TRUE(QFileInfo(KXPaths::kxDataDir() + "/updataData").isSymLink());
    quit(*velvo);
    // One warning per linked folder.
    QByteArray log;
    const QDir logs(KXPaths::logsDir("velvo"));
    for (const QString& name : logs.entryList({"*.log"}, QDir::Files))
        log += readLeftover(logs.filePath(name));
    for (const QString& link :
         {KXPaths::downloadsDir(), KXPaths::kxDataDir() + "/updataData", KXPaths::fontsDownloadDir()})
        EXPECT_EQ(log.count((link + " is a link").toUtf8()), 1) << link.toStdString() << "\n"
                                                                << log.toStdString();
}

// The installed program: an install cut short left its copy and its new link
// beside the installed versions; the next start removes them and keeps the
// version in use.
TEST_F(AppLeftovers, AnInstallCutShortLeavesNothingBesideTheInstalledVersions) {
    QTemporaryDir prefix;
    const QString programs = prefix.filePath("lib/velvo");
    ASSERT_TRUE(QDir().mkpath(programs + "/1.0.0/bin"));
    ASSERT_TRUE(QFile::copy(RunningVelvo::executable(), programs + "/1.0.0/bin/velvo"));
    ASSERT_TRUE(QFile::link("1.0.0", programs + "/current"));
    writeLeftover(programs + "/.2.0.0.velvo-new/bin/velvo", "half a copy");
    ASSERT_TRUE(QFile::link("2.0.0", programs + "/.current.velvo-new"));

    const auto velvo = start(programs + "/current/bin/velvo");
    ASSERT_TRUE(velvo->waitForFirstWindow()) << velvo->process.readAllStandardError().toStdString();
    EXPECT_EQ(QDir(programs).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList({"1.0.0", "current"}));
    quit(*velvo);
}

}  // namespace
