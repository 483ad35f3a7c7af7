// The road of one font, from the activation call until another process can see
// it (fontconfig's cache written by the rescan), beside the same road by hand:
// curl, unzip and fc-cache (the font is listed afterwards, outside the time). A small archive and one of
// about 20 MB, served by the stand-in service; a private HOME and fontconfig setup. The two roads run in
// turn, the first of each pair alternating; figures are medians.
//   bench_FontRoadBench [benchmark flags]

#include "BenchSupport.h"
#include "Platform/Config/AppConfig.h"
#include "Platform/FontServices/FontServices.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/Paths/KXPaths.h"
#include "ServiceCore/FontsCore/KXFontsCore.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "standin/StandinServer.h"

#include <benchmark/benchmark.h>
#include <fontconfig/fontconfig.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <map>

namespace {

struct Archive {
    QString name;      // download name on the stand-in, "<name>.zip"
    QString fontFile;  // the font's file name inside the archive
    QString psName;    // what fontconfig is asked for
    qint64 bytes = 0;
};

StandinServer* g_server = nullptr;
QString g_work;
Archive g_archives[2];
std::map<QString, std::vector<double>> g_times;  // seconds of every run, by label
std::atomic<int> g_rescans{0};
int g_nextFontid = 5000;

// The test fonts of the checkout (the build folder sits inside it), or VELVO_FIXTURE_FONTS:
// __FILE__ no longer names the checkout.
QString sourceFonts() {
    const QString given = qEnvironmentVariable("VELVO_FIXTURE_FONTS");
    if (!given.isEmpty()) return given + "/";
    return QCoreApplication::applicationDirPath() + "/../../tests/fixtures/fonts/";
}

bool run(const QString& program, const QStringList& args, QByteArray* out = nullptr) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return false;
    if (out) *out = p.readAllStandardOutput();
    return true;
}

void useTemporaryHome(const QString& root) {
    const struct {
        const char* var;
        const char* sub;
    } dirs[] = {{"HOME", ""},
                {"XDG_CONFIG_HOME", "/.config"},
                {"XDG_DATA_HOME", "/.local/share"},
                {"XDG_CACHE_HOME", "/.cache"},
                {"XDG_STATE_HOME", "/.local/state"},
                {"XDG_RUNTIME_DIR", "/run"}};
    for (const auto& d : dirs) {
        const QString path = root + d.sub;
        QDir().mkpath(path);
        qputenv(d.var, path.toLocal8Bit());
    }
    QFile::setPermissions(root + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Only the user's font folder, so both roads scan the same small set.
void useOwnFontconfig() {
    const QString conf = g_work + "/fonts.conf";
    QFile file(conf);
    file.open(QIODevice::WriteOnly);
    file.write(
        QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                       "<fontconfig>\n  <dir>%1</dir>\n  <cachedir>%2</cachedir>\n"
                       "  <include ignore_missing=\"yes\">%3</include>\n</fontconfig>\n")
            .arg(KXPaths::ensureDir(KXPaths::userFontsDir()), KXPaths::cacheHome() + "/fontconfig",
                 KXPaths::configHome() + "/fontconfig/conf.d")
            .toUtf8());
    file.close();
    qputenv("FONTCONFIG_FILE", conf.toLocal8Bit());
    FcInitReinitialize();
    FontServices::shared().reloadConfiguration();
}

quint32 be32(const QByteArray& b, int at) {
    return quint32(quint8(b[at])) << 24 | quint32(quint8(b[at + 1])) << 16 | quint32(quint8(b[at + 2])) << 8 |
           quint8(b[at + 3]);
}

void put32(QByteArray& b, quint32 v) {
    for (int shift = 24; shift >= 0; shift -= 8) b.append(char(v >> shift));
}

void put16(QByteArray& b, quint16 v) {
    b.append(char(v >> 8));
    b.append(char(v));
}

// A font of about 20 MB: a fixture with a table of 20 MB of random bytes added
// (tag "zPad", which sorts last), so neither road can compress it away.
bool makeLargeFont(const QString& source, const QString& target) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return false;
    const QByteArray font = in.readAll();
    const int tables = (quint8(font[4]) << 8) | quint8(font[5]);
    QByteArray pad(20 * 1000 * 1000, Qt::Uninitialized);
    QRandomGenerator rng(11);
    rng.fillRange(reinterpret_cast<quint32*>(pad.data()), pad.size() / 4);

    QByteArray out = font.left(4);
    const int count = tables + 1;
    int power = 1, log2 = 0;
    while (power * 2 <= count) power *= 2, ++log2;
    put16(out, quint16(count));
    put16(out, quint16(power * 16));
    put16(out, quint16(log2));
    put16(out, quint16(count * 16 - power * 16));
    QByteArray data;
    quint32 offset = quint32(12 + count * 16);
    auto addTable = [&](quint32 tag, quint32 checksum, const QByteArray& bytes) {
        put32(out, tag);
        put32(out, checksum);
        put32(out, offset + quint32(data.size()));
        put32(out, quint32(bytes.size()));
        data += bytes;
        while (data.size() % 4) data.append('\0');
    };
    for (int i = 0; i < tables; ++i) {
        const int rec = 12 + i * 16;
        addTable(be32(font, rec), be32(font, rec + 4), font.mid(be32(font, rec + 8), be32(font, rec + 12)));
    }
    quint32 sum = 0;
    for (int i = 0; i < pad.size(); i += 4) sum += be32(pad, i);
    addTable(0x7A506164u /* zPad */, sum, pad);

    QFile file(target);
    return file.open(QIODevice::WriteOnly) && file.write(out + data) == out.size() + data.size();
}

bool makeArchive(Archive& a, const QString& fontSource) {
    const QString dir = KXPaths::ensureDir(g_work + "/src/" + a.name);
    const QString font = dir + "/" + a.fontFile;
    if (!QFile::copy(fontSource, font)) return false;
    const QString zip = g_work + "/served/" + a.name + ".zip";
    QDir().mkpath(g_work + "/served");
    if (!run("zip", {"-q", "-j", zip, font})) return false;
    a.bytes = QFileInfo(zip).size();
    StandinDownload dl;
    dl.filePath = zip;
    dl.suggestedName = a.name + ".zip";
    g_server->addDownload(a.name + ".zip", dl);
    return true;
}

void waitFor(const std::function<bool()>& cond) {
    while (!cond()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
}

// Removes the installed font so the next run starts from nothing, and lets
// the rescans of the last run end first.
void resetInstalledFont(const Archive& a, int rescansBefore) {
    waitFor([&] { return g_rescans.load() > rescansBefore; });
    QThread::msleep(50);
    QCoreApplication::processEvents();
    for (const QString& f : QDir(KXPaths::userFontsDir()).entryList(QDir::Files))
        if (f.startsWith(QFileInfo(a.fontFile).completeBaseName()))
            QFile::remove(KXPaths::userFontsDir() + "/" + f);
}

// The program's road once; seconds until the caches are written.
double velvoRoad(const Archive& a) {
    KXFontsCore& core = KXFontsCore::sharedKXFontsCore();
    {
        auto font = std::make_shared<KXFontBaseModel>();
        font->fontid = g_nextFontid++;  // never in the local-fonts table yet
        font->fontname = a.psName;
        font->is_install = 1;
        font->download_url = g_server->downloadUrl(a.name + ".zip");
        const int rescans = g_rescans.load();

        QElapsedTimer clock;
        clock.start();
        core.listCellActiveFontsWithFontModel(font, false, {}, {});
        core.downloadFontModel(font);
        waitFor([&] { return FontServices::shared().isFontAvailable(a.psName); });
        const double found = double(clock.nsecsElapsed()) / 1e9;
        // For applications started afterwards: the rescan that brings the caches up to date.
        waitFor([&] { return g_rescans.load() > rescans; });
        const double cached = double(clock.nsecsElapsed()) / 1e9;

        g_times["velvo " + a.name].push_back(found);
        g_times["velvo+rescan " + a.name].push_back(cached);
        resetInstalledFont(a, rescans);
        return cached;
    }
}

// The road by hand once.
void handRoad(const Archive& a) {
    const QString zip = g_work + "/hand/" + a.name + ".zip";
    QDir().mkpath(g_work + "/hand");
    {
        QElapsedTimer clock;
        clock.start();
        QByteArray listed;
        bool ok = run("curl", {"-sS", "-o", zip, g_server->downloadUrl(a.name + ".zip")}) &&
                  run("unzip", {"-o", "-q", zip, "-d", KXPaths::userFontsDir()}) &&
                  run("fc-cache", {KXPaths::userFontsDir()});
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        // The check that the font is there is no part of the road.
        ok = ok && run("fc-list", {":postscriptname=" + a.psName, "file"}, &listed) &&
             !listed.trimmed().isEmpty();
        if (!ok) bench::fail("the hand-made road failed");
        g_times["hand " + a.name].push_back(seconds);
        QFile::remove(zip);
        QFile::remove(KXPaths::userFontsDir() + "/" + a.fontFile);
        run("fc-cache", {KXPaths::userFontsDir()});
    }
}

// Each iteration one pair of roads, the first of it alternating.
void BM_VelvoRoadBesideHand(benchmark::State& state) {
    const Archive& a = g_archives[state.range(0)];
    int pair = 0;
    for (auto _ : state) {
        if (pair++ % 2) handRoad(a);
        state.SetIterationTime(velvoRoad(a));
        if (pair % 2) handRoad(a);
    }
}

BENCHMARK(BM_VelvoRoadBesideHand)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(7)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir work(QDir::tempPath() + "/velvo-fontroad-bench-XXXXXX");
    if (!work.isValid()) return 2;
    g_work = work.path();
    useTemporaryHome(g_work + "/home");
    QCoreApplication app(argc, argv);
    useOwnFontconfig();

    StandinServer server;
    if (!server.start()) return 2;
    g_server = &server;
    AppConfig::setOverride(QStringLiteral("service_base_url"), server.baseUrl());
    KXUserCenterConfig& user = KXUserCenterConfig::sharedKXUserCenterConfig();
    user.setIslogin(true);
    user.setUserType(KXUserCenterConfig::NoMembership);
    KXNotificationCenter::defaultCenter().addObserver(kCTFontManagerRegisteredFontsChangedNotification,
                                                      &g_rescans, [](const KXNotification&) { ++g_rescans; });

    g_archives[0] = {"small", "BenchSong.ttf", "VelvoTestSong-Regular"};
    g_archives[1] = {"large", "BenchHei.ttf", "VelvoTestHei-Regular"};
    const QString big = g_work + "/BenchHei.big";
    if (!makeLargeFont(sourceFonts() + "zh-en.ttf", big) ||
        !makeArchive(g_archives[0], sourceFonts() + "en-zh.ttf") || !makeArchive(g_archives[1], big)) {
        QTextStream(stderr) << "cannot build the archives (zip)\n";
        return 2;
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    for (const Archive& a : g_archives) {
        const std::vector<double>& velvo = g_times["velvo+rescan " + a.name];
        const std::vector<double>& hand = g_times["hand " + a.name];
        std::vector<double> ratios;  // the roads of one pair share an index
        for (size_t i = 0; i < velvo.size() && i < hand.size(); ++i) ratios.push_back(velvo[i] / hand[i]);
        bench::Report::instance().paired(
            QStringLiteral("%1 archive (%2 bytes), velvo until the caches are written "
                           "(medians of the pairs)")
                .arg(a.name)
                .arg(a.bytes),
            bench::median(velvo) * 1000, "ms", "curl+unzip+fc-cache", bench::median(hand) * 1000,
            bench::median(ratios));
        bench::Report::instance().note(QStringLiteral("  the font found in process after %1 ms")
                                           .arg(bench::median(g_times["velvo " + a.name]) * 1000, 0, 'f', 1));
    }
    bench::Report::instance().print();
    server.stop();
    return 0;
}
