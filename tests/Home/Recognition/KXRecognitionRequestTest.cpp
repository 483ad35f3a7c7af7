// The road of a recognition below the pages: the picture checks (bounds,
// order, GIF rule, a header that claims a huge bitmap), the files sent and
// their names, polling on a fake clock, and the request's failures against
// the stand-in with a store kept in memory.

#include "Home/Recognition/KXRecognitionArchive.h"
#include "Home/Recognition/KXRecognitionPictureCheck.h"
#include "Home/Recognition/KXRecognitionPoller.h"
#include "Home/Recognition/KXRecognitionRequest.h"
#include "Platform/Clock/Clock.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Zip/ZipArchive.h"
#include "RecognitionTestSupport.h"
#include "ServiceCore/DataCore/KXMD5.h"
#include "standin/StandinServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

using namespace testing_support;
using Outcome = KXRecognitionPictureCheck::Outcome;

TEST(RecognitionPictureCheck, BoundsOrderAndTheGifRule) {
    struct Case {
        const char* name;
        QSize pixels;
        qint64 bytes;  // 0: as encoded
        const char* format;
        Outcome outcome;
        bool reported;
        bool success;
        unsigned fileType;
    };
    const Case cases[] = {
        {"exactly10M.png", {100, 5000}, 10'000'000, "PNG", Outcome::Accepted, true, false, 4},
        {"over10M.png", {100, 5000}, 10'000'001, "PNG", Outcome::TooLarge, true, false, 4},
        {"oversized-and-too-large.png", {99, 6000}, 10'000'001, "PNG", Outcome::TooLarge, true, false, 4},
        {"narrow.png", {99, 6000}, 0, "PNG", Outcome::TooSmall, true, false, 4},
        {"long.jpg", {200, 5001}, 0, "JPEG", Outcome::TooBig, true, false, 3},
        {"fine.jpg", {300, 200}, 0, "JPEG", Outcome::Accepted, true, true, 3},
        {"capital.PNG", {300, 200}, 0, "PNG", Outcome::Accepted, true, true, 3},
        {"capital.GIF", {240, 260}, 0, "GIF", Outcome::Accepted, true, true, 3},
        {"lower.gif", {240, 260}, 0, "GIF", Outcome::Unreadable, false, false, 3},
        {"a-bitmap.bmp", {300, 200}, 0, "BMP", Outcome::Accepted, true, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writePicture(c.name, c.pixels, c.format, c.bytes);
        // An ASSERT leaves the whole test, so a picture that cannot be written also stops the rows
        // after it.
        ASSERT_FALSE(path.isEmpty());
        const auto r = KXRecognitionPictureCheck::check(path);
        EXPECT_EQ(r.outcome, c.outcome);
        // This must be an ASSERT, since the report is dereferenced below. Only the lower-case GIF
        // row expects no report.
        ASSERT_EQ(r.report.has_value(), c.reported);
        EXPECT_EQ(r.imageFileType, c.fileType);
        EXPECT_EQ(r.imageName, QString::fromUtf8(c.name));
        if (c.reported) {
            EXPECT_EQ(r.report->is_success, c.success);
            EXPECT_EQ(r.report->width, c.pixels.width());
            EXPECT_EQ(r.report->height, c.pixels.height());
            // The suffix is reported in the case it was written in, so capital.PNG gives "PNG".
            EXPECT_EQ(r.report->img_type, QFileInfo(c.name).suffix());
            // The size is whole KiB followed by a literal ".1", not a rounded decimal: 10,000,000
            // bytes / 1024 is 9765 in integer division, reported as "9765.1".
            EXPECT_EQ(r.report->size, QStringLiteral("%1.1").arg(QFileInfo(path).size() / 1024));
        }
        // The decoded image is handed over with Accepted alone; every refusal leaves it null, even
        // where a report exists.
        EXPECT_EQ(r.image.isNull(), c.outcome != Outcome::Accepted);
    }
    EXPECT_EQ(KXRecognitionPictureCheck::message(Outcome::TooLarge), QStringLiteral("图片大小不能超过10M"));
    EXPECT_EQ(KXRecognitionPictureCheck::message(Outcome::TooSmall), QStringLiteral("图片尺寸不小于100x100"));
    EXPECT_EQ(KXRecognitionPictureCheck::message(Outcome::TooBig), QStringLiteral("图片尺寸不大于5000x5000"));
}

// The width of 4000 is within bounds and the height of 40000 is not, so the verdict has to come
// from the size in the header. Decoding first would ask for 160 million pixels, about 640 MB at
// four bytes each.
TEST(RecognitionPictureCheck, AHeaderClaimingAHugeBitmapIsRefusedUndecoded) {
    // A 1 KB file whose header claims 4000 x 40000 pixels, and one whose data is not a picture.
    const QString bomb = writeClaimingPng("bomb.png", 4000, 40000);
    const auto r = KXRecognitionPictureCheck::check(bomb);
    EXPECT_LT(QFileInfo(bomb).size(), 4096);
    EXPECT_EQ(r.outcome, Outcome::TooBig);
    EXPECT_EQ(r.report->width, 4000);
    EXPECT_TRUE(r.image.isNull());

    // The suffix promises a PNG but no size can be read from the content, so there is nothing to
    // report and the outcome is Unreadable instead of one of the bounds.
    const QString text = testHome() + "/not-a-picture.png";
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("just text");
    f.close();
    const auto unreadable = KXRecognitionPictureCheck::check(text);
    EXPECT_EQ(unreadable.outcome, Outcome::Unreadable);
    EXPECT_FALSE(unreadable.report.has_value());
}

namespace {

// Bytes this process has read from files so far.
qint64 bytesReadByProcess() {
    // The kernel's rchar counter grows with the bytes passed to read calls, even when they come
    // from the page cache, so a cached file cannot hide a read. It exists on Linux only; without
    // it the function returns -1, which the caller's ASSERT_GE catches.
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:")) return line.mid(6).trimmed().toLongLong();
    return -1;
}

}  // namespace

// The file's 64 MiB is 67,108,864 bytes, far over the 10,000,000 limit, so its size on disk is
// enough to refuse it.
TEST(RecognitionPictureCheck, AnOversizedPictureIsWeighedBeforeItIsRead) {
    // 64 MiB of comment blocks before the header: reading the header means reading them all.
    const QString padded = writePaddedJpeg("padded.jpg", {400, 300}, qint64(64) << 20);
    ASSERT_FALSE(padded.isEmpty());
    ASSERT_GT(QFileInfo(padded).size(), qint64(60) << 20);
    const qint64 before = bytesReadByProcess();
    ASSERT_GE(before, 0);
    const auto r = KXRecognitionPictureCheck::check(padded);
    // The counter covers the whole process, including the reading of the counter itself, so 4 MiB
    // is allowed for other reads. That is still far below the 60 MiB or more that reading the
    // picture would add.
    EXPECT_LT(bytesReadByProcess() - before, qint64(4) << 20) << "the file was read";
    EXPECT_EQ(r.outcome, Outcome::TooLarge);
    EXPECT_TRUE(r.image.isNull());

    // The same picture under the limit is read through its comments and accepted.
    const QString small = writePaddedJpeg("padded-small.jpg", {400, 300}, qint64(2) << 20);
    const auto accepted = KXRecognitionPictureCheck::check(small);
    EXPECT_EQ(accepted.outcome, Outcome::Accepted);
    ASSERT_TRUE(accepted.report.has_value());
    EXPECT_EQ(accepted.report->width, 400);
}

TEST(RecognitionArchive, FilesAreNamedByThePictureAndTheTimeAndHoldThePicture) {
    QImage picture(120, 80, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const qint64 t = 1765700000123;
    // The suffix is capital PNG and the type is 3, so the file is written as JPEG, as the .jpg
    // name below shows.
    const auto jpeg = KXRecognitionArchive::write(picture, "photo.of.sign.PNG", 3, t);
    ASSERT_TRUE(jpeg.has_value());
    // Only the last suffix is dropped before hashing, so the inner dots of "photo.of.sign" stay.
    // The milliseconds are appended as decimal digits, and picture and archive share the resulting
    // stem.
    const QString stem = KXMD5::md5String("photo.of.sign" + QString::number(t));
    EXPECT_EQ(jpeg->picture, KXRecognitionArchive::folder() + stem + ".jpg");
    EXPECT_EQ(jpeg->archive, KXRecognitionArchive::folder() + stem + ".zip");
    // The folder has to lie under the test home, because this test later deletes it recursively.
    EXPECT_TRUE(KXRecognitionArchive::folder().startsWith(testHome()));

    ZipArchive zip;
    ASSERT_TRUE(zip.open(jpeg->archive));
    ASSERT_EQ(zip.entries().size(), 1);
    EXPECT_EQ(zip.entries().first().name, stem + ".jpg");
    const QString out = testHome() + "/unzipped.jpg";
    ASSERT_TRUE(zip.extractTo(0, out));
    // JPEG is lossy, so the dimensions are compared and not the pixels.
    EXPECT_EQ(QImage(out).size(), picture.size());

    // A picture that came as "png" stays PNG; the next millisecond is another name.
    const auto png = KXRecognitionArchive::write(picture, "photo.of.sign.png", 4, t + 1);
    ASSERT_TRUE(png.has_value());
    EXPECT_TRUE(png->picture.endsWith(".png"));
    EXPECT_NE(png->archive, jpeg->archive);

    // A folder that cannot be made: no files, an error.
    QDir(KXRecognitionArchive::folder()).removeRecursively();
    // folder() ends in a slash. Without it the path names a plain file, which takes the folder's
    // place and makes creating the folder fail.
    QFile blocker(KXRecognitionArchive::folder().chopped(1));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString error;
    EXPECT_FALSE(KXRecognitionArchive::write(picture, "x.jpg", 3, t, &error).has_value());
    EXPECT_FALSE(error.isEmpty());
    // The blocker must go, or later tests in the same process could not create the folder.
    QFile::remove(blocker.fileName());
}

namespace {

// Attempts on a fake clock: every wait passes at once and moves the clock.
struct FakePolling {
    // Both hooks call back synchronously, so a whole polling run finishes inside poller.start().
    // They capture this, so the object must stay in place and outlive the polling.
    explicit FakePolling(KXRecognitionPoller& p) {
        Clock::setCurrent(&clock);
        p.setWait([this](int ms, std::function<void()> fn) {
            waits << ms;
            // The clock moves before fn runs, so the next attempt sees the time after the wait.
            clock.advanceMSecs(ms);
            fn();
        });
        p.setFetch([this](const QUrl& url, std::function<void(std::optional<QByteArray>)> done) {
            // The address is recorded first, which makes urls.size() the attempt number, counted
            // from 1. Without an answer function every fetch yields nullopt, like a failed
            // download.
            urls << url;
            done(answer ? answer(urls.size()) : std::nullopt);
        });
    }
    // The current clock is global and would otherwise point at a destroyed member.
    ~FakePolling() { Clock::setCurrent(nullptr); }
    FakeClock clock{QDateTime::fromSecsSinceEpoch(1'765'700'000)};
    std::function<std::optional<QByteArray>(int attempt)> answer;
    QList<int> waits;
    QList<QUrl> urls;
};

}  // namespace

// The expected count is expire / rate + 1 in integer division, since the first attempt comes
// without a wait: 60 / 3 + 1 = 21, and 2 / 5 + 1 = 1. The rate is capped first, so 3,000,000 with
// an expire of 120 counts as 60 and gives 120 / 60 + 1 = 3.
TEST(RecognitionPoller, AttemptsOnAFakeClock) {
    struct Case {
        const char* what;
        int expire, rate;
        std::function<std::optional<QByteArray>(int)> answer;
        KXRecognitionPoller::End end;
        int attempts;
    };
    const QByteArray parts = R"([{"chinesestr": "字", "left": 1}])";
    const Case cases[] = {
        {"expire 60, rate 3: 21 attempts, then the time-out", 60, 3, nullptr,
         KXRecognitionPoller::End::TimedOut, 21},
        {"expire 2, rate 5: the first attempt is the last", 2, 5, nullptr, KXRecognitionPoller::End::TimedOut,
         1},
        {"a result on the last attempt counts", 60, 3,
         [parts](int n) { return n == 21 ? std::optional<QByteArray>(parts) : std::nullopt; },
         KXRecognitionPoller::End::Result, 21},
        {"an object is nothing yet", 6, 3,
         [](int) { return std::optional<QByteArray>(R"({"chinesestr": "字"})"); },
         KXRecognitionPoller::End::TimedOut, 3},
        {"not JSON is nothing yet", 6, 3, [](int) { return std::optional<QByteArray>("<html>"); },
         KXRecognitionPoller::End::TimedOut, 3},
        {"an empty array ends at once", 60, 3,
         [](int n) { return std::optional<QByteArray>(n == 2 ? "[]" : ""); },
         KXRecognitionPoller::End::NoText, 2},
        {"rate 0 cannot be polled", 60, 0, nullptr, KXRecognitionPoller::End::Unpollable, 0},
        {"a negative rate cannot be polled", 60, -3, nullptr, KXRecognitionPoller::End::Unpollable, 0},
        {"a negative expire cannot be polled", -1, 3, nullptr, KXRecognitionPoller::End::Unpollable, 0},
        {"a rate of hours waits a minute", 120, 3000000, nullptr, KXRecognitionPoller::End::TimedOut, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh poller and fake for each row keep attempts, waits and addresses from carrying
        // over.
        KXRecognitionPoller poller;
        FakePolling fake(poller);
        fake.answer = c.answer;
        std::optional<KXRecognitionPoller::End> end;
        QVariantList got;
        poller.start("http://results.example/r.json", c.expire, c.rate,
                     [&](KXRecognitionPoller::End e, const QVariantList& p) {
                         // Checked before end is set, so a second call of the callback fails the
                         // row.
                         EXPECT_FALSE(end.has_value()) << "ends once";
                         end = e;
                         got = p;
                     });
        ASSERT_TRUE(end.has_value());
        EXPECT_EQ(*end, c.end);
        EXPECT_EQ(poller.attempts(), c.attempts);
        // Waits fall between attempts, none before the first or after the last. The max covers
        // unpollable rows, where 0 attempts would give -1.
        EXPECT_EQ(fake.waits.size(), std::max(0, c.attempts - 1));
        // The cap is applied before the conversion to milliseconds; 3,000,000 * 1000 would
        // overflow a 32-bit int.
        for (int ms : fake.waits)
            EXPECT_EQ(ms, std::min(c.rate, KXRecognitionPoller::kMaxRateSeconds) * 1000);
        if (c.end == KXRecognitionPoller::End::Result) EXPECT_EQ(got.size(), 1);
    }
}

TEST(RecognitionPoller, EachAttemptCarriesTheStorageClockOfItsOwnTime) {
    KXRecognitionPoller poller;
    FakePolling fake(poller);
    poller.start("http://results.example/r.json", 6, 3, [](KXRecognitionPoller::End, const QVariantList&) {});
    ASSERT_EQ(fake.urls.size(), 3);
    // The storage clock runs 28,800 seconds, eight hours, ahead of the fake clock: 1765700000
    // becomes 1765728800. The later stamps grow by the 3-second rate, so the address is built anew
    // for each attempt.
    EXPECT_EQ(fake.urls[0].toString(), "http://results.example/r.json?1765728800");
    EXPECT_EQ(fake.urls[1].toString(), "http://results.example/r.json?1765728803");
    EXPECT_EQ(fake.urls[2].toString(), "http://results.example/r.json?1765728806");
}

class RecognitionRequestTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(standin.isRunning());
        setStoragePrefix("ai/pictures/");
        KXRecognitionPictureStore::setCurrent(&store);
        // A QImage built from a size has uninitialised pixels, so it is filled before use.
        picture.fill(Qt::darkRed);
    }
    void TearDown() override { KXRecognitionPictureStore::setCurrent(nullptr); }
    struct Ending {
        bool ok = false;
        QString message;
        QVariantList parts;
    };
    // Blocks until the request ends or 20 seconds pass. Nothing is returned on a time-out, so
    // callers assert has_value() before looking at the ending.
    std::optional<Ending> run() {
        KXRecognitionRequest request;
        std::optional<Ending> ending;
        request.start(picture, "sign.jpg", 3,
                      [&](bool ok, const QString& message, const QVariantList& parts) {
                          ending = Ending{ok, message, parts};
                      });
        waitUntil([&] { return ending.has_value(); }, 20000);
        return ending;
    }
    bool tempFolderEmpty() const {
        // A folder that does not exist lists no files either, so it counts as empty.
        return QDir(KXRecognitionArchive::folder()).entryList(QDir::Files).isEmpty();
    }

    ScopedStandin standin;
    MemoryPictureStore store;
    QImage picture{160, 120, QImage::Format_RGB32};
};

TEST_F(RecognitionRequestTest, FailuresEndWithTheirMessagesAndLeaveNoFiles) {
    // The store refuses.
    store.failNext = true;
    auto e = run();
    ASSERT_TRUE(e.has_value());
    EXPECT_FALSE(e->ok);
    EXPECT_EQ(e->message, KXRecognitionRequest::kConnectionFailed);
    // The upload comes before the service call, so a refused picture never reaches aIFontImg.
    EXPECT_TRUE(standin->requests("aIFontImg").isEmpty());
    EXPECT_TRUE(tempFolderEmpty());

    // The service answers an error: its message.
    standin->scriptAnswer("aIFontImg", StandinReply::error(30001, "识别次数已用完"));
    e = run();
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->message, QStringLiteral("识别次数已用完"));
    // One put after two runs: the refused one was not recorded.
    ASSERT_EQ(store.puts.size(), 1);
    EXPECT_TRUE(store.puts.last().key.startsWith("ai/pictures/"));
    // The service is sent the storage key without the configured prefix, not the full key.
    EXPECT_EQ(standin->lastRequest("aIFontImg")->form.value("img_url").toString(),
              store.puts.last().key.mid(QStringLiteral("ai/pictures/").size()));
    EXPECT_TRUE(tempFolderEmpty());

    // A rate of 0: no division, the connection message.
    StandinReply zeroRate;
    zeroRate.data = QVariantMap{
        {"ticket", "t0"}, {"result_url", standin->downloadUrl("none.json")}, {"expire", 30}, {"rate", 0}};
    standin->scriptAnswer("aIFontImg", zeroRate);
    e = run();
    ASSERT_TRUE(e.has_value());
    // The poller's Unpollable end reaches the user as the same message as a failed upload, whereas
    // an error answered by the service keeps its own text.
    EXPECT_EQ(e->message, KXRecognitionRequest::kConnectionFailed);

    // A transport failure.
    standin->scriptAnswer("aIFontImg", StandinReply::status(500));
    e = run();
    ASSERT_TRUE(e.has_value());
    EXPECT_FALSE(e->ok);
    EXPECT_EQ(e->message, KXRecognitionRequest::kConnectionFailed);
}

TEST_F(RecognitionRequestTest, TheResultAddressIsPolledUntilItHoldsTheParts) {
    // Empty at first (a 404), then the parts.
    StandinReply answer;
    answer.data = QVariantMap{
        {"ticket", "t1"}, {"result_url", standin->downloadUrl("late.json")}, {"expire", 10}, {"rate", 1}};
    standin->scriptAnswer("aIFontImg", answer);
    // Scheduled before run(), which blocks until the end. With a rate of 1 second, the first
    // attempts find nothing and one at about 2 seconds can find the parts, well within the expire
    // of 10.
    Dispatch::after(1500, [this] {
        StandinDownload dl;
        dl.data = R"([{"chinesestr": "测试", "left": 3, "top": 4, "fonts": [], "recommend_data": []}])";
        dl.contentType = "application/json";
        standin->addDownload("late.json", dl);
    });
    const auto e = run();
    ASSERT_TRUE(e.has_value());
    EXPECT_TRUE(e->ok) << e->message.toStdString();
    ASSERT_EQ(e->parts.size(), 1);
    EXPECT_EQ(e->parts.first().toMap().value("chinesestr").toString(), QStringLiteral("测试"));
    // The number of attempts depends on real timing, so only a lower bound is checked.
    EXPECT_GE(standin->downloadCount("late.json"), 1);
    // The store got the archive of the picture.
    ASSERT_EQ(store.puts.size(), 1);
    // "PK" is the signature that opens a zip file, which tells the archive from a bare JPEG.
    EXPECT_TRUE(store.puts.first().bytes.startsWith("PK"));
}
