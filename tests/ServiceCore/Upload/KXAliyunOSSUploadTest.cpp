// The object-storage client against the stand-in's storage: signed puts with
// the security token, credentials decrypted from the service's answer, the
// cancel of one transfer, the resumable upload and the download.

#include "Platform/Defaults/UserDefaults.h"
#include "ServiceCore/NetCore/KXHTTPREQUEST.h"
#include "ServiceCore/Upload/KXAliyunOSSUpload.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "standin/StandinObjectStorage.h"
#include "standin/StandinServer.h"
#include "support/EndlessAnswer.h"
#include "support/LaterMarkers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <iostream>

namespace {

namespace Storage = StandinObjectStorage;

// Returns the one shared client, so what a test sets on it, such as the delegate or the part size,
// is still in force in the tests that run after it.
KXAliyunOSSUpload& uploader() {
    return KXAliyunOSSUpload::aliyunInit();
}

// The QFile is closed by its destructor on return, so the bytes are on disk before the caller
// hands the path to the client. WriteOnly also truncates, which lets a name be used again.
QString writeFile(const QString& name, const QByteArray& data) {
    const QString path = testing_support::testHome() + "/" + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(data);
    return path;
}

// The array is left uninitialised because the loop overwrites every byte with a value from 0 to
// 255.
QByteArray randomBytes(int size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes) c = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// The callbacks are counted rather than flagged, so a callback that comes twice shows up as 2 and
// not as a plain success. ended() turns true with the first success or failure and stays so.
struct Outcome {
    int successes = 0;
    int failures = 0;
    KXOssError error;
    qint64 lastSent = 0;
    qint64 expected = 0;
    bool ended() const { return successes + failures > 0; }
};

// Starts a put whose callbacks write into out. They hold the shared pointer by value, so a
// callback that comes after the test body has returned still finds a live Outcome.
KXOssTaskRef putWith(const KXOssPut& put, const std::shared_ptr<Outcome>& out) {
    return uploader().put(
        put, nullptr,
        [out](qint64, qint64 sent, qint64 expected) {
            out->lastSent = sent;
            out->expected = expected;
        },
        [out] { ++out->successes; },
        [out](const KXOssError& e) {
            ++out->failures;
            out->error = e;
        });
}

// Takes the result of the resumable upload, which is reported through the delegate and not through
// callbacks passed with the call. The counts run on over several uploads, so a test must wait for
// the counter it expects to change.
class RecordingDelegate : public KXAliyunOSSUploadDelegate {
  public:
    void d_uploadProgress(double fraction) override { lastFraction = fraction; }
    void d_uploadFailed(const KXOssError& e) override {
        ++failures;
        error = e;
    }
    void d_uploadSuccess() override { ++successes; }
    double lastFraction = 0;
    int failures = 0;
    int successes = 0;
    KXOssError error;
};

}  // namespace

TEST(KXAliyunOSSUpload, PutsFilesAndBytesSignedWithTheTokenAndStoresThemExactly) {
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    // Starting from empty settings makes the comparison at the end of the test mean something:
    // they can then equal the storage's settings only through the token answer.
    KXUserCenterConfig::sharedKXUserCenterConfig().setOSS_InfoD({});

    const QByteArray fileBytes = randomBytes(300 * 1024);
    const QString file = writeFile("archive.zip", fileBytes);
    auto first = std::make_shared<Outcome>();
    auto second = std::make_shared<Outcome>();
    putWith({.filePath = file, .objectKey = Storage::kOssPath + "0123abcd.zip"}, first);
    // This key holds Chinese characters and a space, so the signature and the stored name come out
    // right only if client and storage treat its encoding alike. The put takes its bytes from
    // memory instead of a file.
    KXOssTaskRef last = putWith({.data = "picture bytes",
                                 .objectKey = Storage::kAiFontPath + "图片 1.zip",
                                 .contentType = "image/png"},
                                second);
    // Both puts are under way at once and may end in either order, so the wait covers the two of
    // them.
    ASSERT_TRUE(waitUntil([&] { return first->ended() && second->ended(); }));

    EXPECT_EQ(first->successes, 1);
    EXPECT_EQ(second->successes, 1);
    EXPECT_EQ(first->failures + second->failures, 0);
    // The last progress report must reach the full size, 300 * 1024 = 307200 bytes, for the bytes
    // sent as well as for those expected.
    EXPECT_EQ(first->lastSent, fileBytes.size());
    EXPECT_EQ(first->expected, fileBytes.size());
    // The client names the put started last as its current task, and still does after both have
    // ended.
    EXPECT_EQ(uploader().uploadingTask(), last);

    const auto zip = Storage::object(standin.server(), Storage::kOssPath + "0123abcd.zip");
    ASSERT_TRUE(zip);
    EXPECT_EQ(zip->data, fileBytes);
    // The first put gave no content type, yet the object must be stored as application/zip.
    EXPECT_EQ(zip->contentType, "application/zip");
    const auto picture = Storage::object(standin.server(), Storage::kAiFontPath + "图片 1.zip");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->data, QByteArray("picture bytes"));
    EXPECT_EQ(picture->contentType, "image/png");
    for (const Storage::Request& r : Storage::requests(standin.server())) {
        EXPECT_TRUE(r.signatureValid) << r.key.toStdString();
        EXPECT_TRUE(r.tokenValid) << r.key.toStdString();
    }
    // The token answer replaced the settings, endpoint included.
    EXPECT_EQ(KXUserCenterConfig::sharedKXUserCenterConfig().OSS_InfoD(),
              Storage::settings(standin.server()));
}

TEST(KXAliyunOSSUpload, CredentialsComeFromTheSealedAnswerAndARefusedAnswerFailsThePut) {
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    KXUserCenterConfig& user = KXUserCenterConfig::sharedKXUserCenterConfig();

    // Settings sealed by the test with its own secret and prefixes.
    QVariantMap sealed = Storage::settings(standin.server());
    // These two paths differ from the storage's own settings, so finding them in the user's
    // settings proves that the scripted answer was decrypted and taken over.
    sealed["ossPath"] = "fonts-elsewhere/";
    sealed["aiFontPath"] = "pictures-elsewhere/";
    const QString secret = "k3y-t3st01";
    StandinReply reply;
    reply.data = QVariantMap{{"secret_key", secret}, {"oss_info", Storage::sealSettings(sealed, secret)}};
    standin->scriptAnswer("ossPassword", reply);
    // An empty optional means no answer yet, which keeps it apart from a failed fetch. The wait
    // therefore ends on false too, and the check after it reports the failure.
    std::optional<bool> fetched;
    uploader().fetchSettings(nullptr, [&](bool ok) { fetched = ok; });
    ASSERT_TRUE(waitUntil([&] { return fetched.has_value(); }));
    EXPECT_TRUE(*fetched);
    EXPECT_EQ(user.OSS_InfoD(), sealed);

    // A refused token answer changes no setting and fails the put before the storage sees it.
    standin->scriptAnswer("ossPassword", StandinReply::error(500, "busy"));
    auto out = std::make_shared<Outcome>();
    // The put asks for a token of its own although settings were fetched just before, so it runs
    // into the scripted 500. That status does not reach the caller, who gets NoCredentials
    // instead.
    putWith({.data = "x", .objectKey = "fonts-elsewhere/a.zip"}, out);
    ASSERT_TRUE(waitUntil([&] { return out->ended(); }));
    EXPECT_EQ(out->failures, 1);
    EXPECT_EQ(out->error.code, KXOssError::NoCredentials);
    EXPECT_EQ(user.OSS_InfoD(), sealed);
    EXPECT_TRUE(Storage::requests(standin.server()).isEmpty());

    // A secret whose derived IV text is too long does not decrypt.
    EXPECT_FALSE(KXAliyunOSSUpload::settingsFromTokenAnswer(StandinServer::envelope(QVariantMap{
        {"secret_key", "far-too-long-secret"}, {"oss_info", Storage::sealSettings(sealed, secret)}})));
}

TEST(KXAliyunOSSUpload, StorageRefusalReachesFailWithItsCodeAndACancelledPutCallsNothing) {
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());

    Storage::failNext(standin.server(), 403, "AccessDenied");
    auto refused = std::make_shared<Outcome>();
    putWith({.data = "x", .objectKey = "k/refused.zip"}, refused);
    ASSERT_TRUE(waitUntil([&] { return refused->ended(); }));
    EXPECT_EQ(refused->failures, 1);
    // When the storage itself refuses, code carries the HTTP status and serverCode the storage's
    // own word for it, unlike the client's codes such as NoCredentials.
    EXPECT_EQ(refused->error.code, 403);
    EXPECT_EQ(refused->error.serverCode, "AccessDenied");

    // The delay keeps the storage from answering before the cancel. The put started afterwards
    // serves as a clock: once it has ended, an answer to the cancelled one would have had its time
    // too.
    Storage::setDelayMs(standin.server(), 300);
    auto cancelled = std::make_shared<Outcome>();
    KXOssTaskRef task = putWith({.data = "y", .objectKey = "k/cancelled.zip"}, cancelled);
    task->cancel();
    auto after = std::make_shared<Outcome>();
    putWith({.data = "z", .objectKey = "k/after.zip"}, after);
    ASSERT_TRUE(waitUntil([&] { return after->ended(); }));
    EXPECT_EQ(after->successes, 1);
    // A cancel is silent: neither success nor failure is called, and lastSent still at 0 shows
    // that no progress with bytes sent was reported either.
    EXPECT_FALSE(cancelled->ended());
    EXPECT_EQ(cancelled->lastSent, 0);
}

TEST(KXAliyunOSSUpload, ResumableUploadSendsPartsAndForgetsItsRecordAtTheEnd) {
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    // With parts of 100 KiB the 250 KiB file below is cut into 100 + 100 + 50 KiB, which gives the
    // three parts counted further down.
    KXAliyunOSSUpload::setPartSize(100 * 1024);
    RecordingDelegate delegate;
    uploader().setDelegate(&delegate);

    const QByteArray bytes = randomBytes(250 * 1024);
    const QString file = writeFile("big.bin", bytes);
    uploader().m_resumableUploadBigFileWithPath(file, "big/big.bin");
    ASSERT_TRUE(waitUntil([&] { return delegate.successes + delegate.failures > 0; }));
    EXPECT_EQ(delegate.successes, 1);
    EXPECT_DOUBLE_EQ(delegate.lastFraction, 1.0);
    const auto stored = Storage::object(standin.server(), "big/big.bin");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->data, bytes);
    // Only requests whose query starts with partNumber carry a part. The comparison yields a bool,
    // which adds 0 or 1, so other requests of the upload do not count.
    int parts = 0;
    for (const Storage::Request& r : Storage::requests(standin.server()))
        parts += r.query.startsWith("partNumber");
    EXPECT_EQ(parts, 3);
    // The record is found by bucket, object key and absolute file path together. The test has to
    // build the key from the same three values as the client, or the check for its absence would
    // pass for the wrong reason.
    const QString record = KXAliyunOSSUpload::resumableRecordKey(Storage::kBucket, "big/big.bin",
                                                                 QFileInfo(file).absoluteFilePath());
    EXPECT_FALSE(UserDefaults::standard().contains(record));

    // An upload the storage no longer knows cannot be resumed: the record goes.
    UserDefaults::standard().setValue(record, "standin-upload-404");
    uploader().m_resumableUploadBigFileWithPath(file, "big/big.bin");
    // The first upload left successes at 1, so the earlier condition on the sum would be true at
    // once. Waiting for a failure makes sure that it is the second upload that has ended.
    ASSERT_TRUE(waitUntil([&] { return delegate.failures > 0; }));
    EXPECT_EQ(delegate.error.code, KXOssError::CannotResume);
    EXPECT_FALSE(UserDefaults::standard().contains(record));
    // The delegate lives on this test's stack while the client lives on, so it must be detached
    // before the function returns.
    uploader().setDelegate(nullptr);
}

TEST(KXAliyunOSSUpload, DownloadWritesTheObjectOrNothing) {
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    Storage::putObject(standin.server(), "back/font.zip", "zipped font");
    const QString target = testing_support::testHome() + "/download.zip";

    // Counts the ends of both downloads: 1 after the success, 2 after the failure. The first call
    // passes no failure callback, so a failure there leaves the count at 0 and the wait runs out.
    int done = 0;
    KXOssError error;
    uploader().m_getFileAsyncWithOssPath("back/font.zip", target, [&] { ++done; }, {});
    ASSERT_TRUE(waitUntil([&] { return done == 1; }));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("zipped font"));

    const QString missing = testing_support::testHome() + "/missing.zip";
    uploader().m_getFileAsyncWithOssPath("back/none.zip", missing, {}, [&](const KXOssError& e) {
        error = e;
        ++done;
    });
    ASSERT_TRUE(waitUntil([&] { return done == 2; }));
    EXPECT_EQ(error.code, 404);
    // A caller may take an existing file for a finished download, so a 404 must leave nothing at
    // the target path.
    EXPECT_FALSE(QFile::exists(missing));
}

// The storage answering a put without end, plain or compressed, while the main
// thread is kept busy: the put fails once, its answer is not read on far past
// the bound of a service answer, and memory stays bounded.
TEST(KXAliyunOSSUpload, AnEndlessAnswerToAPutFailsOnceAtTheBound) {
    using namespace testing_support;
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    const qint64 bound = KXHTTPREQUEST::kAnswerMaxBytes;
    // The server can hand over more than the client reads, because bytes also sit in the loopback
    // buffers. The limit allows for those and for 1 MiB more.
    const qint64 limit = bound + loopbackBuffers() + (qint64(1) << 20);
    for (const bool gzip : {false, true}) {
        SCOPED_TRACE(gzip ? "gzip" : "plain");
        const EndlessAnswer endless(limit, gzip);
        Storage::answerNextPut(standin.server(), endless.stream);
        const qsizetype requestsBefore = Storage::requests(standin.server()).size();
        // The peak is reset in each round before the baseline is read, so the growth computed
        // below belongs to this round and not to the one before.
        resetPeakMemory();
        const qint64 before = residentMemory();
        auto out = std::make_shared<Outcome>();
        putWith({.data = randomBytes(64 * 1024), .objectKey = "k/endless.zip"}, out);
        // The main thread may be blocked only after the storage has received the put, otherwise
        // the block could pass before any answer is under way.
        ASSERT_TRUE(waitUntil([&] { return Storage::requests(standin.server()).size() > requestsBefore; }));
        // For four seconds nothing on this thread takes in the answer, so data piling up behind it
        // without a bound would show in the peak.
        blockFor(4000);
        // The result is kept and asserted only after the release below. A fatal assertion here
        // would leave the function with the endless stream still running.
        const bool ended = waitUntil([&] { return out->ended(); }, 120'000);
        const qint64 growth = peakMemory() - before;
        endless.release();
        testing_support::requestsSentSoFarAnswered();
        testing_support::poolWorkDone();  // a second block, or the put sent again, would have come
        ASSERT_TRUE(ended) << "the answer was read on";
        std::cout << "peak memory growth: " << growth / (1 << 20) << " MB\n";
        EXPECT_EQ(out->successes, 0);
        EXPECT_EQ(out->failures, 1);
        EXPECT_EQ(out->error.code, KXOssError::NetworkError);
        EXPECT_EQ(out->error.message, "the answer is larger than the program reads");
        // The offered bytes are held against the limit for the plain answer alone, since a
        // compressed one has a different size on the wire than after unpacking.
        if (!gzip) EXPECT_LT(endless.offered->load(), limit);
        EXPECT_LT(growth, 4 * bound);
        // Refused for its answer, the put is not sent again.
        EXPECT_EQ(Storage::requests(standin.server()).size(), requestsBefore + 1);
    }
}
