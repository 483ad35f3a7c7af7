// The catalogue on a generated catalogue of 50,000 fonts, each run paired with
// the floor: the sqlite3 command-line tool reading every row of fp_fonts
// ("SELECT * FROM fp_fonts", output thrown away), run right before it.
//
// - home order with family folding, tag filter and name search, warm (a
//   process that has read before) and cold (the first query of a fresh
//   process: this program started again with --cold=<query>, reading on a
//   thread of its own as the program does);
// - heap of exactly 50,000 records, and of a second list over the same rows;
// - a main-thread look-up while home queries run on another thread;
// - a tag click to the rows handed to the list, and the longest main-thread
//   stall meanwhile;
// - freeing a replaced list on the main thread against handing it off.
//
// Figures are medians of the pairs; ratio = ours / floor of the same pair.
// Needs velvo-catalogue-gen (built beside this program, or VELVO_CATALOGUE_GEN)
// and sqlite3 on PATH. VELVO_BENCH_CATALOGUE names a ready catalogue to copy.

#include "Home/HomeData/KXCatalogueSql.h"
#include "Home/HomeData/KXFilterData.h"
#include "Home/HomeData/KXSearchData.h"
#include "Home/HomeData/KXSortingData.h"
#include "Platform/Paths/KXPaths.h"
#include "ServiceCore/DataCore/KXBaseDBManager.h"
#include "ServiceCore/DataCore/KXCatalogueContext.h"
#include "ServiceCore/DataCore/KXCatalogueMemoryContext.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

constexpr int kFonts = 50000;
constexpr int kPairs = 7;

QString g_catalogue;
QString g_sqlite3;
const QString kWebOrder = [] {
    QString order;
    for (int id = 101; id < 5000; id += 97) order += QString::number(id) + ',';
    return order;
}();

void setUpContext() {
    auto context = std::make_shared<KXCatalogueMemoryContext>();
    QStringList recommend;
    for (int id = 7; id < kFonts; id += 250) recommend << QString::number(id);
    context->setRecommendation(recommend.join(','), recommend.mid(0, 20).join(','), "40");
    context->setRecommendInfo({{"recommend", recommend.join(',')}});
    KXCatalogueContext::setCurrent(context);
    KXGlobalDataBase::sharedKXGlobalDataBase().setFamilyFontState(true);
}

QVariantMap filterTags() {
    return {{"授权", QVariantList{"101", "102", "103"}}, {"字体标签", QVariantList{"5"}}};
}
const QString kSearchText = QStringLiteral("黑");

size_t recordsIn(const KXFontEntryList& list) {
    size_t n = 0;
    for (const auto& e : list) n += e.count();
    return n;
}

// The queries, as the program runs them; each returns its number of records.
size_t runQuery(const QString& what) {
    if (what == "home") return recordsIn(KXSortingData().homeDataWithWebOrder(kWebOrder));
    if (what == "filter") {
        QVariantMap tags = filterTags();
        return recordsIn(KXFilterData().dataByTagsDictionaryWithWebOrder(tags, kWebOrder));
    }
    if (what == "search") return recordsIn(KXSearchData().searchDataByKeyword(kSearchText));
    return 0;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The floor: the command-line tool reads every row of fp_fonts. Seconds.
double floorOnce() {
    QProcess cli;
    cli.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    cli.start(g_sqlite3, {g_catalogue, "SELECT * FROM fp_fonts"});
    cli.waitForFinished(-1);
    return timer.nsecsElapsed() / 1e9;
}

// The first query of a fresh process: this program with --cold. Seconds, or
// -1; *faults: the pages the query touched for the first time.
double coldOnce(const QString& what, double* faults) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {"--cold=" + what});
    child.waitForFinished(-1);
    bool ok = false;
    const QString out = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
    const double ms = out.section(' ', 0, 0).toDouble(&ok);
    *faults = out.section(' ', 4, 4).toDouble();
    return ok && child.exitCode() == 0 ? ms / 1000 : -1;
}

void reportPairs(benchmark::State& state, const std::vector<double>& ours, const std::vector<double>& floors,
                 double target) {
    std::vector<double> ratios;
    for (size_t i = 0; i < ours.size(); ++i) ratios.push_back(ours[i] / floors[i]);
    state.SetIterationTime(median(ours));
    state.counters["ours_ms"] = median(ours) * 1000;
    state.counters["floor_ms"] = median(floors) * 1000;
    state.counters["ratio"] = median(ratios);
    state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
    state.counters["target_ratio"] = target;
}

void pairedWarm(benchmark::State& state, const QString& what, double target) {
    for (auto _ : state) {
        std::vector<double> ours, floors;
        size_t rows = 0;
        runQuery(what);  // the process has read before
        for (int i = 0; i < kPairs; ++i) {
            floors.push_back(floorOnce());
            QElapsedTimer timer;
            timer.start();
            rows = runQuery(what);
            ours.push_back(timer.nsecsElapsed() / 1e9);
        }
        reportPairs(state, ours, floors, target);
        state.counters["rows"] = double(rows);
    }
}

void pairedCold(benchmark::State& state, const QString& what, double target) {
    for (auto _ : state) {
        std::vector<double> ours, floors, faults;
        for (int i = 0; i < kPairs; ++i) {
            floors.push_back(floorOnce());
            double pageFaults = 0;
            const double t = coldOnce(what, &pageFaults);
            faults.push_back(pageFaults);
            if (t < 0) {
                state.SkipWithError("cold run failed");
                return;
            }
            ours.push_back(t);
        }
        reportPairs(state, ours, floors, target);
        // Fresh pages are what a cold query mostly waits for on a virtual machine.
        state.counters["page_faults"] = median(faults);
    }
}

void BM_HomeOrder_Warm(benchmark::State& s) {
    pairedWarm(s, "home", 1.5);
}
void BM_HomeOrder_Cold(benchmark::State& s) {
    pairedCold(s, "home", 1.5);
}
void BM_TagFilter_Warm(benchmark::State& s) {
    pairedWarm(s, "filter", 0.3);
}
void BM_TagFilter_Cold(benchmark::State& s) {
    pairedCold(s, "filter", 0.3);
}
void BM_NameSearch_Warm(benchmark::State& s) {
    pairedWarm(s, "search", 0.3);
}
void BM_NameSearch_Cold(benchmark::State& s) {
    pairedCold(s, "search", 0.3);
}

// Every row, in the home order: exactly the catalogue's 50,000 records. Read
// through a manager of a copy of the catalogue that nothing has read yet, so
// the rows it keeps for later lists are counted with the first list.
KXFontEntryList allRecords() {
    static KXBaseDBManager& fresh = []() -> KXBaseDBManager& {
        const QString copy = QFileInfo(g_catalogue).absolutePath() + "/memory-bench.sqlite";
        QFile::remove(copy);
        QFile::copy(g_catalogue, copy);
        return KXBaseDBManager::managerForPath(copy);
    }();
    KXSqlQuery query{QStringLiteral("SELECT %1 FROM fp_fonts").arg(KXCatalogueSql::recordColumns()), {}};
    query.order = KXSqlQuery::Order::ListedFirst;
    query.orderList = kWebOrder;
    return fresh.homeBaseDataArrayBySqlStr(query);
}

size_t heapInUse() {
    malloc_trim(0);
    return mallinfo2().uordblks;
}

void BM_Memory_50000Records(benchmark::State& state) {
    for (auto _ : state) {
        const size_t before = heapInUse();
        KXFontEntryList first = allRecords();
        const size_t afterFirst = heapInUse();
        KXFontEntryList second = allRecords();
        const size_t afterSecond = heapInUse();
        state.counters["records"] = double(recordsIn(first));
        state.counters["heap_MB"] = double(afterFirst - before) / 1e6;
        state.counters["bytes_per_record"] = double(afterFirst - before) / double(recordsIn(first));
        state.counters["second_list_MB"] = double(afterSecond - afterFirst) / 1e6;
        state.counters["target_MB"] = 30;
        state.counters["target_second_MB"] = 2;
        state.counters["sizeof_record"] = double(sizeof(KXFontBaseModel));
    }
}

// Main-thread look-ups (a font's marks) while home queries run on another thread.
void BM_LookupDuringHomeQuery(benchmark::State& state) {
    for (auto _ : state) {
        std::atomic<bool> stop{false};
        std::atomic<int> homeRuns{0};
        std::thread home([&] {
            while (!stop) {
                KXSortingData().homeDataWithWebOrder(kWebOrder);
                ++homeRuns;
            }
        });
        std::vector<double> latencies;
        QElapsedTimer total;
        total.start();
        int id = 1;
        while (homeRuns < 3 && total.elapsed() < 60000) {
            QElapsedTimer timer;
            timer.start();
            benchmark::DoNotOptimize(KXBaseDBManager::shareDBManager().marketingInfoByFontid(id));
            latencies.push_back(timer.nsecsElapsed() / 1e6);
            id = id * 7919 % kFonts + 1;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        stop = true;
        home.join();
        state.SetIterationTime(median(latencies) / 1000);
        state.counters["lookups"] = double(latencies.size());
        state.counters["median_ms"] = median(latencies);
        state.counters["max_ms"] = *std::max_element(latencies.begin(), latencies.end());
        state.counters["target_ms"] = 5;
    }
}

// A tag click: from the call to the rows on the main thread, with a 1 ms timer
// on the main thread to find its longest stall.
void BM_TagClickToRows(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<double> elapsed;
        double worstStall = 0;
        for (int i = 0; i < kPairs; ++i) {
            QEventLoop loop;
            QElapsedTimer sinceTick;
            sinceTick.start();
            double stall = 0;
            QTimer ticker;
            ticker.setInterval(1);
            QObject::connect(&ticker, &QTimer::timeout, [&] {
                stall = std::max(stall, sinceTick.nsecsElapsed() / 1e6);
                sinceTick.restart();
            });
            ticker.start();
            QElapsedTimer timer;
            QTimer::singleShot(5, [&] {
                sinceTick.restart();
                timer.start();
                QVariantMap tags = filterTags();
                KXFilterData().dataByTagsDictionary(tags, [&](KXFontEntryList list) {
                    elapsed.push_back(timer.nsecsElapsed() / 1e6);
                    releaseFontEntryListInBackground(std::move(list));
                    loop.quit();
                });
            });
            loop.exec();
            worstStall = std::max(worstStall, stall);
        }
        state.SetIterationTime(median(elapsed) / 1000);
        state.counters["median_ms"] = median(elapsed);
        state.counters["max_ms"] = *std::max_element(elapsed.begin(), elapsed.end());
        state.counters["worst_main_stall_ms"] = worstStall;
        state.counters["target_ms"] = 100;
        state.counters["target_stall_ms"] = 16;
    }
}

// Freeing the 50,000-record list where it is replaced, against handing it off.
void BM_ReleaseReplacedList(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<double> inPlace, handedOff;
        for (int i = 0; i < kPairs; ++i) {
            KXFontEntryList a = allRecords();
            QElapsedTimer timer;
            timer.start();
            a = {};
            inPlace.push_back(timer.nsecsElapsed() / 1e6);
            KXFontEntryList b = allRecords();
            timer.restart();
            releaseFontEntryListInBackground(std::move(b));
            handedOff.push_back(timer.nsecsElapsed() / 1e6);
        }
        state.SetIterationTime(median(handedOff) / 1000);
        state.counters["free_on_main_ms"] = median(inPlace);
        state.counters["handed_off_ms"] = median(handedOff);
    }
}

BENCHMARK(BM_HomeOrder_Warm)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_HomeOrder_Cold)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_TagFilter_Warm)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_TagFilter_Cold)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_NameSearch_Warm)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_NameSearch_Cold)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_Memory_50000Records)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LookupDuringHomeQuery)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_TagClickToRows)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_ReleaseReplacedList)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

bool makeCatalogue() {
    g_catalogue = KXPaths::ensureDir(KXPaths::dataDir()) + "/fonts.sqlite";
    const QString ready = qEnvironmentVariable("VELVO_BENCH_CATALOGUE");
    if (!ready.isEmpty()) return QFile::copy(ready, g_catalogue);
    QString generator = qEnvironmentVariable("VELVO_CATALOGUE_GEN");
    if (generator.isEmpty())
        generator = QCoreApplication::applicationDirPath() + "/../tools/velvo-catalogue-gen";
    QProcess gen;
    gen.start(generator, {"--out", g_catalogue, "--count", QString::number(kFonts), "--fonts",
                          "/usr/share/fonts/truetype"});
    if (!gen.waitForFinished(-1) || gen.exitCode() != 0) {
        std::fprintf(stderr, "cannot run %s\n", qPrintable(generator));
        return false;
    }
    return QFileInfo(g_catalogue).size() > 0;
}

}  // namespace

int main(int argc, char** argv) {
    // A cold run: the environment is the parent's; one query, its time in ms.
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (!arg.startsWith("--cold=")) continue;
        QCoreApplication app(argc, argv);
        setUpContext();
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        QElapsedTimer timer;
        timer.start();
        // On a thread of its own, as the program reads (a thread's own heap).
        size_t rows = 0;
        std::thread reader([&] { rows = runQuery(QString::fromUtf8(arg.mid(7))); });
        reader.join();
        const double ms = timer.nsecsElapsed() / 1e6;
        getrusage(RUSAGE_SELF, &after);
        std::printf("%.3f ms %zu rows %ld page-faults\n", ms, rows, after.ru_minflt - before.ru_minflt);
        return rows > 0 ? 0 : 1;
    }

    QTemporaryDir home(QDir::tempPath() + "/velvo-bench-XXXXXX");
    for (const char* var : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const QByteArray path = (home.path() + "/" + var).toUtf8();
        QDir().mkpath(QString::fromUtf8(path));
        setenv(var, path.constData(), 1);
    }
    QCoreApplication app(argc, argv);
    g_sqlite3 = QStandardPaths::findExecutable("sqlite3");
    if (g_sqlite3.isEmpty() || !makeCatalogue()) return 1;
    setUpContext();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
