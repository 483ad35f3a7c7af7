// Start to first list painted: the time from starting the velvo program
// (offscreen, against the stand-in, with a settled HOME) until the main
// window's catalogue list has painted its first rows, and the program's
// resident memory at that moment. No goal of its own: the launch page's stay
// is part of it.
//
// The catalogue: VELVO_BENCH_CATALOGUE, or one generated at VELVO_BENCH_FONTS
// fonts (50,000 unless told), in place of the shipped one.

#include "BenchSupport.h"
#include "Platform/Paths/KXPaths.h"
#include "standin/StandinServer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const QByteArray kPaintedLine = "velvo: first list painted";

struct Context {
    StandinServer server;
    QTemporaryDir home{QDir::tempPath() + "/velvo-bench-home-XXXXXX"};
    QProcessEnvironment env;
    QString velvo;
    std::vector<double> ms;
    std::vector<double> residentMB;
};
Context* g;

// Resident memory of a process in MB, from /proc; negative when unreadable.
double residentMegabytes(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

struct Run {
    double ms = -1;
    double residentMB = -1;
};

Run startToFirstList() {
    Run run;
    run.ms = bench::timeUntilOutput(g->velvo, {}, g->env, kPaintedLine, 60000, [&](const QProcess& process) {
        run.residentMB = residentMegabytes(process.processId());
    });
    return run;
}

void BM_StartToFirstListPainted(benchmark::State& state) {
    for (auto _ : state) {
        const Run run = startToFirstList();
        if (run.ms < 0) bench::fail("velvo did not paint its catalogue list");
        g->ms.push_back(run.ms);
        g->residentMB.push_back(run.residentMB);
        state.SetIterationTime(run.ms / 1000);
        state.counters["resident_MB"] = run.residentMB;
    }
}
BENCHMARK(BM_StartToFirstListPainted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Context context;
    g = &context;
    if (!context.home.isValid() || !context.server.start())
        bench::fail("cannot prepare the stand-in or a private HOME");
    const QString root = context.home.path();
    const QString bin = QCoreApplication::applicationDirPath();

    // The program's resources with the catalogue measured in place of the shipped one.
    const QString resources = root + "/resources";
    QProcess copy;
    copy.start("cp", {"-r", KXPaths::resourcesDir(), resources});
    copy.waitForFinished(60000);
    bench::prepareCatalogue(resources + "/fonts.sqlite");
    const qint64 rows =
        bench::countIn(resources + "/fonts.sqlite", QStringLiteral("SELECT count(*) FROM fp_fonts"));
    if (rows == 0) bench::fail("the catalogue holds no font");

    QProcessEnvironment env = bench::privateHome(root);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("VELVO_SERVICE_BASE_URL", context.server.baseUrl());
    env.insert("VELVO_RESOURCES_DIR", resources);
    env.insert("VELVO_ANNOUNCE_FIRST_LIST", "1");
    context.env = env;
    context.velvo = QDir(bin).absoluteFilePath("../velvo");

    // A settled HOME: the first start copies the catalogue and writes the first-run keys.
    if (startToFirstList().ms < 0) bench::fail("velvo did not paint its list: " + context.velvo);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    bench::Report::instance().note(
        QStringLiteral("%1 fonts, start to first list painted (median): %2 ms, resident then %3 MB (%4)")
            .arg(rows)
            .arg(bench::median(context.ms), 0, 'f', 1)
            .arg(bench::median(context.residentMB), 0, 'f', 1)
            .arg(bench::machineLoad()));
    bench::Report::instance().print();
    context.server.stop();
    return 0;
}
