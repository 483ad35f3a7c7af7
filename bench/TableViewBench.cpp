// The table under the load of the catalogue: 50,000 rows of a view with a
// label, an image and a button, on the offscreen platform. Prints the time of
// a reload, the average and worst time to scroll one page and paint it (the
// event processing of the shown window, its layout and repaint, included), the
// same with rows of varying heights, and the number of row views alive.

#include "BenchSupport.h"
#include "Platform/UI/TableView/TableView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kRows = 50000;
constexpr int kRowHeight = 64;
constexpr QSize kTableSize(800, 640);

// Drawn once and shown in every row, so the benchmarks measure the table and not the drawing of
// previews.
QPixmap previewImage() {
    QPixmap pixmap(240, 40);
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    painter.drawText(pixmap.rect(), Qt::AlignVCenter, "The quick brown fox 永和九年");
    return pixmap;
}

// Counts its own instances in constructor and destructor, which gives a figure independent of the
// one the table reports.
class RowView : public QWidget {
  public:
    RowView() {
        ++alive;
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(12, 4, 12, 4);
        title = new QLabel(this);
        title->setFixedWidth(180);
        image = new QLabel(this);
        button = new QPushButton("Activate", this);
        layout->addWidget(title);
        layout->addWidget(image, 1);
        layout->addWidget(button);
    }
    ~RowView() override { --alive; }
    static inline int alive = 0;
    QLabel* title;
    QLabel* image;
    QPushButton* button;
};

struct Catalogue : TableViewDataSource {
    QPixmap preview = previewImage();
    int numberOfRowsInTableView(TableView*) override { return kRows; }
    bool variableHeights = false;
    double heightOfRow(TableView*, int row) override {
        // Varying heights run from 48 to 96 px in steps of 12 and repeat every five rows: rows 0
        // to 4 give 48, 72, 96, 60 and 84, an average of 72.
        return variableHeights ? kRowHeight - 16 + (row * 7 % 5) * 12 : kRowHeight;
    }
    QWidget* viewForRow(TableView* table, int row) override {
        auto* view = table->makeViewWithIdentifier<RowView>("catalogueRow");
        // All three parts are set on every call, so a row looks right whatever the view held
        // before.
        view->title->setText(QString("Font family %1").arg(row));
        view->image->setPixmap(preview);
        view->button->setText(row % 3 ? "Activate" : "Activated");
        return view;
    }
};

struct Stats {
    std::vector<double> reloadMs;
    std::vector<double> pageMs;
    std::vector<double> variablePageMs;
    int maxAlive = 0;
};

// These point at objects on main's stack. The benchmark functions are registered before main runs
// but use the pointers only once main has set them.
Catalogue* catalogue;
TableView* table;
QImage* canvas;
Stats stats;

// Moves the table to the offset, paints the viewport into the canvas at once, then lets the window
// do its pending work. The count of live views is taken after the clock is read, so it costs the
// page nothing.
double paintPageAt(int offset) {
    QElapsedTimer timer;
    timer.start();
    table->setContentOffset(offset);
    table->viewport()->render(canvas);
    // The shown window's own work for the scroll (layout requests, repaint) is
    // part of a page's time.
    QCoreApplication::processEvents();
    const double ms = timer.nsecsElapsed() / 1e6;
    stats.maxAlive = std::max({stats.maxAlive, table->numberOfLiveViews(), RowView::alive});
    return ms;
}

void BM_Reload(benchmark::State& state) {
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        table->reloadData();
        // Kept one by one besides the library's own timing, because the closing report also needs
        // the worst value.
        stats.reloadMs.push_back(timer.nsecsElapsed() / 1e6);
    }
}
BENCHMARK(BM_Reload)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_ScrollOnePageAndPaint(benchmark::State& state) {
    const int page = table->viewport()->height();
    // The greatest offset that still fills the viewport.
    const int last = table->contentHeight() - page;
    int offset = 0;
    for (auto _ : state) {
        // Goes back to the top when the next page would pass the end. With 640 px pages, 2000
        // steps come to 1,280,000 px, while 50,000 rows of 64 px make 3,200,000.
        offset = offset + page > last ? 0 : offset + page;
        stats.pageMs.push_back(paintPageAt(offset));
    }
}
BENCHMARK(BM_ScrollOnePageAndPaint)->Unit(benchmark::kMillisecond)->Iterations(2000);

void BM_JumpAndPaint(benchmark::State& state) {
    // A fixed seed repeats the same jumps on every run, so results can be compared.
    std::srand(7);
    const int last = table->contentHeight() - table->viewport()->height();
    // Jumps join the same list as the page steps, so the printed page figures cover both: 2500
    // values when both benchmarks run.
    for (auto _ : state) stats.pageMs.push_back(paintPageAt(std::rand() % last));
}
BENCHMARK(BM_JumpAndPaint)->Unit(benchmark::kMillisecond)->Iterations(500);

void BM_ScrollOnePageAndPaint_VariableHeights(benchmark::State& state) {
    // The reload lets the table take up the new heights. Page and end are read after it because
    // the content height changes, and the uniform rows are restored at the end for whatever runs
    // next.
    catalogue->variableHeights = true;
    table->reloadData();
    const int page = table->viewport()->height();
    const int last = table->contentHeight() - page;
    int offset = 0;
    for (auto _ : state) {
        offset = offset + page > last ? 0 : offset + page;
        stats.variablePageMs.push_back(paintPageAt(offset));
    }
    catalogue->variableHeights = false;
    table->reloadData();
}
BENCHMARK(BM_ScrollOnePageAndPaint_VariableHeights)->Unit(benchmark::kMillisecond)->Iterations(2000);

}  // namespace

int main(int argc, char** argv) {
    // The final 0 keeps a platform the caller has already chosen.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    Catalogue source;
    TableView view;
    view.resize(kTableSize);
    view.setDataSource(&source);
    view.show();
    // Sized after show, from the viewport itself, so that render has room for exactly one page.
    QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    catalogue = &source;
    table = &view;
    canvas = &image;

    // Qt's one-time start (font database, style caches) is not the table's cost.
    {
        // The block destroys this row before the first reload, so it is not in the count of live
        // rows.
        RowView warm;
        warm.resize(kTableSize.width(), kRowHeight);
        warm.title->setText("Font family 0");
        warm.image->setPixmap(source.preview);
        warm.show();
        QImage scratch(warm.size(), QImage::Format_ARGB32_Premultiplied);
        warm.render(&scratch);
    }
    QElapsedTimer first;
    first.start();
    view.reloadData();
    const double firstReloadMs = first.nsecsElapsed() / 1e6;
    first.restart();
    view.viewport()->render(&image);
    const double firstPaintMs = first.nsecsElapsed() / 1e6;
    // Work left over from showing and loading is done here; otherwise it would be charged to the
    // first page measured.
    QCoreApplication::processEvents();

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    auto average = [](const std::vector<double>& v) {
        double sum = 0;
        for (double x : v) sum += x;
        return v.empty() ? 0 : sum / double(v.size());
    };
    auto worst = [](const std::vector<double>& v) {
        return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
    };
    // Whole rows plus one cut off at each edge: a 640 px viewport gives 640 / 64 + 2 = 12.
    const int fit = view.viewport()->height() / kRowHeight + 2;
    std::printf("\n%d rows of %d px, viewport %dx%d\n", kRows, kRowHeight, view.viewport()->width(),
                view.viewport()->height());
    auto percentile = [](std::vector<double> v, double p) {
        if (v.empty()) return 0.0;
        std::sort(v.begin(), v.end());
        // For 2500 values and 0.99 this is index 2475 of the sorted copy; the limit keeps p = 1
        // inside the list.
        return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
    };
    std::printf(
        "reload: first %.3f ms (makes the row views, first paint %.3f ms), then average %.3f ms, worst %.3f "
        "ms\n",
        firstReloadMs, firstPaintMs, average(stats.reloadMs), worst(stats.reloadMs));
    std::printf(
        "scroll one page and paint: average %.3f ms, 99%% under %.3f ms, worst %.3f ms over %zu pages\n",
        average(stats.pageMs), percentile(stats.pageMs, 0.99), worst(stats.pageMs), stats.pageMs.size());
    std::printf(
        "variable row heights, scroll one page and paint: average %.3f ms, 99%% under %.3f ms, worst %.3f "
        "ms over %zu pages\n",
        average(stats.variablePageMs), percentile(stats.variablePageMs, 0.99), worst(stats.variablePageMs),
        stats.variablePageMs.size());
    int slow = 0;
    for (size_t i = 0; i < stats.pageMs.size(); ++i) {
        // The counter goes up for every page over 8 ms, since the right side is evaluated whenever
        // the left is true, but only the first five are printed.
        if (stats.pageMs[i] > 8.0 && slow++ < 5)
            std::printf("  slow page %zu: %.3f ms\n", i, stats.pageMs[i]);
    }
    std::printf("pages over 8 ms: %d\n", slow);
    std::printf("row views alive: now %d, at most %d (rows meeting the screen: %d)\n",
                view.numberOfLiveViews(), stats.maxAlive, fit);
    std::printf("%s\n", qPrintable(bench::machineLoad()));
    return 0;
}
