// The table with the program's real font rows: 50,000 catalogue records drawn
// by KXHomeListTableCellView, preview images from a local cache folder (1,000
// distinct files, decoded off the main thread), on the offscreen platform.
// Prints the time of a reload, the average and worst time to scroll one page
// and paint it, and the number of row views alive. Goals: reload within 5 ms,
// every page within 8 ms, row views bounded by the rows on screen.

#include "BenchSupport.h"
#include "Home/HomeListView/KXHomeListTableCellView.h"
#include "Platform/UI/ImageLoader/ImageLoader.h"
#include "Platform/UI/TableView/TableView.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "UserCenter/KXUserCenterConfig.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

// Rows i and i + 1000 share a preview file, so each file serves 50 rows. Rows that share one lie
// 110,000 px apart and never meet on one page.
constexpr int kRows = 50000;
constexpr int kPreviews = 1000;
constexpr int kRowHeight = 110;
constexpr QSize kTableSize(800, 640);

// Needs the QApplication to exist, since it draws text with the application's font. The order of
// the returned URLs matters: entry i names preview-i.png, and main picks the entry for a row by i
// % kPreviews.
QStringList writePreviews(const QString& dir) {
    QStringList urls;
    for (int i = 0; i < kPreviews; ++i) {
        QImage image(420, 62, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised memory, so the background must be cleared before the
        // text is drawn.
        image.fill(Qt::transparent);
        QPainter p(&image);
        QFont f = p.font();
        f.setPixelSize(44);
        p.setFont(f);
        p.drawText(image.rect(), Qt::AlignVCenter, QString("永和九年 %1").arg(i));
        p.end();
        const QString path = QString("%1/preview-%2.png").arg(dir).arg(i);
        image.save(path);
        urls << QUrl::fromLocalFile(path).toString();
    }
    return urls;
}

// The table holds a plain pointer to this source and asks it for rows as they are needed, so the
// records must stay in place while the table lives.
struct Catalogue : TableViewDataSource {
    std::vector<KXFontBaseModelPtr> records;
    int numberOfRowsInTableView(TableView*) override { return int(records.size()); }
    double heightOfRow(TableView*, int) override { return kRowHeight; }
    QWidget* viewForRow(TableView* table, int row) override {
        // The identifier lets the table hand back a view that showed another row before, so
        // setModel has to replace everything the earlier record put there.
        auto* view = table->makeViewWithIdentifier<KXHomeListTableCellView>("fontRow");
        view->setModel(records[size_t(row)]);
        return view;
    }
};

// Filled while the benchmarks run and read by main afterwards. pageMs takes the pages of both the
// scrolling and the jumping benchmark, 2,000 and 500 in a full run, so its average and worst cover
// both.
struct Stats {
    std::vector<double> reloadMs;
    std::vector<double> pageMs;
    std::vector<double>
        pageCpuMs;  // the main thread's own CPU time: tells work from waiting on a busy machine
    int maxAlive = 0;
};

// Counts the calling thread alone, so previews decoded on other threads add nothing. 1 s and
// 500,000,000 ns give 1500 ms.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Benchmark functions receive only their state, so these carry the rest. Both pointers refer to
// locals of main and must be set before the benchmarks run.
TableView* table;
QImage* canvas;
Stats stats;

// Moves the table, paints it synchronously into the canvas and returns the wall time of those two
// steps. The CPU clock is read just outside the timer, so on an idle machine its figure can
// slightly exceed the wall time.
double paintPageAt(int offset) {
    QElapsedTimer timer;
    const double cpu = threadCpuMs();
    timer.start();
    table->setContentOffset(offset);
    table->viewport()->render(canvas);
    const double ms = timer.nsecsElapsed() / 1e6;
    stats.pageCpuMs.push_back(threadCpuMs() - cpu);
    stats.maxAlive = std::max(stats.maxAlive, table->numberOfLiveViews());
    QCoreApplication::processEvents();  // decoded previews arrive, outside the measure
    return ms;
}

// Keeps its own times because the report needs the worst reload as well as the average. Main has
// already done the first reload, which makes the row views, so these reloads start with views at
// hand.
void BM_Reload(benchmark::State& state) {
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        table->reloadData();
        stats.reloadMs.push_back(timer.nsecsElapsed() / 1e6);
    }
}
BENCHMARK(BM_Reload)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_ScrollOnePageAndPaint(benchmark::State& state) {
    const int page = table->viewport()->height();
    const int last = table->contentHeight() - page;
    int offset = 0;
    for (auto _ : state) {
        // Returns to the top when another full page would pass the end. With 640 px pages and
        // 5,500,000 px of content, 2,000 steps end at 1,280,000 px, near row 11,636, so a full run
        // meets new rows throughout.
        offset = offset + page > last ? 0 : offset + page;
        stats.pageMs.push_back(paintPageAt(offset));
    }
}
BENCHMARK(BM_ScrollOnePageAndPaint)->Unit(benchmark::kMillisecond)->Iterations(2000);

void BM_JumpAndPaint(benchmark::State& state) {
    // A fixed seed gives the same jumps on every run, which keeps results comparable. The
    // remainder below needs content taller than the viewport, or it would divide by zero.
    std::srand(7);
    const int last = table->contentHeight() - table->viewport()->height();
    for (auto _ : state) stats.pageMs.push_back(paintPageAt(std::rand() % last));
}
BENCHMARK(BM_JumpAndPaint)->Unit(benchmark::kMillisecond)->Iterations(500);

}  // namespace

int main(int argc, char** argv) {
    // The environment must be set before QApplication is built, because Qt picks its platform
    // then. The final 0 keeps a platform already chosen by the caller, while the 1 on the lines
    // below replaces the user's own folders with temporary ones.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QTemporaryDir home(QDir::tempPath() + "/velvo-bench-XXXXXX");
    setenv("HOME", home.path().toUtf8().constData(), 1);
    setenv("XDG_CACHE_HOME", (home.path() + "/.cache").toUtf8().constData(), 1);
    setenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8().constData(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8().constData(), 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    KXThemeManager::themeManager().setIsNight(true);
    // As at start-up; VELVO_BENCH_CACHE_IMAGES=n keeps n decoded previews instead (to compare).
    const int cached = qEnvironmentVariableIntValue("VELVO_BENCH_CACHE_IMAGES");
    // Unset, zero or unreadable gives the default of 100 images and 20 MB. A 420x62 preview at 4
    // bytes a pixel takes 104,160 bytes, so 100 of them need about 10.4 MB and the count is the
    // limit reached first.
    ImageLoader::sharedLoader().setCacheLimits(cached > 0 ? cached : 100,
                                               cached > 0 ? qint64(cached) * 512 * 1024 : 20 * 1024 * 1024);
    QDir().mkpath(home.path() + "/previews");
    const QStringList previews = writePreviews(home.path() + "/previews");
    // Ids are row + 1, so these match rows 2, 29, 299 and 2999.
    KXUserCenterConfig::sharedKXUserCenterConfig().setWebActiveFontList({"3", "30", "300", "3000"});

    // Declared before the table so that it is destroyed after it.
    Catalogue source;
    source.records.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        auto m = std::make_shared<KXFontBaseModel>();
        m->fontid = i + 1;
        m->fontname = QString("字体家族 %1 常规").arg(i);
        m->image = previews[i % kPreviews];
        // The same file for both themes, so the theme does not change which images are loaded.
        m->night_image = m->image;
        m->cellHeight = kRowHeight / 3.5;
        m->rowHeight = kRowHeight;
        m->is_like = 1;
        m->is_install = 1;
        m->has_info = 1;
        // The differing divisors mix the row variants within a page, and the whole pattern repeats
        // every 396 rows. Row 0 is recommended, 3D and has codeid 3, but no marketing code.
        m->isRecommend = i % 11 == 0;
        static const char* codes[] = {"", "vip", "m3", "m5", "vip,m3", ""};
        m->marketing = codes[i % 6];
        m->codeid = i % 4 == 0 ? 3 : 0;
        m->is_3d = i % 9 == 0;
        source.records.push_back(std::move(m));
    }

    TableView view;
    view.resize(kTableSize);
    view.setDataSource(&source);
    view.show();
    // Made once, at the viewport's size, so no page time includes allocating a canvas.
    QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    table = &view;
    canvas = &image;

    // Qt's one-time start (font database, style and image caches) is not the table's cost.
    {
        KXHomeListTableCellView warm;
        warm.resize(kTableSize.width(), kRowHeight);
        warm.setModel(source.records[0]);
        warm.show();
        QImage scratch(warm.size(), QImage::Format_ARGB32_Premultiplied);
        warm.render(&scratch);
    }
    // A row under the pointer asks the service for its praise count. In the
    // program the transport (its threads, TLS and the keychain read of the
    // token) started long before the list; start it here too, once.
    {
        KXHTTPBUSINESS service;
        bool answered = false;
        service.getFontPriseInfoWithFontid(
            {"1"}, [&](const QVariantMap&) { answered = true; },
            [&](const KXHTTPError&) { answered = true; });
        QElapsedTimer waited;
        waited.start();
        // Either callback ends the wait. Without an answer the benchmark goes on after about 10
        // seconds.
        while (!answered && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    // The first reload and paint are timed apart and stay out of the statistics, as they include
    // making the row views.
    QElapsedTimer first;
    first.start();
    view.reloadData();
    const double firstReloadMs = first.nsecsElapsed() / 1e6;
    first.restart();
    view.viewport()->render(&image);
    const double firstPaintMs = first.nsecsElapsed() / 1e6;
    QCoreApplication::processEvents();

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // A benchmark filter can leave a list empty; these helpers then give 0.
    auto average = [](const std::vector<double>& v) {
        double sum = 0;
        for (double x : v) sum += x;
        return v.empty() ? 0 : sum / double(v.size());
    };
    auto worst = [](const std::vector<double>& v) {
        return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
    };
    // Takes a copy because sorting the original would break the pairing of pageMs with pageCpuMs.
    // For 2,500 pages and 0.99 it picks index 2475.
    auto percentile = [](std::vector<double> v, double p) {
        if (v.empty()) return 0.0;
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
    };
    // Full rows plus one cut off at each edge: 640 / 110 gives 5, so 7.
    const int fit = view.viewport()->height() / kRowHeight + 2;
    std::printf("\n%d font rows of %d px, viewport %dx%d, %d preview files\n", kRows, kRowHeight,
                view.viewport()->width(), view.viewport()->height(), kPreviews);
    std::printf(
        "reload: first %.3f ms (makes the row views, first paint %.3f ms), then average %.3f ms, worst %.3f "
        "ms\n",
        firstReloadMs, firstPaintMs, average(stats.reloadMs), worst(stats.reloadMs));
    std::printf(
        "scroll one page and paint: average %.3f ms, 99%% under %.3f ms, worst %.3f ms over %zu pages\n",
        average(stats.pageMs), percentile(stats.pageMs, 0.99), worst(stats.pageMs), stats.pageMs.size());
    int slow = 0;
    for (size_t i = 0; i < stats.pageMs.size(); ++i) {
        // The increment runs for each page over 8 ms, so slow counts them all while only the first
        // eight are printed.
        if (stats.pageMs[i] > 8.0 && slow++ < 8)
            std::printf("  slow page %zu: %.3f ms (main thread busy %.3f ms of it)\n", i, stats.pageMs[i],
                        stats.pageCpuMs[i]);
    }
    std::printf("pages over 8 ms: %d; main-thread CPU per page: average %.3f ms, worst %.3f ms\n", slow,
                average(stats.pageCpuMs), worst(stats.pageCpuMs));
    std::printf("row views alive: now %d, at most %d (rows meeting the screen: %d)\n",
                view.numberOfLiveViews(), stats.maxAlive, fit);
    bench::Report& report = bench::Report::instance();
    report.goal("reload (average)", average(stats.reloadMs), 5, "ms");
    report.goal("scroll one page and paint (worst)", worst(stats.pageMs), 8, "ms");
    report.goal("row views alive (most)", stats.maxAlive, fit, "views");
    report.print();
    return 0;
}
