// Unpacking a whole archive beside itself, through the font core.

#include "ServiceCore/FontsCore/KXFontsCore.h"
#include "support/LaterMarkers.h"
#include "support/TestSupport.h"
#include "support/TestZip.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <optional>

// A namespace of its own: the unity build puts this file beside others with helpers of these names.
namespace unzip_beside_test {

using namespace testing_support;

// Both fields start empty, so a test can tell a block that never ran from one that ran with an
// empty string.
struct Outcome {
    std::optional<QString> path;
    std::optional<QString> error;
};

// Turns the two-block call into a return value: waits until either block has run, lets the pool
// finish, then returns a copy of what was stored.
Outcome unzipBeside(const QString& path) {
    // Held by shared pointers that the blocks copy, so a block running after the wait has given up
    // still writes to live memory.
    auto outcome = std::make_shared<Outcome>();
    auto calls = std::make_shared<std::atomic<int>>(0);
    KXFontsCore::sharedKXFontsCore().unzipFileBesideArchiveWithFilePath(
        path,
        [outcome, calls](const QString& p) {
            // Stored before the counter is raised: the waiting thread reads the fields once it
            // sees a count above zero.
            outcome->path = p;
            ++*calls;
        },
        [outcome, calls](const QString& e) {
            outcome->error = e;
            ++*calls;
        });
    EXPECT_TRUE(waitUntil([&] { return calls->load() > 0; }));
    poolWorkDone();  // a second block would have been posted
    EXPECT_EQ(calls->load(), 1) << "exactly one block";
    return *outcome;
}

bool writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    // Succeeds only when every byte was accepted; the QFile destructor flushes and closes on
    // return.
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

QString readAll(const QString& path) {
    QFile f(path);
    // An unreadable file gives an empty string, so a comparison with non-empty text fails for a
    // missing file too.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class UnzipBesideTest : public ::testing::Test {
  protected:
    // The folders are the process's: each test starts with an empty one and none outside.
    void SetUp() override {
        // removeRecursively also returns true for a folder that does not exist, so the first test
        // passes here.
        ASSERT_TRUE(QDir(folder).removeRecursively() && QDir(outside).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(folder));
    }
    const QString folder = testHome() + "/packages";
    const QString outside = testHome() + "/outside";
};

TEST_F(UnzipBesideTest, UnpacksIntoTheArchivesFolderAndDeletesIt) {
    ASSERT_TRUE(writeFile(folder + "/kept.txt", "mine"));
    // The second round unpacks over the files of the first, which are left in place: existing
    // files are replaced, not renamed.
    for (const bool asUrl : {false, true}) {
        SCOPED_TRACE(asUrl ? "file: URL" : "path");
        const QString zip = folder + "/bundle.zip";
        ASSERT_TRUE(writeZip(
            zip,
            {{"set/", {}}, {"set/a.txt", "alpha"}, {"set/sub/b.txt", "beta"}, {"readme.txt", "read me"}}));
        const Outcome got = unzipBeside(asUrl ? QUrl::fromLocalFile(zip).toString() : zip);
        ASSERT_FALSE(got.error) << got.error->toStdString();
        EXPECT_EQ(got.path, folder + "/set") << "the first entry, in the folder";
        EXPECT_EQ(readAll(folder + "/set/sub/b.txt"), "beta");
        EXPECT_EQ(readAll(folder + "/readme.txt"), "read me");
        EXPECT_FALSE(QFileInfo::exists(zip));
        // Only files are listed. The whole-list comparison shows that the user's kept.txt survives
        // and that nothing extra is left.
        EXPECT_EQ(relativeFilesUnder(folder),
                  (QStringList{"kept.txt", "readme.txt", "set/a.txt", "set/sub/b.txt"}));
    }
}

TEST_F(UnzipBesideTest, NoPathUnpacksNothing) {
    // A null string and the literal text "(null)" both count as no path. The success block must
    // still run, since an unset optional would not equal an empty string.
    for (const QString& path : {QString(), QString("(null)")}) {
        const Outcome got = unzipBeside(path);
        EXPECT_FALSE(got.error);
        EXPECT_EQ(got.path, QString(""));
    }
}

// A refused or damaged archive writes nothing anywhere, fails, and is deleted.
TEST_F(UnzipBesideTest, HostileAndDamagedArchivesAreRefusedWhole) {
    struct Case {
        const char* what;
        QList<ZipEntrySpec> entries;  // none: not a zip at all
    };
    // Each real archive starts with a good entry, so writing entries one by one before checking
    // them all would leave ok.txt behind. In the deeper case, a/.. returns to packages, the next
    // .. reaches the test home, and the file would land in outside/up.txt.
    const QList<Case> cases = {
        {"climbs out", {{"ok.txt", "fine"}, {"../escape.txt", "out"}}},
        {"climbs out deeper", {{"ok.txt", "fine"}, {"a/../../outside/up.txt", "out"}}},
        {"absolute", {{"ok.txt", "fine"}, {outside + "/abs.txt", "out"}}},
        {"a link", {{"ok.txt", "fine"}, {"link", "/etc/passwd", {}, 0120777}}},
        {"inflates far past its size", {{"ok.txt", "fine"}, {"zeros.bin", QByteArray(8 << 20, '\0')}}},
        {"damaged", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString zip = folder + "/hostile.zip";
        if (c.entries.isEmpty())
            ASSERT_TRUE(writeFile(zip, "PK\x03\x04 not really a zip"));
        else
            ASSERT_TRUE(writeZip(zip, c.entries));
        const Outcome got = unzipBeside(zip);
        EXPECT_TRUE(got.error);
        EXPECT_FALSE(got.path);
        // The archive itself lies in this folder, so an empty list also proves that it was
        // deleted.
        EXPECT_EQ(relativeFilesUnder(folder), QStringList()) << "not even the good entry";
        EXPECT_EQ(relativeFilesUnder(outside), QStringList());
        EXPECT_FALSE(QFileInfo::exists(testHome() + "/escape.txt"));
    }
}

}  // namespace unzip_beside_test
