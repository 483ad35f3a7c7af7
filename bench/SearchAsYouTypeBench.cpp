// The search page offscreen: each keystroke to its suggestion rows painted,
// and the longest stall of the main thread meanwhile (a 1 ms timer's largest
// gap), beside the raw suggestion query on the calling thread. Typed: the
// busiest keys of the catalogue measured (the letter found in the most names,
// a lone space, the CJK character found in the most names), and every prefix
// of one to three characters of two of its words, a keyword it holds and a
// piece of a name no keyword holds (which only a scan of every name answers).
// Each text's answer is checked against the catalogue.
// Goal: rows within 30 ms of every keystroke (median of its runs), none
// later than 60 ms, and no stall of the main thread over 16 ms. The page makes the catalogue's
// names index as it opens; the time that takes is printed, not a keystroke.
// The first keystroke after start is timed apart, each busiest key in fresh
// processes (the page opened and idle, then the key typed into the empty
// field), the verdict their median; then the same key pressed again later in
// each (another typed between), at once and a third time 0.85 s after the
// first, held to the goals of every keystroke. The
// runs below type into a warm process.
//
// The catalogue: VELVO_BENCH_CATALOGUE, or one generated at VELVO_BENCH_FONTS
// fonts (50,000 unless told).

#include "BenchSupport.h"
#include "Home/HomeData/KXCatalogueSql.h"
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
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

namespace {

constexpr double kGoalMs = 30;
constexpr double kWorstGoalMs = 60;
constexpr double kStallGoalMs = 16;

KXHomeSearchView* g_page = nullptr;
QImage* g_canvas = nullptr;
QString g_catalogue;

// The busiest single keys, then every prefix of one to three characters of the words typed.
QStringList typing() {
    QStringList texts{bench::choices().busiestLetter, QStringLiteral(" "), bench::choices().busiestCjk};
    texts.removeAll(QString());
    for (const QString& word : bench::choices().typedWords)
        for (int n = 1; n <= std::min<int>(3, int(word.size())); ++n) texts << word.left(n);
    texts.removeDuplicates();
    return texts;
}

// The text typed before a timed one (not timed), so the timed keystroke is
// always a change the page must answer.
QString before(const QString& text) {
    if (text.size() > 1) return text.chopped(1);
    return text == QLatin1String("x") ? QStringLiteral("y") : QStringLiteral("x");
}

// What a suggestion for text must hold: the keywords holding it, or when none
// does, the fonts whose name holds it. Fails the run on any other answer.
qint64 expectedSuggestions(const QString& text) {
    const QString pattern = '%' + text + '%';
    const qint64 keywords = bench::countIn(
        g_catalogue, QStringLiteral("SELECT count(*) FROM fp_keyword WHERE keyword LIKE ?"), {pattern});
    if (keywords) return keywords;
    return bench::countIn(g_catalogue, QStringLiteral("SELECT count(*) FROM fp_fonts WHERE fontname LIKE ?"),
                          {pattern});
}

// The suggestions for text, ids and order, as the same statements read from
// the file in one give them: the keywords holding it, or when none does, the
// fonts whose name holds it in table order.
QString expectedOrder(const QString& text) {
    const QString pattern = '%' + text + '%';
    KXSqlQuery keywords{QStringLiteral("SELECT * FROM fp_keyword WHERE keyword LIKE ?"), {pattern}};
    KXFontEntryList found = bench::readInOne(g_catalogue, keywords);
    if (found.empty()) {
        KXSqlQuery names{QStringLiteral("SELECT %1, rowid AS kx_row FROM fp_fonts WHERE fontname LIKE ?")
                             .arg(KXCatalogueSql::recordColumns()),
                         {pattern}};
        names.order = KXSqlQuery::Order::TableOrder;
        found = bench::readInOne(g_catalogue, names);
    }
    return bench::orderDigest(found);
}

void checkSuggestions(const QString& text) {
    const qint64 expected = expectedSuggestions(text);
    qint64 answered = 0;
    const KXFontEntryList suggested = KXSearchQueries::suggestions(text);
    for (const auto& entry : suggested) answered += qint64(entry.count());
    if (bench::orderDigest(suggested) != expectedOrder(text))
        bench::fail(QStringLiteral("suggestions for \"%1\": another order than the file gives").arg(text));
    if (answered == 0 || answered != expected)
        bench::fail(QStringLiteral("suggestions for \"%1\": %2 rows, the catalogue holds %3")
                        .arg(text)
                        .arg(answered)
                        .arg(expected));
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

// The longest gap of a 1 ms timer on the main thread since it was made.
class StallWatch {
  public:
    StallWatch() {
        m_ticker.setTimerType(Qt::PreciseTimer);
        m_ticker.setInterval(1);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_sinceTick.nsecsElapsed() / 1e6);
            m_sinceTick.restart();
        });
        m_sinceTick.start();
        m_ticker.start();
    }
    double longest() const { return std::max(m_longest, m_sinceTick.nsecsElapsed() / 1e6); }

  private:
    QTimer m_ticker;
    QElapsedTimer m_sinceTick;
    double m_longest = 0;
};

std::vector<double> g_keystrokeMedians;
double g_worstKeystroke = 0;
double g_worstStall = 0;

void keystrokeToRowsPainted(benchmark::State& state, const QString& text) {
    std::vector<double> stalls, times;
    double rows = 0;
    QString shownOrder;
    for (auto _ : state) {
        QElapsedTimer reset;
        reset.start();
        typeAndWait(before(text), reset);
        QElapsedTimer clock;
        clock.start();
        double stall = 0;
        {
            StallWatch watch;
            if (!typeAndWait(text, clock))
                bench::fail(QStringLiteral("no rows arrived for \"%1\"").arg(text));
            stall = watch.longest();
        }
        g_page->listTableView()->viewport()->render(g_canvas);
        const double ms = clock.nsecsElapsed() / 1e6;
        if (g_page->groupArray().empty())
            bench::fail(QStringLiteral("the page shows no rows for \"%1\"").arg(text));
        if (shownOrder.isEmpty()) shownOrder = bench::orderDigest(g_page->groupArray());
        state.SetIterationTime(ms / 1e3);
        times.push_back(ms);
        stalls.push_back(stall);
        rows += double(g_page->groupArray().size());
    }
    if (shownOrder != expectedOrder(text))
        bench::fail(QStringLiteral("the page shows the rows for \"%1\" in another order than the file gives")
                        .arg(text));
    state.counters["min_ms"] = *std::min_element(times.begin(), times.end());
    state.counters["median_ms"] = bench::median(times);
    state.counters["worst_ms"] = bench::maxOf(times);
    state.counters["median_stall_ms"] = bench::median(stalls);
    state.counters["worst_stall_ms"] = bench::maxOf(stalls);
    state.counters["rows"] = rows / double(std::max<int64_t>(1, state.iterations()));
    g_keystrokeMedians.push_back(bench::median(times));
    g_worstKeystroke = std::max(g_worstKeystroke, bench::maxOf(times));
    g_worstStall = std::max(g_worstStall, bench::maxOf(stalls));
    bench::Report::instance().goal(QStringLiteral("keystroke \"%1\" to rows painted (median)").arg(text),
                                   bench::median(times), kGoalMs, "ms");
}

void rawSuggestionQuery(benchmark::State& state, const QString& text) {
    for (auto _ : state) {
        KXFontEntryList rows = KXSearchQueries::suggestions(text);
        benchmark::DoNotOptimize(rows.data());
        state.PauseTiming();
        rows = {};
        state.ResumeTiming();
    }
}

// The page as it opens, idle once its names index is made (what it does
// after opening included).
void openPage(KXHomeSearchView& page) {
    page.resize(310, 640);
    page.show();
    KXSearchQueries::catalogueQueue().sync([] {});
    QCoreApplication::processEvents();
    KXSearchQueries::catalogueQueue().sync([] {});
}

// A fresh process: text typed into the page just opened; prints the time to
// its rows painted, and the rows' records, as JSON.
int runFirstKey(const QString& text) {
    KXCatalogueContext::setCurrent(std::make_shared<KXCatalogueMemoryContext>());
    KXHomeSearchView page;
    openPage(page);
    QImage canvas(page.listTableView()->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    g_page = &page;
    const qint64 faultsBefore = bench::pageFaults();
    QElapsedTimer clock;
    clock.start();
    if (!typeAndWait(text, clock)) bench::fail(QStringLiteral("no rows arrived for \"%1\"").arg(text));
    const double arrivedMs = clock.nsecsElapsed() / 1e6;
    page.listTableView()->viewport()->render(&canvas);
    const double ms = clock.nsecsElapsed() / 1e6;
    const qint64 faults = bench::pageFaults() - faultsBefore;
    qint64 records = 0;
    for (const auto& entry : page.groupArray()) records += qint64(entry.count());
    const QString order = bench::orderDigest(page.groupArray());
    QVariantMap out{{"ms", ms},
                    {"arrived_ms", arrivedMs},
                    {"records", records},
                    {"order", order},
                    {"page_faults", faults}};
    // The same key again after another, as later presses of this process: at
    // once, then a third time once what the first press set going has run.
    constexpr qint64 kThirdPressAfterMs = 850;
    for (const char* press : {"later", "third"}) {
        if (QLatin1String(press) == QLatin1String("third"))
            while (clock.elapsed() < kThirdPressAfterMs) {
                QTimer::singleShot(int(kThirdPressAfterMs - clock.elapsed()), [] {});
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            }
        QElapsedTimer again;
        again.start();
        typeAndWait(before(text), again);
        const qint64 faultsBefore = bench::pageFaults();
        again.restart();
        double stall = 0;
        {
            StallWatch watch;
            if (!typeAndWait(text, again))
                bench::fail(QStringLiteral("no rows arrived for \"%1\" again").arg(text));
            stall = watch.longest();
        }
        page.listTableView()->viewport()->render(&canvas);
        const QString at = QLatin1String(press) + QLatin1Char('_');
        out[at + "ms"] = again.nsecsElapsed() / 1e6;
        out[at + "stall_ms"] = stall;
        out[at + "page_faults"] = bench::pageFaults() - faultsBefore;
        qint64 shown = 0;
        for (const auto& entry : page.groupArray()) shown += qint64(entry.count());
        out[at + "records"] = shown;
        out[at + "order"] = bench::orderDigest(page.groupArray());
    }
    bench::printChildResult(out);
    return 0;
}

// The first keystroke after start of each busiest key, in fresh processes:
// enough of them that one process the machine's load held up does not move
// the median.
void firstKeysInFreshProcesses() {
    constexpr int kProcesses = 9;
    std::vector<double> medians;
    for (const QString& text :
         QStringList{bench::choices().busiestLetter, QStringLiteral(" "), bench::choices().busiestCjk}) {
        if (text.isEmpty()) continue;
        std::vector<double> times, arrived, faults;
        // The later presses: right after the first, and a third time 0.85 s after it.
        std::map<QString, std::vector<double>> later, laterStalls, laterFaults;
        const QStringList presses{QStringLiteral("later"), QStringLiteral("third")};
        auto pressed = [](const QString& press) {
            return press == QLatin1String("later") ? QStringLiteral("pressed again later")
                                                   : QStringLiteral("pressed a third time (0.85 s)");
        };
        const qint64 expected = expectedSuggestions(text);
        const QString order = expectedOrder(text);
        for (int i = 0; i < kProcesses; ++i) {
            const QVariantMap out = bench::runChild({"--first-key=" + text}).result;
            if (out.value("records").toLongLong() != expected)
                bench::fail(QStringLiteral("the first \"%1\" after start showed %2 records, the catalogue "
                                           "holds %3")
                                .arg(text)
                                .arg(out.value("records").toLongLong())
                                .arg(expected));
            if (out.value("order").toString() != order)
                bench::fail(
                    QStringLiteral("the first \"%1\" after start showed its rows in another order than "
                                   "the file gives")
                        .arg(text));
            for (const QString& press : presses) {
                if (out.value(press + "_records").toLongLong() != expected ||
                    out.value(press + "_order").toString() != order)
                    bench::fail(QStringLiteral("\"%1\" %2 showed other rows than the file gives")
                                    .arg(text, pressed(press)));
                later[press].push_back(out.value(press + "_ms").toDouble());
                laterStalls[press].push_back(out.value(press + "_stall_ms").toDouble());
                laterFaults[press].push_back(out.value(press + "_page_faults").toDouble());
            }
            times.push_back(out.value("ms").toDouble());
            arrived.push_back(out.value("arrived_ms").toDouble());
            faults.push_back(out.value("page_faults").toDouble());
        }
        medians.push_back(bench::median(times));
        bench::Report& report = bench::Report::instance();
        report.note(QStringLiteral("first keystroke \"%1\" after start, %2 fresh processes: %3")
                        .arg(text)
                        .arg(kProcesses)
                        .arg(bench::spread(times)));
        report.note(QStringLiteral("  of which rows arrived: median %1 ms; page faults: median %2")
                        .arg(bench::median(arrived), 0, 'f', 1)
                        .arg(bench::median(faults)));
        report.goal(QStringLiteral("first keystroke \"%1\" after start to rows painted (median)").arg(text),
                    bench::median(times), kGoalMs, "ms");
        // A user who typed the key, took it back and typed it again, at once
        // and a while later: presses like any other, held to the same goals.
        for (const QString& press : presses) {
            const QString when = pressed(press);
            report.note(QStringLiteral("the same key \"%1\" %2 in those processes: %3; %4 page "
                                       "faults (median); main-thread stall: %5")
                            .arg(text, when, bench::spread(later[press]))
                            .arg(bench::median(laterFaults[press]))
                            .arg(bench::spread(laterStalls[press])));
            report.goal(QStringLiteral("\"%1\" %2 to rows painted (median)").arg(text, when),
                        bench::median(later[press]), kGoalMs, "ms");
            report.goal(QStringLiteral("\"%1\" %2 to rows painted (worst)").arg(text, when),
                        bench::maxOf(later[press]), kWorstGoalMs, "ms");
            report.goal(QStringLiteral("main-thread stall while \"%1\" is %2 (worst)").arg(text, when),
                        bench::maxOf(laterStalls[press]), kStallGoalMs, "ms");
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // A child run: the environment (data home, choices) is the parent's.
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg.startsWith("--first-key=")) {
            QApplication app(argc, argv);
            return runFirstKey(QString::fromUtf8(arg.mid(12)));
        }
    }
    QTemporaryDir home(QDir::tempPath() + "/velvo-bench-XXXXXX");
    bench::usePrivateHome(home.path());
    QApplication app(argc, argv);
    g_catalogue = KXPaths::ensureDir(KXPaths::dataDir()) + "/fonts.sqlite";
    bench::prepareCatalogue(g_catalogue);
    bench::choices(g_catalogue);
    KXCatalogueContext::setCurrent(std::make_shared<KXCatalogueMemoryContext>());
    std::printf("%s\n", qPrintable(bench::machineLoad()));
    // The search page folds families while it is open: the rows it shows in
    // the fresh processes are checked against the file read so.
    KXGlobalDataBase::sharedKXGlobalDataBase().setFamilyFontState(true);
    firstKeysInFreshProcesses();

    KXHomeSearchView page;
    page.resize(310, 640);
    QElapsedTimer opening;
    opening.start();
    page.show();
    // The page makes the catalogue's names index as it opens, before the user types.
    KXSearchQueries::catalogueQueue().sync([] {});
    const double openingMs = opening.nsecsElapsed() / 1e6;
    QImage canvas(page.listTableView()->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    g_page = &page;
    g_canvas = &canvas;
    // Qt's one-time start is not a keystroke.
    KXSearchQueries::suggestions(QStringLiteral("x"));

    const QStringList texts = typing();
    for (const QString& text : texts) checkSuggestions(text);
    std::printf("catalogue: %lld rows; typing %s; page opened and its names index made in %.1f ms; %s\n",
                bench::choices().rows, qPrintable('"' + texts.join(QStringLiteral("\", \"")) + '"'),
                openingMs, qPrintable(bench::machineLoad()));
    for (const QString& text : texts) {
        benchmark::RegisterBenchmark(("KeystrokeToRowsPainted/\"" + text + '"').toStdString().c_str(),
                                     [text](benchmark::State& s) { keystrokeToRowsPainted(s, text); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(20);
        benchmark::RegisterBenchmark(("RawSuggestionQuery/\"" + text + '"').toStdString().c_str(),
                                     [text](benchmark::State& s) { rawSuggestionQuery(s, text); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(20);
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!g_keystrokeMedians.empty()) {
        bench::Report& report = bench::Report::instance();
        report.goal("slowest keystroke to rows painted (median of its runs)",
                    bench::maxOf(g_keystrokeMedians), kGoalMs, "ms");
        report.goal("any keystroke to rows painted (worst)", g_worstKeystroke, kWorstGoalMs, "ms");
        report.goal("main-thread stall while typing (worst)", g_worstStall, kStallGoalMs, "ms");
    }
    bench::Report::instance().print();
    return 0;
}
