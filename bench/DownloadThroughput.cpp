// Download throughput of the transport from the stand-in service, each run
// paired with curl fetching the same file from the same server right before
// it; both files are checked against the payload.
//   bench_DownloadThroughput [--size-mb=N] [benchmark flags]

#include "Platform/Paths/KXPaths.h"
#include "ServiceCore/NetCore/KXHTTPREQUEST.h"
#include "standin/StandinServer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>

namespace {

qint64 g_size = 100LL * 1000 * 1000;
StandinServer* g_server = nullptr;
QString g_workDir;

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

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

QByteArray g_payloadHash;

QByteArray fileHash(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

// One download by the transport; seconds, or -1 when it failed or the bytes differ.
double transportOnce(KXHTTPREQUEST& request, const QString& url, QString* error) {
    bool done = false;
    double seconds = -1;
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    request.downloadWithUrl(
        url, [](double) {},
        [&](const QVariantMap& d) {
            seconds = double(clock.nsecsElapsed()) / 1e9;
            const QString path = d.value("path").toString();
            if (fileHash(path) != g_payloadHash) {
                *error = "the transport's file differs from the payload";
                seconds = -1;
            }
            QFile::remove(path);
            done = true;
            loop.quit();
        },
        [&](const QVariantMap& info) {
            *error = info.value("localizedDescription").toString();
            done = true;
            loop.quit();
        });
    if (!done) loop.exec();
    return seconds;
}

double curlOnce(const QString& url, QString* error) {
    const QString out = g_workDir + "/curl.bin";
    QElapsedTimer clock;
    clock.start();
    QProcess curl;
    curl.start(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("-o"), out, url});
    if (!curl.waitForFinished(120000) || curl.exitCode() != 0) {
        *error = "curl failed";
        return -1;
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    const bool same = fileHash(out) == g_payloadHash;
    QFile::remove(out);
    if (!same) {
        *error = "curl's file differs from the payload";
        return -1;
    }
    return seconds;
}

// Each run of the transport right after a run of curl on the same file; both
// files are checked against the payload. Medians, and the slowest run of each.
void BM_PairedDownload(benchmark::State& state) {
    const QString url = g_server->downloadUrl("payload.bin");
    KXHTTPREQUEST request;
    std::vector<double> ours, curls, ratios;
    for (auto _ : state) {
        QString error;
        const double c = curlOnce(url, &error);
        const double t = c < 0 ? -1 : transportOnce(request, url, &error);
        if (t < 0) {
            state.SkipWithError(error.toUtf8().constData());
            return;
        }
        state.SetIterationTime(t);
        curls.push_back(c);
        ours.push_back(t);
        ratios.push_back(c / t);  // throughput ratio: ours / curl
    }
    const double mb = double(g_size) / 1e6;
    state.counters["ours_MBps"] = mb / median(ours);
    state.counters["curl_MBps"] = mb / median(curls);
    state.counters["ratio"] = median(ratios);
    state.counters["ours_slowest_MBps"] = mb / *std::max_element(ours.begin(), ours.end());
    state.counters["curl_slowest_MBps"] = mb / *std::max_element(curls.begin(), curls.end());
    state.SetBytesProcessed(state.iterations() * g_size);
}

BENCHMARK(BM_PairedDownload)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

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
    g_payloadHash = fileHash(payload);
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

    server.stop();
    return 0;
}
