// The catalogue's queries, each paired with the floor: the plain C program
// beside this one reading every row of fp_fonts into memory. Both sides are
// timed the same way, in process, from the first touch of the catalogue to
// the rows in memory; the pairs alternate which runs first; figures are
// medians, ratio = ours / floor of the same pair.
//
// - home order with family folding, tag filter, name search and every row in
//   the home order, warm (a process that has read before) and cold (the first
//   query of a fresh process: this program started again with --cold=<query>,
//   reading on a thread of its own as the program does); cold pairs also
//   carry both whole processes, start to exit;
// - growth: cold per-record time on the catalogue against its first quarter
//   (the first quarter of its rows in the order of its key, fontid), beside
//   the floor's on both, in three rounds; the run fails when a round is over;
// - resident memory of every record, in a fresh process that reads as the
//   program does (on a pool thread, the answer handed to the main thread, no
//   trimming of freed memory), and of a second list;
// - a main-thread look-up while home queries run on another thread;
// - a tag click to the rows handed to the list, and the longest main-thread
//   stall meanwhile;
// - freeing a replaced list on the main thread against handing it off.
//
// The catalogue: VELVO_BENCH_CATALOGUE, or one generated at VELVO_BENCH_FONTS
// fonts (50,000 unless told). Tags and words come from that catalogue; every
// answer's record count is checked against the catalogue by plain SQL, and an
// empty or wrong answer ends the run with an error.

#include "BenchSupport.h"
#include "Home/HomeData/KXCatalogueSql.h"
#include "Home/HomeData/KXFilterData.h"
#include "Home/HomeData/KXSearchData.h"
#include "Home/HomeData/KXSortingData.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Paths/KXPaths.h"
#include "ServiceCore/DataCore/KXBaseDBManager.h"
#include "ServiceCore/DataCore/KXCatalogueContext.h"
#include "ServiceCore/DataCore/KXCatalogueMemoryContext.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>

namespace {

constexpr int kPairs = 7;
// A fresh process's time per record swings by a quarter at a load of 4 (fresh
// memory costs unevenly on a virtual machine): a round's growth is the median
// of this many pairs, so that one swing does not decide it.
constexpr int kGrowthPairs = 11;
constexpr double kMemoryGoalMBPer50000 = 25;
constexpr double kGrowthGoal = 1.2;
constexpr double kAllRowsColdGoal = 1.0;

QString g_catalogue;
QString g_quarterHome;  // XDG_DATA_HOME of a catalogue of the first quarter of the rows
QString g_quarter;

const bench::CatalogueChoices& choices() {
    return bench::choices();
}

void setUpContext() {
    auto context = std::make_shared<KXCatalogueMemoryContext>();
    QStringList recommend = choices().recommendation.split(',', Qt::SkipEmptyParts);
    context->setRecommendation(recommend.join(','), recommend.mid(0, 20).join(','), "40");
    context->setRecommendInfo({{"recommend", recommend.join(',')}});
    KXCatalogueContext::setCurrent(context);
    KXGlobalDataBase::sharedKXGlobalDataBase().setFamilyFontState(true);
}

QVariantMap filterTags() {
    return {{"授权", QVariant(choices().commonTags)},
            {KXFilterData::kFontTagsGroup, QVariantList{choices().narrowTag}}};
}

size_t recordsIn(const KXFontEntryList& list) {
    size_t n = 0;
    for (const auto& e : list) n += e.count();
    return n;
}

// Every record, in the home order.
KXFontEntryList allRecords() {
    KXSqlQuery query{QStringLiteral("SELECT %1 FROM fp_fonts").arg(KXCatalogueSql::recordColumns()), {}};
    query.order = KXSqlQuery::Order::ListedFirst;
    query.orderList = choices().webOrder;
    return KXBaseDBManager::shareDBManager().homeBaseDataArrayBySqlStr(query);
}

// The queries, as the program runs them; each returns its number of records.
size_t runQuery(const QString& what) {
    const QString order = choices().webOrder;
    if (what == "home") return recordsIn(KXSortingData().homeDataWithWebOrder(order));
    if (what == "filter") {
        QVariantMap tags = filterTags();
        return recordsIn(KXFilterData().dataByTagsDictionaryWithWebOrder(tags, order));
    }
    if (what == "search") return recordsIn(KXSearchData().searchDataByKeyword(choices().nameCharacter));
    if (what == "all") return recordsIn(allRecords());
    bench::fail("no query " + what);
}

// What each query must answer on catalogue, counted by plain SQL (the
// program's default settings: no traditional-script fonts).
qint64 expectedRecords(const QString& what, const QString& catalogue) {
    const QString shown = QStringLiteral("ifnull(codeid, 0) NOT IN (2, 3)");
    if (what == "home") return bench::countIn(catalogue, "SELECT count(*) FROM fp_fonts WHERE " + shown);
    if (what == "all") return bench::countIn(catalogue, "SELECT count(*) FROM fp_fonts");
    if (what == "search")
        return bench::countIn(catalogue, "SELECT count(*) FROM fp_fonts WHERE fontname LIKE ?",
                              {'%' + choices().nameCharacter + '%'});
    QStringList any;
    QVariantList values;
    for (const QString& tag : choices().commonTags) {
        any << "instr(tags, ?) > 0";
        values << ',' + tag + ',';
    }
    values << ',' + choices().narrowTag + ',';
    return bench::countIn(catalogue,
                          "SELECT count(*) FROM fp_fonts WHERE is_show = 1 AND " + shown + " AND (" +
                              any.join(" OR ") + ") AND instr(tags, ?) > 0",
                          values);
}

void checkRecords(const QString& what, qint64 records, const QString& catalogue) {
    const qint64 expected = expectedRecords(what, catalogue);
    if (records <= 0 || records != expected)
        bench::fail(QStringLiteral("%1 answered %2 records, the catalogue holds %3")
                        .arg(what)
                        .arg(records)
                        .arg(expected));
}

qint64 residentKB() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    return statm.readAll().split(' ').value(1).toLongLong() * (sysconf(_SC_PAGESIZE) / 1024);
}

// ---- cold runs: a fresh process per query -----------------------------------

struct ColdRun {
    double ms = 0;         // in process, the query alone
    double processMs = 0;  // the whole process, start to exit
    double pageFaults = 0;
    qint64 records = 0;
};

ColdRun coldOnce(const QString& what, const QString& dataHome = {}) {
    QProcessEnvironment env;
    if (!dataHome.isEmpty()) {
        env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", dataHome);
    }
    const bench::ChildRun child = bench::runChild({"--cold=" + what}, env);
    ColdRun run;
    run.processMs = child.processMs;
    run.ms = child.result.value("ms").toDouble();
    run.records = child.result.value("records").toLongLong();
    run.pageFaults = child.result.value("page_faults").toDouble();
    return run;
}

// One run of each side of a pair, the order alternating with the pair's number.
template <typename Ours>
void pair(int i, std::vector<double>& ours, std::vector<double>& floors, Ours&& runOurs,
          std::vector<double>* floorProcesses = nullptr) {
    auto floorSide = [&] {
        const bench::FloorRun run = bench::runFloor(g_catalogue);
        floors.push_back(run.ms);
        if (floorProcesses) floorProcesses->push_back(run.processMs);
    };
    if (i % 2 == 0) floorSide();
    ours.push_back(runOurs());
    if (i % 2 != 0) floorSide();
}

std::vector<double> ratios(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> r;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) r.push_back(a[i] / b[i]);
    return r;
}

void reportPairs(benchmark::State& state, const QString& name, const std::vector<double>& ours,
                 const std::vector<double>& floors, qint64 records) {
    const std::vector<double> r = ratios(ours, floors);
    state.SetIterationTime(bench::median(ours) / 1000);
    state.counters["ours_ms"] = bench::median(ours);
    state.counters["floor_ms"] = bench::median(floors);
    state.counters["ratio"] = bench::median(r);
    state.counters["ratio_max"] = bench::maxOf(r);
    state.counters["records"] = double(records);
    state.counters["us_per_record"] = bench::median(ours) * 1000 / double(records);
    bench::Report::instance().paired(name + " (medians of the pairs)", bench::median(ours), "ms", "floor",
                                     bench::median(floors), bench::median(r));
}

void pairedWarm(benchmark::State& state, const QString& what) {
    for (auto _ : state) {
        std::vector<double> ours, floors;
        qint64 records = qint64(runQuery(what));  // the process has read before
        checkRecords(what, records, g_catalogue);
        for (int i = 0; i < kPairs; ++i)
            pair(i, ours, floors, [&] {
                QElapsedTimer timer;
                timer.start();
                records = qint64(runQuery(what));
                return double(timer.nsecsElapsed()) / 1e6;
            });
        reportPairs(state, what + " warm", ours, floors, records);
    }
}

void pairedCold(benchmark::State& state, const QString& what) {
    for (auto _ : state) {
        std::vector<double> ours, floors, oursProcess, floorProcess, faults;
        qint64 records = 0;
        for (int i = 0; i < kPairs; ++i)
            pair(
                i, ours, floors,
                [&] {
                    const ColdRun run = coldOnce(what);
                    records = run.records;
                    oursProcess.push_back(run.processMs);
                    faults.push_back(run.pageFaults);
                    return run.ms;
                },
                &floorProcess);
        checkRecords(what, records, g_catalogue);
        reportPairs(state, what + " cold", ours, floors, records);
        state.counters["process_ratio"] = bench::median(ratios(oursProcess, floorProcess));
        // Fresh pages are what a cold query mostly waits for on a virtual machine.
        state.counters["page_faults"] = bench::median(faults);
        if (what == "all")
            bench::Report::instance().goal("every record cold / floor", bench::median(ratios(ours, floors)),
                                           kAllRowsColdGoal, "x");
    }
}

// Cold per-record time of the whole-catalogue lists on the catalogue against
// its first quarter (a quarter of the rows by key), in three rounds. Each
// round's pairs run the floor on both catalogues beside the program, so the
// program's growth is judged beside the floor's growth in the same round (the
// machine's caches and load grow the floor's time per row too): the figure
// against the goal is the program's growth over the floor's where the floor's
// grew, else the program's own (a floor that got faster per row excuses
// nothing, and makes no round stricter). Fails the run when any round is over
// the goal.
void BM_Growth(benchmark::State& state) {
    constexpr int kRounds = 3;
    for (auto _ : state) {
        QStringList over;
        for (int round = 1; round <= kRounds; ++round) {
            for (const QString what : {"home", "all"}) {
                std::vector<double> full, quarter, floorFull, floorQuarter;
                qint64 fullRecords = 0, quarterRecords = 0, floorFullRows = 0, floorQuarterRows = 0;
                for (int i = 0; i < kGrowthPairs; ++i) {
                    auto runFull = [&] {
                        const ColdRun run = coldOnce(what);
                        fullRecords = run.records;
                        full.push_back(run.ms * 1000 / double(run.records));
                        const bench::FloorRun floor = bench::runFloor(g_catalogue);
                        floorFullRows = floor.rows;
                        floorFull.push_back(floor.ms * 1000 / double(floor.rows));
                    };
                    auto runQuarter = [&] {
                        const ColdRun run = coldOnce(what, g_quarterHome);
                        quarterRecords = run.records;
                        quarter.push_back(run.ms * 1000 / double(run.records));
                        const bench::FloorRun floor = bench::runFloor(g_quarter);
                        floorQuarterRows = floor.rows;
                        floorQuarter.push_back(floor.ms * 1000 / double(floor.rows));
                    };
                    if (i % 2 == 0)
                        runFull(), runQuarter();
                    else
                        runQuarter(), runFull();
                }
                checkRecords(what, fullRecords, g_catalogue);
                checkRecords(what, quarterRecords, g_quarter);
                if (floorFullRows != choices().rows || floorQuarterRows != choices().rows / 4)
                    bench::fail("the floor read another number of rows than the catalogues hold");
                const double growth = bench::median(ratios(full, quarter));
                const double floorGrowth = bench::median(ratios(floorFull, floorQuarter));
                const double judged = growth / std::max(1.0, floorGrowth);
                const std::string key = (what + "_round" + QString::number(round)).toStdString();
                state.counters[key + "_growth"] = growth;
                state.counters[key + "_floor_growth"] = floorGrowth;
                bench::Report::instance().note(
                    QStringLiteral("round %1, %2 cold per record: %3 us at %4 records, %5 us at %6; growth "
                                   "%7x, the floor's %8x (%9)")
                        .arg(round)
                        .arg(what)
                        .arg(bench::median(full), 0, 'f', 2)
                        .arg(fullRecords)
                        .arg(bench::median(quarter), 0, 'f', 2)
                        .arg(quarterRecords)
                        .arg(growth, 0, 'f', 2)
                        .arg(floorGrowth, 0, 'f', 2)
                        .arg(bench::machineLoad()));
                bench::Report::instance().goal(
                    QStringLiteral(
                        "round %1, %2 per-record growth for x4 records over the floor's (at least 1)")
                        .arg(round)
                        .arg(what),
                    judged, kGrowthGoal, "x");
                if (judged > kGrowthGoal)
                    over << QStringLiteral("round %1 %2 (%3x)").arg(round).arg(what).arg(judged, 0, 'f', 2);
            }
        }
        state.SetIterationTime(1);
        if (!over.isEmpty())
            bench::fail(
                QStringLiteral("per-record growth over %1x: %2").arg(kGrowthGoal).arg(over.join(", ")));
    }
}

// Resident memory of every record, in the home order, in a fresh process;
// and what a second list over the same rows adds.
void BM_Memory_AllRecords(benchmark::State& state) {
    for (auto _ : state) {
        const QVariantMap out = bench::runChild({"--memory"}).result;
        const qint64 records = out.value("records").toLongLong();
        checkRecords("all", records, g_catalogue);
        const double residentMB = out.value("resident_kb").toDouble() * 1024 / 1e6;
        const double goalMB = kMemoryGoalMBPer50000 * double(records) / 50000;
        state.counters["records"] = double(records);
        state.counters["resident_MB"] = residentMB;
        state.counters["heap_MB"] = out.value("heap_kb").toDouble() * 1024 / 1e6;
        state.counters["bytes_per_record"] = residentMB * 1e6 / double(records);
        state.counters["second_list_resident_MB"] = out.value("second_resident_kb").toDouble() * 1024 / 1e6;
        state.counters["goal_MB"] = goalMB;
        bench::Report::instance().goal(QStringLiteral("resident memory of %1 records").arg(records),
                                       residentMB, goalMB, "MB");
    }
}

// Main-thread look-ups (a font's marks) while home queries run on another thread.
void BM_LookupDuringHomeQuery(benchmark::State& state) {
    const QStringList ids = choices().recommendation.split(',', Qt::SkipEmptyParts);
    for (auto _ : state) {
        std::atomic<bool> stop{false};
        std::atomic<int> homeRuns{0};
        std::thread home([&] {
            while (!stop) {
                KXSortingData().homeDataWithWebOrder(choices().webOrder);
                ++homeRuns;
            }
        });
        std::vector<double> latencies;
        QElapsedTimer total;
        total.start();
        for (int i = 0; homeRuns < 3 && total.elapsed() < 60000; ++i) {
            QElapsedTimer timer;
            timer.start();
            benchmark::DoNotOptimize(
                KXBaseDBManager::shareDBManager().marketingInfoByFontid(ids[i % ids.size()].toInt()));
            latencies.push_back(timer.nsecsElapsed() / 1e6);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        stop = true;
        home.join();
        state.SetIterationTime(bench::median(latencies) / 1000);
        state.counters["lookups"] = double(latencies.size());
        state.counters["median_ms"] = bench::median(latencies);
        state.counters["max_ms"] = bench::maxOf(latencies);
        bench::Report::instance().note(
            QStringLiteral("look-up during home queries: median %1 ms, worst %2 ms")
                .arg(bench::median(latencies), 0, 'f', 3)
                .arg(bench::maxOf(latencies), 0, 'f', 3));
    }
}

// A tag click: from the call to the rows on the main thread, with a 1 ms timer
// on the main thread to find its longest stall.
void BM_TagClickToRows(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<double> elapsed;
        double worstStall = 0;
        qint64 records = 0;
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
                    records = qint64(recordsIn(list));
                    releaseFontEntryListInBackground(std::move(list));
                    loop.quit();
                });
            });
            loop.exec();
            worstStall = std::max(worstStall, stall);
        }
        checkRecords("filter", records, g_catalogue);
        state.SetIterationTime(bench::median(elapsed) / 1000);
        state.counters["median_ms"] = bench::median(elapsed);
        state.counters["max_ms"] = bench::maxOf(elapsed);
        state.counters["worst_main_stall_ms"] = worstStall;
        bench::Report::instance().goal("tag click to rows (median)", bench::median(elapsed), 100, "ms");
        bench::Report::instance().goal("main-thread stall during tag clicks (worst)", worstStall, 16, "ms");
    }
}

// Freeing the list of every record where it is replaced, against handing it off.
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
        state.SetIterationTime(bench::median(handedOff) / 1000);
        state.counters["free_on_main_ms"] = bench::median(inPlace);
        state.counters["handed_off_ms"] = bench::median(handedOff);
        bench::Report::instance().paired("handing a replaced list off", bench::median(handedOff), "ms",
                                         "freeing it on the main thread", bench::median(inPlace));
    }
}

// The first quarter of the catalogue's rows in the order of its key, as the
// catalogue of another data home. However the ids run (dense, sparse, far
// above the row count), the quarter holds a quarter of the rows.
void makeQuarter(const QString& dataHome) {
    g_quarterHome = dataHome;
    g_quarter = dataHome + "/velvo/fonts.sqlite";
    QDir().mkpath(dataHome + "/velvo");
    if (!QFile::copy(g_catalogue, g_quarter)) bench::fail("cannot copy the catalogue for its quarter");
    QFile::setPermissions(g_quarter, QFile::ReadOwner | QFile::WriteOwner);
    {
        SqliteDatabase db;
        if (!db.open(g_quarter) ||
            !db.exec("DELETE FROM fp_fonts WHERE rowid NOT IN (SELECT rowid FROM fp_fonts ORDER BY fontid, "
                     "rowid LIMIT (SELECT count(*) / 4 FROM fp_fonts))") ||
            !db.exec("VACUUM"))
            bench::fail("cannot cut the catalogue to its quarter: " + db.lastError());
    }
    const qint64 rows = bench::countIn(g_quarter, "SELECT count(*) FROM fp_fonts");
    if (rows <= 0 || rows != choices().rows / 4)
        bench::fail(QStringLiteral("the quarter holds %1 rows of %2").arg(rows).arg(choices().rows));
}

// A fresh process's first query: its time, records and page faults as JSON.
int runCold(const QString& what) {
    setUpContext();
    const qint64 faultsBefore = bench::pageFaults();
    QElapsedTimer timer;
    timer.start();
    // On a thread of its own, as the program reads.
    size_t records = 0;
    std::thread reader([&] { records = runQuery(what); });
    reader.join();
    const double ms = timer.nsecsElapsed() / 1e6;
    bench::printChildResult(
        {{"ms", ms}, {"records", qint64(records)}, {"page_faults", bench::pageFaults() - faultsBefore}});
    if (records == 0) std::fprintf(stderr, "the %s query answered no records\n", qPrintable(what));
    return records > 0 ? 0 : 1;
}

// Every record read as the program reads a list: on a pool thread, the
// answer handed to the main thread.
KXFontEntryList allRecordsAsTheProgramReads() {
    std::optional<KXFontEntryList> answer;
    QEventLoop loop;
    Dispatch::async(Dispatch::Priority::Default, [&answer, &loop] {
        KXFontEntryList rows = allRecords();
        Dispatch::onMain([&answer, &loop, rows = std::move(rows)]() mutable {
            answer = std::move(rows);
            loop.quit();
        });
    });
    loop.exec();
    return std::move(*answer);
}

// A fresh process's resident memory for every record, and for a second list,
// read as the program reads them; freed memory is left as the program leaves it.
int runMemory() {
    setUpContext();
    const qint64 residentBefore = residentKB();
    const size_t heapBefore = mallinfo2().uordblks;
    KXFontEntryList first = allRecordsAsTheProgramReads();
    const qint64 residentFirst = residentKB();
    const size_t heapFirst = mallinfo2().uordblks;
    KXFontEntryList second = allRecordsAsTheProgramReads();
    const qint64 residentSecond = residentKB();
    bench::printChildResult({{"records", qint64(recordsIn(first))},
                             {"resident_kb", residentFirst - residentBefore},
                             {"heap_kb", qint64(heapFirst - heapBefore) / 1024},
                             {"second_resident_kb", residentSecond - residentFirst}});
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // A child run: the environment (data home, choices) is the parent's.
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg.startsWith("--cold=")) {
            QCoreApplication app(argc, argv);
            return runCold(QString::fromUtf8(arg.mid(7)));
        }
        if (arg == "--memory") {
            QCoreApplication app(argc, argv);
            return runMemory();
        }
    }

    QTemporaryDir home(QDir::tempPath() + "/velvo-bench-XXXXXX");
    bench::usePrivateHome(home.path());
    QCoreApplication app(argc, argv);
    g_catalogue = KXPaths::ensureDir(KXPaths::dataDir()) + "/fonts.sqlite";
    bench::prepareCatalogue(g_catalogue);
    bench::choices(g_catalogue);
    makeQuarter(home.path() + "/quarter");
    setUpContext();
    std::printf("catalogue: %lld rows; tags %s and %s; name search \"%s\"; %s\n", choices().rows,
                qPrintable(choices().commonTags.join('|')), qPrintable(choices().narrowTag),
                qPrintable(choices().nameCharacter), qPrintable(bench::machineLoad()));
    // Each query warm, then cold, paired with the floor.
    for (const auto& [name, what] : {std::pair{"HomeOrder", "home"}, std::pair{"TagFilter", "filter"},
                                     std::pair{"NameSearch", "search"}, std::pair{"AllRecords", "all"}}) {
        const QString query = QString::fromLatin1(what);
        benchmark::RegisterBenchmark((std::string("BM_") + name + "_Warm").c_str(),
                                     [query](benchmark::State& s) { pairedWarm(s, query); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1);
        benchmark::RegisterBenchmark((std::string("BM_") + name + "_Cold").c_str(),
                                     [query](benchmark::State& s) { pairedCold(s, query); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1);
    }
    // Then the rest, in this order; all but the memory figure on their own clocks.
    using Run = void (*)(benchmark::State&);
    for (const auto& [name, run] :
         {std::pair<const char*, Run>{"BM_Growth", BM_Growth},
          std::pair<const char*, Run>{"BM_Memory_AllRecords", BM_Memory_AllRecords},
          std::pair<const char*, Run>{"BM_LookupDuringHomeQuery", BM_LookupDuringHomeQuery},
          std::pair<const char*, Run>{"BM_TagClickToRows", BM_TagClickToRows},
          std::pair<const char*, Run>{"BM_ReleaseReplacedList", BM_ReleaseReplacedList}}) {
        auto* registered =
            benchmark::RegisterBenchmark(name, run)->Unit(benchmark::kMillisecond)->Iterations(1);
        if (run != BM_Memory_AllRecords) registered->UseManualTime();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench::Report::instance().print();
    return 0;
}
