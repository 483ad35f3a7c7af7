// The plain downloader into the user's Documents folder: one end per call,
// one transfer per address at a time, and no file of the user's touched.

#include "ServiceCore/FontsCore/KXUnitDownloader.h"

#include "Platform/Paths/KXPaths.h"
#include "standin/StandinServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QSemaphore>

namespace {

// Everything one call reported.
struct UnitEnds {
    // Holds bytes done, not a fraction: a finished file of 300 KiB ends with 307200.
    QList<double> percents;
    int successCalls = 0;
    int failCalls = 0;
    QVariantMap answer;
    QVariantMap failure;
    // 0 means still running or ignored, 1 means properly ended; more would be a second end.
    int count() const { return successCalls + failCalls; }
};

// serve() puts a file on the test server and returns its address, start() begins a download and
// returns its record at once, and finish() waits for the end. Failed downloads are then judged by
// an empty Documents folder.
class UnitDownloaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(standin.isRunning());
        // Each test starts from an empty Documents, whatever ran before it in this process.
        ASSERT_TRUE(QDir(documents()).removeRecursively());
    }

    QString serve(const QString& name, const QByteArray& data, int bytesPerSecond = 0) {
        StandinDownload dl;
        dl.data = data;
        dl.suggestedName = name;
        dl.bytesPerSecond = bytesPerSecond;
        standin->addDownload(name, dl);
        return standin->downloadUrl(name);
    }

    // The three blocks share the record by pointer, so it lives as long as either the test or a
    // block needs it.
    std::shared_ptr<UnitEnds> start(const QString& url) {
        auto e = std::make_shared<UnitEnds>();
        downloader.downloadWithUrlD(
            {{"data_download", url}}, [e](double done) { e->percents << done; },
            [e](const QVariantMap& answer) {
                ++e->successCalls;
                e->answer = answer;
            },
            [e](const QVariantMap& info) {
                ++e->failCalls;
                e->failure = info;
            });
        return e;
    }

    // Waits for the end, then for a request sent after it to come back: a second
    // end, which must not come, would have come with the first.
    static void finish(const std::shared_ptr<UnitEnds>& e) {
        ASSERT_TRUE(waitUntil([&] { return e->count() > 0; }, 20000));
        testing_support::requestsSentSoFarAnswered();
        EXPECT_EQ(e->count(), 1);
    }

    static QString documents() { return KXPaths::documentsDir(); }
    // Everything in Documents, hidden files too.
    static QStringList documentsFiles() {
        // Sorted by name so that whole lists can be compared. A folder that does not exist gives
        // an empty list, which suits the tests that save nothing.
        return QDir(documents()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
    static QByteArray bytes(int size) {
        QByteArray data(size, Qt::Uninitialized);
        // i * 7 alone would repeat every 256 bytes. The second term shifts the pattern: byte 0 is
        // 0 but byte 256 is 1, so a lost or misplaced block changes the comparison.
        for (int i = 0; i < size; ++i) data[i] = char(i * 7 + i / 251);
        return data;
    }
    static QByteArray readFile(const QString& path) {
        QFile f(path);
        // An unreadable file gives an empty array, which never equals the non-empty data the tests
        // expect.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    ScopedStandin standin;
    KXUnitDownloader downloader;
};

}  // namespace

// The address is the key of a running transfer. It is listed as soon as start() returns and freed
// at the end, and until then a second call with it gets no block at all.
TEST_F(UnitDownloaderTest, SavesIntoDocumentsOncePerRunningAddress) {
    const QByteArray data = bytes(300 * 1024);
    // 300 KiB at 600 KiB per second takes about half a second, long enough for the second start to
    // meet a running transfer.
    const QString url = serve("unit.zip", data, 600 * 1024);
    auto first = start(url);
    auto second = start(url);  // the first still runs: this one does nothing
    EXPECT_EQ(downloader.operations(), QStringList{url});
    finish(first);
    EXPECT_EQ(first->successCalls, 1);
    const QString path = documents() + "/unit.zip";
    EXPECT_EQ(first->answer, (QVariantMap{{"path", path}}));
    EXPECT_EQ(readFile(path), data);
    ASSERT_FALSE(first->percents.isEmpty());
    EXPECT_EQ(first->percents.last(), double(data.size())) << "the percent block gets the bytes done";
    EXPECT_EQ(second->count(), 0);
    EXPECT_TRUE(second->percents.isEmpty());
    EXPECT_EQ(standin->downloadCount("unit.zip"), 1);
    EXPECT_TRUE(downloader.operations().isEmpty());
    EXPECT_TRUE(downloader.downLoadTaskA().isEmpty());
    EXPECT_EQ(documentsFiles(), QStringList{"unit.zip"}) << "no partial file is left beside it";

    // Once ended, the address downloads again, beside the file it made before.
    auto again = start(url);
    finish(again);
    // unit.zip is taken by the first download, so the new file gets a number before its extension.
    EXPECT_EQ(again->answer.value("path"), documents() + "/unit (1).zip");
    EXPECT_EQ(readFile(path), data);
}

TEST_F(UnitDownloaderTest, AFailureEndsInTheFailBlockOnceAndKeepsNoFile) {
    StandinDownload missing;
    missing.data = "<html>not here</html>";
    missing.suggestedName = "missing.zip";
    missing.httpStatus = 404;
    standin->addDownload("missing.zip", missing);
    StandinDownload cut;
    cut.data = bytes(200 * 1024);
    cut.suggestedName = "cut.zip";
    cut.resetAfterBytes = 50 * 1024;
    // 50 KiB at 100 KiB per second gives about half a second of data before the connection is
    // reset.
    cut.bytesPerSecond = 100 * 1024;  // part of it arrives before the cut
    standin->addDownload("cut.zip", cut);
    // A code of -1 or a status of 0 means that the value is not checked for that row. The cut
    // transfer still has status 200, because the headers came before the reset.
    const struct {
        QString url;
        int code;
        int status;
    } cases[] = {
        {standin->downloadUrl("missing.zip"), int(QNetworkReply::ContentNotFoundError), 404},
        {standin->downloadUrl("cut.zip"), -1, 200},
        {"http://127.0.0.1:1/closed.zip", int(QNetworkReply::ConnectionRefusedError), 0},
        {"file:///etc/hostname", int(QNetworkReply::ProtocolUnknownError), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        auto e = start(c.url);
        finish(e);
        EXPECT_EQ(e->failCalls, 1);
        EXPECT_EQ(e->failure.value("url"), c.url);
        EXPECT_FALSE(e->failure.value("localizedDescription").toString().isEmpty());
        if (c.code != -1) EXPECT_EQ(e->failure.value("code").toInt(), c.code);
        if (c.status > 0) EXPECT_EQ(e->failure.value("statusCode").toInt(), c.status);
        // Checked after each row, since they share one folder: neither the error page of the 404
        // nor the first part of the cut file may stay.
        EXPECT_EQ(documentsFiles(), QStringList());
        // The address is released after a failure too, or it could not be tried again.
        EXPECT_TRUE(downloader.operations().isEmpty());
    }
}

TEST_F(UnitDownloaderTest, TheServersNameKeepsItsLastComponentAndNeverReplacesAUserFile) {
    // SetUp removed the folder, so it has to exist before the user's file can be written.
    QDir().mkpath(documents());
    QFile mine(documents() + "/mine.ttf");
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("the user's own");
    mine.close();
    // The rows build on each other, because saved files stay: mine.ttf is there from the start,
    // the fourth row makes "mine (1).ttf", so the fifth gets "mine (2).ttf". In the third, %2F
    // decodes to a slash, which leaves y.ttf as the last component of ../../y.ttf.
    const struct {
        QByteArray disposition;
        QString expected;
    } cases[] = {
        {R"(attachment; filename="../x.ttf")", "x.ttf"},
        {R"(attachment; filename="a/b.zip")", "b.zip"},
        {"attachment; filename*=UTF-8''..%2F..%2Fy.ttf", "y.ttf"},
        {R"(attachment; filename="mine.ttf")", "mine (1).ttf"},
        {R"(attachment; filename="../mine.ttf")", "mine (2).ttf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.disposition.toStdString());
        StandinDownload dl;
        dl.data = "font bytes";
        dl.rawDisposition = c.disposition;
        // The same address serves every row with a new header; this works because finish() has
        // seen the previous transfer end.
        standin->addDownload("named.bin", dl);
        auto e = start(standin->downloadUrl("named.bin"));
        finish(e);
        ASSERT_EQ(e->successCalls, 1);
        EXPECT_EQ(e->answer.value("path"), documents() + "/" + c.expected);
        EXPECT_EQ(readFile(documents() + "/" + c.expected), "font bytes");
    }
    EXPECT_EQ(readFile(documents() + "/mine.ttf"), "the user's own");
    // The names that start with ../ must leave nothing in the home folder either.
    EXPECT_FALSE(QFile::exists(KXPaths::home() + "/x.ttf"));
    EXPECT_FALSE(QFile::exists(KXPaths::home() + "/y.ttf"));
    EXPECT_FALSE(QFile::exists(KXPaths::home() + "/mine.ttf"));
}

TEST_F(UnitDownloaderTest, AMinuteWithoutDataEndsAsTimedOutAndKeepsNoPartOfTheFile) {
    // The server sends the first part of the file, then nothing until the test lets it end.
    constexpr qint64 kFirst = 20 * 1024;
    // Starts with no permits, so the server's next read blocks until the test releases some.
    auto gate = std::make_shared<QSemaphore>();
    struct Opener {
        std::shared_ptr<QSemaphore> gate;
        // Runs on every way out of the test, a failed ASSERT included, so the server is not left
        // blocked. The permits far outnumber the reads expected.
        ~Opener() { gate->release(1000); }
    } opener{gate};
    StandinStream stalled;
    // Announces 102400 bytes while just 20480 are sent, so the transfer cannot count as complete.
    stalled.announcedLength = 5 * kFirst;
    stalled.next = [gate](qint64 offset) {
        if (offset == 0) return bytes(int(kFirst));
        gate->acquire();
        return QByteArray();
    };
    StandinDownload dl;
    dl.suggestedName = "stalled.zip";
    dl.stream = stalled;
    standin->addDownload("stalled.zip", dl);

    // finish() is not used here, because its limit of 20 seconds is shorter than the time-out
    // under test.
    auto e = start(standin->downloadUrl("stalled.zip"));
    // The clock starts only when all 20480 bytes have been reported, so it measures silence and
    // not the transfer.
    ASSERT_TRUE(waitUntil([&] { return !e->percents.isEmpty() && e->percents.last() == double(kFirst); }));
    QElapsedTimer silent;
    silent.start();
    // Nothing ends it but the time-out: well past a minute at most, never much before.
    ASSERT_TRUE(waitUntil([&] { return e->count() > 0; }, 2 * KXUnitDownloader::kTimeoutMs));
    // The clock starts a little after the last data arrived, so it can read less than the full
    // time-out; 50 seconds leaves room for that.
    EXPECT_GE(silent.elapsed(), 50000);
    EXPECT_EQ(e->failCalls, 1);
    EXPECT_EQ(e->failure.value("localizedDescription"), "The request timed out.");
    // A time-out carries the code of a cancelled operation, so the text is what tells it apart.
    EXPECT_EQ(e->failure.value("code").toInt(), int(QNetworkReply::OperationCanceledError));
    EXPECT_EQ(documentsFiles(), QStringList()) << "the part received is not kept";
    EXPECT_TRUE(downloader.operations().isEmpty());
    EXPECT_TRUE(downloader.downLoadTaskA().isEmpty());
}
