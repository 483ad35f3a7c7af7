// The install rules put the program in a folder of its own, the only folder a
// self-update writes, and leave what else the prefix holds alone.

#include "UPDateAPP/KXInstalledProgram.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

// Runs cmake's install step from the folder above the test program into a temporary prefix, then
// checks the files, the links and what KXInstalledProgram reads from them. A font file is put into
// the prefix first and read back last, so an install that removes or overwrites it shows. The
// build folder must be complete beforehand, because cmake --install copies and does not build.
TEST(InstallLayout, TheProgramGoesToItsOwnVersionFolderReachedThroughLinks) {
    const QString build = QDir::cleanPath(QCoreApplication::applicationDirPath() + "/..");
    const QString cmake = QStandardPaths::findExecutable("cmake");
    ASSERT_FALSE(cmake.isEmpty());
    ASSERT_TRUE(QFileInfo::exists(build + "/CMakeCache.txt")) << build.toStdString();
    QTemporaryDir prefix;
    const QString font = prefix.filePath("share/fonts/Mine.ttf");
    QDir().mkpath(QFileInfo(font).absolutePath());
    QFile file(font);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("mine");
    file.close();

    QProcess install;
    install.start(cmake, {"--install", build, "--prefix", prefix.path()});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();

    const QString folder = prefix.filePath("lib/velvo/" VELVO_VERSION);
    EXPECT_TRUE(QFileInfo(folder + "/bin/velvo").isExecutable());
    EXPECT_TRUE(QFileInfo::exists(folder + "/share/velvo/config.plist")) << "resources beside the program";
    EXPECT_TRUE(QFileInfo(prefix.filePath("lib/velvo/current")).isSymLink());
    EXPECT_TRUE(QFileInfo(prefix.filePath("bin/velvo")).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(prefix.filePath("share/applications/velvo.desktop")));
    const KXInstalledProgram installed(prefix.filePath("bin/velvo"));
    EXPECT_TRUE(installed.isInstalled());
    // The program is named through bin/velvo, which is a link, so the expected folder is made
    // canonical too; otherwise a link in the temporary path would make equal folders differ as
    // text.
    EXPECT_EQ(installed.versionFolder(), QFileInfo(folder).canonicalFilePath());
    // The launcher path keeps the current link unresolved; the prefix before it is canonical.
    EXPECT_EQ(installed.launcher(),
              QFileInfo(prefix.path()).canonicalFilePath() + "/lib/velvo/current/bin/velvo");
    QFile again(font);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), "mine");

    // The program in the build folder is no installed copy.
    EXPECT_FALSE(KXInstalledProgram(build + "/velvo").isInstalled());
}
