/*
 * Checks KXFileManager against real files: the archives kept by key, the property lists and the
 * path operations, and last the JSON text that KXTransformer makes. A dictionary goes in through
 * the manager and is read back through it, while the limit and bad-data tests put raw bytes at the
 * key's path themselves and then read through the manager. The manager and its data folder are
 * shared by the tests, so each test works with keys of its own. Saves handed to the writer thread
 * run beside the caller, so those checks wait on a marker save before they judge the result.
 */
#include "Platform/Paths/KXPaths.h"
#include "ServiceCore/DataCore/KXFileManager.h"
#include "ServiceCore/DataCore/KXTransformer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using testing_support::waitUntil;

namespace {

KXFileManager& files() {
    return KXFileManager::sharedKXFileManager();
}

// The key names both the folder and the file in it: "userInfo" gives userInfo/userInfo under the
// data folder.
QString archivePath(const QString& key) {
    return KXPaths::kxDataDir() + "/" + key + "/" + key;
}

// The parent folder must exist, because opening a QFile does not create one; callers working on an
// archive first ask pathForDocumentWithComponent for the key. WriteOnly truncates, so old bytes
// never remain behind shorter new ones. A failed ASSERT leaves this helper only, and the calling
// test goes on.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A valid archive of exactly `size` bytes: one text value padded to fit.
QByteArray archiveOfSize(qint64 size) {
    auto& t = KXTransformer::sharedKXTransformer();
    // A trial archive slightly shorter than the target measures what the encoding adds around the
    // text. The two text lengths must be close enough for their length prefix to take the same
    // number of bytes, and size must be above 1000.
    const qint64 probe = size - 1000;
    const qint64 overhead = t.returnDataWithDictionary({{"pad", QString(probe, 'x')}}).size() - probe;
    QByteArray bytes = t.returnDataWithDictionary({{"pad", QString(size - overhead, 'x')}});
    // An ASSERT cannot stand here, since it needs a function returning void.
    EXPECT_EQ(bytes.size(), size);
    return bytes;
}

}  // namespace

TEST(KXFileManager, ArchiveRoundTripUsesTheKeyFolderLayout) {
    // Nested and empty containers are included so that the equality check also covers depth, and
    // an empty map must come back as a map rather than vanish.
    const QVariantMap user{{"uid", "42"},           {"nickname", "张三"},
                           {"vip", true},           {"score", 3.5},
                           {"count", qint64(7)},    {"tags", QVariantList{"a", QVariantMap{{"k", "v"}}}},
                           {"empty", QVariantMap{}}};
    files().writeEncryptDataWithDictionary(user, "userInfo");
    EXPECT_TRUE(QFileInfo(archivePath("userInfo")).isFile());
    EXPECT_EQ(files().returnDecryptDataByPathKey("userInfo"), user);

    // A second write replaces the first.
    files().writeEncryptDataWithDictionary({{"uid", "43"}}, "userInfo");
    EXPECT_EQ(files().returnDecryptDataByPathKey("userInfo"), (QVariantMap{{"uid", "43"}}));

    files().removeFileByPathkey("userInfo");
    EXPECT_EQ(files().returnDecryptDataByPathKey("userInfo"), std::nullopt);
    // Removal takes the archive but the folder may stay; reading a key also leaves its folder, as
    // a later test shows.
    EXPECT_TRUE(QFileInfo(KXPaths::kxDataDir() + "/userInfo").isDir());
    EXPECT_FALSE(QFileInfo::exists(archivePath("userInfo")));
    files().removeFileByPathkey("userInfo");  // a missing file is no error
}

// Saves handed to the writer thread keep their order with everything the
// caller does next to the same key: a read, a save made at once, a removal.
TEST(KXFileManager, SavesMadeLaterKeepTheirOrderWithTheKeysNextUse) {
    // The writer has made every save handed to it so far: they are made in
    // order, so once a last one of another key is in, the earlier ones are.
    int marks = 0;
    // The mark rises with each call, so the second call waits for {"mark": 2} and cannot be
    // satisfied by the archive the first call left.
    const auto writerDone = [&] {
        const QVariantMap mark{{"mark", ++marks}};
        files().writeEncryptDataLater(mark, "laterMark");
        return waitUntil([&] { return files().returnDecryptDataByPathKey("laterMark") == mark; });
    };
    // A large archive, so that the writer is still at it when the caller goes on.
    const QVariantMap big{{"pad", QString(4000000, 'x')}, {"round", 1}};
    files().writeEncryptDataLater(big, "laterKey");
    EXPECT_EQ(files().returnDecryptDataByPathKey("laterKey"), big) << "a read sees the save asked before it";

    files().writeEncryptDataLater(big, "laterKey");
    // This save is made by the caller while the big one may still be pending. If the writer
    // finished afterwards and won, the read would show round 1 and the padding.
    files().writeEncryptDataWithDictionary({{"round", 2}}, "laterKey");
    // Without this wait the check could pass simply because the writer had not yet got to the
    // older save.
    ASSERT_TRUE(writerDone());
    EXPECT_EQ(files().returnDecryptDataByPathKey("laterKey"), (QVariantMap{{"round", 2}}))
        << "an earlier save never lands over a later one";

    files().writeEncryptDataLater(big, "laterKey");
    files().removeFileByPathkey("laterKey");
    // Again the wait gives a late save the chance to bring the file back before its absence is
    // checked.
    ASSERT_TRUE(writerDone());
    EXPECT_EQ(files().returnDecryptDataByPathKey("laterKey"), std::nullopt)
        << "a removal comes after the save";
}

TEST(KXFileManager, AnEmptyDictionaryIsStoredAndDistinctFromNothing) {
    files().writeEncryptDataWithDictionary({}, "httpServerError");
    // An empty optional never equals a map, so this fails if the stored empty dictionary is
    // reported as nothing.
    EXPECT_EQ(files().returnDecryptDataByPathKey("httpServerError"), QVariantMap{});
}

TEST(KXFileManager, ReadingAnUnwrittenKeyYieldsNothingAndLeavesItsFolder) {
    // Holds only while nothing writes this key in the same data folder, so keep it out of other
    // tests.
    EXPECT_EQ(files().returnDecryptDataByPathKey("recentFonts"), std::nullopt);
    const QDir folder(KXPaths::kxDataDir() + "/recentFonts");
    EXPECT_TRUE(folder.exists());
    EXPECT_TRUE(folder.isEmpty());
}

TEST(KXFileManager, SizeLimitReadsTenMillionBytesAndDeletesOneMore) {
    // Called for its effect: the key's folder has to be there before writeBytes opens a file in
    // it.
    files().pathForDocumentWithComponent("big");
    writeBytes(archivePath("big"), archiveOfSize(10000000));
    const auto read = files().returnDecryptDataByPathKey("big");
    ASSERT_TRUE(read.has_value());
    // The text is 10000000 bytes less the encoding's overhead, so this bound allows an overhead of
    // up to 99 bytes.
    EXPECT_GT(read->value("pad").toString().size(), 9999900);

    // One byte past the inclusive limit. The file is a well-formed archive, so its size alone is
    // the reason it is refused and deleted.
    writeBytes(archivePath("big"), archiveOfSize(10000001));
    EXPECT_EQ(files().returnDecryptDataByPathKey("big"), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(archivePath("big")));
}

TEST(KXFileManager, BytesThatAreNotAnArchiveYieldNothing) {
    files().pathForDocumentWithComponent("accountInfo");
    const QByteArray notArchives[] = {
        "plain text, not an archive",
        QByteArray::fromHex("01"),  // valid CBOR, but a number
        KXTransformer::sharedKXTransformer().returnDataWithDictionary({{"a", 1}}).left(5),  // truncated
        QByteArray::fromHex("a1646c697374446174616161"),  // {"listData": "a"}: not a dictionary
        {},
    };
    for (const QByteArray& bytes : notArchives) {
        // Each round replaces the bytes of the round before, whether or not the read left the file
        // in place.
        writeBytes(archivePath("accountInfo"), bytes);
        EXPECT_EQ(files().returnDecryptDataByPathKey("accountInfo"), std::nullopt)
            << bytes.toHex().constData();
    }
}

TEST(KXFileManager, PathsAndPropertyListFiles) {
    EXPECT_EQ(files().pathForDocumentWithComponent("cacheFonts"), archivePath("cacheFonts"));
    EXPECT_EQ(files().pathForDocumentWithComponent(""), KXPaths::cacheDir());

    files().writeToPlistWithDictionary({{"a", "1"}}, "dict");
    files().writeToPlistWithArray({"x", qint64(2)}, "list");
    // Property lists lie directly in the data folder, without a folder per key, and their suffix
    // is spelled as here.
    EXPECT_TRUE(QFileInfo::exists(KXPaths::kxDataDir() + "/dict.plsit"));
    EXPECT_EQ(files().getDicByPlist("dict"), (QVariantMap{{"a", "1"}}));
    EXPECT_EQ(files().getArrayByPlist("list"), (QVariantList{"x", qint64(2)}));
    // The kind at the top of the file must match the getter: a dictionary read as an array gives
    // nothing, not an empty list.
    EXPECT_EQ(files().getArrayByPlist("dict"), std::nullopt);  // another kind
    EXPECT_EQ(files().getDicByPlist("missing"), std::nullopt);

    files().removeAllFiles();
    EXPECT_EQ(files().getDicByPlist("dict"), std::nullopt);
    EXPECT_EQ(files().getArrayByPlist("list"), std::nullopt);
}

TEST(KXFileManager, CopyReportsAMissingSourceAndOverwritesOnRequest) {
    const QString dir = KXPaths::cacheDir() + "/copy";
    KXFileError error;
    // The missing source is reported even though overwriting is allowed, and the message carries
    // the full path.
    EXPECT_FALSE(files().copyItemAtPath(dir + "/none", dir + "/out", true, &error));
    EXPECT_EQ(error.name, "非法的源文件路径");
    EXPECT_EQ(error.message, "源文件路径" + dir + "/none不存在，请检查源文件路径");

    ASSERT_TRUE(files().createDirectoryAtPath(dir));
    writeBytes(dir + "/a", "new");
    writeBytes(dir + "/b", "old");
    // An existing target is refused unless overwriting is asked for; the next call makes the same
    // copy with the flag set.
    EXPECT_FALSE(files().copyItemAtPath(dir + "/a", dir + "/b", false));
    EXPECT_TRUE(files().copyItemAtPath(dir + "/a", dir + "/b", true));
    EXPECT_TRUE(files().copyItemAtPath(dir + "/a", dir + "/deep/er/c", false));  // parents made
    for (const char* name : {"/b", "/deep/er/c"}) {
        QFile f(dir + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "new");
    }
    EXPECT_EQ(files().lengthOfFile(dir + "/a"), 3);
    // A missing file has length 0 too, so the length cannot tell it from an empty one.
    EXPECT_EQ(files().lengthOfFile(dir + "/none"), 0);
    EXPECT_EQ(files().directoryAtPath(dir + "/a"), dir);
    // The folder still holds er/c, so removal has to be recursive. It also clears the way for
    // another run, whose copy to that path does not allow overwriting.
    EXPECT_TRUE(files().removeItemAtPath(dir + "/deep"));
    EXPECT_FALSE(files().isExistsAtPath(dir + "/deep"));
}

TEST(KXTransformer, JsonTextWithAndWithoutLineBreaks) {
    const QVariantMap object{{"a", QVariantList{1, 2}}, {"b", "x"}};
    const QString pretty = KXTransformer::returnStringWithDictionary(object, false);
    EXPECT_TRUE(pretty.contains('\n'));
    const QString flat = KXTransformer::returnStringWithDictionary(object, true);
    EXPECT_FALSE(flat.contains('\n'));
    // Both texts come from the same map, whose keys are sorted, so the line breaks are their only
    // difference.
    EXPECT_EQ(flat, QString(pretty).remove('\n'));
    EXPECT_TRUE(flat.contains("    \"b\""));  // indentation stays
    // Text on its own is neither an object nor an array, and the answer is a null string rather
    // than a quoted one.
    EXPECT_TRUE(KXTransformer::returnStringWithDictionary(QString("bare"), false).isNull());
}
