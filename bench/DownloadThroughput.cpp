// Download throughput of the transport from the stand-in service, beside curl
// fetching the same file from the same server.
//   bench_DownloadThroughput [--size-mb=N] [benchmark flags]

#include "Platform/Paths/KXPaths.h"
#include "ServiceCore/NetCore/KXHTTPREQUEST.h"
#include "standin/StandinServer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdlib>

namespace {

qint64 g_size = 100LL * 1000 * 1000;
StandinServer* g_server = nullptr;
QString g_workDir;
std::vector<double> g_rates[2];  // MB/s of every run: transport, curl

QString makeFile(const QString& dir, qint64 size) {
    const QString path = dir + "/payload.bin";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    QByteArray block(1 << 20, Qt::Uninitialized);
    QRandomGenerator rng(7);
    rng.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
    for (qint64 left = size; left > 0; left -= block.size())
        file.write(block.constData(), std::min<qint64>(left, block.size()));
    return path;
}

void record(int which, double seconds) {
    g_rates[which].push_back(double(g_size) / 1e6 / seconds);
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_TransportDownload(benchmark::State& state) {
    const QString url = g_server->downloadUrl("payload.bin");
    KXHTTPREQUEST request;
    for (auto _ : state) {
        bool done = false, ok = false;
        QEventLoop loop;
        QElapsedTimer clock;
        clock.start();
        request.downloadWithUrl(
            url, [](double) {},
            [&](const QVariantMap& d) {
                ok = true;
                done = true;
                QFile::remove(d.value("path").toString());
                loop.quit();
            },
            [&](const QVariantMap& info) {
                done = true;
                state.SkipWithError(info.value("localizedDescription").toString().toUtf8().constData());
                loop.quit();
            });
        if (!done) loop.exec();
        if (!ok) break;
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        record(0, double(clock.nsecsElapsed()) / 1e9);
    }
    state.SetBytesProcessed(state.iterations() * g_size);
}

void BM_CurlDownload(benchmark::State& state) {
    const QString url = g_server->downloadUrl("payload.bin");
    const QString out = g_workDir + "/curl.bin";
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        QProcess curl;
        curl.start(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("-o"), out, url});
        if (!curl.waitForFinished(120000) || curl.exitCode() != 0) {
            state.SkipWithError("curl failed");
            break;
        }
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        record(1, double(clock.nsecsElapsed()) / 1e9);
        QFile::remove(out);
    }
    state.SetBytesProcessed(state.iterations() * g_size);
}

BENCHMARK(BM_TransportDownload)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurlDownload)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Our own flag first; the rest go to Google Benchmark.
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a.startsWith("--size-mb="))
            g_size = a.section('=', 1).toLongLong() * 1000 * 1000;
        else
            args.push_back(argv[i]);
    }
    int benchArgc = int(args.size());

    QTemporaryDir work(QDir::tempPath() + "/velvo-bench-XXXXXX");
    if (!work.isValid()) return 2;
    g_workDir = work.path();
    // Downloads land in the cache folder: keep them inside the work folder.
    qputenv("XDG_CACHE_HOME", (g_workDir + "/cache").toLocal8Bit());

    QCoreApplication app(benchArgc, args.data());
    const QString payload = makeFile(g_workDir, g_size);
    if (payload.isEmpty()) return 2;
    StandinServer server;
    StandinDownload dl;
    dl.filePath = payload;
    dl.suggestedName = "payload.bin";
    server.addDownload("payload.bin", dl);
    if (!server.start()) return 2;
    g_server = &server;

    benchmark::Initialize(&benchArgc, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const double transport = median(g_rates[0]), curl = median(g_rates[1]);
    QTextStream(stdout) << QStringLiteral(
                               "\n%1 MB file, median of each: transport %2 MB/s, curl %3 MB/s, ratio %4\n")
                               .arg(double(g_size) / 1e6, 0, 'f', 0)
                               .arg(transport, 0, 'f', 1)
                               .arg(curl, 0, 'f', 1)
                               .arg(curl > 0 ? transport / curl : 0.0, 0, 'f', 2);
    server.stop();
    return 0;
}
