// Ordinary pictures beside large decodes, through the image loader as the
// pages use it: ten addresses of one host serve a picture its decoder holds
// whole at its peak (a progressive JPEG of 4000 x 4000 noisy pixels, the
// largest kind the budget still decodes), twenty of another host a small PNG,
// all asked for at once, the large ones first. Each round times, from the
// asking, when the twentieth small picture shows; the goal is 2 s.
//   bench_PictureLanesBench [--rounds=N]

#include "BenchSupport.h"
#include "Platform/UI/ImageLoader/ImageLoader.h"
#include "standin/StandinServer.h"
#include "support/TestPictures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QUrl>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kLarge = 10;
constexpr int kSmall = 20;
constexpr double kGoalMs = 2000;

struct Shown {
    QLabel label;
    bool done = false;
    bool loaded = false;
};

// One round: the milliseconds from the asking to the twentieth small picture shown.
double round(StandinServer& server, int n) {
    ImageLoader& loader = ImageLoader::sharedLoader();
    loader.clearMemoryCache();
    loader.clearDiskCache();
    std::vector<std::unique_ptr<Shown>> large, small;
    int smallShown = 0;
    double twentieth = -1;
    QElapsedTimer clock;
    clock.start();
    auto ask = [&](std::vector<std::unique_ptr<Shown>>& into, const QString& name, const QString& host,
                   bool isSmall) {
        QUrl url(server.downloadUrl(QStringLiteral("round%1-%2").arg(n).arg(name)));
        url.setHost(host);
        auto shown = std::make_unique<Shown>();
        Shown* at = shown.get();
        loader.setImage(
            &at->label, url, {},
            [&, at, isSmall](const QPixmap&, ImageLoader::Result result) {
                at->done = true;
                at->loaded = result == ImageLoader::Result::Loaded;
                if (isSmall && ++smallShown == kSmall) twentieth = double(clock.nsecsElapsed()) / 1e6;
            },
            false, QSize(80, 60));
        into.push_back(std::move(shown));
    };
    for (int i = 0; i < kLarge; ++i) ask(large, QStringLiteral("large-%1.jpg").arg(i), "127.0.0.1", false);
    for (int i = 0; i < kSmall; ++i) ask(small, QStringLiteral("small-%1.png").arg(i), "localhost", true);
    auto allDone = [](const std::vector<std::unique_ptr<Shown>>& v) {
        return std::all_of(v.begin(), v.end(), [](const auto& s) { return s->done; });
    };
    QElapsedTimer limit;
    limit.start();
    while (!(allDone(small) && allDone(large)) && limit.elapsed() < 180000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!allDone(small) || !allDone(large))
        bench::fail(QStringLiteral("round %1 did not end in 3 minutes").arg(n));
    for (const auto& s : small)
        if (!s->loaded) bench::fail(QStringLiteral("a small picture failed in round %1").arg(n));
    for (const auto& s : large)
        if (!s->loaded) bench::fail(QStringLiteral("a large picture failed in round %1 (refused?)").arg(n));
    return twentieth;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 5;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a.startsWith("--rounds=")) rounds = std::max(1, a.section('=', 1).toInt());
    }
    QTemporaryDir work(QDir::tempPath() + "/velvo-bench-XXXXXX");
    if (!work.isValid()) return 2;
    bench::madeFolders() << work.path();
    // The kept pictures land in the cache folder: inside the work folder.
    qputenv("XDG_CACHE_HOME", (work.path() + "/cache").toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const QByteArray large = testing_support::noisyProgressiveJpeg({4000, 4000});
    const QByteArray small = testing_support::solidPicture({40, 20}, Qt::darkGreen, "PNG");
    if (large.isEmpty() || small.isEmpty()) bench::fail(QStringLiteral("cannot encode the pictures"));
    StandinServer server;
    for (int n = 0; n < rounds; ++n) {
        for (int i = 0; i < kLarge; ++i) {
            StandinDownload d;
            d.data = large;
            d.contentType = "image/jpeg";
            server.addDownload(QStringLiteral("round%1-large-%2.jpg").arg(n).arg(i), d);
        }
        for (int i = 0; i < kSmall; ++i) {
            StandinDownload d;
            d.data = small;
            d.contentType = "image/png";
            server.addDownload(QStringLiteral("round%1-small-%2.png").arg(n).arg(i), d);
        }
    }
    if (!server.start()) return 2;

    std::vector<double> figures;
    for (int n = 0; n < rounds; ++n) {
        figures.push_back(round(server, n));
        std::printf("round %d: the twentieth small picture at %.1f ms\n", n + 1, figures.back());
        std::fflush(stdout);
    }
    bench::Report& report = bench::Report::instance();
    report.note(QStringLiteral("%1 rounds: %2").arg(rounds).arg(bench::spread(figures)));
    report.goal(QStringLiteral("the twentieth ordinary picture beside ten large decodes (worst round)"),
                bench::maxOf(figures), kGoalMs, QStringLiteral("ms"));
    report.print();
    server.stop();
    return 0;
}
