// The first list when the program starts: the real velvo program (offscreen,
// against the stand-in, with a settled HOME) from the main window's first
// frame to the catalogue list's first frame with rows, and from the process
// start to that frame, with the program's resident memory then and once the
// start has settled.
//
// The catalogue is VELVO_BENCH_CATALOGUE when set, else one made by
// velvo-catalogue-gen with VELVO_BENCH_FONTS fonts (50,000 unless set).
// VELVO_BENCH_RUNS sets the number of starts (7 unless set).
// Goal: the rows painted within 100 ms of the main window at 50,000 fonts and
// within 250 ms at 200,000 (in between, on the line through those two).
//
// The program stamps both moments with the monotonic clock this benchmark
// reads too, so the pipe that carries the lines adds nothing to the figures.

#include "BenchSupport.h"
#include "Platform/Paths/KXPaths.h"
#include "standin/StandinServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

const QByteArray kWindowLine = "velvo: main window shown at ";
const QByteArray kListLine = "velvo: first list painted at ";

double nowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The time stamped on a line of the output, in ms; none without the line.
std::optional<double> stamp(const QByteArray& output, const QByteArray& prefix) {
    const qsizetype at = output.indexOf(prefix);
    if (at < 0) return std::nullopt;
    const qsizetype from = at + prefix.size();
    const qsizetype end = output.indexOf('\n', from);
    if (end < 0) return std::nullopt;
    bool ok = false;
    const double ms = output.mid(from, end - from).trimmed().toDouble(&ok);
    return ok ? std::optional<double>(ms) : std::nullopt;
}

// A line of a process's /proc status in MB (10^6 bytes); negative when unreadable.
double statusMegabytes(qint64 pid, const QByteArray& key) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toDouble() * 1024 / 1e6;
    return -1;
}

struct Start {
    double windowToList = -1;  // main window's first frame to the list's first rows
    double startToList = -1;   // process start to the list's first rows
    double startToWindow = -1;
    double residentMB = -1;
    double anonymousMB = -1;  // of it, the process's own memory (no mapped files or libraries)
    double settledMB = -1;    // the same two once the start has settled
    double settledAnonymousMB = -1;
};

// Time after the first list by which the start's other work (the copy of the
// answer kept for later reads, the answers the start asked for) has ended.
constexpr int kSettleMs = 2500;

std::optional<Start> startOnce(const QString& program, const QProcessEnvironment& env) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    const double started = nowMs();
    process.start(program, {});
    QByteArray output;
    std::optional<Start> run;
    while (nowMs() - started < 60000 && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(20);
        output += process.readAllStandardOutput();
        process.readAllStandardError();
        const std::optional<double> list = stamp(output, kListLine);
        if (!list) continue;
        Start s;
        s.residentMB = statusMegabytes(process.processId(), "VmRSS:");
        s.anonymousMB = statusMegabytes(process.processId(), "RssAnon:");
        for (const double until = nowMs() + kSettleMs; nowMs() < until;) {
            process.waitForReadyRead(50);
            process.readAllStandardOutput();
            process.readAllStandardError();
        }
        s.settledMB = statusMegabytes(process.processId(), "VmRSS:");
        s.settledAnonymousMB = statusMegabytes(process.processId(), "RssAnon:");
        s.startToList = *list - started;
        if (const std::optional<double> window = stamp(output, kWindowLine)) {
            s.startToWindow = *window - started;
            // Rows ready before the window: the list is there with its first frame.
            s.windowToList = std::max(0.0, *list - *window);
        }
        run = s;
        break;
    }
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(3000);
    }
    return run;
}

// 100 ms at 50,000 fonts, 250 ms at 200,000, on the line through them (never below 100).
double goalMs(qint64 fonts) {
    return std::max(100.0, 100.0 + double(fonts - 50000) * 150.0 / 150000.0);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    StandinServer server;
    QTemporaryDir home(QDir::tempPath() + "/velvo-bench-home-XXXXXX");
    if (!home.isValid() || !server.start()) {
        std::fprintf(stderr, "cannot prepare the stand-in or a private HOME\n");
        return 1;
    }
    const QString root = home.path();
    const QString bin = QCoreApplication::applicationDirPath();

    // The program's resources with the measured catalogue in place of the shipped one.
    const QString resources = root + "/resources";
    QProcess copy;
    copy.start("cp", {"-r", KXPaths::resourcesDir(), resources});
    copy.waitForFinished(60000);
    bench::prepareCatalogue(resources + "/fonts.sqlite");
    const qint64 fonts =
        bench::countIn(resources + "/fonts.sqlite", QStringLiteral("SELECT count(*) FROM fp_fonts"));
    if (fonts <= 0) bench::fail(QStringLiteral("the catalogue holds no fonts"));

    QProcessEnvironment env = bench::privateHome(root);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("VELVO_SERVICE_BASE_URL", server.baseUrl());
    env.insert("VELVO_RESOURCES_DIR", resources);
    env.insert("VELVO_ANNOUNCE_FIRST_LIST", "1");
    const QString velvo = QDir(bin).absoluteFilePath("../velvo");

    // A settled HOME: the first start copies the catalogue and writes the first-run keys.
    if (!startOnce(velvo, env)) {
        std::fprintf(stderr, "%s painted no list\n", qPrintable(velvo));
        return 1;
    }
    const int runs = qEnvironmentVariableIsSet("VELVO_BENCH_RUNS")
                         ? std::max(1, qEnvironmentVariableIntValue("VELVO_BENCH_RUNS"))
                         : 7;
    std::vector<double> windowToList, startToList, startToWindow, resident, anonymous, settled,
        settledAnonymous;
    for (int i = 0; i < runs; ++i) {
        const std::optional<Start> s = startOnce(velvo, env);
        if (!s) {
            std::fprintf(stderr, "start %d painted no list\n", i + 1);
            return 1;
        }
        std::printf(
            "start %d: window to list %.1f ms, start to window %.1f ms, start to list %.1f ms, %.1f MB "
            "(anonymous %.1f MB), settled %.1f MB (anonymous %.1f MB)\n",
            i + 1, s->windowToList, s->startToWindow, s->startToList, s->residentMB, s->anonymousMB,
            s->settledMB, s->settledAnonymousMB);
        std::fflush(stdout);
        if (s->windowToList >= 0) windowToList.push_back(s->windowToList);
        startToList.push_back(s->startToList);
        if (s->startToWindow >= 0) startToWindow.push_back(s->startToWindow);
        resident.push_back(s->residentMB);
        anonymous.push_back(s->anonymousMB);
        settled.push_back(s->settledMB);
        settledAnonymous.push_back(s->settledAnonymousMB);
    }
    server.stop();

    if (windowToList.empty()) bench::fail(QStringLiteral("the program announces no main window"));
    bench::Report& report = bench::Report::instance();
    report.note(QStringLiteral("%1 fonts, medians of %2 starts").arg(fonts).arg(runs));
    report.goal(QStringLiteral("main window to first list painted"), bench::median(windowToList),
                goalMs(fonts), QStringLiteral("ms"));
    report.note(QStringLiteral("process start to main window: %1 ms; to first list painted: %2 ms")
                    .arg(bench::median(startToWindow), 0, 'f', 1)
                    .arg(bench::median(startToList), 0, 'f', 1));
    report.note(QStringLiteral("resident memory at the first list: %1 MB, of which anonymous %2 MB")
                    .arg(bench::median(resident), 0, 'f', 1)
                    .arg(bench::median(anonymous), 0, 'f', 1));
    report.note(QStringLiteral("%1 s later: %2 MB, of which anonymous %3 MB")
                    .arg(kSettleMs / 1000.0)
                    .arg(bench::median(settled), 0, 'f', 1)
                    .arg(bench::median(settledAnonymous), 0, 'f', 1));
    report.print();
    return 0;
}
