// Start to first window: the time from starting the velvo program (offscreen,
// against the stand-in, with a settled HOME) until its first window has been
// painted, beside the same for a bare QApplication showing an empty window.
// Aim: velvo within 300 ms of the bare window.

#include "standin/StandinServer.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const char* const kBareFlag = "--bare-window";
// AppDelegate prints "velvo: first window shown" and the bare program "bare: first window shown".
// The search is for the part they share, so changing either text makes that program's runs time
// out.
const QByteArray kShownLine = "first window shown";

// The bare program: prints once its empty window was painted, then quits.
class BareWindow : public QWidget {
  protected:
    void paintEvent(QPaintEvent*) override {
        // Later repaints return here, so the line is printed once.
        if (m_done) return;
        m_done = true;
        // The zero timer runs after this paint handler has returned, so the report does not come
        // in the middle of the paint. The flush is needed because stdout is a pipe here and would
        // otherwise hold the line back in its buffer.
        QTimer::singleShot(0, [] {
            std::printf("bare: first window shown\n");
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    }
    bool m_done = false;
};

int runBareWindow(int argc, char** argv) {
    QApplication app(argc, argv);
    BareWindow window;
    window.resize(420, 640);
    window.show();
    return QApplication::exec();
}

// Shared by main and the benchmark functions, which take no arguments of their own. It lives on
// main's stack and is reached through g, so g must be set before anything calls timeToFirstWindow.
struct Context {
    StandinServer server;
    QTemporaryDir home{QDir::tempPath() + "/velvo-bench-XXXXXX"};
    QProcessEnvironment env;
    QString velvo;
    QString self;
    std::vector<double> velvoMs;
    std::vector<double> bareMs;
};
Context* g;

// Starts program and returns the milliseconds until it printed the shown line
// (negative when it did not); the program is ended afterwards, untimed.
double timeToFirstWindow(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessEnvironment(g->env);
    QElapsedTimer timer;
    // Started before the process, so creating and loading the program count as well.
    timer.start();
    process.start(program, arguments);
    QByteArray output;
    double ms = -1;
    while (timer.elapsed() < 20000 && process.state() != QProcess::NotRunning) {
        // Returns early when output arrives; the 50 ms merely limit how long the loop goes without
        // checking the deadline and the process state. The output is collected because the line
        // may arrive in pieces.
        process.waitForReadyRead(50);
        output += process.readAllStandardOutput();
        if (output.contains(kShownLine)) {
            ms = double(timer.nsecsElapsed()) / 1e6;
            break;
        }
    }
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(3000);
    }
    return ms;
}

void BM_VelvoStartToFirstWindow(benchmark::State& state) {
    for (auto _ : state) {
        const double ms = timeToFirstWindow(g->velvo, {});
        if (ms < 0) {
            state.SkipWithError("velvo did not show its first window");
            return;
        }
        g->velvoMs.push_back(ms);
        // The library expects seconds: 250 ms is passed as 0.25.
        state.SetIterationTime(ms / 1000);
    }
}
// Manual time keeps the ending of the process, which may take seconds, out of the figure.
BENCHMARK(BM_VelvoStartToFirstWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_BareQApplicationWindow(benchmark::State& state) {
    for (auto _ : state) {
        const double ms = timeToFirstWindow(g->self, {kBareFlag});
        if (ms < 0) {
            state.SkipWithError("the bare program did not show its window");
            return;
        }
        g->bareMs.push_back(ms);
        state.SetIterationTime(ms / 1000);
    }
}
BENCHMARK(BM_BareQApplicationWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

// Takes a copy because it sorts. With 15 values it returns index 7, the eighth; with an even
// count, the upper of the middle two; with none, 0.
double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    // Decided before any application object exists, since a process may have just one and the bare
    // run needs a QApplication.
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], kBareFlag) == 0) return runBareWindow(argc, argv);

    QCoreApplication app(argc, argv);
    Context context;
    g = &context;
    if (!context.home.isValid() || !context.server.start()) {
        std::fprintf(stderr, "cannot prepare the stand-in or a private HOME\n");
        return 1;
    }
    const QString root = context.home.path();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", root);
    // Inherited XDG variables would take precedence over HOME and lead the program to the user's
    // real folders, so they are redirected too.
    for (const auto& [var, sub] :
         {std::pair{"XDG_CONFIG_HOME", "/.config"}, std::pair{"XDG_DATA_HOME", "/.local/share"},
          std::pair{"XDG_CACHE_HOME", "/.cache"}, std::pair{"XDG_STATE_HOME", "/.local/state"},
          std::pair{"XDG_RUNTIME_DIR", "/run"}}) {
        QDir().mkpath(root + sub);
        env.insert(var, root + sub);
    }
    QFile::setPermissions(root + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("VELVO_SERVICE_BASE_URL", context.server.baseUrl());
    env.insert("VELVO_ANNOUNCE_FIRST_WINDOW", "1");
    context.env = env;
    context.velvo = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("../velvo");
    context.self = QCoreApplication::applicationFilePath();

    // A settled HOME, as on every start but the very first.
    if (timeToFirstWindow(context.velvo, {}) < 0) {
        // The preparing run's time enters no list; a failure here ends the program before any
        // benchmark starts.
        std::fprintf(stderr, "velvo did not start: %s\n", qPrintable(context.velvo));
        return 1;
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const double velvo = median(context.velvoMs), bare = median(context.bareMs);
    std::printf(
        "\nstart to first window (median): velvo %.1f ms, bare QApplication %.1f ms, difference %.1f ms "
        "(aim: within 300 ms)\n",
        velvo, bare, velvo - bare);
    context.server.stop();
    return 0;
}
