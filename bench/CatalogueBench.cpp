// The catalogue queries on a generated catalogue of 50,000 fonts, each beside
// the sqlite3 command-line tool reading the same rows with the same statement
// (its output thrown away): the home order with family folding, a tag filter
// and a name search. Also prints the resident memory of the 50,000 home records.
//
// Needs velvo-catalogue-gen (built beside this program, or VELVO_CATALOGUE_GEN)
// and sqlite3 on PATH.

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
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kFonts = 50000;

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

KXSqlQuery homeQuery() {
    const KXCatalogueContext& c = KXCatalogueContext::current();
    return KXSortingData::homeQuery(c.recommend(), c.cut_length(), kWebOrder);
}

QVariantMap filterTags() {
    return {{"授权", QVariantList{"101", "102", "103"}}, {"字体标签", QVariantList{"5"}}};
}

KXSqlQuery filterQuery() {
    QVariantMap tags = filterTags();
    return KXFilterData::tagsQuery(
        tags, KXCatalogueContext::current().recommendInfo().value("recommend").toString(), kWebOrder);
}

const QString kSearchText = QStringLiteral("黑");
KXSqlQuery searchQuery() {
    return {"SELECT * FROM fp_fonts WHERE fontname LIKE ?", {'%' + kSearchText + '%'}};
}

// The statement run by the command-line tool, its parameters set by .param.
void runCli(benchmark::State& state, const KXSqlQuery& query) {
    QString script;
    for (int i = 0; i < query.values.size(); ++i) {
        QString value = query.values.at(i).toString();
        value.replace('\'', "''");
        script += QStringLiteral(".param set ?%1 '%2'\n").arg(QString::number(i + 1), value);
    }
    script += query.sql + ";\n";
    for (auto _ : state) {
        QProcess cli;
        cli.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer timer;
        timer.start();
        cli.start(g_sqlite3, {g_catalogue});
        cli.write(script.toUtf8());
        cli.closeWriteChannel();
        cli.waitForFinished(-1);
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        if (cli.exitCode() != 0) state.SkipWithError("sqlite3 failed");
    }
}

size_t recordsIn(const KXFontEntryList& list) {
    size_t n = 0;
    for (const auto& e : list) n += e.count();
    return n;
}

template <typename Fn>
void runOurs(benchmark::State& state, Fn query) {
    size_t rows = 0;
    for (auto _ : state) {
        KXFontEntryList list = query();
        rows = recordsIn(list);
        state.PauseTiming();
        list = {};  // freeing is not the query's time
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
}

void BM_HomeOrder(benchmark::State& state) {
    runOurs(state, [] { return KXSortingData().homeDataWithWebOrder(kWebOrder); });
}
void BM_HomeOrder_sqlite3(benchmark::State& state) {
    runCli(state, homeQuery());
}
void BM_TagFilter(benchmark::State& state) {
    runOurs(state, [] {
        QVariantMap tags = filterTags();
        return KXFilterData().dataByTagsDictionaryWithWebOrder(tags, kWebOrder);
    });
}
void BM_TagFilter_sqlite3(benchmark::State& state) {
    runCli(state, filterQuery());
}
void BM_NameSearch(benchmark::State& state) {
    runOurs(state, [] { return KXSearchData().searchDataByKeyword(kSearchText); });
}
void BM_NameSearch_sqlite3(benchmark::State& state) {
    runCli(state, searchQuery());
}

size_t residentBytes() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    long pages = 0, resident = 0;
    if (f) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return size_t(resident) * size_t(sysconf(_SC_PAGESIZE));
}

void BM_HomeRecordsResidentMemory(benchmark::State& state) {
    for (auto _ : state) {
        malloc_trim(0);
        const size_t before = residentBytes();
        KXFontEntryList list = KXSortingData().homeDataWithWebOrder(kWebOrder);
        const size_t after = residentBytes();
        const size_t records = recordsIn(list);
        state.counters["records"] = double(records);
        state.counters["resident_MiB"] = double(after - before) / (1024.0 * 1024.0);
        state.counters["bytes_per_record"] = double(after - before) / double(records);
    }
}

BENCHMARK(BM_HomeOrder)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_HomeOrder_sqlite3)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2);
BENCHMARK(BM_TagFilter)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_TagFilter_sqlite3)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2);
BENCHMARK(BM_NameSearch)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_NameSearch_sqlite3)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2);
BENCHMARK(BM_HomeRecordsResidentMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

bool makeCatalogue() {
    QString generator = qEnvironmentVariable("VELVO_CATALOGUE_GEN");
    if (generator.isEmpty())
        generator = QCoreApplication::applicationDirPath() + "/../tools/velvo-catalogue-gen";
    g_catalogue = KXPaths::ensureDir(KXPaths::dataDir()) + "/fonts.sqlite";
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
