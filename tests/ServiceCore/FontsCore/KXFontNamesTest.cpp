/*
 * Checks a list of font names, most recently used first, that is kept in a plist file, the reader
 * that builds the dictionary stored for a font, and the core that joins the two. The cache tests
 * run on a file under the test HOME and choose the write delay to suit: 60000 ms keeps the delayed
 * write out of the way, 1 or 100 ms lets it happen. The reader tests feed names through a fake
 * lookup instead of font files. The core tests go through the process-wide shared cache, so they
 * must clear the user's fonts first.
 */
#include "FakeFontLookup.h"
#include "Platform/PropertyList/PropertyList.h"
#include "ServiceCore/DataCore/KXMLogManager.h"
#include "ServiceCore/FontsCore/KXFontNameReader.h"
#include "ServiceCore/FontsCore/KXFontNamesCache.h"
#include "ServiceCore/FontsCore/KXFontsCore.h"
#include "support/ChildTest.h"
#include "support/TestFonts.h"
#include "support/TestSupport.h"
#include "support/UserFonts.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <cstdio>

namespace {

// An entry is a map with one key, the font path, so the first key is the path and the result shows
// the order of the list. An empty entry would break this, as firstKey() needs at least one key.
QStringList keysOf(const QVariantList& entries) {
    QStringList keys;
    for (const QVariant& e : entries) keys << e.toMap().firstKey();
    return keys;
}

// The value differs per path, so a test can tell whose names it got back: names("a") holds pName
// "a" and ttfPath "/f/a".
QVariantMap names(const QString& pName) {
    return {{"pName", pName}, {"ttfPath", "/f/" + pName}};
}

// A cache file under the test HOME that no earlier test of the process left.
QString freshFile(const QString& relative) {
    const QString file = testing_support::testHome() + "/" + relative;
    // Several tests use the same fontName.plist, and a leftover would fill the next cache. The
    // result is ignored because the file may not exist yet.
    QFile::remove(file);
    return file;
}

TEST(KXFontNamesCache, AHitMovesToTheFrontAndIsWrittenAtOnce) {
    const QString file = freshFile("fontName.plist");
    PropertyList::write(file,
                        QVariantList{QVariantMap{{"/f/a", names("a")}}, QVariantMap{{"/f/b", names("b")}},
                                     QVariantMap{{"/f/c", names("c")}}});
    KXFontNamesCache cache(file, 60000);

    // The last of a, b, c moves to the front and the other two keep their order, which gives c, a,
    // b.
    EXPECT_EQ(cache.takeToFront("/f/c"), names("c"));
    EXPECT_EQ(keysOf(cache.fontNamesA()), QStringList({"/f/c", "/f/a", "/f/b"}));
    // The delay is a minute, so the new order can be in the file already only if the hit itself
    // wrote it.
    EXPECT_EQ(keysOf(PropertyList::read(file).toList()), QStringList({"/f/c", "/f/a", "/f/b"}));
    EXPECT_FALSE(cache.takeToFront("/f/missing").has_value());
}

TEST(KXFontNamesCache, InsertionsAreWrittenOnceAfterTheDelay) {
    const QString file = freshFile("KXFonts/fontName.plist");
    KXFontNamesCache cache(file, 100);
    cache.insertAtFront("/f/a", names("a"));
    cache.insertAtFront("/f/b", names("b"));
    // After a and b the list reads b, a. Inserting a again moves it to the front, giving a, b and
    // not a, b, a.
    cache.insertAtFront("/f/a", names("a"));  // no second entry for a path
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(file); }));
    // The write that creates the file already holds all the insertions, so they shared one write.
    EXPECT_EQ(keysOf(PropertyList::read(file).toList()), QStringList({"/f/a", "/f/b"}));
}

TEST(KXFontNamesCache, APendingWriteIsNotLostAtTheEnd) {
    const QString file = freshFile("fontName.plist");
    {
        // The inner scope destroys the cache long before its delay is over, so the entry can reach
        // the file only through the destructor.
        KXFontNamesCache cache(file, 60000);
        cache.insertAtFront("/f/a", names("a"));
    }
    EXPECT_EQ(keysOf(PropertyList::read(file).toList()), QStringList({"/f/a"}));
}

TEST(KXFontNamesCache, ConcurrentTasksAndTheWriterShareOneList) {
    const QString file = freshFile("fontName.plist");
    // With a delay of 1 ms the delayed writes fall between the insertions of the tasks instead of
    // after them.
    KXFontNamesCache cache(file, 1);
    std::atomic<int> done{0};
    for (int t = 0; t < 4; ++t)
        Dispatch::async(Dispatch::Priority::Default, [&, t] {
            for (int i = 0; i < 50; ++i) {
                const QString path = QStringLiteral("/f/%1-%2").arg(t).arg(i);
                cache.insertAtFront(path, names(path));
                // Entry t-0 was inserted in the first round of the same task, so this reorders the
                // list while other tasks insert.
                cache.takeToFront(QStringLiteral("/f/%1-0").arg(t));
            }
            ++done;
        });
    // The tasks use the cache and the counter by reference, so they have to finish before the test
    // goes on.
    ASSERT_TRUE(waitUntil([&] { return done == 4; }));
    cache.flush();
    // 4 tasks with 50 paths of their own make 200 entries. Fewer would mean a lost insertion, more
    // a duplicate.
    EXPECT_EQ(cache.fontNamesA().size(), 200);
    EXPECT_EQ(PropertyList::read(file).toList().size(), 200);
}

TEST(KXFontNamesCache, AFileRemovedOrReplacedMeanwhileIsReadAgain) {
    const QString file = freshFile("fontName.plist");
    KXFontNamesCache cache(file, 60000);
    // Writing now leaves nothing pending, so when the file disappears the cache follows it and
    // forgets the entry.
    cache.insertAtFront("/f/a", names("a"), KXFontNamesCache::Write::Now);
    ASSERT_TRUE(QFile::remove(file));
    EXPECT_FALSE(cache.takeToFront("/f/a").has_value());
    EXPECT_TRUE(cache.fontNamesA().isEmpty());

    ASSERT_TRUE(PropertyList::write(file, QVariantList{QVariantMap{{"/f/b", names("b")}}}));
    EXPECT_EQ(cache.takeToFront("/f/b"), names("b"));
    // A change not yet written is kept, whatever happens to the file meanwhile.
    cache.insertAtFront("/f/c", names("c"));
    // At this point b is in the file and c is still pending. The pending change keeps the whole
    // list in memory, so b survives the removal too and the flush writes both.
    ASSERT_TRUE(QFile::remove(file));
    EXPECT_EQ(keysOf(cache.fontNamesA()), QStringList({"/f/c", "/f/b"}));
    cache.flush();
    EXPECT_EQ(keysOf(PropertyList::read(file).toList()), QStringList({"/f/c", "/f/b"}));
}

// Run alone by the next test, in a program of its own: the cache is destroyed
// with the program's statics, after the application object, when every queue
// runs its tasks on the caller; its last write fails and logs an error, which
// waits on the logging queue from inside the cache's task.
TEST(KXFontNamesCacheAtExit, DISABLED_ALastWriteThatFailsLogsAfterTheApplicationWent) {
    // Brings the log out of the child process, where the parent test looks for the failed write.
    struct ToStandardError : KXMLogger {
        void logMessage(const KXMLogMessage& m) override {
            std::fprintf(stderr, "%s\n", qPrintable(m.message));
            std::fflush(stderr);
        }
    };
    KXMLogManager::sharedInstance().addLogger(std::make_shared<ToStandardError>());
    // Being static, the cache is destroyed at program exit, and the delay of an hour leaves the
    // write to that destructor. Nothing can be created below /dev/null, since it is not a folder.
    static KXFontNamesCache cache("/dev/null/fontName.plist", 3600000);  // a path no one can write
    cache.insertAtFront("/f/a", names("a"));
}

TEST(KXFontNamesCacheAtExit, ALastWriteThatFailsDoesNotHoldTheProgram) {
    QProcess child;
    testing_support::startAlone(
        child, "KXFontNamesCacheAtExit.DISABLED_ALastWriteThatFailsLogsAfterTheApplicationWent");
    ASSERT_TRUE(child.waitForStarted());
    // Within the bound of a quit: a program that waits on itself never ends.
    QByteArray output;
    testing_support::expectPassedAlone(child, 5000, &output);
    // Without this check the child could also pass by never trying the write.
    EXPECT_TRUE(output.contains("cannot write /dev/null/fontName.plist")) << output.toStdString();
}

TEST(KXFontNameReader, DictionaryFromTheNamesRead) {
    KXFontFileNames n{"VelvoHei", "测试黑体", "Bold", "VelvoHei-Bold", "测试黑体 粗"};
    // The fifth name, "测试黑体 粗", appears nowhere here; both fName and fontname come from the
    // second.
    EXPECT_EQ(KXFontNameReader::dictionary("/f/hei.ttf", n), (QVariantMap{{"fName", "测试黑体"},
                                                                          {"fontname", "测试黑体"},
                                                                          {"sName", "Bold"},
                                                                          {"pName", "VelvoHei-Bold"},
                                                                          {"ttfPath", "/f/hei.ttf"},
                                                                          {"FamilyName", "VelvoHei"}}));

    // The stand-in name with one of our PostScript names: the display name is the name.
    n = {"Helvetica", "Helvetica", "Regular", "KXHei", "Velvo Hei"};
    EXPECT_EQ(KXFontNameReader::dictionary("p", n).value("fName"), "Velvo Hei");
    // No PostScript name: the stand-in name serves as one; missing names leave their keys out.
    n = {"Helvetica", "", "", "", "Helvetica"};
    const QVariantMap d = KXFontNameReader::dictionary("p", n);
    EXPECT_EQ(d.value("pName"), "Helvetica");
    EXPECT_FALSE(d.contains("sName"));
    // Without any names only the path is left, so the caller still gets a dictionary.
    EXPECT_EQ(KXFontNameReader::dictionary("p", std::nullopt), (QVariantMap{{"ttfPath", "p"}}));
}

TEST(KXFontNameReader, PseudoPathsReadTheUsableOrTheMemberFont) {
    FakeFontLookup lookup;
    lookup.files.insert("/store/77.ttf", {"Member", "", "Regular", "Member-Regular", "Member"});
    lookup.files.insert("/fonts/usable.ttf", {"Usable", "", "Bold", "Usable-Bold", "Usable Bold"});

    QStringList loaded;
    // The loader is kept beyond this call and refers to the local list, so the test takes it away
    // again at the end.
    KXFontNameReader::setMemberFontLoader([&](const QString& id) {
        loaded << id;
        return "/store/" + id + ".ttf";
    });
    // The id after the colon goes to the loader, which answers /store/77.ttf, and the names are
    // looked up there. The ttfPath in the result stays the pseudo path.
    const QVariantMap member = KXFontNameReader::read("KXMemberFont:77", lookup);
    EXPECT_EQ(loaded, QStringList({"77"}));  // registered before its names are read
    EXPECT_EQ(member.value("pName"), "Member-Regular");
    EXPECT_EQ(member.value("ttfPath"), "KXMemberFont:77");

    // Here the part after the colon is a PostScript name, matched against the fonts the lookup
    // knows.
    const QVariantMap usable = KXFontNameReader::read("KXPSName:Usable-Bold", lookup);
    EXPECT_EQ(usable.value("FamilyName"), "Usable");
    EXPECT_EQ(usable.value("ttfPath"), "KXPSName:Usable-Bold");
    KXFontNameReader::setMemberFontLoader(nullptr);
}

TEST(KXFontsCore, ActiveWithPathReadsARealFontOnceThenServesTheCache) {
    testing_support::forgetUserFonts();
    const QString dir = testing_support::copyFontFixtures({"en-zh.ttf"});
    const QString path = dir + "/en-zh.ttf";
    auto& core = KXFontsCore::sharedKXFontsCore();

    const QVariantMap first = core.activeWithPath(path, -1);
    EXPECT_EQ(first.value("pName"), "VelvoTestSong-Regular");
    EXPECT_EQ(first.value("sName"), "Regular");
    EXPECT_EQ(first.value("FamilyName"), "VelvoTestSong");
    EXPECT_EQ(first.value("ttfPath"), path);

    QFile::remove(path);  // the second answer cannot come from the file
    EXPECT_EQ(core.activeWithPath(path, -1), first);

    // A file that is no font is not remembered without names.
    const QVariantMap bad = core.activeWithPath(dir + "/missing.ttf", -1);
    EXPECT_EQ(bad, (QVariantMap{{"ttfPath", dir + "/missing.ttf"}}));
    // Only the real font is in the list. Remembering the missing file would keep it nameless even
    // after it appeared.
    EXPECT_EQ(keysOf(KXFontNamesCache::shared().fontNamesA()), QStringList({path}));
}

TEST(KXFontsCore, MigrationNamesShareTheCacheAndAreWrittenAtOnce) {
    testing_support::forgetUserFonts();
    FakeFontLookup lookup;
    lookup.files.insert("/f/old.ttf", {"Old", "", "Regular", "", "Old"});
    const QVariantMap names = KXFontsCore::sharedKXFontsCore().getfontnamesBypath("/f/old.ttf", -1);
    // The font has no PostScript name, so pName is left out, and this dictionary has no FamilyName
    // either.
    EXPECT_EQ(names,
              (QVariantMap{
                  {"fName", "Old"}, {"fontname", "Old"}, {"sName", "Regular"}, {"ttfPath", "/f/old.ttf"}}));
    // Read without any wait, so the entry must have been written before the call returned.
    EXPECT_EQ(keysOf(PropertyList::read(KXFontNamesCache::defaultFilePath()).toList()),
              QStringList({"/f/old.ttf"}));
}

}  // namespace
