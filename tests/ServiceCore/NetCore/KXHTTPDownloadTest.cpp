// Downloads through the transport from the stand-in service.

#include "Platform/Paths/KXPaths.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataUpdate/KXCatalogueDataUpdate.h"
#include "ServiceCore/NetCore/KXDownloadFolder.h"
#include "ServiceCore/NetCore/KXHTTPREQUEST.h"
#include "standin/StandinServer.h"
#include "support/LaterMarkers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <atomic>

namespace {

// The array starts uninitialised because the loop writes each position; bounded(256) yields 0 to
// 255, so each byte value can occur. Content is new on each call, so a file left by another test
// could not pass for this one's.
QByteArray randomBytes(int size) {
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) data[i] = char(QRandomGenerator::global()->bounded(256));
    return data;
}

// A file that is missing or can't be opened reads as an empty array, just like an empty file.
// Comparing with non-empty content therefore also proves that the file exists.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Everything one download reported.
struct Record {
    // Holds what downloadWithUrl returned: true when the call was accepted, false when the same
    // URL was already being downloaded. A refused address still gives true and is reported through
    // the fail block.
    bool started = false;
    QList<float> fractions;
    int successCalls = 0;
    int failCalls = 0;
    QString path;
    QString name;
    QVariantMap failure;
    // Zero means the download is still going or ended silently; two or more means an end was
    // reported twice. finish() waits on this sum and then demands exactly 1.
    int ends() const { return successCalls + failCalls; }
};

class DownloadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a
        // server that isn't there.
        ASSERT_TRUE(standin.isRunning());
        // The files an earlier test of the process downloaded are not this test's.
        const QDir folder(KXPaths::downloadsDir());
        // Several tests compare the whole folder listing with an exact list, so a single file left
        // over would fail them.
        for (const QString& name : downloadFolder()) QFile::remove(folder.filePath(name));
    }

    std::shared_ptr<Record> start(KXHTTPREQUEST& request, const QString& url,
                                  const QObject* context = nullptr,
                                  qint64 maxBytes = KXHTTPREQUEST::kPackageMaxBytes) {
        // The three blocks hold the Record by shared pointer, so a block that runs late still
        // writes to live memory, even after the test's own pointer is gone.
        auto r = std::make_shared<Record>();
        r->started = request.downloadWithUrl(
            url, [r](double f) { r->fractions.append(float(f)); },
            [r](const QVariantMap& d) {
                ++r->successCalls;
                r->path = d.value("path").toString();
                r->name = d.value("name").toString();
            },
            [r](const QVariantMap& info) {
                ++r->failCalls;
                r->failure = info;
            },
            context, maxBytes);
        return r;
    }

    // Waits for the end, then for a request sent after it to be answered and
    // the pool's work done: a second end would show by then.
    void finish(const std::shared_ptr<Record>& r, int ms = 15000) {
        // ASSERT leaves only this function, not the calling test. After a time-out the test
        // continues, which is why the tests check the success and fail counts themselves.
        ASSERT_TRUE(waitUntil([&] { return r->ends() > 0; }, ms));
        testing_support::requestsSentSoFarAnswered();
        testing_support::poolWorkDone();
        EXPECT_EQ(r->ends(), 1);
    }

    static bool running(const QString& url) {
        return KXGlobalDataBase::sharedKXGlobalDataBase().hasDownLoadTask(url);
    }

    // Hidden entries are listed as well, so a partial file whose name starts with a dot would also
    // count as left behind.
    static QStringList downloadFolder() {
        return QDir(KXPaths::downloadsDir()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    ScopedStandin standin;
};

TEST_F(DownloadTest, ReportsRisingWholePercentsAndSavesUnderTheProgramsName) {
    const QByteArray data = randomBytes(400 * 1024);
    StandinDownload dl;
    dl.data = data;
    dl.suggestedName = "思源黑体 Bold.zip";
    dl.bytesPerSecond = 800 * 1024;  // half a second: many progress reports
    standin->addDownload("font.zip", dl);
    const QString url = standin->downloadUrl("font.zip");

    KXHTTPREQUEST request;
    auto r = start(request, url);
    // The URL is in the table as soon as start() returns, before the test has waited for anything.
    EXPECT_TRUE(running(url));
    finish(r);
    ASSERT_EQ(r->successCalls, 1);
    EXPECT_EQ(r->path, KXDownloadFolder::fileForUrl(url));
    // The pattern is anchored at both ends: forty lower-case hex digits and the extension, so
    // nothing of the suggested name can be part of the saved one.
    EXPECT_TRUE(QFileInfo(r->path).fileName().contains(QRegularExpression("^[0-9a-f]{40}\\.zip$")))
        << r->path.toStdString();
    EXPECT_EQ(r->name, "思源黑体 Bold.zip");  // the server's name is data only
    EXPECT_EQ(readFile(r->path), data);
    EXPECT_FALSE(running(url));

    ASSERT_GE(r->fractions.size(), 3);
    // Starting at -1 lets a first report of 0 percent pass the strictly-greater check.
    int last = -1;
    for (float f : r->fractions) {
        // The conversion cuts off the fraction: 0.25 and 0.257 both give 25, so two reports within
        // one percent would fail the check below.
        const int whole = int(f * 100);
        EXPECT_GT(whole, last) << "whole percents only rise";
        EXPECT_GE(f, 0.f);
        EXPECT_LE(f, 1.f);
        last = whole;
    }
    EXPECT_EQ(last, 100);

    // A finished URL downloads again, and reports its progress again.
    auto again = start(request, url);
    finish(again);
    EXPECT_EQ(again->successCalls, 1);
    EXPECT_FALSE(again->fractions.isEmpty());
    // The server counted two downloads, so the second one was fetched again and not answered from
    // the file already on disk.
    EXPECT_EQ(standin->downloadCount("font.zip"), 2);
    // The same URL maps to the same file name, so two downloads leave one file and not a numbered
    // copy.
    EXPECT_EQ(downloadFolder(), QStringList{QFileInfo(r->path).fileName()});
}

TEST_F(DownloadTest, ASecondDownloadOfARunningUrlDoesNothing) {
    StandinDownload dl;
    dl.data = randomBytes(100 * 1024);
    dl.suggestedName = "slow.zip";
    // At this rate 100 KiB take about half a second, so the first download is still running when
    // the next two are asked for.
    dl.bytesPerSecond = 200 * 1024;
    standin->addDownload("slow.zip", dl);
    const QString url = standin->downloadUrl("slow.zip");

    KXHTTPREQUEST first, other;
    auto r1 = start(first, url);
    auto r2 = start(first, url);
    auto r3 = start(other, url);  // the table is process-wide
    EXPECT_TRUE(r1->started);
    EXPECT_FALSE(r2->started);
    EXPECT_FALSE(r3->started);
    finish(r1);
    EXPECT_EQ(r1->successCalls, 1);
    // finish() waited past r1's end: a download the joined ones started then would have been served.
    EXPECT_EQ(r2->ends() + r2->fractions.size(), 0);
    // Neither term can be negative, so a sum of 0 means that no end and no progress reached this
    // caller.
    EXPECT_EQ(r3->ends() + r3->fractions.size(), 0);
    EXPECT_EQ(standin->downloadCount("slow.zip"), 1);
}

TEST_F(DownloadTest, ADownloadWhoseContextIsGoneEndsWithoutItsBlocks) {
    StandinDownload dl;
    dl.data = randomBytes(100 * 1024);
    dl.suggestedName = "page.zip";
    dl.bytesPerSecond = 400 * 1024;
    standin->addDownload("page.zip", dl);
    const QString url = standin->downloadUrl("page.zip");

    KXHTTPREQUEST request;
    auto page = std::make_unique<QObject>();
    auto r = start(request, url, page.get());
    ASSERT_TRUE(r->started);
    // Seeing progress first proves that the transfer was under way when its context went away, so
    // the test does not cover a download cancelled before it began.
    EXPECT_TRUE(waitUntil([&] { return !r->fractions.isEmpty(); }));
    page.reset();
    // Taken right after the context is destroyed, with no event handled in between; a later
    // progress report would make the count differ.
    const qsizetype fractionsSeen = r->fractions.size();
    // With the context gone no block announces the end, so the URL leaving the table is the sign
    // to wait for.
    EXPECT_TRUE(waitUntil([&] { return !running(url); }));
    testing_support::requestsSentSoFarAnswered();
    testing_support::poolWorkDone();  // the transfer's end and progress would have come
    EXPECT_EQ(r->ends(), 0);
    EXPECT_EQ(r->fractions.size(), fractionsSeen);
    EXPECT_EQ(readFile(KXDownloadFolder::fileForUrl(url)), dl.data);  // the file is kept all the same
}

TEST_F(DownloadTest, FailuresEndInTheFailBlockOnceAndLeaveNoFile) {
    StandinDownload reset;
    reset.data = randomBytes(300 * 1024);
    reset.suggestedName = "reset.zip";
    // The server sends 100 of the 300 KiB and then breaks off. The headers have arrived by then,
    // which is why this case expects status 200 although the download fails.
    reset.resetAfterBytes = 100 * 1024;
    standin->addDownload("reset.zip", reset);
    StandinDownload refused;
    refused.data = "no";
    refused.suggestedName = "refused.zip";
    refused.httpStatus = 403;
    standin->addDownload("refused.zip", refused);

    const struct {
        const char* name;
        QString url;
        // 0 stands for no HTTP answer at all, as when the connection is refused.
        int status;
    } cases[] = {
        {"404", standin->downloadUrl("missing.zip"), 404},
        {"403", standin->downloadUrl("refused.zip"), 403},
        {"connection reset", standin->downloadUrl("reset.zip"), 200},
        {"nobody listening", "http://127.0.0.1:1/files/x.zip", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew for each case, so the module name found after the failure must have been
        // written by that failure and not by the case before.
        KXGlobalDataBase::sharedKXGlobalDataBase().setCurrentModule("主程序");
        KXHTTPREQUEST request;
        auto r = start(request, c.url);
        finish(r);
        EXPECT_EQ(r->failCalls, 1);
        EXPECT_EQ(r->successCalls, 0);
        EXPECT_FALSE(running(c.url));
        EXPECT_FALSE(r->failure.value("localizedDescription").toString().isEmpty());
        EXPECT_EQ(r->failure.value("url").toString(), c.url);
        EXPECT_EQ(r->failure.value("statusCode").toInt(), c.status);
        EXPECT_EQ(KXGlobalDataBase::sharedKXGlobalDataBase().currentModule(), "数据迁移错误");
        EXPECT_EQ(KXGlobalDataBase::sharedKXGlobalDataBase().error_tag(), "安装包下载");
        // The reset case had received part of its file, so this also shows that partial content is
        // removed.
        EXPECT_EQ(downloadFolder(), QStringList());
    }
}

// A file past the download's bound is not kept: refused at its headers when
// its length is announced over the bound, broken off at the bound when the
// answer streams on without end. One fail block runs, with the reason.
TEST_F(DownloadTest, AFilePastTheBoundIsBrokenOffAndNotKept) {
    constexpr qint64 bound = 1 << 20;
    struct Case {
        const char* name;
        // No value means the server doesn't tell the length, so the client can notice the excess
        // only while reading.
        std::optional<qint64> announced;
        // Highest offset the server may have reached. It lies well above the bound because the
        // server can run ahead of the client by what the socket buffers hold, yet far below the 64
        // MiB it would send to a client that reads to the end.
        qint64 hungUpBefore;
    };
    const Case cases[] = {
        {.name = "announced", .announced = qint64(3) << 30, .hungUpBefore = 16 * bound},
        {.name = "endless", .announced = std::nullopt, .hungUpBefore = 32 * bound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto offered = std::make_shared<std::atomic<qint64>>(0);
        StandinDownload dl;
        dl.stream =
            StandinStream{.next =
                              [offered](qint64 offset) {
                                  // Stored each time a block is asked for, so after the download
                                  // it holds the offset of the last block the server produced.
                                  offered->store(offset);
                                  // Ends far past the bound: a client that reads on gets it all.
                                  return offset < 64 * bound ? QByteArray(64 * 1024, 'v') : QByteArray();
                              },
                          .announcedLength = c.announced};
        const QString name = QStringLiteral("%1.zip").arg(c.name);
        standin->addDownload(name, dl);
        const QString url = standin->downloadUrl(name);
        KXHTTPREQUEST request;
        auto r = start(request, url, nullptr, bound);
        // This call lowers the limit to 1 MiB; start() otherwise passes kPackageMaxBytes.
        finish(r);
        ASSERT_EQ(r->failCalls, 1);
        EXPECT_EQ(r->failure.value("code").toInt(), KXHTTPError::TooLarge);
        EXPECT_EQ(r->failure.value("localizedDescription").toString(),
                  QStringLiteral("The answer is larger than %1 bytes").arg(bound));
        EXPECT_LT(offered->load(), c.hungUpBefore);
        EXPECT_FALSE(running(url));
        EXPECT_EQ(downloadFolder(), QStringList());
    }
}

TEST_F(DownloadTest, AFolderThatCannotBeWrittenEndsInTheFailBlockOnce) {
    StandinDownload dl;
    dl.data = randomBytes(200 * 1024);
    dl.suggestedName = "f.zip";
    standin->addDownload("f.zip", dl);
    // A file where the download folder should be (permissions do not stop root).
    QDir(KXPaths::downloadsDir()).removeRecursively();
    QDir().mkpath(KXPaths::cacheDir());
    QFile blocker(KXPaths::downloadsDir());
    // The folder is the process's: the tests after this one download into it.
    const auto unblock = qScopeGuard([] { QFile::remove(KXPaths::downloadsDir()); });
    // Opening for writing creates the file, and closing it at once leaves it with 0 bytes, which
    // the last check relies on.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    KXHTTPREQUEST request;
    auto r = start(request, standin->downloadUrl("f.zip"));
    finish(r);
    EXPECT_EQ(r->failCalls, 1);
    EXPECT_TRUE(r->failure.value("localizedDescription").toString().startsWith("Cannot write"));
    EXPECT_FALSE(running(standin->downloadUrl("f.zip")));
    // Still 0 bytes: none of the downloaded content was written into the blocking file.
    EXPECT_EQ(QFileInfo(KXPaths::downloadsDir()).size(), 0);
}

TEST_F(DownloadTest, HostileSuggestedNamesAreDataOnly) {
    const struct {
        QByteArray disposition;
        // The reported name is the last path part of the decoded header name, so "../../evil.zip"
        // gives "evil.zip". If that part is "..", "." or holds a control character such as the %0A
        // line break, the last part of the URL is used. The filename* form wins over filename, and
        // a backslash separates parts too: the quoted a\\b.zip unescapes to a\b.zip and gives
        // "b.zip".
        QString expected;
    } cases[] = {
        {R"(attachment; filename="../../evil.zip")", "evil.zip"},
        {R"(attachment; filename="/etc/passwd")", "passwd"},
        {R"(attachment; filename="..")", "fallback.zip"},
        {R"(attachment; filename=".")", "fallback.zip"},
        {R"(attachment; filename="")", "fallback.zip"},
        {"attachment; filename*=UTF-8''..%2F..%2Fx.ttf", "x.ttf"},
        {"attachment; filename*=UTF-8''bad%0Aname.zip", "fallback.zip"},
        {"attachment; filename*=UTF-8''%E5%AD%97%E4%BD%93.zip; filename=\"plain.zip\"", "字体.zip"},
        {R"(attachment; filename="a\\b.zip")", "b.zip"},
        {"", "fallback.zip"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.disposition.toStdString());
        StandinDownload dl;
        dl.data = "font bytes";
        dl.rawDisposition = c.disposition;
        // Each round uses the same address and so the same saved path. That is why the file is
        // removed at the end of the round: the next one must write its own.
        standin->addDownload("fallback.zip", dl);
        KXHTTPREQUEST request;
        auto r = start(request, standin->downloadUrl("fallback.zip"));
        finish(r);
        ASSERT_EQ(r->successCalls, 1);
        EXPECT_EQ(r->path, KXDownloadFolder::fileForUrl(standin->downloadUrl("fallback.zip")));
        EXPECT_EQ(r->name, c.expected);
        EXPECT_EQ(readFile(r->path), "font bytes");
        QFile::remove(r->path);
    }
    EXPECT_EQ(downloadFolder(), QStringList());
    // Looks outside the download folder as well, since the first name tries to climb out of it.
    EXPECT_FALSE(QFile::exists(KXPaths::cacheDir() + "/evil.zip"));

    EXPECT_EQ(KXHTTPREQUEST::safeFileName("", "http://h/"), "download");
    // Here neither the suggested name nor the address offers a usable part, so the fixed name
    // "download" is the last resort.
    EXPECT_EQ(KXHTTPREQUEST::safeFileName("..", "http://h/files/.."), "download");
}

TEST_F(DownloadTest, NoAddressOrServerNamesAFileOfTheProgram) {
    // The program's own files where they live, each with content of its own.
    const QStringList ownFiles = {
        KXPaths::fontsDownloadDir() + "/fontsPlist.plist",  KXPaths::fontsDownloadDir() + "/tempFonts.plist",
        KXPaths::fontsDownloadDir() + "/fontName.plist",    KXPaths::fontsDownloadDir() + "/fontsearch.plist",
        KXPaths::fontsDownloadDir() + "/localfonts.sqlite", KXPaths::catalogueFile(),
        KXCatalogueDataUpdate::configPlistPath(),           KXPaths::defaultsFile(),
    };
    for (const QString& file : ownFiles) {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Each file holds its own path, so a file overwritten with the content of another would be
        // noticed too.
        f.write("kept: " + file.toUtf8());
    }
    for (const QString& file : ownFiles) {
        const QString name = QFileInfo(file).fileName();
        SCOPED_TRACE(name.toStdString());
        // Named by the address and by the server alike.
        StandinDownload dl;
        dl.data = "hostile " + name.toUtf8();
        dl.suggestedName = name;
        standin->addDownload(name, dl);
        KXHTTPREQUEST request;
        auto r = start(request, standin->downloadUrl(name));
        finish(r);
        ASSERT_EQ(r->successCalls, 1);
        // The name appears both in the address and in the server's header, yet the file must land
        // directly in the download folder.
        EXPECT_EQ(QFileInfo(r->path).absolutePath(), KXPaths::downloadsDir());
        EXPECT_EQ(readFile(r->path), dl.data);
        QFile::remove(r->path);  // as every caller does after use
        // All the files are read again after each download, not just the one sharing its name, so
        // damage to a neighbour shows in the round that caused it.
        for (const QString& own : ownFiles)
            EXPECT_EQ(readFile(own), "kept: " + own.toUtf8()) << own.toStdString();
    }
}

TEST_F(DownloadTest, OnlyWebAddressesAreDownloaded) {
    // A real, readable file, so the failures for the two local addresses come from refusing the
    // scheme and not from a missing file.
    const QString local = testing_support::testHome() + "/secret.txt";
    {
        QFile f(local);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("a local file");
    }
    // Covers the file scheme in lower and upper case, two other schemes, a relative address
    // without a scheme and a null string.
    for (const QString& url :
         {QUrl::fromLocalFile(local).toString(), QString("FILE://" + local), QString("ftp://127.0.0.1/x.zip"),
          QString("data:,font"), QString("x.zip"), QString()}) {
        SCOPED_TRACE(url.toStdString());
        KXHTTPREQUEST request;
        auto r = start(request, url);
        // A refused address still counts as started: the refusal arrives through the fail block,
        // so callers have one place to handle it.
        EXPECT_TRUE(r->started);
        finish(r);
        EXPECT_EQ(r->failCalls, 1);
        EXPECT_EQ(r->successCalls, 0);
        EXPECT_FALSE(r->failure.value("localizedDescription").toString().isEmpty());
        EXPECT_FALSE(running(url));
        EXPECT_EQ(downloadFolder(), QStringList());
    }
}

TEST_F(DownloadTest, IdleTimeOutAllowsALongSlowTransfer) {
    // 12 s of steady trickle: longer than the 10-second time-out, never idle.
    StandinDownload dl;
    dl.data = randomBytes(12 * 4000);
    dl.suggestedName = "trickle.zip";
    dl.bytesPerSecond = 4000;
    standin->addDownload("trickle.zip", dl);
    KXHTTPREQUEST request;
    auto r = start(request, standin->downloadUrl("trickle.zip"));
    // The transfer alone takes 12 seconds, too near the default wait of 15, so this test waits up
    // to 30.
    finish(r, 30000);
    EXPECT_EQ(r->successCalls, 1);
    EXPECT_EQ(readFile(r->path), dl.data);
}

}  // namespace
