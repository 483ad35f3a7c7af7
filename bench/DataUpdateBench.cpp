// Applying an incremental catalogue data package of 5,000 records (half of
// them replacing rows of the catalogue, half new) to the catalogue,
// through the whole road: download from the stand-in, unpacking, parsing and
// the upsert. Beside the time, the counter max_main_stall_ms is the longest
// the main thread went without serving its event loop meanwhile (goal: below
// 16 ms). BM_ApplyOnWorker times the unpack-parse-upsert step alone.
//
// The catalogue: VELVO_BENCH_CATALOGUE, or one generated at VELVO_BENCH_FONTS
// fonts (50,000 unless told); the rows replaced and the tag of the new ones
// are taken from it, and the row count after each update is checked.

#include "BenchSupport.h"
#include "Platform/Json/Json.h"
#include "Platform/Paths/KXPaths.h"
#include "ServiceCore/DataCore/KXBaseDBManager.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataUpdate/KXCatalogueDataUpdate.h"
#include "standin/StandinPackages.h"
#include "standin/StandinServer.h"

#include <benchmark/benchmark.h>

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
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kRecords = 5000;
constexpr double kStallGoalMs = 16;

QString g_catalogue;
QByteArray g_package;
ScopedStandin* g_standin = nullptr;
double g_idleStall = 0;
qint64 g_newRows = 0;  // rows the package adds

// Font ids of the catalogue: every step-th row's, n of them.
QList<qint64> existingIds(int n) {
    SqliteDatabase db;
    if (!db.open(g_catalogue, SqliteDatabase::Mode::ReadOnly)) bench::fail(db.lastError());
    SqliteStatement stmt = db.prepare(QStringLiteral("SELECT fontid FROM fp_fonts"));
    QList<qint64> all;
    while (stmt.isValid() && stmt.step() == SqliteStatement::Step::Row) all << stmt.int64Value(0);
    QList<qint64> ids;
    const qsizetype step = std::max<qsizetype>(1, all.size() / n);
    for (qsizetype i = 0; i < all.size() && ids.size() < n; i += step) ids << all[i];
    return ids;
}

QVariantList packageRecords() {
    const QList<qint64> replaced = existingIds(kRecords / 2);
    const QString tags = ',' + bench::choices().narrowTag + ',' + bench::choices().commonTags.value(0) + ',';
    QVariantList records;
    g_newRows = kRecords - replaced.size();
    for (int i = 0; i < kRecords; ++i) {
        // Half replace existing rows, half add new ones.
        const qint64 fontid =
            i % 2 && i / 2 < replaced.size() ? replaced[i / 2] : bench::choices().maxFontId + 1 + i;
        records.append(
            QVariantMap{{"fontid", fontid},
                        {"fontname", QStringLiteral("更新字体 %1").arg(fontid)},
                        {"image", QStringLiteral("http://127.0.0.1/img/%1.png").arg(fontid)},
                        {"night_image", QStringLiteral("http://127.0.0.1/img/%1_n.png").arg(fontid)},
                        {"download_url", QStringLiteral("http://127.0.0.1/f/%1.zip").arg(fontid)},
                        {"time", 1700000000},
                        {"heat", fontid % 997},
                        {"ps_name", QStringLiteral("Update-%1").arg(fontid)},
                        {"font_weight", 400},
                        {"type", 1},
                        {"language", ",1,"},
                        {"tags", tags},
                        {"codeid", 1},
                        {"default_sort", 0},
                        {"sort_name", QStringLiteral("family-%1").arg(fontid / 4)},
                        {"is_show", 1},
                        {"is_install", 1},
                        {"has_info", 0}});
    }
    return records;
}

// Every update leaves the catalogue's rows and the package's new ones.
void checkRows() {
    const qint64 rows = bench::countIn(g_catalogue, QStringLiteral("SELECT count(*) FROM fp_fonts"));
    if (rows != bench::choices().rows + g_newRows)
        bench::fail(QStringLiteral("after the update the catalogue holds %1 rows, not %2")
                        .arg(rows)
                        .arg(bench::choices().rows + g_newRows));
}

void BM_ApplyThroughUpdater(benchmark::State& state) {
    KXGlobalDataBase& global = KXGlobalDataBase::sharedKXGlobalDataBase();
    const QString url = StandinPackages::publish(g_standin->server(), "data/bench.zip", g_package);
    double worstStall = 0;
    for (auto _ : state) {
        global.setPartialUpdate(true);
        global.setUpdateDataDic({{"data_version", "2"}, {"dataUrl", url}});
        QEventLoop loop;
        QElapsedTimer sinceTick;
        qint64 longest = 0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longest = std::max(longest, sinceTick.nsecsElapsed());
            sinceTick.restart();
        });
        bool ok = false;
        sinceTick.start();
        ticker.start();
        KXCatalogueDataUpdate::shared().updateAppData([&](bool applied) {
            ok = applied;
            loop.quit();
        });
        loop.exec();
        ticker.stop();
        longest = std::max(longest, sinceTick.nsecsElapsed());
        if (!ok) bench::fail("the package was not applied");
        checkRows();
        // The 1 ms tick interval itself is no stall.
        worstStall = std::max(worstStall, std::max(0.0, longest / 1e6 - 1.0));
    }
    state.counters["max_main_stall_ms"] = worstStall;
    bench::Report& report = bench::Report::instance();
    report.goal("main-thread stall while an update applies (worst)", worstStall, kStallGoalMs, "ms");
    report.paired("main-thread stall while an update applies (worst)", worstStall, "ms", "idle main thread",
                  g_idleStall);
}

void BM_ApplyOnWorker(benchmark::State& state) {
    KXBaseDBManager& db = KXBaseDBManager::shareDBManager();
    QTemporaryDir dir;
    const QString zip = dir.filePath("bench.zip");
    for (auto _ : state) {
        QFile f(zip);
        f.open(QIODevice::WriteOnly);
        f.write(g_package);
        f.close();
        QString why;
        if (!KXCatalogueDataUpdate::applyIncrementalPackage(zip, dir.filePath("work"), db, &why))
            bench::fail("the package was not applied: " + why);
    }
    checkRows();
}

// The same measure over half a second of an idle main thread: what the machine itself adds.
void BM_IdleMainThreadBaseline(benchmark::State& state) {
    double worstStall = 0;
    for (auto _ : state) {
        QEventLoop loop;
        QElapsedTimer sinceTick;
        qint64 longest = 0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longest = std::max(longest, sinceTick.nsecsElapsed());
            sinceTick.restart();
        });
        sinceTick.start();
        ticker.start();
        QTimer::singleShot(500, &loop, &QEventLoop::quit);
        loop.exec();
        worstStall = std::max(worstStall, std::max(0.0, longest / 1e6 - 1.0));
    }
    state.counters["max_main_stall_ms"] = worstStall;
    g_idleStall = worstStall;
}

BENCHMARK(BM_IdleMainThreadBaseline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ApplyThroughUpdater)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ApplyOnWorker)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir home(QDir::tempPath() + "/velvo-bench-XXXXXX");
    bench::usePrivateHome(home.path());
    QCoreApplication app(argc, argv);
    g_catalogue = KXPaths::ensureDir(KXPaths::dataDir()) + "/fonts.sqlite";
    bench::prepareCatalogue(g_catalogue);
    bench::choices(g_catalogue);
    ScopedStandin standin;
    if (!standin.isRunning()) return 1;
    g_standin = &standin;
    g_package = StandinPackages::dataPackage(packageRecords());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench::Report::instance().print();
    return 0;
}
