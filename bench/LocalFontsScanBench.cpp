// The launch scan of the local fonts over a tree of real font files (the
// machine's fonts under /usr/share/fonts, hard-linked under many names),
// beside fc-scan over the same files, and a second scan with nothing changed.
// Reports go to the stand-in service. Everything lives under a temporary HOME.
//
//   bench_LocalFontsScanBench [--files=N]   (default 2000)

#include "Platform/Config/AppConfig.h"
#include "Platform/Json/Json.h"
#include "Platform/Paths/KXPaths.h"
#include "TTFFontsAnalysis/KXLocalFontsAnalyzer.h"
#include "standin/StandinServer.h"

#include <benchmark/benchmark.h>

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

void BM_FcScan(benchmark::State& state) {
    for (auto _ : state) {
        QProcess fc;
        fc.setStandardOutputFile(QProcess::nullDevice());
        fc.start("fc-scan", {"--format", "%{file}\n", g_tree});
        fc.waitForFinished(-1);
    }
    state.counters["files"] = g_files;
}

void BM_FirstScan(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        removeDatabase();  // no table, no cached analyses
        state.ResumeTiming();
        runLaunchScan();
    }
    state.counters["files"] = g_files;
    state.counters["reports"] = double(g_standin->requests("sendLocalFonts").size());
}

void BM_SecondScan(benchmark::State& state) {
    removeDatabase();
    runLaunchScan();
    g_standin->clearRequests();
    for (auto _ : state) runLaunchScan();
    state.counters["files"] = g_files;
    state.counters["reports"] = double(g_standin->requests("sendLocalFonts").size());  // expected 0
}

BENCHMARK(BM_FcScan)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_FirstScan)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SecondScan)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    int count = 2000;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--files=", 8) == 0)
            count = std::atoi(argv[i] + 8);
        else
            args.push_back(argv[i]);
    }
    int benchArgc = int(args.size());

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
    AppConfig::setOverride("service_base_url", standin.baseUrl());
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
    standin.stop();
    return 0;
}
