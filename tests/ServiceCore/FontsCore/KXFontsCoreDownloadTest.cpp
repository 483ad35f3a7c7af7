// The font core's own downloads: the progress it keeps per address, and the
// download it started last, which it can cancel, suspend and resume.

#include "ServiceCore/FontsCore/KXFontsCore.h"

#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/NetCore/KXDownloadTask.h"
#include "standin/StandinServer.h"
#include "support/LaterMarkers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>

namespace {

// Everything one download reported.
struct Ends {
    int percentCalls = 0;
    int successCalls = 0;
    int failCalls = 0;
    QString path;
    QVariantMap failure;
    // A finished download adds one to either counter, so tests wait for this to rise above zero
    // and then check which side it was.
    int count() const { return successCalls + failCalls; }
};

// Serves files from a local server and starts them through the shared font core. The server
// belongs to one test, while the core and its progress map outlast it.
class CoreDownloadTest : public ::testing::Test {
  protected:
    // Without the server no download could end as planned, and a fatal failure in SetUp keeps the
    // test body from running.
    void SetUp() override { ASSERT_TRUE(standin.isRunning()); }

    // The name is both the server's key and the file name it suggests. A rate in bytes per second
    // is given by tests that need the transfer to last.
    QString serve(const QString& name, const QByteArray& data, int bytesPerSecond = 0) {
        StandinDownload dl;
        dl.data = data;
        dl.suggestedName = name;
        dl.bytesPerSecond = bytesPerSecond;
        standin->addDownload(name, dl);
        return standin->downloadUrl(name);
    }

    // The callbacks share ownership of the result, so one that arrives after the test has let go
    // still writes to living memory.
    std::shared_ptr<Ends> start(const QString& url) {
        auto e = std::make_shared<Ends>();
        const bool started = core().downloadFontsWithFontPath(
            url, [e](double) { ++e->percentCalls; },
            [e](const QVariantMap& answer) {
                ++e->successCalls;
                e->path = answer.value("path").toString();
            },
            [e](const QVariantMap& info) {
                ++e->failCalls;
                e->failure = info;
            });
        EXPECT_TRUE(started);
        return e;
    }

    static KXFontsCore& core() { return KXFontsCore::sharedKXFontsCore(); }
    static QByteArray bytes(int size) {
        QByteArray data(size, Qt::Uninitialized);
        // The i / 251 term shifts the pattern, so it does not repeat every 256 bytes: byte 0 is 0,
        // but byte 256 is 1792 + 1, which is 1 in a char. A block lost or written twice therefore
        // changes the content.
        for (int i = 0; i < size; ++i) data[i] = char(i * 7 + i / 251);
        return data;
    }
    static QByteArray readFile(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    ScopedStandin standin;
};

}  // namespace

TEST_F(CoreDownloadTest, ProgressKeepsTheHighestWholePercentPerAddress) {
    const struct {
        const char* url;
        double fraction;
        QVariant kept;
    } steps[] = {
        {.url = "http://a/1.zip", .fraction = 0.1, .kept = "10"},
        {.url = "http://a/1.zip", .fraction = 0.09, .kept = "10"},  // lower: nothing changes
        {.url = "http://a/1.zip", .fraction = 0.11, .kept = "11"},
        {.url = "http://a/1.zip", .fraction = 0.11, .kept = "11"},
        {.url = "http://a/2.zip", .fraction = 0.29, .kept = "29"},  // in single precision: not 28
        {.url = "http://a/2.zip", .fraction = 0.005, .kept = "29"},
        {.url = "http://a/3.zip", .fraction = 0.0, .kept = "0"},
        {.url = "http://a/3.zip", .fraction = 1.0, .kept = "100"},
    };
    // Addresses of this run's own: the core keeps an earlier run's progress.
    static int runs = 0;
    const QString host = QStringLiteral("http://a%1/").arg(++runs);
    for (const auto& s : steps) {
        const QString url = QString(s.url).replace("http://a/", host);
        // With doubles 0.29 * 100 comes out just under 29 and would be cut to 28, while in single
        // precision it rounds to exactly 29. The 0.005 after it is 0 percent, below the 29 kept,
        // so it changes nothing.
        core().downloadProgress(url, s.fraction);
        EXPECT_EQ(core().progressD().value(url), s.kept) << s.url << " " << s.fraction;
    }
    EXPECT_EQ(core().progressD().value(host + "1.zip"), "11") << "each address keeps its own";
}

TEST_F(CoreDownloadTest, ADownloadKeepsItsProgressAndIsTheCurrentTaskUntilItSucceeds) {
    const QByteArray data = bytes(300 * 1024);
    // 300 KiB at 600 KiB per second takes about half a second, which leaves room for progress on
    // the way.
    const QString url = serve("progress.zip", data, 600 * 1024);
    auto e = start(url);
    // The test keeps its own reference, because the core drops the task on success and its final
    // state is read after that.
    const std::shared_ptr<KXDownloadTask> task = core().currentTask();
    ASSERT_TRUE(task);
    ASSERT_TRUE(waitUntil([&] { return e->count() > 0; }, 15000));
    EXPECT_EQ(e->successCalls, 1);
    EXPECT_EQ(readFile(e->path), data);
    EXPECT_EQ(core().progressD().value(url), "100");
    EXPECT_EQ(e->percentCalls, 0) << "the caller's percent block is never called";
    EXPECT_EQ(task->state(), KXDownloadTask::State::Completed);
    EXPECT_FALSE(core().currentTask());
}

TEST_F(CoreDownloadTest, ASuccessForgetsOnlyAnEndedCurrentTask) {
    const QString fast = serve("fast.zip", bytes(10 * 1024));
    // 200 KiB at 100 KiB per second lasts about two seconds, so the 10 KiB download started before
    // it ends first.
    const QString slow = serve("slow.zip", bytes(200 * 1024), 100 * 1024);
    auto first = start(fast);
    auto second = start(slow);
    // The core remembers only the download started last, so this is the slow one even though the
    // fast one is still running.
    const std::shared_ptr<KXDownloadTask> running = core().currentTask();
    ASSERT_TRUE(waitUntil([&] { return first->count() > 0; }));
    EXPECT_EQ(first->successCalls, 1);
    EXPECT_EQ(core().currentTask(), running) << "the slower download still runs and stays current";
    ASSERT_TRUE(waitUntil([&] { return second->count() > 0; }, 15000));
    EXPECT_FALSE(core().currentTask());
}

TEST_F(CoreDownloadTest, CancellingEndsTheCurrentDownloadInItsFailBlockAndForgetsIt) {
    // At this rate the whole file would take ten seconds, so the cancel comes well before a normal
    // end.
    const QString url = serve("cancel.zip", bytes(400 * 1024), 40 * 1024);
    auto e = start(url);
    // The first progress entry shows that the transfer is really under way, so the cancel hits a
    // running download and not one that has yet to begin.
    ASSERT_TRUE(waitUntil([&] { return core().progressD().contains(url); }));
    core().cancelDownloadTask();
    // The core forgets the task within the cancel call itself; the fail block is waited for
    // separately.
    EXPECT_FALSE(core().currentTask());
    ASSERT_TRUE(waitUntil([&] { return e->count() > 0; }));
    testing_support::requestsSentSoFarAnswered();
    testing_support::poolWorkDone();  // the cancelled transfer's own end would have come
    EXPECT_EQ(e->failCalls, 1);
    EXPECT_EQ(e->successCalls, 0);
    EXPECT_EQ(e->failure.value("code").toInt(), int(QNetworkReply::OperationCanceledError));
    // A cancel must reach the caller as a cancel and not with the text of a timeout.
    EXPECT_NE(e->failure.value("localizedDescription").toString(), "The request timed out.");
    EXPECT_FALSE(KXGlobalDataBase::sharedKXGlobalDataBase().hasDownLoadTask(url));

    // Nothing is current now: the three do nothing.
    core().cancelDownloadTask();
    core().suspendDownloadTask();
    core().resumeDownloadTask();
}

TEST_F(CoreDownloadTest, ASuspendedDownloadEndsOnlyWhenResumed) {
    const QByteArray data = bytes(100 * 1024);
    const QString url = serve("suspend.zip", data);
    auto e = start(url);
    // Suspended before the event loop has run again, so no part of the answer can have been
    // handled yet.
    core().suspendDownloadTask();
    // The whole file reaches the machine, yet nothing ends while suspended.
    ASSERT_TRUE(waitUntil([&] { return standin->downloadCount("suspend.zip") == 1; }));
    // A request sent after it is answered: a transfer that read on would have ended by then.
    testing_support::requestsSentSoFarAnswered();
    testing_support::poolWorkDone();
    EXPECT_EQ(e->count(), 0);
    // A suspended download is still the current one, which is how resumeDownloadTask finds it, and
    // it stays listed as a download task.
    EXPECT_EQ(core().currentTask()->state(), KXDownloadTask::State::Suspended);
    EXPECT_TRUE(KXGlobalDataBase::sharedKXGlobalDataBase().hasDownLoadTask(url));

    core().resumeDownloadTask();
    ASSERT_TRUE(waitUntil([&] { return e->count() > 0; }));
    EXPECT_EQ(e->successCalls, 1);
    // The data that arrived during the pause must come through complete and in order.
    EXPECT_EQ(readFile(e->path), data);
    EXPECT_FALSE(core().currentTask());
}
