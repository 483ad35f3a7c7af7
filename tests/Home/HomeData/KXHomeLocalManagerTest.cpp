// The listing of the machine's font folders and of the font-names cache.

#include "Home/HomeData/KXHomeLocalManager.h"

#include "Platform/Paths/KXPaths.h"
#include "Platform/PropertyList/PropertyList.h"
#include "ServiceCore/FontsCore/KXFontNamesCache.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

// Fills a folder with copies of the fixture font under the given names.
QString folderWith(const QString& path, const QStringList& names) {
    QDir().mkpath(path);
    // QFile::copy does not overwrite, so a name already in the folder keeps its file. The copies
    // hold the same font, so a .DS_Store made here is a readable font too and can be told apart
    // only by its name.
    for (const QString& name : names)
        QFile::copy(testing_support::fixture("fonts/en-zh.ttf"), path + '/' + name);
    return path;
}

// An item without a ttfPath gives an empty string instead of being skipped, so the result has as
// many members as the list.
QStringList paths(const QVariantList& list) {
    QStringList out;
    for (const QVariant& item : list) out << item.toMap().value("ttfPath").toString();
    return out;
}

}  // namespace

TEST(KXHomeLocalManager, DataFoldersComeFromTheXdgListOrTheUsualTwo) {
    const struct {
        const char* value;
        QStringList dirs;
    } cases[] = {
        {nullptr, {"/usr/local/share", "/usr/share"}},
        {"", {"/usr/local/share", "/usr/share"}},
        {"/opt/a/:relative:/opt/b", {"/opt/a", "/opt/b"}},
        {"relative", {"/usr/local/share", "/usr/share"}},
    };
    // A null value unsets the variable and "" sets it to nothing; both must lead to the usual two
    // folders, as must a list whose entries are all relative.
    for (const auto& c : cases) {
        if (c.value)
            qputenv("XDG_DATA_DIRS", c.value);
        else
            qunsetenv("XDG_DATA_DIRS");
        EXPECT_EQ(KXPaths::dataDirs(), c.dirs) << (c.value ? c.value : "(unset)");
    }
    // The loop's last case leaves "relative" in the environment, so the font folders are built
    // here from the usual two; a case added at the end of the table would change this result.
    EXPECT_EQ(KXPaths::machineFontsDirs(), (QStringList{"/usr/local/share/fonts", "/usr/share/fonts"}));
}

TEST(KXHomeLocalManager, ListsTheUserFontsThenTheFirstMachineFolderOfThreeEntries) {
    const QString home = testing_support::testHome();
    const QString local = home + "/machine/local", system = home + "/machine/system";
    qputenv("XDG_DATA_DIRS", (local + ':' + system).toUtf8());
    QDir(KXPaths::userFontsDir()).removeRecursively();  // a font an earlier run added
    // b.ttf is copied before a.ttf but expected after it: the listing sorts by name and does not
    // follow the order of creation.
    const QString user = folderWith(KXPaths::userFontsDir(), {"b.ttf", "a.ttf", ".DS_Store"});

    const struct {
        const char* name;
        QStringList localEntries, systemEntries;
        QStringList listed;  // after the user's a.ttf and b.ttf
    } cases[] = {
        {"local with three",
         {"l1.ttf", "l2.ttf", "l3.ttf"},
         {"s1.ttf", "s2.ttf", "s3.ttf"},
         {local + "/fonts/l1.ttf", local + "/fonts/l2.ttf", local + "/fonts/l3.ttf"}},
        {"local with two",
         {"l1.ttf", "l2.ttf"},
         {"s1.ttf", "s2.ttf", "s3.ttf"},
         {system + "/fonts/s1.ttf", system + "/fonts/s2.ttf", system + "/fonts/s3.ttf"}},
        {"both too small", {"l1.ttf"}, {"s1.ttf", "s2.ttf"}, {}},
        {"a .DS_Store counts but is not listed",
         {".DS_Store", "l1.ttf", "l2.ttf"},
         {"s1.ttf", "s2.ttf", "s3.ttf"},
         {local + "/fonts/l1.ttf", local + "/fonts/l2.ttf"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The machine tree is emptied for each case because files left over would count as
        // entries: with l3.ttf still there, "local with two" would reach three and the system
        // folder would not be tried.
        QDir(home + "/machine").removeRecursively();
        folderWith(local + "/fonts", c.localEntries);
        folderWith(system + "/fonts", c.systemEntries);
        // A manager keeps its first listing, so each case needs a new one to see the folders just
        // filled.
        const QVariantList list = KXHomeLocalManager().localFontsArray();
        EXPECT_EQ(paths(list), QStringList({user + "/a.ttf", user + "/b.ttf"}) + c.listed);
    }

    KXHomeLocalManager manager;
    // The first item is the user's a.ttf, yet the names expected below are those stored inside the
    // font, with nothing taken from the file name.
    const QVariantMap first = manager.localFontsArray().first().toMap();
    EXPECT_EQ(first.value("fName"), "VelvoTestSong");
    EXPECT_EQ(first.value("fontname"), "VelvoTestSong Regular");
    EXPECT_EQ(first.value("sName"), "Regular");
    EXPECT_EQ(first.value("pName"), "VelvoTestSong-Regular");
    // The list is kept: a new font is not seen by the same manager.
    const qsizetype listed = manager.localFontsArray().size();
    folderWith(user, {"c.ttf"});
    EXPECT_EQ(manager.localFontsArray().size(), listed);
    // Only c.ttf was added between the two listings, so a new manager finds exactly one more.
    EXPECT_EQ(KXHomeLocalManager().localFontsArray().size(), listed + 1);
}

TEST(KXHomeLocalManager, RecentFontsAreTheNamesOfTheCacheEntries) {
    EXPECT_TRUE(KXHomeLocalManager().recentLocalFontsArray().isEmpty()) << "no file";

    // The second entry has a KXPSName: key in place of a file path, and it must come back like the
    // first.
    const QVariantMap song{{"fName", "宋体"}, {"ttfPath", "/f/song.ttf"}};
    const QVariantMap hei{{"fName", "黑体"}, {"ttfPath", "KXPSName:Hei"}};
    KXPaths::ensureDir(KXPaths::fontsDownloadDir());
    // The cache is an array of maps with one key each, leading to the map of names. The result
    // drops that outer key and keeps the order of the array.
    ASSERT_TRUE(PropertyList::write(
        KXFontNamesCache::defaultFilePath(),
        QVariantList{QVariantMap{{"/f/song.ttf", song}}, QVariantMap{{"KXPSName:Hei", hei}}}));
    EXPECT_EQ(KXHomeLocalManager().recentLocalFontsArray(), (QVariantList{song, hei}));

    // A file holding an empty array must give the same empty result as the missing file at the
    // start.
    ASSERT_TRUE(PropertyList::write(KXFontNamesCache::defaultFilePath(), QVariantList{}));
    EXPECT_TRUE(KXHomeLocalManager().recentLocalFontsArray().isEmpty());
}
