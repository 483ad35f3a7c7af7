// The launch scan of the local fonts over a tree of real font files (the
// machine's fonts under /usr/share/fonts, hard-linked under many names),
// paired with fc-scan over the same files: both whole processes (this program
// started again with --first-scan runs the scan on a fresh table), in turn,
// the first of each pair alternating; wall time and CPU time (user and
// system, every thread) from the kernel's account of each finished process.
// The scan reads name tables on several threads, fc-scan parses every face on
// one: the CPU time says how much of the difference is the threads. Also a
// second scan with nothing changed, in process. Reports go to the stand-in
// service. Everything lives under a temporary HOME.
//
//   bench_LocalFontsScanBench [--files=N]   (default 2000)

#include "BenchSupport.h"
#include "Platform/Json/Json.h"
#include "Platform/Paths/KXPaths.h"
#include "TTFFontsAnalysis/KXLocalFontsAnalyzer.h"
#include "standin/StandinServer.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

QString g_tree;
int g_files = 0;
StandinServer* g_standin = nullptr;

// Copies the machine's fonts once, then hard-links the copies under new names until count files exist.
int buildTree(const QString& tree, int count) {
    QStringList sources;
    QDirIterator it("/usr/share/fonts", {"*.ttf", "*.otf", "*.ttc", "*.otc"}, QDir::Files,
                    QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
    while (it.hasNext()) sources << it.next();
    if (sources.isEmpty()) return 0;
    const QString originals = tree + "/originals";
    QDir().mkpath(originals);
    QStringList copies;
    for (int i = 0; i < sources.size(); ++i) {
        const QString copy =
            QStringLiteral("%1/%2-%3").arg(originals).arg(i).arg(QFileInfo(sources[i]).fileName());
        if (QFile::copy(sources[i], copy)) copies << copy;
    }
    int made = int(copies.size());
    for (int n = 0; made < count; ++n) {
        const QString dir = QStringLiteral("%1/set-%2/sub-%3").arg(tree).arg(n % 10).arg(n);
        QDir().mkpath(dir);
        for (const QString& copy : copies) {
            if (made >= count) break;
            const QString link = dir + "/" + QFileInfo(copy).fileName();
            if (::link(QFile::encodeName(copy).constData(), QFile::encodeName(link).constData()) != 0 &&
                !QFile::copy(copy, link))
                continue;
            ++made;
        }
    }
    return made;
}

void runLaunchScan() {
    KXLocalFontsAnalyzer analyzer;
    analyzer.setFontFolders({g_tree});
    QEventLoop loop;
    bool done = false;
    analyzer.initLocalFontsManager([&] {
        done = true;
        loop.quit();
    });
    if (!done) loop.exec();
}

void removeDatabase() {
    QFile::remove(KXLocalFontsAnalyzer::getdbpath());
}

struct ProcessTimes {
    double wallMs = 0;
    double cpuMs = 0;  // user and system, all threads
};

// Runs program to its end with its output thrown away; the kernel's account of it.
ProcessTimes runMeasured(const QString& program, const QStringList& arguments) {
    std::vector<QByteArray> storage{QFile::encodeName(program)};
    for (const QString& a : arguments) storage.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : storage) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) bench::fail(QStringLiteral("cannot start %1").arg(program));
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        bench::fail(QStringLiteral("%1 failed").arg(program));
    ProcessTimes t;
    t.wallMs = double(clock.nsecsElapsed()) / 1e6;
    auto ms = [](const timeval& tv) { return double(tv.tv_sec) * 1e3 + double(tv.tv_usec) / 1e3; };
    t.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
    return t;
}

ProcessTimes fcScanOnce() {
    return runMeasured(QStringLiteral("fc-scan"), {"--format", "%{file}\n", g_tree});
}

ProcessTimes firstScanOnce() {
    removeDatabase();  // no table, no cached analyses
    return runMeasured(QCoreApplication::applicationFilePath(), {"--first-scan=" + g_tree});
}

void BM_FirstScanBesideFcScan(benchmark::State& state) {
    std::vector<double> wall, cpu, fcWall, fcCpu, wallRatio, cpuRatio;
    for (auto _ : state) {
        const bool oursFirst = wall.size() % 2 == 0;
        ProcessTimes fc;
        if (!oursFirst) fc = fcScanOnce();
        const ProcessTimes ours = firstScanOnce();
        if (oursFirst) fc = fcScanOnce();
        wall.push_back(ours.wallMs);
        cpu.push_back(ours.cpuMs);
        fcWall.push_back(fc.wallMs);
        fcCpu.push_back(fc.cpuMs);
        wallRatio.push_back(ours.wallMs / fc.wallMs);
        cpuRatio.push_back(ours.cpuMs / fc.cpuMs);
        state.SetIterationTime(ours.wallMs / 1000);
    }
    state.counters["files"] = g_files;
    state.counters["wall_ms"] = bench::median(wall);
    state.counters["cpu_ms"] = bench::median(cpu);
    state.counters["fc_scan_wall_ms"] = bench::median(fcWall);
    state.counters["fc_scan_cpu_ms"] = bench::median(fcCpu);
    state.counters["wall_ratio"] = bench::median(wallRatio);
    state.counters["cpu_ratio"] = bench::median(cpuRatio);
    bench::Report& report = bench::Report::instance();
    report.paired(QStringLiteral("first scan of %1 files, wall (medians of the pairs)").arg(g_files),
                  bench::median(wall), "ms", "fc-scan", bench::median(fcWall), bench::median(wallRatio));
    report.paired(QStringLiteral("first scan of %1 files, CPU (medians of the pairs)").arg(g_files),
                  bench::median(cpu), "ms", "fc-scan", bench::median(fcCpu), bench::median(cpuRatio));
}

void BM_SecondScan(benchmark::State& state) {
    removeDatabase();
    runLaunchScan();
    g_standin->clearRequests();
    std::vector<double> ms;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        runLaunchScan();
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    const double reports = double(g_standin->requests("sendLocalFonts").size());
    if (reports != 0) bench::fail("a scan with nothing changed reported fonts again");
    state.counters["files"] = g_files;
    state.counters["reports"] = reports;
    bench::Report::instance().note(QStringLiteral("second scan, nothing changed (median): %1 ms (%2)")
                                       .arg(bench::median(ms), 0, 'f', 1)
                                       .arg(bench::machineLoad()));
}

BENCHMARK(BM_FirstScanBesideFcScan)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_SecondScan)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    int count = 2000;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--files=", 8) == 0)
            count = std::atoi(argv[i] + 8);
        else if (std::strncmp(argv[i], "--first-scan=", 13) == 0)
            g_tree = QFile::decodeName(argv[i] + 13);
        else
            args.push_back(argv[i]);
    }
    int benchArgc = int(args.size());
    if (!g_tree.isEmpty()) {
        // The child: one scan, in the HOME and with the service of its parent.
        QCoreApplication app(benchArgc, args.data());
        runLaunchScan();
        return QFile::exists(KXLocalFontsAnalyzer::getdbpath()) ? 0 : 1;
    }

    QTemporaryDir home;
    const QByteArray h = QFile::encodeName(home.path());
    setenv("HOME", h.constData(), 1);
    setenv("XDG_CONFIG_HOME", (h + "/.config").constData(), 1);
    setenv("XDG_DATA_HOME", (h + "/.local/share").constData(), 1);
    setenv("XDG_CACHE_HOME", (h + "/.cache").constData(), 1);
    setenv("XDG_STATE_HOME", (h + "/.local/state").constData(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QCoreApplication app(argc, argv);

    g_tree = home.path() + "/font-tree";
    g_files = buildTree(g_tree, count);
    if (g_files < count) {
        std::fprintf(stderr, "could only build %d font files\n", g_files);
        return 1;
    }

    StandinServer standin;
    if (!standin.start()) return 1;
    g_standin = &standin;
    // In the environment, so the scans in processes of their own report to it too.
    qputenv("VELVO_SERVICE_BASE_URL", standin.baseUrl().toUtf8());
    QMutex mutex;
    QHash<QString, int> ids;
    standin.setDefaultAnswer("sendLocalFonts", [&](const StandinRequest& request) {
        QVariantList fonts;
        QMutexLocker lock(&mutex);
        for (const QVariant& item :
             Json::parse(request.form.value("font_info").toString().toUtf8()).toList()) {
            const QString md5 = item.toMap().value("font_md5").toString();
            if (!ids.contains(md5)) ids.insert(md5, 100000 + int(ids.size()));
            fonts.append(QVariantMap{{"font_md5", md5}, {"font_id", ids.value(md5)}});
        }
        return StandinServer::envelope(QVariantMap{{"fonts", fonts}});
    });

    std::printf("font files: %d under %s, %d cores\n", g_files, qPrintable(g_tree),
                QThread::idealThreadCount());
    benchmark::Initialize(&benchArgc, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench::Report::instance().print();
    standin.stop();
    return 0;
}
