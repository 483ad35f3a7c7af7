// What a killed run leaves in the cache: the real program removes the
// leftovers of downloads and unpacking when it starts, keeps its own files,
// and a second start that hands over to a running program removes nothing.

#include "Platform/Paths/KXPaths.h"
#include "standin/StandinServer.h"
#include "support/RunningProgram.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

TEST(AppLeftovers, TheFirstStartRemovesWhatAKilledRunLeftAndASecondStartNothing) {
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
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
    };
    for (const QString& file : leftovers) writeLeftover(file, QByteArray(4096, 'x'));
    const QStringList own = {fonts + "/fontsPlist.plist", fonts + "/tempFonts.plist",
                             fonts + "/Package2.0.0/bin/velvo", KXPaths::kxDataDir() + "/fontsTemp"};
    for (const QString& file : own) writeLeftover(file, "own " + file.toUtf8());

    QProcessEnvironment env;
    env.insert("QT_QPA_PLATFORM", "offscreen");
    RunningVelvo first(standin.baseUrl(), env);
    first.start();
    ASSERT_TRUE(first.waitForFirstWindow()) << first.process.readAllStandardError().toStdString();
    for (const QString& file : leftovers) EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
    EXPECT_FALSE(QFileInfo::exists(fonts + "/.unzip-k2L9pQ"));
    EXPECT_FALSE(QFileInfo::exists(KXPaths::kxDataDir() + "/updataData"));
    for (const QString& file : own)
        EXPECT_EQ(readLeftover(file), "own " + file.toUtf8()) << file.toStdString();

    // A download of the running program: a second start hands over and leaves it.
    const QString running = downloads + "/0123456789abcdef0123456789abcdef01234567.zip";
    writeLeftover(running, "in use");
    RunningVelvo second(standin.baseUrl(), env);
    second.start();
    ASSERT_TRUE(second.waitForExit(10000));
    EXPECT_EQ(second.process.exitCode(), 0);
    EXPECT_EQ(readLeftover(running), "in use");

    first.process.terminate();
    ASSERT_TRUE(first.waitForExit());
}

}  // namespace
