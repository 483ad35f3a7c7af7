/*
 * Runs the font unzipper on small archives built on the spot and checks both its result and what
 * is left on disk. Each test writes an archive into the download folder, unpacks it through the
 * fixture's helper, then compares the returned path, the file contents and whole folder listings.
 * The unzipper deletes the archive whether it succeeds or fails, so a test that unpacks again has
 * to write it again first. The listings are exact, so a test depends on the user font folder being
 * empty when it starts.
 */
#include "ServiceCore/FontsCore/KXFontUnzipper.h"

#include "Platform/Config/AppConfig.h"
#include "Platform/FontServices/FontServices.h"
#include "Platform/Paths/KXPaths.h"
#include "ServiceCore/FontsCore/KXMemberFontsCore.h"
#include "support/TestFonts.h"
#include "support/TestSupport.h"
#include "support/TestZip.h"
#include "support/UserFonts.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace testing_support;

namespace {

// Gives empty bytes when the fixture cannot be opened. The same bytes go into the archive and
// serve as the expected content afterwards.
QByteArray fixtureBytes(const QString& font) {
    QFile f(fixture("fonts/" + font));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A missing file reads as empty, so comparing it with a real fixture fails without a separate
// check that it exists.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Holds the set-up and the one unzip call shared by the tests, along with the progress values that
// call reports.
class UnzipperTest : public ::testing::Test {
  protected:
    // Runs before each test because the tests list the user font folder in full and ask fontconfig
    // which fonts are available. A font left by an earlier test would change both answers.
    void SetUp() override {
        forgetUserFonts();
        useTestFontconfig();
    }

    // Creates the download folder if needed but not the archive itself, which the test writes at
    // the returned path.
    QString archive(const QString& name) {
        return KXPaths::ensureDir(KXPaths::fontsDownloadDir()) + "/" + name;
    }

    // The defaults describe a plain font with id 7, no password and no earlier installed file. The
    // id matters when a file name is taken, and the previous path names a file this font may
    // replace.
    KXFontUnzipper::Result unzip(const QString& path, bool toStore, int fontid = 7,
                                 const QByteArray& password = {}, const QString& previous = {}) {
        KXFontUnzipper::Request r;
        r.archivePath = path;
        r.toStore = toStore;
        r.fontid = fontid;
        r.password = password;
        r.previousPath = previous;
        return KXFontUnzipper::unzip(r, [this](double p) { progress << p; });
    }

    // Values are appended and not cleared between calls, so after a second unzip in the same test
    // the list holds both runs.
    QList<double> progress;
};

TEST_F(UnzipperTest, OnlyTheArchivesFontFilesReachTheUserFontFolder) {
    const QString zip = archive("song.zip");
    // The entries other than the real font each fail in their own way: a bare folder, a resource
    // fork whose name also ends in .ttf, a text file, and an .otf name on content that is no font.
    ASSERT_TRUE(writeZip(zip, {{"Song/", {}},
                               {"Song/VelvoSong.ttf", fixtureBytes("en-zh.ttf")},
                               {"__MACOSX/Song/._VelvoSong.ttf", "resource fork"},
                               {"Song/readme.txt", "licence"},
                               {"Song/fake.otf", "not a font"}}));
    const KXFontUnzipper::Result result = unzip(zip, false);
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_EQ(result.path, KXPaths::userFontsDir() + "/VelvoSong.ttf");
    EXPECT_EQ(readAll(result.path), fixtureBytes("en-zh.ttf"));
    EXPECT_EQ(relativeFilesUnder(KXPaths::userFontsDir()), QStringList{"VelvoSong.ttf"});
    // The archive and the temporary folder are gone.
    EXPECT_EQ(relativeFilesUnder(KXPaths::fontsDownloadDir()), QStringList());
    // Compared exactly, so 0.96 must be the last value reported and 0.9 must have been among the
    // earlier ones.
    EXPECT_EQ(progress.last(), 0.96);
    EXPECT_TRUE(progress.contains(0.9));
    // Usable in this process at once.
    EXPECT_TRUE(FontServices::shared().isFontAvailable("VelvoTestSong-Regular"));
}

TEST_F(UnzipperTest, HostileEntriesWriteNothingOutsideTheTemporaryFolder) {
    // The absolute entry points inside the test home on purpose: a file written there would show
    // up in the listing compared below.
    const QString outside = testHome() + "/outside";
    const QString zip = archive("hostile.zip");
    ASSERT_TRUE(writeZip(zip, {{"../escape.ttf", fixtureBytes("zh-en.ttf")},
                               {"a/../../../up.ttf", fixtureBytes("zh-en.ttf")},
                               {outside + "/abs.ttf", fixtureBytes("zh-en.ttf")},
                               {"..\\win.ttf", fixtureBytes("zh-en.ttf")},
                               {"good.ttf", fixtureBytes("en-zh.ttf")}}));
    // Taken after the archive is written, so the difference afterwards holds only what the
    // unpacking added.
    const QStringList before = relativeFilesUnder(testHome());
    const KXFontUnzipper::Result result = unzip(zip, false);
    // Entries that lead out of the folder are skipped, and the rest of the archive is still
    // installed.
    ASSERT_TRUE(result.ok());
    QStringList added = relativeFilesUnder(testHome());
    for (const QString& f : before) added.removeAll(f);
    // The one good font is installed; nothing else appeared but fontconfig's cache.
    added.removeIf([](const QString& f) { return f.startsWith(".cache/fontconfig/"); });
    // Paths are relative to the test home, and the installed font keeps its own name because
    // nothing else was called good.ttf.
    EXPECT_EQ(added, QStringList{".local/share/fonts/good.ttf"});

    // An archive of hostile entries only installs nothing and fails.
    ASSERT_TRUE(writeZip(zip, {{"../escape.ttf", fixtureBytes("zh-en.ttf")}}));
    const KXFontUnzipper::Result refused = unzip(zip, false);
    EXPECT_FALSE(refused.ok());
    // The entry would have climbed one level, so the place to look is right beside the download
    // folder.
    EXPECT_FALSE(QFileInfo::exists(KXPaths::fontsDownloadDir() + "/../escape.ttf"));
}

TEST_F(UnzipperTest, AnotherFontOfTheSameFileNameIsNeverOverwritten) {
    const QString dir = KXPaths::ensureDir(KXPaths::userFontsDir());
    QFile own(dir + "/Font.ttf");
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write(fixtureBytes("zh-en.ttf"));  // the user's own font under the same name
    own.close();

    const QString zip = archive("f.zip");
    ASSERT_TRUE(writeZip(zip, {{"Font.ttf", fixtureBytes("en-zh.ttf")}}));
    const KXFontUnzipper::Result first = unzip(zip, false, 55);
    ASSERT_TRUE(first.ok());
    // Font.ttf is taken by different content, so the font id goes into the name: Font plus 55
    // gives Font-55.ttf.
    EXPECT_EQ(first.path, dir + "/Font-55.ttf");
    EXPECT_EQ(readAll(dir + "/Font.ttf"), fixtureBytes("zh-en.ttf"));

    // The same font again replaces its own file, found by content...
    ASSERT_TRUE(writeZip(zip, {{"Font.ttf", fixtureBytes("en-zh.ttf")}}));
    // Font.ttf still holds other content, but Font-55.ttf already has these very bytes, so it is
    // reused and no third name is made.
    EXPECT_EQ(unzip(zip, false, 55).path, dir + "/Font-55.ttf");
    // ...or as the file this font was installed to before (a newer version).
    ASSERT_TRUE(writeZip(zip, {{"Font.ttf", fixtureBytes("no-version.ttf")}}));
    // Neither file has the new content. Only the previous path passed here allows Font.ttf to be
    // overwritten; without it the file would count as someone else's.
    EXPECT_EQ(unzip(zip, false, 55, {}, dir + "/Font.ttf").path, dir + "/Font.ttf");
    EXPECT_EQ(readAll(dir + "/Font.ttf"), fixtureBytes("no-version.ttf"));
    EXPECT_EQ(relativeFilesUnder(dir), (QStringList{"Font-55.ttf", "Font.ttf"}));
}

TEST_F(UnzipperTest, StoreFontsGoStraightIntoTheStore) {
    const QString zip = archive("member.zip");
    ASSERT_TRUE(writeZip(zip, {{"Member.otf", fixtureBytes("zh-en.ttf")}}));
    const KXFontUnzipper::Result result = unzip(zip, true, 601);
    ASSERT_TRUE(result.ok());
    // The store path comes from the font id alone, so the entry's name, Member.otf, plays no part
    // in it.
    EXPECT_EQ(result.path, KXMemberFontsCore().memberFontpathWithFontid(601));
    EXPECT_EQ(readAll(result.path), fixtureBytes("zh-en.ttf"));
    EXPECT_EQ(relativeFilesUnder(KXPaths::userFontsDir()), QStringList());
}

TEST_F(UnzipperTest, FailuresEndInOneErrorAndLeaveNothing) {
    const QString zip = archive("bad.zip");
    // The description names the case in a failed check. The store flag lets one of the failures
    // take the store's road instead of the user folder's.
    struct Case {
        const char* what;
        QList<ZipEntrySpec> entries;
        bool toStore;
    };
    const QList<Case> cases = {
        {"no font entry", {{"readme.txt", "text"}}, false},
        {"a font name that is no font", {{"x.ttf", fixtureBytes("not-a-font.ttf")}}, false},
        {"an empty font", {{"x.ttf", {}}}, true},
        {"a password the caller lacks", {{"x.ttf", fixtureBytes("en-zh.ttf"), "pw"}}, false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(writeZip(zip, c.entries));
        const KXFontUnzipper::Result result = unzip(zip, c.toStore);
        EXPECT_FALSE(result.ok()) << c.what;
        EXPECT_TRUE(result.path.isEmpty()) << c.what;
        // The archive is removed after a failure too, so the next case starts with a newly written
        // one.
        EXPECT_FALSE(QFileInfo::exists(zip)) << c.what;
    }
    // These 3000 equal bytes form no zip at all, so this fails at opening the archive, before any
    // entry is looked at.
    QFile garbage(zip);
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(3000, 'z'));
    garbage.close();
    EXPECT_FALSE(unzip(zip, false).ok());

    // Checked once after all the cases, as a file left by any of them would still be here.
    EXPECT_EQ(relativeFilesUnder(KXPaths::userFontsDir()), QStringList());
    EXPECT_EQ(relativeFilesUnder(KXPaths::fontsDownloadDir()), QStringList());
}

TEST_F(UnzipperTest, EntriesOfTheSameNameEachKeepTheirOwnFile) {
    const QString zip = archive("twice.zip");
    const QString dir = KXPaths::userFontsDir();
    // A broken copy after the complete font must not replace it.
    ASSERT_TRUE(
        writeZip(zip, {{"Dup.ttf", fixtureBytes("en-zh.ttf")}, {"Dup.ttf", fixtureBytes("truncated.ttf")}}));
    // Both entries carry one name, so unpacking them to a single temporary file would leave the
    // truncated copy in place of the complete font.
    KXFontUnzipper::Result result = unzip(zip, false, 31);
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_EQ(result.path, dir + "/Dup.ttf");
    EXPECT_EQ(readAll(result.path), fixtureBytes("en-zh.ttf"));
    EXPECT_EQ(relativeFilesUnder(dir), QStringList{"Dup.ttf"});

    // Two different fonts of one name (also in different folders of the archive) both arrive.
    ASSERT_TRUE(
        writeZip(zip, {{"A/Two.ttf", fixtureBytes("zh-en.ttf")}, {"B/Two.ttf", fixtureBytes("en-zh.ttf")}}));
    // The previous path permits replacing Two.ttf, but only for one of the two fonts. The second
    // must not overwrite what the first has just put there, so it goes to Two-32.ttf.
    result = unzip(zip, false, 32, {}, dir + "/Two.ttf");
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_EQ(readAll(dir + "/Two.ttf"), fixtureBytes("zh-en.ttf"));
    EXPECT_EQ(readAll(dir + "/Two-32.ttf"), fixtureBytes("en-zh.ttf"));

    // The same font twice is placed once.
    ASSERT_TRUE(writeZip(
        zip, {{"Same.ttf", fixtureBytes("zh-tw-only.ttf")}, {"x/Same.ttf", fixtureBytes("zh-tw-only.ttf")}}));
    ASSERT_TRUE(unzip(zip, false, 33).ok());
    // The listing adds up the three archives unpacked so far. There is no Same-33.ttf, since equal
    // content needs no second name.
    EXPECT_EQ(relativeFilesUnder(dir), (QStringList{"Dup.ttf", "Same.ttf", "Two-32.ttf", "Two.ttf"}));

    // The store takes the complete font.
    ASSERT_TRUE(
        writeZip(zip, {{"M.ttf", fixtureBytes("zh-en.ttf")}, {"M.ttf", fixtureBytes("truncated.ttf")}}));
    // The store has one place per font id, so of several entries just one can be kept, and the
    // truncated one must not win by coming last.
    result = unzip(zip, true, 602);
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_EQ(readAll(result.path), fixtureBytes("zh-en.ttf"));
}

TEST_F(UnzipperTest, AnEntryLargerThanAllowedStopsTheUnpackingAndLeavesNothing) {
    // The limit is 256 KiB for one entry, while the second entry unpacks to 4 << 20 bytes, which
    // is 4 MiB or sixteen times as much.
    AppConfig::setOverride("zip_entry_max_bytes", 256 * 1024);
    const QString zip = archive("bomb.zip");
    // Zeros compress a thousandfold: a small archive that would inflate far past the limit.
    ASSERT_TRUE(
        writeZip(zip, {{"good.ttf", fixtureBytes("en-zh.ttf")}, {"bomb.ttf", QByteArray(4 << 20, '\0')}}));
    // The archive itself stays far below the limit, so its size on disk cannot be what stops the
    // unpacking.
    ASSERT_LT(QFileInfo(zip).size(), 64 * 1024);
    const KXFontUnzipper::Result result = unzip(zip, false);
    AppConfig::setOverride("zip_entry_max_bytes", QVariant());
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(result.error.contains("limit")) << result.error.toStdString();
    // The good font comes first in the archive, yet it is not installed either: one entry over the
    // limit fails the whole archive.
    EXPECT_EQ(relativeFilesUnder(KXPaths::userFontsDir()), QStringList());
    EXPECT_EQ(relativeFilesUnder(KXPaths::fontsDownloadDir()), QStringList());
}

TEST_F(UnzipperTest, APasswordOpensItsArchive) {
    const QString zip = archive("locked.zip");
    ASSERT_TRUE(writeZip(zip, {{"Locked.ttf", fixtureBytes("en-zh.ttf"), "per-font"}}));
    // The caller passes the password in the request. The same kind of archive without it is among
    // the failures tested above.
    const KXFontUnzipper::Result result = unzip(zip, false, 9, "per-font");
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_EQ(readAll(result.path), fixtureBytes("en-zh.ttf"));
}

TEST_F(UnzipperTest, AFailedMoveIntoTheStoreIsAFailure) {
    // A folder where the store file belongs: the move cannot replace it (also for root).
    const QString storePath = KXMemberFontsCore().memberFontpathWithFontid(601);
    // The folder is given a child because a rename cannot replace a folder that is not empty,
    // whatever rights the process has. This needs the store path to be free: mkpath fails if a
    // file stands there.
    ASSERT_TRUE(QDir().mkpath(storePath + "/blocker"));
    const QString zip = archive("member.zip");
    ASSERT_TRUE(writeZip(zip, {{"Member.ttf", fixtureBytes("zh-en.ttf")}}));
    const KXFontUnzipper::Result result = unzip(zip, true, 601);
    EXPECT_FALSE(result.ok());
    // The blocking folder stays as it was, and the unpacked font is cleaned up with the temporary
    // folder and not left in the download folder.
    EXPECT_FALSE(QFileInfo(storePath).isFile());
    EXPECT_EQ(relativeFilesUnder(KXPaths::fontsDownloadDir()), QStringList());
}

}  // namespace
