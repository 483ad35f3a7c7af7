// The search page on a generated catalogue of 50,000 fonts, offscreen: each
// keystroke to its suggestion rows painted, and the longest stall of the main
// thread meanwhile (a 1 ms timer's largest gap), beside the raw suggestion
// query on the calling thread. Two kinds of typing: a word the keyword table
// knows, and digits, which only font names hold (a scan of every name).
// Goal: rows within 50 ms of a keystroke.

#include "Home/HomeData/KXSearchQueries.h"
#include "Home/Search/KXHomeSearchView.h"
#include "Platform/Paths/KXPaths.h"
#include "ServiceCore/DataCore/KXCatalogueContext.h"
#include "ServiceCore/DataCore/KXCatalogueMemoryContext.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "Widgets/HomeList/THSearchField.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kFonts = 50000;

KXHomeSearchView* g_page = nullptr;
QImage* g_canvas = nullptr;

// One text per argument. Each iteration first types the text before it (not
// timed), so the timed keystroke is always a change the page must answer.
const QStringList kTyping = {"青", "青柳", "青柳黑", "青柳黑体", "1", "12", "123", "1234"};

QString before(int arg) {
    const QString& text = kTyping[arg];
    return text.size() > 1 ? text.chopped(1) : QStringLiteral("x");
}

// Types text and waits until the page has shown its rows; false on a timeout.
bool typeAndWait(const QString& text, const QElapsedTimer& clock) {
    const quint64 shown = g_page->reloadCount();
    g_page->customStrTF()->setText(text);
    g_page->controlTextDidChange();
    while (g_page->reloadCount() == shown && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return g_page->reloadCount() != shown;
}

void BM_KeystrokeToRowsPainted(benchmark::State& state) {
    const int arg = int(state.range(0));
    state.SetLabel(kTyping[arg].toStdString());
    std::vector<double> stalls;
    double rows = 0;
    for (auto _ : state) {
        QElapsedTimer reset;
        reset.start();
        typeAndWait(before(arg), reset);
        QElapsedTimer clock;
        QElapsedTimer sinceTick;
        double stall = 0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            stall = std::max(stall, sinceTick.nsecsElapsed() / 1e6);
            sinceTick.restart();
        });
        clock.start();
        sinceTick.start();
        ticker.start();
        if (!typeAndWait(kTyping[arg], clock)) {
            state.SkipWithError("no rows arrived");
            break;
        }
        stall = std::max(stall, sinceTick.nsecsElapsed() / 1e6);
        g_page->listTableView()->viewport()->render(g_canvas);
        const double ms = clock.nsecsElapsed() / 1e6;
        ticker.stop();
        state.SetIterationTime(ms / 1e3);
        stalls.push_back(stall);
        rows += double(g_page->groupArray().size());
    }
    std::sort(stalls.begin(), stalls.end());
    if (!stalls.empty()) {
        state.counters["median_stall_ms"] = stalls[stalls.size() / 2];
        state.counters["worst_stall_ms"] = stalls.back();
    }
    state.counters["rows"] = rows / double(std::max<int64_t>(1, state.iterations()));
}
BENCHMARK(BM_KeystrokeToRowsPainted)
    ->DenseRange(0, 7)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20);

void BM_RawSuggestionQuery(benchmark::State& state) {
    const int arg = int(state.range(0));
    state.SetLabel(kTyping[arg].toStdString());
    for (auto _ : state) {
        KXFontEntryList rows = KXSearchQueries::suggestions(kTyping[arg]);
        benchmark::DoNotOptimize(rows.data());
        state.PauseTiming();
        rows = {};
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RawSuggestionQuery)
    ->DenseRange(0, 7)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);

bool makeCatalogue() {
    QString generator = qEnvironmentVariable("VELVO_CATALOGUE_GEN");
    if (generator.isEmpty())
        generator = QCoreApplication::applicationDirPath() + "/../tools/velvo-catalogue-gen";
    const QString catalogue = KXPaths::ensureDir(KXPaths::dataDir()) + "/fonts.sqlite";
    QProcess gen;
    gen.start(generator, {"--out", catalogue, "--count", QString::number(kFonts), "--fonts",
                          "/usr/share/fonts/truetype"});
    if (!gen.waitForFinished(-1) || gen.exitCode() != 0) {
        std::fprintf(stderr, "cannot run %s\n", qPrintable(generator));
        return false;
    }
    return QFileInfo(catalogue).size() > 0;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QTemporaryDir home(QDir::tempPath() + "/velvo-bench-XXXXXX");
    for (const char* var : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const QByteArray path = (home.path() + "/" + var).toUtf8();
        QDir().mkpath(QString::fromUtf8(path));
        setenv(var, path.constData(), 1);
    }
    QApplication app(argc, argv);
    if (!makeCatalogue()) return 1;
    KXCatalogueContext::setCurrent(std::make_shared<KXCatalogueMemoryContext>());

    KXHomeSearchView page;
    page.resize(310, 640);
    page.show();
    QImage canvas(page.listTableView()->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    g_page = &page;
    g_canvas = &canvas;
    // Qt's one-time start and the first opening of the catalogue are not a keystroke.
    KXSearchQueries::suggestions(QStringLiteral("x"));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
