// Download throughput of the transport from the stand-in service, each run
// paired with curl fetching the same file from the same server, the first of
// each pair alternating; both files are checked against the payload. Like
// with like, twice: both as whole processes (this program started again with
// --fetch runs the transport), timed from start to exit; and both inside
// their processes, the transport's own clock against curl's time_total.
//   bench_DownloadThroughput [--size-mb=N] [benchmark flags]

#include "BenchSupport.h"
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

// One whole process run to completion; its seconds, start to exit, or -1.
double processOnce(const QString& program, const QStringList& arguments, QByteArray* output, QString* error) {
    QProcess process;
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        *error = QStringLiteral("%1 failed: %2")
                     .arg(program, QString::fromLocal8Bit(process.readAllStandardError()));
        return -1;
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    *output = process.readAllStandardOutput();
    return seconds;
}

// curl in a process of its own; *inside: its transfer time within the process.
double curlOnce(const QString& url, double* inside, QString* error) {
    const QString out = g_workDir + "/curl.bin";
    QByteArray output;
    const double seconds = processOnce(QStringLiteral("curl"),
                                       {QStringLiteral("-sS"), QStringLiteral("-w"),
                                        QStringLiteral("%{time_total}"), QStringLiteral("-o"), out, url},
                                       &output, error);
    *inside = output.trimmed().toDouble();
    const bool same = seconds >= 0 && fileHash(out) == g_payloadHash;
    QFile::remove(out);
    if (seconds >= 0 && !same) *error = "curl's file differs from the payload";
    return same ? seconds : -1;
}

// The transport in a process of its own; *inside: its time within the process.
double transportProcessOnce(const QString& url, double* inside, QString* error) {
    QByteArray output;
    const double seconds = processOnce(
        QCoreApplication::applicationFilePath(),
        {"--fetch=" + url, "--sha256=" + QString::fromLatin1(g_payloadHash.toHex())}, &output, error);
    *inside = output.trimmed().toDouble();
    return seconds;
}

// Each iteration one pair, the first of it alternating. Medians, and the slowest run of each.
void BM_PairedDownload(benchmark::State& state) {
    const QString url = g_server->downloadUrl("payload.bin");
    std::vector<double> ours, curls, ratios, inside, curlInside, insideRatios;
    for (auto _ : state) {
        QString error;
        double t = -1, c = -1, in = 0, curlIn = 0;
        if (ours.size() % 2 == 0) {
            t = transportProcessOnce(url, &in, &error);
            if (t >= 0) c = curlOnce(url, &curlIn, &error);
        } else {
            c = curlOnce(url, &curlIn, &error);
            if (c >= 0) t = transportProcessOnce(url, &in, &error);
        }
        if (t < 0 || c < 0) bench::fail(error);
        if (in <= 0 || curlIn <= 0) bench::fail("a download did not report its own time");
        state.SetIterationTime(t);
        curls.push_back(c);
        ours.push_back(t);
        inside.push_back(in);
        curlInside.push_back(curlIn);
        ratios.push_back(c / t);  // throughput ratio: ours / curl
        insideRatios.push_back(curlIn / in);
    }
    const double mb = double(g_size) / 1e6;
    state.counters["ours_MBps"] = mb / bench::median(ours);
    state.counters["curl_MBps"] = mb / bench::median(curls);
    state.counters["ratio"] = bench::median(ratios);
    state.counters["ours_in_process_MBps"] = mb / bench::median(inside);
    state.counters["curl_in_process_MBps"] = mb / bench::median(curlInside);
    state.counters["in_process_ratio"] = bench::median(insideRatios);
    state.counters["ours_slowest_MBps"] = mb / bench::maxOf(ours);
    state.counters["curl_slowest_MBps"] = mb / bench::maxOf(curls);
    state.SetBytesProcessed(state.iterations() * g_size);
    bench::Report::instance().paired("download throughput, whole processes (medians of the pairs)",
                                     mb / bench::median(ours), "MB/s", "curl", mb / bench::median(curls),
                                     bench::median(ratios));
    bench::Report::instance().paired("download throughput, inside the processes (medians of the pairs)",
                                     mb / bench::median(inside), "MB/s", "curl",
                                     mb / bench::median(curlInside), bench::median(insideRatios));
}

BENCHMARK(BM_PairedDownload)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

// The child: one download by the transport, checked against the hash; prints
// its seconds inside the process.
int fetch(const QString& url, const QByteArray& sha256) {
    g_payloadHash = QByteArray::fromHex(sha256);
    KXHTTPREQUEST request;
    QString error;
    const double seconds = transportOnce(request, url, &error);
    if (seconds < 0) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("%.6f\n", seconds);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Our own flags first; the rest go to Google Benchmark.
    std::vector<char*> args;
    QString fetchUrl;
    QByteArray fetchHash;
    for (int i = 0; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a.startsWith("--fetch="))
            fetchUrl = a.mid(8);
        else if (a.startsWith("--sha256="))
            fetchHash = a.section('=', 1).toLatin1();
        else if (a.startsWith("--size-mb="))
            g_size = a.section('=', 1).toLongLong() * 1000 * 1000;
        else
            args.push_back(argv[i]);
    }
    int benchArgc = int(args.size());
    if (!fetchUrl.isEmpty()) {
        QCoreApplication app(benchArgc, args.data());
        return fetch(fetchUrl, fetchHash);
    }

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
    bench::Report::instance().print();

    server.stop();
    return 0;
}
