// The catalogue list on a generated catalogue of 50,000 fonts, offscreen:
// from a tag choice to its rows painted, and the longest stall of the main
// thread meanwhile (measured by a 1 ms timer's largest gap), beside the raw
// time of the same query on the calling thread. Goals: rows within 100 ms,
// no stall above 16 ms.

#include "Home/HomeData/KXFilterData.h"
#include "Home/HomeListView/KXHomeListView.h"
#include "Platform/Paths/KXPaths.h"
#include "ServiceCore/DataCore/KXCatalogueContext.h"
#include "ServiceCore/DataCore/KXCatalogueMemoryContext.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXThemeManager.h"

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

KXHomeListView* g_view = nullptr;
QImage* g_canvas = nullptr;

// Tag choices the user clicks through in turn.
QVariantMap tagChoice(int i) {
    // Both choices have rows, so every answer replaces the shown array.
    const QString tag = i % 2 == 0 ? QStringLiteral("5") : QString();
    if (tag.isEmpty()) return {};
    return {{KXFilterData::kFontTagsGroup, QVariantList{tag}}};
}

void BM_TagClickToRowsPainted(benchmark::State& state) {
    std::vector<double> stalls;
    double totalRows = 0;
    int i = 0;
    for (auto _ : state) {
        const void* before = g_view->dataArray().data();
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
        g_view->filterWithTags(tagChoice(i++));
        while (g_view->dataArray().data() == before && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (g_view->dataArray().data() == before) {
            state.SkipWithError("no rows arrived");
            break;
        }
        // The step that applies the rows is a stall too.
        stall = std::max(stall, sinceTick.nsecsElapsed() / 1e6);
        g_view->listTableView()->viewport()->render(g_canvas);
        const double ms = clock.nsecsElapsed() / 1e6;
        ticker.stop();
        state.SetIterationTime(ms / 1e3);
        stalls.push_back(stall);
        totalRows += double(g_view->dataArray().size());
    }
    // Wall time: on a busy machine a stall includes time the thread was not scheduled.
    std::sort(stalls.begin(), stalls.end());
    if (!stalls.empty()) {
        state.counters["median_stall_ms"] = stalls[stalls.size() / 2];
        state.counters["worst_stall_ms"] = stalls.back();
    }
    state.counters["rows"] = totalRows / double(std::max<int64_t>(1, state.iterations()));
}
BENCHMARK(BM_TagClickToRowsPainted)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(40);

// The main thread's share: applying an answer already computed, and painting it.
void BM_ApplyRowsAndPaint(benchmark::State& state) {
    KXFontEntryList answers[2];
    for (int k = 0; k < 2; ++k) {
        QVariantMap tags = tagChoice(k);
        answers[k] = KXFilterData().dataByTagsDictionaryWithWebOrder(tags, QString());
    }
    int i = 0;
    for (auto _ : state) {
        KXFontEntryList rows = answers[i++ % 2];
        QElapsedTimer clock;
        clock.start();
        g_view->setDataArray(std::move(rows));
        const double applied = clock.nsecsElapsed() / 1e6;
        g_view->listTableView()->viewport()->render(g_canvas);
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        state.counters["apply_ms"] = applied;
    }
}
BENCHMARK(BM_ApplyRowsAndPaint)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(40);

void BM_RawTagQuery(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        QVariantMap tags = tagChoice(i++);
        KXFontEntryList rows = KXFilterData().dataByTagsDictionaryWithWebOrder(tags, QString());
        benchmark::DoNotOptimize(rows.data());
        state.PauseTiming();
        rows = {};
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RawTagQuery)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);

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
    auto context = std::make_shared<KXCatalogueMemoryContext>();
    QStringList recommend;
    for (int id = 7; id < kFonts; id += 250) recommend << QString::number(id);
    context->setRecommendation(recommend.join(','), recommend.mid(0, 20).join(','), "40");
    context->setRecommendInfo({{"recommend", recommend.join(',')}});
    KXCatalogueContext::setCurrent(context);
    KXGlobalDataBase::sharedKXGlobalDataBase().setFamilyFontState(true);

    KXHomeListView view;
    view.resize(1000, 700);
    view.show();
    view.setTabTypeNum(1);
    QImage canvas(view.listTableView()->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    g_view = &view;
    g_canvas = &canvas;
    // The first catalogue answer and Qt's one-time start are not a tag click.
    QElapsedTimer warm;
    warm.start();
    while (view.dataArray().empty() && warm.elapsed() < 30000) QCoreApplication::processEvents();
    view.listTableView()->viewport()->render(&canvas);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
