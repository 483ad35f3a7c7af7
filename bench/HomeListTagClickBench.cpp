// The catalogue list offscreen: from a tag choice to its rows painted, and the longest stall of the main
// thread meanwhile (measured by a 1 ms timer's largest gap), beside the raw
// time of the same query on the calling thread. Goals: rows within 100 ms,
// no stall above 16 ms.
//
// The machine is shared: the raw read alone moved between 75 and 170 ms from
// one minute to the next. Compare the list path with the raw read only where
// both ran in the same iterations (BM_TagClickBesideRawRead), never across
// separate benchmarks.
//
// Without a tag the list is the whole catalogue. The first clear after start
// (after one tag click) is timed on its own in several fresh processes, the
// verdict their median; in the runs below it is one clear among the others
// and counts in the worst.
//
// The catalogue: VELVO_BENCH_CATALOGUE, or one generated at VELVO_BENCH_FONTS
// fonts (50,000 unless told). The tag is one about one font in fifteen of that
// catalogue carries (VELVO_BENCH_TAG_SHARE sets another share, 0.01 for one
// in a hundred); both answers are checked against it.

#include "BenchSupport.h"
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
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

constexpr double kGoalMs = 100;
constexpr double kStallGoalMs = 16;

KXHomeListView* g_view = nullptr;
QImage* g_canvas = nullptr;
double g_firstClearMs = -1;  // the first tag clear after start

// Tag choices the user clicks through in turn.
QVariantMap tagChoice(int i) {
    // Both choices have rows, so every answer replaces the shown array.
    const QString tag = i % 2 == 0 ? bench::choices().narrowTag : QString();
    if (tag.isEmpty()) return {};
    return {{KXFilterData::kFontTagsGroup, QVariantList{tag}}};
}

double tagClickThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The records of each choice's answer, counted by plain SQL: the shown fonts
// carrying the tag, or with no tag every shown font (the program's default
// settings: no traditional-script fonts).
qint64 expectedRecords(int choice, const QString& catalogue) {
    const QString shown = QStringLiteral("ifnull(codeid, 0) NOT IN (2, 3)");
    if (choice % 2)
        return bench::countIn(catalogue, "SELECT count(*) FROM fp_fonts WHERE is_show = 1 AND " + shown);
    return bench::countIn(
        catalogue, "SELECT count(*) FROM fp_fonts WHERE is_show = 1 AND " + shown + " AND instr(tags, ?) > 0",
        {',' + bench::choices().narrowTag + ','});
}

// The user's lists the list is shown under: the recommendation of the
// catalogue's choices, families folded.
void useListContext() {
    auto context = std::make_shared<KXCatalogueMemoryContext>();
    const QStringList recommend = bench::choices().recommendation.split(',', Qt::SkipEmptyParts);
    context->setRecommendation(recommend.join(','), recommend.mid(0, 20).join(','), "40");
    context->setRecommendInfo({{"recommend", recommend.join(',')}});
    KXCatalogueContext::setCurrent(context);
    KXGlobalDataBase::sharedKXGlobalDataBase().setFamilyFontState(true);
}

// The fonts of a choice, ids and order, as the file gives them to the same
// statement read in one (see useListContext; no web-activated lists).
QString expectedOrder(int choice, const QString& catalogue) {
    QVariantMap tags = tagChoice(choice);
    const QString recommend = bench::choices().recommendation.split(',', Qt::SkipEmptyParts).join(',');
    return bench::orderDigest(
        bench::readInOne(catalogue, KXFilterData::tagsQuery(tags, recommend, QString())));
}

// Clicks a choice and waits for its rows; false when none arrived in 10 s.
bool tagClickAndWait(int choice) {
    const void* before = g_view->dataArray().data();
    QElapsedTimer clock;
    clock.start();
    g_view->filterWithTags(tagChoice(choice));
    while (g_view->dataArray().data() == before && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return g_view->dataArray().data() != before;
}

// The main thread's own CPU time from a click to its rows painted (the
// waiting for the answer costs none): what the click holds the main thread
// for, whatever the load. Negative when no rows arrived.
double clickMainThreadCpuMs(int choice) {
    const double before = tagClickThreadCpuMs();
    if (!tagClickAndWait(choice)) return -1;
    g_view->listTableView()->viewport()->render(g_canvas);
    return tagClickThreadCpuMs() - before;
}

void BM_TagClickToRowsPainted(benchmark::State& state) {
    std::vector<double> stalls;
    double worstStall = 0, worstStallCpu = 0;
    std::vector<double> byChoice[2];  // the tag, the whole catalogue
    std::vector<double> clickCpu;     // the main thread's CPU time per click, to rows painted
    double totalRows = 0;
    int i = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        QElapsedTimer sinceTick;
        double stall = 0;
        double stallCpu = 0;  // the main thread's own CPU time within that stall
        double cpuAtTick = tagClickThreadCpuMs();
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(1);
        auto tick = [&] {
            const double gap = sinceTick.nsecsElapsed() / 1e6;
            const double cpu = tagClickThreadCpuMs();
            if (gap > stall) {
                stall = gap;
                stallCpu = cpu - cpuAtTick;
            }
            cpuAtTick = cpu;
            sinceTick.restart();
        };
        QObject::connect(&ticker, &QTimer::timeout, tick);
        clock.start();
        sinceTick.start();
        ticker.start();
        const int choice = i++ % 2;
        const double cpuBefore = tagClickThreadCpuMs();
        if (!tagClickAndWait(choice)) bench::fail("no rows arrived for a tag click");
        // The step that applies the rows is a stall too.
        tick();
        g_view->listTableView()->viewport()->render(g_canvas);
        const double ms = clock.nsecsElapsed() / 1e6;
        clickCpu.push_back(tagClickThreadCpuMs() - cpuBefore);
        ticker.stop();
        state.SetIterationTime(ms / 1e3);
        stalls.push_back(stall);
        if (stall >= worstStall) {
            worstStall = stall;
            worstStallCpu = stallCpu;
        }
        if (choice == 1 && g_firstClearMs < 0) g_firstClearMs = ms;
        byChoice[choice].push_back(ms);
        totalRows += double(g_view->dataArray().size());
    }
    // Wall time: on a busy machine a stall includes time the thread was not scheduled.
    std::sort(stalls.begin(), stalls.end());
    if (!stalls.empty()) {
        state.counters["median_stall_ms"] = stalls[stalls.size() / 2];
        state.counters["worst_stall_ms"] = stalls.back();
        // Work the main thread did in it; the rest it waited to be scheduled.
        state.counters["worst_stall_cpu_ms"] = worstStallCpu;
        // The whole click on the main thread (the 1 ms ticker's own work included).
        state.counters["click_cpu_median_ms"] = bench::median(clickCpu);
        state.counters["click_cpu_worst_ms"] = bench::maxOf(clickCpu);
    }
    state.counters["rows"] = totalRows / double(std::max<int64_t>(1, state.iterations()));
    // The two choices differ by a factor of three: a mean alone hides which one moved.
    state.counters["tag_median_ms"] = bench::median(byChoice[0]);
    state.counters["all_median_ms"] = bench::median(byChoice[1]);
    state.counters["all_worst_ms"] = bench::maxOf(byChoice[1]);
    bench::Report& report = bench::Report::instance();
    report.goal("tag click to rows painted (median)", bench::median(byChoice[0]), kGoalMs, "ms");
    report.goal("tag click to rows painted (worst)", bench::maxOf(byChoice[0]), kGoalMs, "ms");
    report.note(QStringLiteral("first tag clear of this process: %1 ms").arg(g_firstClearMs, 0, 'f', 1));
    report.goal("tag cleared to every row painted (median)", bench::median(byChoice[1]), kGoalMs, "ms");
    report.goal("tag cleared to every row painted (worst, the first included)", bench::maxOf(byChoice[1]),
                kGoalMs, "ms");
    report.goal("main-thread stall during the clicks (worst)", worstStall, kStallGoalMs, "ms");
    report.goal("main-thread CPU time of a click to its rows painted (worst)", bench::maxOf(clickCpu),
                kStallGoalMs, "ms");
}
BENCHMARK(BM_TagClickToRowsPainted)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(40);

// The list path and the raw read of the same choices in the same iterations,
// in alternating order, so both see the same load: per choice the median of
// each, and the median and worst of the list path's excess over the raw read
// of the whole catalogue. The iteration time is the list path's pair. Here
// a pair of clicks follows raw reads, not clicks as in
// BM_TagClickToRowsPainted, which stays the one the goal is read from.
void BM_TagClickBesideRawRead(benchmark::State& state) {
    std::vector<double> click[2], raw[2], allExcess;
    int iteration = 0;
    for (auto _ : state) {
        double clickMs[2] = {0, 0};
        double rawMs[2] = {0, 0};
        for (int turn = 0; turn < 2; ++turn) {
            const bool clickTurn = (turn + iteration) % 2 == 0;
            for (int choice = 0; choice < 2; ++choice) {
                QElapsedTimer clock;
                clock.start();
                if (clickTurn) {
                    if (!tagClickAndWait(choice)) bench::fail("no rows arrived for a tag click");
                    g_view->listTableView()->viewport()->render(g_canvas);
                    clickMs[choice] = clock.nsecsElapsed() / 1e6;
                } else {
                    QVariantMap tags = tagChoice(choice);
                    KXFontEntryList rows = KXFilterData().dataByTagsDictionaryWithWebOrder(tags, QString());
                    benchmark::DoNotOptimize(rows.data());
                    rawMs[choice] = clock.nsecsElapsed() / 1e6;
                }
            }
        }
        ++iteration;
        for (int choice = 0; choice < 2; ++choice) {
            click[choice].push_back(clickMs[choice]);
            raw[choice].push_back(rawMs[choice]);
        }
        allExcess.push_back(clickMs[1] - rawMs[1]);
        state.SetIterationTime((clickMs[0] + clickMs[1]) / 2e3);
    }
    state.counters["click_tag_ms"] = bench::median(click[0]);
    state.counters["click_all_ms"] = bench::median(click[1]);
    state.counters["raw_tag_ms"] = bench::median(raw[0]);
    state.counters["raw_all_ms"] = bench::median(raw[1]);
    state.counters["all_excess_median_ms"] = bench::median(allExcess);
    state.counters["all_excess_worst_ms"] = bench::maxOf(allExcess);
    std::vector<double> ratios;
    for (size_t k = 0; k < click[0].size(); ++k) ratios.push_back(click[0][k] / raw[0][k]);
    bench::Report::instance().paired("tag click beside the raw read (medians of the pairs)",
                                     bench::median(click[0]), "ms", "raw read", bench::median(raw[0]),
                                     bench::median(ratios));
}
BENCHMARK(BM_TagClickBesideRawRead)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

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

// The list as the program shows it at start, on the catalogue of this
// process's data home; returns once its first answer is painted.
struct ListAtStart {
    KXHomeListView view;
    QImage canvas;

    ListAtStart() {
        useListContext();
        view.resize(1000, 700);
        view.show();
        view.setTabTypeNum(1);
        canvas = QImage(view.listTableView()->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        g_view = &view;
        g_canvas = &canvas;
        // The first catalogue answer and Qt's one-time start are not a tag click.
        QElapsedTimer warm;
        warm.start();
        while (view.dataArray().empty() && warm.elapsed() < 30000) QCoreApplication::processEvents();
        view.listTableView()->viewport()->render(&canvas);
        // Nor is the window's own first paint, nor the answers the start asked
        // for (preview images, the list's own settings): a user clicks a tag
        // on a window already painted. Without this the first click of a
        // process paid for the window's first frame (4-5 ms of main-thread
        // time in that frame alone).
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 500) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
};

// A fresh process: the tag clicked, then cleared; prints the clear's time
// to every row painted, and its rows, as JSON.
int runFirstClear() {
    ListAtStart list;
    const double clickCpu = clickMainThreadCpuMs(0);
    if (clickCpu < 0) bench::fail("no rows arrived for the tag click");
    QElapsedTimer clock;
    clock.start();
    const double clearCpuBefore = tagClickThreadCpuMs();
    if (!tagClickAndWait(1)) bench::fail("no rows arrived for the tag clear");
    g_view->listTableView()->viewport()->render(g_canvas);
    const double ms = clock.nsecsElapsed() / 1e6;
    const double clearCpu = tagClickThreadCpuMs() - clearCpuBefore;
    qint64 records = 0;
    for (const auto& entry : g_view->dataArray()) records += qint64(entry.count());
    bench::printChildResult({{"ms", ms},
                             {"records", records},
                             {"order", bench::orderDigest(g_view->dataArray())},
                             {"click_cpu_ms", clickCpu},
                             {"clear_cpu_ms", clearCpu}});
    return 0;
}

// The first clear after start, each in a fresh process (the program started
// again with --first-clear): min, median and max against the goal.
void firstClearInFreshProcesses(const QString& catalogue) {
    constexpr int kProcesses = 7;
    std::vector<double> times;
    std::vector<double> clickCpu, clearCpu;  // the main thread's CPU time in the first click, first clear
    const qint64 expected = expectedRecords(1, catalogue);
    useListContext();
    const QString order = expectedOrder(1, catalogue);
    for (int i = 0; i < kProcesses; ++i) {
        const QVariantMap out = bench::runChild({"--first-clear"}).result;
        if (out.value("records").toLongLong() != expected)
            bench::fail(QStringLiteral("the first clear showed %1 records, the catalogue holds %2")
                            .arg(out.value("records").toLongLong())
                            .arg(expected));
        if (out.value("order").toString() != order)
            bench::fail(
                QStringLiteral("the first clear showed the fonts in another order than the file gives"));
        times.push_back(out.value("ms").toDouble());
        clickCpu.push_back(out.value("click_cpu_ms").toDouble());
        clearCpu.push_back(out.value("clear_cpu_ms").toDouble());
    }
    bench::Report& report = bench::Report::instance();
    report.note(QStringLiteral("first tag clear after start, %1 fresh processes: %2")
                    .arg(kProcesses)
                    .arg(bench::spread(times)));
    report.goal("first tag clear after start to every row painted (median of fresh processes)",
                bench::median(times), kGoalMs, "ms");
    report.note(QStringLiteral("main-thread CPU time of the first tag click / first clear, fresh processes: "
                               "%1 / %2")
                    .arg(bench::spread(clickCpu), bench::spread(clearCpu)));
    report.goal("main-thread CPU time of a process's first tag click (worst of fresh processes)",
                bench::maxOf(clickCpu), kStallGoalMs, "ms");
    report.goal("main-thread CPU time of a process's first clear (worst of fresh processes)",
                bench::maxOf(clearCpu), kStallGoalMs, "ms");
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // A child run: the environment (data home, choices) is the parent's.
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]) == "--first-clear") {
            QApplication app(argc, argv);
            return runFirstClear();
        }
    QTemporaryDir home(QDir::tempPath() + "/velvo-bench-XXXXXX");
    bench::usePrivateHome(home.path());
    QApplication app(argc, argv);
    const QString catalogue = KXPaths::ensureDir(KXPaths::dataDir()) + "/fonts.sqlite";
    bench::prepareCatalogue(catalogue);
    bench::choices(catalogue);
    std::printf("catalogue: %lld rows; tag %s; %s\n", bench::choices().rows,
                qPrintable(bench::choices().narrowTag), qPrintable(bench::machineLoad()));
    // Before this process reads the catalogue, so each child is the first reader after a copy.
    firstClearInFreshProcesses(catalogue);

    ListAtStart list;
    // The tag's answer is checked now; the whole catalogue's once the clicks
    // have run, so that the first clear after start is the list's own.
    auto checkChoice = [&](int choice) {
        QVariantMap tags = tagChoice(choice);
        qint64 records = 0;
        for (const auto& entry : KXFilterData().dataByTagsDictionaryWithWebOrder(tags, QString()))
            records += qint64(entry.count());
        const qint64 expected = expectedRecords(choice, catalogue);
        if (records == 0 || records != expected)
            bench::fail(QStringLiteral("tag choice %1 answered %2 records, the catalogue holds %3")
                            .arg(choice)
                            .arg(records)
                            .arg(expected));
        // And what the list shows after a click on it: the file's fonts in the file's order.
        if (!tagClickAndWait(1 - choice) || !tagClickAndWait(choice))
            bench::fail(QStringLiteral("no rows arrived for tag choice %1").arg(choice));
        if (bench::orderDigest(g_view->dataArray()) != expectedOrder(choice, catalogue))
            bench::fail(QStringLiteral("tag choice %1 shows its fonts in another order than the file gives")
                            .arg(choice));
    };
    checkChoice(0);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    checkChoice(1);
    bench::Report::instance().print();
    return 0;
}
