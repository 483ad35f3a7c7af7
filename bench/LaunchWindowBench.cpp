// Start to the launch window: the time from starting the velvo program
// (offscreen, against the stand-in, with a settled HOME) until its first
// window, the launch page, has been painted, beside the same for a bare
// QApplication showing an empty window. Not the catalogue list: the main
// window opens after the launch page's stay. The two programs start in turn,
// alternating which goes first; the figures are medians and the ratio is the
// median of the pairs' ratios.

#include "BenchSupport.h"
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
const QByteArray kShownLine = "first window shown";

// The bare program: prints once its empty window was painted, then quits.
class BareWindow : public QWidget {
  protected:
    void paintEvent(QPaintEvent*) override {
        if (m_done) return;
        m_done = true;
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

struct Context {
    StandinServer server;
    QTemporaryDir home{QDir::tempPath() + "/velvo-bench-XXXXXX"};
    QProcessEnvironment env;
    QString velvo;
    QString self;
};
Context* g;

// The milliseconds from starting program until it printed the shown line, or -1.
double timeToFirstWindow(const QString& program, const QStringList& arguments) {
    return bench::timeUntilOutput(program, arguments, g->env, kShownLine, 20000);
}

double launchWindowMs() {
    const double ms = timeToFirstWindow(g->velvo, {});
    if (ms < 0) bench::fail("velvo did not show its launch window");
    return ms;
}

double bareWindowMs() {
    const double ms = timeToFirstWindow(g->self, {kBareFlag});
    if (ms < 0) bench::fail("the bare program did not show its window");
    return ms;
}

// Each iteration one pair: velvo and the bare program, the first of them alternating.
void BM_LaunchWindowBesideBareWindow(benchmark::State& state) {
    std::vector<double> velvo, bare, ratios;
    for (auto _ : state) {
        const bool velvoFirst = velvo.size() % 2 == 0;
        const double b0 = velvoFirst ? 0 : bareWindowMs();
        const double v = launchWindowMs();
        const double b = velvoFirst ? bareWindowMs() : b0;
        velvo.push_back(v);
        bare.push_back(b);
        ratios.push_back(v / b);
        state.SetIterationTime(v / 1000);
    }
    state.counters["velvo_ms"] = bench::median(velvo);
    state.counters["bare_ms"] = bench::median(bare);
    state.counters["ratio"] = bench::median(ratios);
    bench::Report::instance().paired("start to the launch window painted (medians of the pairs)",
                                     bench::median(velvo), "ms", "bare QApplication window",
                                     bench::median(bare), bench::median(ratios));
}
BENCHMARK(BM_LaunchWindowBesideBareWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(11);

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], kBareFlag) == 0) return runBareWindow(argc, argv);

    QCoreApplication app(argc, argv);
    Context context;
    g = &context;
    if (!context.home.isValid() || !context.server.start())
        bench::fail("cannot prepare the stand-in or a private HOME");
    const QString root = context.home.path();
    QProcessEnvironment env = bench::privateHome(root);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("VELVO_SERVICE_BASE_URL", context.server.baseUrl());
    env.insert("VELVO_ANNOUNCE_FIRST_WINDOW", "1");
    context.env = env;
    context.velvo = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("../velvo");
    context.self = QCoreApplication::applicationFilePath();

    // A settled HOME, as on every start but the very first.
    if (timeToFirstWindow(context.velvo, {}) < 0) bench::fail("velvo did not start: " + context.velvo);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    bench::Report::instance().print();
    context.server.stop();
    return 0;
}
