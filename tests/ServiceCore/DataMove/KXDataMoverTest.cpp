// Taking over the previous client's data: when the migration runs at all, how
// its user file decodes, and how its fonts are copied and recorded (junk,
// duplicates, files already there, unreadable files), with fixtures under the
// test's own HOME.

#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Keychain/Keychain.h"
#include "Platform/Paths/KXPaths.h"
#include "Platform/PropertyList/PropertyList.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataMove/KXDataMover.h"
#include "ServiceCore/FontsCore/KXFontPathsFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <unistd.h>

namespace {

// A failed ASSERT in a helper leaves only the helper: the failure is recorded, but the calling
// test goes on.
void writeFile(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// A file that cannot be opened reads as empty, the same as an empty file.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The user file as the previous client wrote it: Base64 of the JSON, here
// broken over lines.
QByteArray userFile(const QByteArray& json) {
    QByteArray b64 = json.toBase64();
    // The step is 21 because each inserted newline takes one place itself, which keeps the lines
    // at 20 characters. With 50 characters, breaks go in at 20 and 41, giving lines of 20, 20 and
    // 10.
    for (qsizetype at = 20; at < b64.size(); at += 21) b64.insert(at, '\n');
    return b64;
}

void fixtureFont(const QString& fixtureName, const QString& target) {
    QDir().mkpath(QFileInfo(target).absolutePath());
    // QFile::copy refuses to overwrite, so a target left by an earlier test has to go first.
    QFile::remove(target);
    ASSERT_TRUE(QFile::copy(testing_support::fixture("fonts/" + fixtureName), target));
}

// Brings back the state of a machine that never migrated: no datemove mark, no token, no recorded
// fonts and no old files. The new client's own font folder is not emptied, so fonts copied there
// by one test are still present in the next.
void resetState() {
    UserDefaults::standard().remove(KXDefaultsKey::datemove);
    Keychain::shared().remove(KXKeychainItem::token);
    QFile::remove(KXFontPathsFile::fontsPlist().path());
    // QFile::remove takes files only; a test that puts a folder at this path has to remove it
    // itself.
    QFile::remove(KXDataMover::oldUserFile());
    QDir(KXDataMover::oldUserFile() + ".d").removeRecursively();
    QDir(KXDataMover::oldFontsDir()).removeRecursively();
}

}  // namespace

TEST(KXDataMover, OldFilesLiveWhereThePathsMapThePreviousClient) {
    EXPECT_EQ(KXDataMover::oldUserFile(), KXPaths::dataHome() + QStringLiteral("/墨集/UsrMsg.json"));
    EXPECT_EQ(KXDataMover::oldFontsDir(), KXPaths::cacheHome() + "/QuorvelFont/downft/used");
    EXPECT_TRUE(KXDataMover::oldUserFile().startsWith(testing_support::testHome()));
}

TEST(KXDataMover, CheckRunsOncePerMachineAndOnlyForASignedOutUserWithoutFonts) {
    const QByteArray good = userFile(R"({"user":"old@example.com","pass":"secret"})");
    // Flags a row does not name are false, so each row after the first breaks exactly one
    // condition of the row where the migration is due.
    const struct {
        const char* what;
        bool datemoveSet;
        bool signedIn;
        bool fontsRecorded;
        std::optional<QByteArray> userFile;  // none: no file
        bool expected;
    } cases[] = {
        {.what = "all conditions hold", .userFile = good, .expected = true},
        {.what = "datemove already set", .datemoveSet = true, .userFile = good, .expected = false},
        {.what = "a user is signed in", .signedIn = true, .userFile = good, .expected = false},
        {.what = "fonts already recorded", .fontsRecorded = true, .userFile = good, .expected = false},
        {.what = "no old user file", .userFile = std::nullopt, .expected = false},
        {.what = "user file not UTF-8", .userFile = QByteArray("\xff\xfe\x80 abc"), .expected = false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Needed before each row, because the check itself stores datemove and the next row would
        // otherwise be refused for that reason alone.
        resetState();
        if (c.datemoveSet) UserDefaults::standard().setValue(KXDefaultsKey::datemove, "YES");
        if (c.signedIn) ASSERT_TRUE(Keychain::shared().setValue(KXKeychainItem::token, "tok"));
        if (c.fontsRecorded) ASSERT_TRUE(KXFontPathsFile::fontsPlist().setValue("Some Font", "/x/some.ttf"));
        if (c.userFile) writeFile(KXDataMover::oldUserFile(), *c.userFile);
        EXPECT_EQ(KXDataMover::moveDataCheck(), c.expected);
        // The mark is stored even when the check refuses. A user who is signed in at the first
        // start is therefore not offered the migration after signing out.
        EXPECT_EQ(UserDefaults::standard().string(KXDefaultsKey::datemove), "YES") << "stored in every case";
        EXPECT_FALSE(KXDataMover::moveDataCheck()) << "a second start shows nothing";
    }

    // A user file that cannot be opened: a folder in its place, and (not as root) no read permission.
    resetState();
    // This creates a folder at the path of the file itself, so the path exists but cannot be
    // opened for reading.
    QDir().mkpath(KXDataMover::oldUserFile());
    EXPECT_FALSE(KXDataMover::moveDataCheck());
    EXPECT_FALSE(KXDataMover::readOldLocalFile().has_value());
    QDir(KXDataMover::oldUserFile()).removeRecursively();
    // Permission bits do not stop root from reading, so the case would find a readable file there.
    if (geteuid() != 0) {
        resetState();
        writeFile(KXDataMover::oldUserFile(), good);
        QFile::setPermissions(KXDataMover::oldUserFile(), QFileDevice::Permissions());
        EXPECT_FALSE(KXDataMover::moveDataCheck());
    }
    // Deleting a file needs rights on its folder, not on the file, so the unreadable one can be
    // removed too.
    resetState();
}

TEST(KXDataMover, UserFileDecodesIgnoringCharactersOutsideTheAlphabet) {
    // The decoder has to skip the leading blanks, the line breaks put in by userFile, and the
    // asterisk and CR LF at the end.
    writeFile(KXDataMover::oldUserFile(), "  " + userFile(R"({"user":"张三","pass":"p@ss"})") + " *\r\n");
    auto object = KXDataMover::readOldLocalFile();
    ASSERT_TRUE(object.has_value());
    EXPECT_EQ(object->value("user").toString(), QStringLiteral("张三"));
    EXPECT_EQ(object->value("pass").toString(), "p@ss");

    // Three ways to hold no object: valid Base64 of something that is not JSON, valid JSON whose
    // top level is an array, and an empty file.
    for (const QByteArray& bad :
         {QByteArray("not json at all").toBase64(), QByteArray("[1,2]").toBase64(), QByteArray()}) {
        writeFile(KXDataMover::oldUserFile(), bad);
        EXPECT_FALSE(KXDataMover::readOldLocalFile().has_value()) << bad.constData();
    }
    QFile::remove(KXDataMover::oldUserFile());
    EXPECT_FALSE(KXDataMover::readOldLocalFile().has_value());
}

TEST(KXDataMover, FontsAreCopiedAndRecordedSkippingJunkAndUnreadableFiles) {
    resetState();
    // The old folder ends up with nine entries: six fonts named a to d, f and g, one dangling link
    // and two hidden files. The totals below depend on that number, so a new fixture here means
    // changing them as well.
    const QString old = KXDataMover::oldFontsDir();
    const QString fonts = KXPaths::userFontsDir();
    fixtureFont("zh-en.ttf", old + "/a-hei.ttf");
    fixtureFont("en-zh.ttf", old + "/b-song.ttf");
    fixtureFont("zh-en.ttf", old + "/c-hei-again.ttf");  // the same font name, listed later
    fixtureFont("not-a-font.ttf", old + "/d-broken.ttf");
    writeFile(old + "/.DS_Store", "metadata");
    writeFile(old + "/._a-hei.ttf", "companion");
    // The target gone.ttf is never created, so the link is listed in the folder but cannot be
    // read.
    ASSERT_TRUE(QFile::link(old + "/gone.ttf", old + "/e-dangling.ttf"));
    // Already in the font folder: kept as it is and recorded.
    fixtureFont("fullwidth-tab.ttf", fonts + "/f-wide.ttf");
    fixtureFont("fullwidth-tab.ttf", old + "/f-wide.ttf");
    writeFile(old + "/g-unreadable.ttf", readFile(testing_support::fixture("fonts/no-version.ttf")));
    // For root the file without permissions stays readable and is migrated like the others, so the
    // expectations further down branch on this.
    const bool asRoot = geteuid() == 0;
    if (!asRoot) QFile::setPermissions(old + "/g-unreadable.ttf", QFileDevice::Permissions());
    // An entry made earlier by the font core survives the migration.
    ASSERT_TRUE(KXFontPathsFile::fontsPlist().setValue("Earlier Font", "/x/earlier.ttf"));

    QList<std::pair<int, int>> steps;
    Qt::HANDLE worker = nullptr;
    KXDataMover::Outcome outcome;
    // The move runs off the main thread while the main thread waits. The steps and the outcome
    // carry no lock and are read only after the thread has finished.
    QThread* thread = QThread::create([&] {
        worker = QThread::currentThreadId();
        outcome = KXDataMover::moveOldFiles([&](int done, int total) { steps.append({done, total}); });
    });
    thread->start();
    ASSERT_TRUE(waitUntil([&] { return thread->isFinished(); }));
    delete thread;

    EXPECT_EQ(outcome.entries, 9);
    ASSERT_EQ(steps.size(), 9);
    // Progress advances for skipped entries too, from (1, 9) up to (9, 9), so a progress display
    // reaches its total whatever the folder holds.
    for (int i = 0; i < steps.size(); ++i) EXPECT_EQ(steps[i], std::make_pair(i + 1, 9));

    EXPECT_FALSE(QFileInfo::exists(fonts + "/.DS_Store"));
    EXPECT_FALSE(QFileInfo::exists(fonts + "/._a-hei.ttf"));
    EXPECT_FALSE(QFileInfo::exists(fonts + "/e-dangling.ttf"));
    EXPECT_TRUE(QFileInfo::exists(fonts + "/d-broken.ttf")) << "copied, though it names no font";
    EXPECT_EQ(readFile(fonts + "/a-hei.ttf"), readFile(old + "/a-hei.ttf"));
    // Only files that should have been copied and could not be are reported. The two hidden files
    // are passed over without being listed, and the comparison also fixes the order, e before g.
    QStringList skipped = {old + "/e-dangling.ttf"};
    if (!asRoot) skipped.append(old + "/g-unreadable.ttf");
    EXPECT_EQ(outcome.skipped, skipped);

    const QVariantMap recorded = KXFontPathsFile::fontsPlist().dictionary();
    EXPECT_EQ(recorded.value("Earlier Font").toString(), "/x/earlier.ttf");
    // One entry per font name; the later file of the same font wins.
    EXPECT_EQ(recorded.value("VelvoTestHei").toString(), fonts + "/c-hei-again.ttf");
    // The outcome holds the fonts of this run by name, mapped to their new paths in the font
    // folder.
    EXPECT_EQ(outcome.fonts.value("VelvoTestSong").toString(), fonts + "/b-song.ttf");
    QStringList paths;
    for (const QVariant& v : recorded) paths.append(v.toString());
    EXPECT_TRUE(paths.contains(fonts + "/b-song.ttf"));
    EXPECT_TRUE(paths.contains(fonts + "/f-wide.ttf"));
    // The file a-hei.ttf was copied, but its entry was overwritten by c-hei-again.ttf, which
    // carries the same font name.
    EXPECT_FALSE(paths.contains(fonts + "/a-hei.ttf"));
    EXPECT_FALSE(paths.contains(fonts + "/d-broken.ttf"));
    // The one extra entry is Earlier Font, which is in the stored list but was not part of this
    // run.
    EXPECT_EQ(recorded.size(), outcome.fonts.size() + 1);
    EXPECT_EQ(paths.contains(fonts + "/g-unreadable.ttf"), asRoot);
    EXPECT_TRUE(QFileInfo::exists(old + "/a-hei.ttf")) << "the old files stay";
}

TEST(KXDataMover, OnlyJunkWritesAnEmptyListAndAnEmptyFolderWritesNothing) {
    resetState();  // no old fonts and no fonts list of an earlier test
    QDir().mkpath(KXDataMover::oldFontsDir());
    KXDataMover::Outcome outcome = KXDataMover::moveOldFiles();
    // An empty folder stops before the list is written, so no file appears. A folder with only a
    // hidden file counts one entry and does write the list, though it has no font to record.
    EXPECT_EQ(outcome.entries, 0);
    EXPECT_FALSE(outcome.written);
    EXPECT_FALSE(QFileInfo::exists(KXFontPathsFile::fontsPlist().path()));

    writeFile(KXDataMover::oldFontsDir() + "/.DS_Store", "metadata");
    outcome = KXDataMover::moveOldFiles();
    EXPECT_EQ(outcome.entries, 1);
    EXPECT_TRUE(outcome.written);
    const QVariant written = PropertyList::read(KXFontPathsFile::fontsPlist().path());
    // The type is checked as well, because an unreadable file would give an invalid value, whose
    // toMap is also empty.
    EXPECT_EQ(written.typeId(), QMetaType::QVariantMap);
    EXPECT_TRUE(written.toMap().isEmpty());
}
