// The font upload engine with real fonts, real zips and the stand-in's
// storage: what arrives, in which order, what a failure or a cancel does,
// and that sign-out leaves nothing behind for the next user.

#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/Paths/KXPaths.h"
#include "Platform/Zip/ZipArchive.h"
#include "ServiceCore/NetCore/KXHomeNotification.h"
#include "ServiceCore/Upload/KXFontsUpload.h"
#include "TTFFontsAnalysis/KXLocalFontsScanner.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "standin/StandinObjectStorage.h"
#include "standin/StandinServer.h"
#include "support/TestFonts.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

namespace UploadStorage = StandinObjectStorage;
using namespace testing_support;

// The engine is shared by the tests, so its queue and state carry over from one to the next unless
// a test waits until it is idle.
KXFontsUpload& engine() {
    return KXFontsUpload::shareupLoader();
}

// One queue entry: a map with a single pair, from the font's key (a file path or a bare name) to
// its id. Having just one pair is what lets firstKey() read the key back from the queue.
QVariantMap entry(const QString& key, const QString& id) {
    return {{key, id}};
}

// A file without a record gives an empty string instead of an error, so a test that builds a
// storage key from the digest should first check its length.
QString md5Of(const QString& path) {
    return KXLocalFontsScanner::fileRecord(path).value_or(QVariantMap()).value("font_md5").toString();
}

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Hidden files are listed too, so a leftover whose name starts with a dot is noticed. Sorting by
// name makes listings taken before and after an upload comparable.
QStringList folderListing(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// The engine's notifications and delegate calls, in the order they came.
class Recorder : public QObject, public KXFontsUploadDelegate {
  public:
    Recorder() {
        for (const QString& name : {KXFontsUploadNotification::begin, KXFontsUploadNotification::done,
                                    KXFontsUploadNotification::end}) {
            // The lambda captures this, so the registrations must not outlive the recorder. The
            // destructor removes them.
            KXNotificationCenter::defaultCenter().addObserver(
                name, static_cast<QObject*>(this), [this](const KXNotification& n) {
                    QString line = n.name;
                    // A notification that carries a font id becomes "name:id", for example the
                    // done name followed by ":501". One without an id is recorded by its bare
                    // name.
                    if (n.userInfo.contains("fontid")) line += ":" + n.userInfo["fontid"].toString();
                    events.append(line);
                });
        }
        engine().setDelegate(this);
    }
    ~Recorder() override { KXNotificationCenter::defaultCenter().removeObserver(this); }

    void KXFontsUploadWithID(const QString& key, double progress) override { lastProgress[key] = progress; }
    // Success and key go into one string, such as "YES " followed by the path, so a single list
    // comparison checks result, order and number of the completions.
    void KXUploadCompletionHandlerWithState(bool success, const QString& key) override {
        completions.append((success ? "YES " : "NO ") + key);
    }
    // filter() matches by substring, so the lines come back with their ids still attached.
    QStringList dones() const { return events.filter(KXFontsUploadNotification::done); }

    QStringList events;
    QStringList completions;
    QHash<QString, double> lastProgress;
};

class KXFontsUploadTest : public ::testing::Test {
  protected:
    // The fonts are copies, so tests can put further files beside them without touching the
    // fixtures. The list of uploaded ids belongs to the shared user object and would otherwise
    // still hold the ids of an earlier test.
    void SetUp() override {
        ASSERT_TRUE(standin.isRunning());
        fonts = copyFontFixtures({"zh-en.ttf", "en-zh.ttf", "no-version.ttf"}, "my-fonts");
        KXUserCenterConfig::sharedKXUserCenterConfig().setAlredyUploadCloudFontA({});
    }
    QString font(const QString& name) const { return fonts + "/" + name; }
    QString uploadFolder() const { return KXPaths::cacheDir() + "/upload"; }
    // An empty queue is not enough: the engine must also have dropped its uploading state before
    // it counts as idle.
    bool idle() const { return engine().queue().isEmpty() && !engine().uploadState(); }

    // As a member of the fixture the server is up before SetUp runs and is stopped only after the
    // test body, with its local Recorder, is gone.
    ScopedStandin standin;
    QString fonts;
};

}  // namespace

TEST_F(KXFontsUploadTest, AFontArrivesAsTheZipOfItsDigestUnderOssPathAndIsReported) {
    Recorder recorder;
    const QString path = font("zh-en.ttf");
    const QString md5 = md5Of(path);
    // An MD5 digest is 32 hex digits. This stops the test early if the font gave no record, as the
    // names below would then be built from an empty string.
    ASSERT_EQ(md5.size(), 32);
    const QStringList before = folderListing(fonts);

    engine().uploadAllFontsWithPathAndFontIDDictionarys({entry(path, "501")});
    ASSERT_TRUE(waitUntil([&] { return recorder.completions.size() == 1; }));

    EXPECT_EQ(recorder.completions, QStringList{"YES " + path});
    // The whole list is compared, so a missing, doubled or misplaced notification fails here. The
    // end must already be there when the completion is seen, as there is no further wait for it.
    EXPECT_EQ(recorder.events,
              (QStringList{KXFontsUploadNotification::begin, KXFontsUploadNotification::done + ":501",
                           KXFontsUploadNotification::end}));
    EXPECT_DOUBLE_EQ(recorder.lastProgress.value(path), 1.0);
    EXPECT_GT(engine().uploadSpeed(), 0);

    // One signed PUT with the token, at "/<ossPath><md5>.zip".
    const QList<UploadStorage::Request> puts = UploadStorage::requests(standin.server());
    ASSERT_EQ(puts.size(), 1);
    EXPECT_EQ(puts[0].method, "PUT");
    EXPECT_EQ(puts[0].key, UploadStorage::kOssPath + md5 + ".zip");
    EXPECT_TRUE(puts[0].signatureValid);
    EXPECT_TRUE(puts[0].tokenValid);

    // The archive holds exactly one entry "<md5>.ttf", equal to the font.
    const auto stored = UploadStorage::object(standin.server(), UploadStorage::kOssPath + md5 + ".zip");
    ASSERT_TRUE(stored);
    QTemporaryDir dir;
    // ZipArchive opens a file by name, so the stored bytes go to a temporary file first. It is
    // closed before the archive is opened, so that nothing remains in the write buffer.
    QFile zipFile(dir.filePath("got.zip"));
    ASSERT_TRUE(zipFile.open(QIODevice::WriteOnly));
    zipFile.write(stored->data);
    zipFile.close();
    ZipArchive zip;
    ASSERT_TRUE(zip.open(zipFile.fileName()));
    // This has to be a fatal assertion, because the next line reads entry 0 and would go out of
    // range on an empty archive.
    ASSERT_EQ(zip.entries().size(), 1);
    EXPECT_EQ(zip.entries()[0].name, md5 + ".ttf");
    ASSERT_TRUE(zip.extractTo(0, dir.filePath("font.ttf")));
    EXPECT_EQ(bytesOf(dir.filePath("font.ttf")), bytesOf(path));

    // The service heard of the queue and of the upload; the font folder is as it was.
    ASSERT_TRUE(standin->lastRequest("uploadingFont"));
    EXPECT_EQ(standin->lastRequest("uploadingFont")->form.value("font_ids"), "501");
    // The first notice belongs to the queueing and has arrived by now. This one follows the
    // finished upload and may still be on its way when the completion is reported, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return standin->lastRequest("isUpload").has_value(); }));
    EXPECT_EQ(standin->lastRequest("isUpload")->form.value("font_ids"), "501");
    EXPECT_TRUE(KXUserCenterConfig::sharedKXUserCenterConfig().alredyUploadCloudFontA().contains("501"));
    EXPECT_EQ(folderListing(fonts), before);
    EXPECT_TRUE(folderListing(uploadFolder()).isEmpty());
}

TEST_F(KXFontsUploadTest, NewFontsGoBehindTheRunningOneInReverseAndDuplicatesAreSkipped) {
    Recorder recorder;
    // The delay holds the first font in its transfer long enough for the second call to meet a
    // running upload.
    UploadStorage::setDelayMs(standin.server(), 400);
    const QString a = font("zh-en.ttf");
    // Name keys have no file: they fail at once, without a transfer.
    engine().uploadAllFontsWithPathAndFontIDDictionarys({entry(a, "1"), entry("字体B", "2")});
    ASSERT_TRUE(waitUntil([&] { return engine().uploadState(); }));
    engine().uploadAllFontsWithPathAndFontIDDictionarys(
        {entry("字体C", "3"), entry("字体D", "4"), entry("again", "2")});
    QStringList keys;
    for (const QVariant& e : engine().queue()) keys.append(e.toMap().firstKey());
    // The queue was a, B. C goes right behind the running a, then D goes there too, which gives a,
    // D, C, B. The entry "again" is dropped although its key is new, because its id 2 is already
    // queued with B.
    EXPECT_EQ(keys, (QStringList{a, "字体D", "字体C", "字体B"}));
    // An empty list must change nothing: the four completions below are those of the fonts queued
    // before.
    engine().uploadAllFontsWithPathAndFontIDDictionarys({});

    ASSERT_TRUE(waitUntil([&] { return recorder.completions.size() == 4; }));
    EXPECT_EQ(recorder.completions, (QStringList{"YES " + a, "NO 字体D", "NO 字体C", "NO 字体B"}));
    const QString done = KXFontsUploadNotification::done + ":";
    EXPECT_EQ(recorder.dones(), (QStringList{done + "1"}));
    EXPECT_EQ(KXUserCenterConfig::sharedKXUserCenterConfig().alredyUploadCloudFontA(), QVariantList{"1"});
    // A font that fails at once still gets its begin but no done, so there are four begins and one
    // done. The end is posted once for the whole queue and not per font.
    EXPECT_EQ(recorder.events.count(KXFontsUploadNotification::begin), 4);
    EXPECT_EQ(recorder.events.count(KXFontsUploadNotification::end), 1);
    EXPECT_EQ(recorder.events.last(), KXFontsUploadNotification::end);
    EXPECT_EQ(UploadStorage::requests(standin.server()).size(), 1);
    ASSERT_TRUE(waitUntil([&] { return standin->requests("isUpload").size() == 1; }));
    EXPECT_EQ(standin->requests("isUpload")[0].form.value("font_ids"), "1");
}

TEST_F(KXFontsUploadTest, AFontThatIsNotUploadedFailsAndTheNextStarts) {
    // path is used as the queue key and need not be a plain file path. storageRefuses marks the
    // case in which the font itself is fine and the failure comes from the server.
    struct Case {
        const char* what;
        QString path;
        bool storageRefuses;
    };
    // Both files are in place before the loop takes its first listing of the folder, so they do
    // not count as something the engine left behind.
    QFile::copy(fixture("fonts/not-a-font.ttf"), fonts + "/broken.ttf");
    QFile::copy(fixture("fonts/collection.ttc"), fonts + "/collection.ttc");
    const QList<Case> cases = {
        {.what = "a face the collection does not have",
         .path = KXFontsUpload::keyFor(fonts + "/collection.ttc", "", 2),
         .storageRefuses = false},
        {.what = "a face of a font file of its own",
         .path = KXFontsUpload::keyFor(font("en-zh.ttf"), "", 0),
         .storageRefuses = false},
        {.what = "storage refuses", .path = font("en-zh.ttf"), .storageRefuses = true},
        {.what = "no font", .path = fonts + "/broken.ttf", .storageRefuses = false},
        {.what = "missing file", .path = fonts + "/gone.ttf", .storageRefuses = false},
        {.what = "a store font's pseudo path", .path = "KXMemberFont:7", .storageRefuses = false},
        {.what = "a folder", .path = fonts, .storageRefuses = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Recorder recorder;
        // The requests and the uploaded ids are cleared in each round, because font 8 goes up
        // every time and the checks below expect exactly one report of it.
        standin->clearRequests();
        KXUserCenterConfig::sharedKXUserCenterConfig().setAlredyUploadCloudFontA({});
        // The refusal hits the next storage request, which is that of the case's font because it
        // is first in the queue. The font after it is stored normally.
        if (c.storageRefuses) UploadStorage::failNext(standin.server(), 403, "AccessDenied");
        const QStringList before = folderListing(fonts);
        const QString next = font("no-version.ttf");

        engine().uploadAllFontsWithPathAndFontIDDictionarys({entry(c.path, "7"), entry(next, "8")});
        ASSERT_TRUE(waitUntil([&] { return recorder.completions.size() == 2; }));
        // The failed font is reported once and does not hold up the queue: the good font behind it
        // completes in the same run.
        EXPECT_EQ(recorder.completions, (QStringList{"NO " + c.path, "YES " + next}));
        EXPECT_EQ(recorder.dones(), QStringList{KXFontsUploadNotification::done + ":8"});
        EXPECT_FALSE(KXUserCenterConfig::sharedKXUserCenterConfig().alredyUploadCloudFontA().contains("7"));
        ASSERT_TRUE(waitUntil([&] { return standin->requests("isUpload").size() == 1; }));
        EXPECT_EQ(standin->requests("isUpload")[0].form.value("font_ids"), "8");
        EXPECT_EQ(folderListing(fonts), before);
        EXPECT_TRUE(folderListing(uploadFolder()).isEmpty());
        // Without this wait the next round could add its fonts to a queue that is still finishing,
        // and the recorder of this round would be gone by then.
        ASSERT_TRUE(waitUntil([&] { return idle(); }));
    }
}

TEST_F(KXFontsUploadTest, CancelRemovesTheSelectedFontsAndStopsTheRunningOne) {
    Recorder recorder;
    UploadStorage::setDelayMs(standin.server(), 400);
    const QString a = font("zh-en.ttf"), b = font("en-zh.ttf"), c = font("no-version.ttf");
    engine().uploadAllFontsWithPathAndFontIDDictionarys({entry(a, "1"), entry(b, "2"), entry(c, "3")});
    // Once the storage has seen a request, font 1 is in its transfer with the answer still held
    // back, so the cancel below meets one running and one waiting font.
    ASSERT_TRUE(waitUntil([&] { return !UploadStorage::requests(standin.server()).isEmpty(); }));

    // Fonts are cancelled by id, while they were queued under their paths.
    engine().deleteFontsWithPathAndFontIDDictionarys({"1", "2"});
    ASSERT_TRUE(waitUntil([&] { return recorder.completions.size() == 1 && idle(); }));
    // Cancelled fonts get no completion, not even a "NO" line. The one that was left goes through
    // as usual.
    EXPECT_EQ(recorder.completions, QStringList{"YES " + c});
    EXPECT_EQ(recorder.dones(), QStringList{KXFontsUploadNotification::done + ":3"});
    ASSERT_TRUE(waitUntil([&] { return standin->requests("isUpload").size() == 1; }));
    EXPECT_EQ(standin->requests("isUpload")[0].form.value("font_ids"), "3");
    QStringList putKeys;
    for (const UploadStorage::Request& r : UploadStorage::requests(standin.server())) putKeys.append(r.key);
    // The running font's request may well be in the list, since it was sent before the cancel. The
    // waiting font must not have reached the storage.
    EXPECT_FALSE(putKeys.contains(UploadStorage::kOssPath + md5Of(b) + ".zip"));
    EXPECT_TRUE(folderListing(uploadFolder()).isEmpty());
}

TEST_F(KXFontsUploadTest, SignOutEmptiesTheQueueAndDropsTheRunningFontsResult) {
    Recorder recorder;
    UploadStorage::setDelayMs(standin.server(), 400);
    const QString a = font("zh-en.ttf"), b = font("en-zh.ttf");
    engine().uploadAllFontsWithPathAndFontIDDictionarys({entry(a, "1"), entry(b, "2")});
    ASSERT_TRUE(waitUntil([&] { return !UploadStorage::requests(standin.server()).isEmpty(); }));

    // The checks follow without a wait, so the engine must have emptied its queue and posted the
    // end by the time post() returns.
    KXHomeNotification::post(KXHomeNotification::loginOutPayload());
    EXPECT_TRUE(engine().queue().isEmpty());
    EXPECT_FALSE(engine().uploadState());
    EXPECT_EQ(recorder.events.last(), KXFontsUploadNotification::end);

    // The next user's font goes through alone; nothing of the first user's is reported.
    const QString c = font("no-version.ttf");
    engine().uploadAllFontsWithPathAndFontIDDictionarys({entry(c, "3")});
    // The first user's request was sent earlier under the same delay, so a result of it would be
    // expected by the time this font completes, and would show as an extra line.
    ASSERT_TRUE(waitUntil([&] { return recorder.completions.size() == 1; }));
    EXPECT_EQ(recorder.completions, QStringList{"YES " + c});
    ASSERT_TRUE(waitUntil([&] { return standin->requests("isUpload").size() == 1; }));
    EXPECT_EQ(standin->requests("isUpload")[0].form.value("font_ids"), "3");
    EXPECT_EQ(recorder.dones(), QStringList{KXFontsUploadNotification::done + ":3"});
    EXPECT_FALSE(KXUserCenterConfig::sharedKXUserCenterConfig().alredyUploadCloudFontA().contains("1"));
    QStringList putKeys;
    for (const UploadStorage::Request& r : UploadStorage::requests(standin.server())) putKeys.append(r.key);
    EXPECT_FALSE(putKeys.contains(UploadStorage::kOssPath + md5Of(b) + ".zip"));
}
