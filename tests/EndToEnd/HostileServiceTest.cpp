// The real program, signed in, against a hostile service: every request of
// the API and every picture answered without end, chunked plain, chunked
// gzip-compressed and plain under a Content-Length of a terabyte in turn. It
// drops each such answer soon after its bound, its memory stays near that of
// a normal start, and it still quits cleanly.

#include "EndToEndTest.h"

#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Keychain/Keychain.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "support/EndlessAnswer.h"

#include <QRegularExpression>
#include <iostream>

namespace {

using namespace end_to_end;

// The largest body the program reads whole: a picture's.
constexpr qint64 kPictureBound = qint64(32) << 20;
// Above a normal start's peak: as many transfers at once as the program runs
// to one host (six), each at the largest bound, and room for the heap to keep
// some of what they freed (a normal start peaks near 140 MB, these near
// 320-340 MB). An answer read without bound passes it within seconds, on its
// way to gigabytes.
constexpr qint64 kMargin = 6 * kPictureBound + (qint64(128) << 20);

// A field of /proc/<pid>/status in bytes, -1 when the process is gone.
qint64 memoryOf(qint64 pid, const QByteArray& field) {
    QFile file(QString("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ')[0].toLongLong() * 1024;
    return -1;
}

QString mb(qint64 bytes) {
    return QString::number(double(bytes) / (1 << 20), 'f', 0) + " MB";
}

// The endless answers as the stand-in printed them.
struct Endless {
    QStringList started;   // names ("api/version", "images/3.png")
    QStringList closed;    // closed by the program
    QStringList unclosed;  // stalled or stopped otherwise
    qint64 largest = 0;    // the most a plain one made before it stopped, in MB

    explicit Endless(const QByteArray& output) {
        static const QRegularExpression line(
            R"(endless answer \d+ \(([^)]*)\) (started|closed by the client|stalled[^\n]*|stopped[^\n]*?)(?: after ([0-9.]+) MB)?)");
        for (auto it = line.globalMatch(QString::fromUtf8(output)); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString how = m.captured(2);
            if (how == "started") {
                started << m.captured(1);
                continue;
            }
            (how == "closed by the client" ? closed : unclosed) << m.captured(1);
            largest = std::max(largest, qint64(m.captured(3).toDouble() * (1 << 20)));
        }
    }
    bool allClosed() const { return closed.size() == started.size() && unclosed.isEmpty(); }
    int pictures() const {
        return int(std::count_if(started.begin(), started.end(),
                                 [](const QString& name) { return !name.startsWith("api/"); }));
    }
};

class HostileServiceTest : public EndToEndTest {
  protected:
    // Signed in as the demo account, with the token a previous start stored.
    static void storeSignIn() {
        // The keychain of this test's own home: the shared one keeps the name of the test that first used it.
        Keychain keychain(qEnvironmentVariable("VELVO_KEYCHAIN_SERVICE"));
        ASSERT_TRUE(keychain.setValue(KXKeychainItem::token, "standin-login-token-10086"));
        UserDefaults::standard().setValue(KXDefaultsKey::uid, "10086");
        ASSERT_TRUE(UserDefaults::standard().synchronize());
    }

    // Ends the program with SIGTERM, as a desktop logout does: a clean quit.
    static void quitOnSigterm(RunningVelvo& velvo) {
        velvo.process.terminate();
        ASSERT_TRUE(velvo.waitForExit(30000)) << "the program outlived SIGTERM";
        EXPECT_EQ(velvo.process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(velvo.process.exitCode(), 0);
    }
};

TEST_F(HostileServiceTest, EndlessAnswersOnEveryPathAndPictureLeaveMemoryBounded) {
    // A normal signed-in start, its home list drawn with the previews: the memory it takes.
    qint64 normalPeak = 0;
    {
        StandinProcess standin;
        ASSERT_TRUE(standin.start(port, demo, {}));
        storeSignIn();
        RunningVelvo velvo(serviceUrl(), programEnvironment());
        velvo.start();
        ASSERT_TRUE(velvo.waitForFirstWindow()) << velvo.process.readAllStandardError().toStdString();
        auto app = bus->application(velvo.process.processId());
        ASSERT_TRUE(app);
        click(*app, "我知道了", "push button", 5000);
        const auto main = bus->waitFor(*app, "Velvo", "filler");
        ASSERT_TRUE(main);
        win = bus->extents(*main);
        EXPECT_TRUE(waitUntil([&] { return previewInk(0) + previewInk(1) + previewInk(2) > 150; }, 60000))
            << "previews drawn in the first rows";
        EXPECT_TRUE(waitUntil(
            [&] {
                const QString tree = bus->dump(*app, 5);
                return tree.contains("label '字友10086'") || tree.contains("label '墨白'");
            },
            60000))
            << "signed in with the stored token";
        testing_support::spin(3000);
        normalPeak = memoryOf(velvo.process.processId(), "VmHWM");
        shot("normal");
        quitOnSigterm(velvo);
    }
    ASSERT_GT(normalPeak, 0);
    const qint64 bound = normalPeak + kMargin;
    std::cout << "normal start: peak " << mb(normalPeak).toStdString() << ", bound "
              << mb(bound).toStdString() << std::endl;

    for (const QString kind : {"plain", "gzip", "length"}) {
        SCOPED_TRACE(kind.toStdString());
        StandinProcess standin;
        ASSERT_TRUE(standin.start(port, demo, {"--endless-answers", kind}));
        storeSignIn();
        // The previews again from the service, not from the last start's cache.
        QDir(KXPaths::cacheDir() + "/images").removeRecursively();
        RunningVelvo velvo(serviceUrl(), programEnvironment());
        velvo.start();
        ASSERT_TRUE(velvo.process.waitForStarted());
        const qint64 pid = velvo.process.processId();

        // The start-up's requests, the sign-in with the stored token, the home
        // list and its previews meet endless answers; wait until many have,
        // each closed by the program, with no new one for a while. An answer
        // read on without end stops the wait once the memory passes the bound.
        qint64 rss = 0;
        auto overBound = [&] {
            rss = std::max(rss, memoryOf(pid, "VmRSS"));
            return rss > bound || velvo.process.state() == QProcess::NotRunning;
        };
        auto settled = [&](int atLeast) {
            if (overBound()) return true;
            const Endless seen(standin.readOutput());
            return seen.started.size() >= atLeast && seen.pictures() > 0 && seen.allClosed();
        };
        EXPECT_TRUE(waitUntil(
            [&] { return overBound() || velvo.readOutput().contains("velvo: first window shown"); }, 60000));
        EXPECT_TRUE(velvo.output.contains("velvo: first window shown"))
            << velvo.process.readAllStandardError().toStdString();
        EXPECT_TRUE(waitUntil([&] { return settled(10); }, 60000)) << standin.readOutput().toStdString();
        // Requests the failures bring (retries, later pages) meet them too.
        testing_support::spin(3000);
        const int count = int(Endless(standin.readOutput()).started.size());
        EXPECT_TRUE(waitUntil([&] { return settled(count); }, 30000));
        if (rss > bound) {
            // Read on without end: stopped before it takes the machine's memory.
            velvo.process.kill();
            FAIL() << "resident memory " << mb(rss).toStdString() << " past the bound "
                   << mb(bound).toStdString() << "\n"
                   << standin.readOutput().right(3000).toStdString();
        }
        shot(kind);
        // An answer a retry started meanwhile is closed after its bound too.
        EXPECT_TRUE(
            waitUntil([&] { return overBound() || Endless(standin.readOutput()).allClosed(); }, 60000));

        const qint64 peak = memoryOf(pid, "VmHWM");
        const Endless seen(standin.readOutput());
        std::cout << kind.toStdString() << ": " << seen.started.size() << " endless answers ("
                  << seen.pictures() << " pictures), peak " << mb(peak).toStdString() << ", largest plain "
                  << mb(seen.largest).toStdString() << "; " << seen.started.join(' ').toStdString()
                  << std::endl;
        EXPECT_GT(peak, 0) << "running";
        EXPECT_LT(peak, bound) << "peak resident memory";
        EXPECT_LT(rss, bound);
        EXPECT_TRUE(seen.allClosed()) << "every endless answer closed by the program\n"
                                      << standin.readOutput().right(4000).toStdString();
        for (const char* path : {"api/version", "api/getBaseInfo"})
            EXPECT_TRUE(seen.started.contains(path)) << path;
        EXPECT_GT(seen.pictures(), 0) << "previews";
        if (kind != "gzip")
            EXPECT_LT(seen.largest, kPictureBound + testing_support::loopbackBuffers() + (qint64(2) << 20))
                << "read on past the bound";

        quitOnSigterm(velvo);
        EXPECT_TRUE(waitUntil([&] { return Endless(standin.readOutput()).allClosed(); }, 60000))
            << "the quit's own requests too";
    }
}

}  // namespace
