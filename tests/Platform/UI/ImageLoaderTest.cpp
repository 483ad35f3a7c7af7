#include "Platform/Paths/KXPaths.h"
#include "Platform/UI/ImageLoader/ImageLoader.h"
#include "Platform/UI/TableView/TableView.h"
#include "standin/StandinServer.h"
#include "support/EndlessAnswer.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestScreenshot.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <iostream>
#include <memory>

namespace {

QByteArray pngOf(const QColor& color, QSize size = QSize(40, 30)) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QColor centreOf(const QPixmap& pixmap) {
    const QImage image = pixmap.toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

struct Outcome {
    int calls = 0;
    ImageLoader::Result result = ImageLoader::Result::Cancelled;
    QPixmap image;
    ImageLoader::Completion record() {
        return [this](const QPixmap& pixmap, ImageLoader::Result r) {
            ++calls;
            result = r;
            image = pixmap;
        };
    }
};

class ImageLoaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        loader.setCacheLimits(100, 20 * 1024 * 1024);
        placeholder = QPixmap(8, 8);
        placeholder.fill(Qt::gray);
    }
    ImageLoader& loader = ImageLoader::sharedLoader();
    LoopbackHttpServer server;
    QPixmap placeholder;
};

TEST_F(ImageLoaderTest, ShowsPlaceholderThenImageAndServesRepeatsFromTheCaches) {
    server.route("/red.png", {pngOf(Qt::red), 150});
    QLabel first;
    Outcome done;
    loader.setImage(&first, server.url("/red.png"), placeholder, done.record());
    EXPECT_EQ(first.pixmap().size(), QSize(8, 8)) << "placeholder while loading";
    ASSERT_TRUE(waitUntil([&] { return done.calls == 1; }));
    EXPECT_EQ(done.result, ImageLoader::Result::Loaded);
    EXPECT_EQ(first.pixmap().size(), QSize(40, 30));
    EXPECT_EQ(centreOf(first.pixmap()), QColor(Qt::red));

    // From memory: at once, inside the call.
    QLabel second;
    Outcome again;
    loader.setImage(&second, server.url("/red.png"), placeholder, again.record());
    EXPECT_EQ(again.calls, 1);
    EXPECT_EQ(second.pixmap().size(), QSize(40, 30));

    // From disk once memory forgot it; the server is asked once in all.
    loader.clearMemoryCache();
    QPushButton button;
    Outcome fromDisk;
    loader.setImage(&button, server.url("/red.png"), placeholder, fromDisk.record());
    ASSERT_TRUE(waitUntil([&] { return fromDisk.calls == 1; }));
    EXPECT_EQ(fromDisk.result, ImageLoader::Result::Loaded);
    EXPECT_FALSE(button.icon().isNull());
    EXPECT_EQ(server.hits("/red.png"), 1);
    QDirIterator files(KXPaths::cacheDir() + "/images", QDir::Files, QDirIterator::Subdirectories);
    EXPECT_TRUE(files.hasNext()) << "downloads kept on disk";
}

TEST_F(ImageLoaderTest, ViewAskingForAnotherImageNeverGetsTheLateOne) {
    server.route("/slow.png", {pngOf(Qt::blue), 400});
    server.route("/fast.png", {pngOf(Qt::green), 0});
    QLabel reused;
    QLabel other;
    Outcome slow;
    Outcome otherSlow;
    Outcome fast;
    loader.setImage(&reused, server.url("/slow.png"), placeholder, slow.record());
    loader.setImage(&other, server.url("/slow.png"), placeholder, otherSlow.record());
    loader.setImage(&reused, server.url("/fast.png"), placeholder, fast.record());  // handed to another row
    ASSERT_TRUE(waitUntil([&] { return fast.calls == 1 && otherSlow.calls == 1; }));
    testing_support::spin(100);
    EXPECT_EQ(slow.calls, 1);
    EXPECT_EQ(slow.result, ImageLoader::Result::Cancelled);
    EXPECT_EQ(centreOf(reused.pixmap()), QColor(Qt::green));
    EXPECT_EQ(centreOf(other.pixmap()), QColor(Qt::blue)) << "the other view still gets it";
    EXPECT_EQ(server.hits("/slow.png"), 1) << "one download for both views";

    // When no view waits any more, the download stops and nothing is decoded or shown.
    server.route("/slower.png", {pngOf(Qt::yellow), 300});
    Outcome dropped;
    loader.setImage(&reused, server.url("/slower.png"), placeholder, dropped.record());
    EXPECT_EQ(loader.loadsInFlight(), 1);
    loader.setImage(&reused, server.url("/fast.png"), placeholder, fast.record());
    EXPECT_EQ(loader.loadsInFlight(), 0);
    testing_support::spin(500);
    EXPECT_EQ(dropped.result, ImageLoader::Result::Cancelled);
    EXPECT_EQ(centreOf(reused.pixmap()), QColor(Qt::green));
    EXPECT_TRUE(loader.cachedImage(server.url("/slower.png")).isNull());

    // A row reloaded with the address it already waits for keeps its download.
    server.route("/again.png", {pngOf(Qt::magenta), 200});
    Outcome firstAsk;
    Outcome secondAsk;
    loader.setImage(&reused, server.url("/again.png"), placeholder, firstAsk.record());
    loader.setImage(&reused, server.url("/again.png"), placeholder, secondAsk.record());
    ASSERT_TRUE(waitUntil([&] { return secondAsk.calls == 1; }));
    EXPECT_EQ(secondAsk.result, ImageLoader::Result::Loaded);
    EXPECT_EQ(firstAsk.result, ImageLoader::Result::Cancelled);
    EXPECT_EQ(server.hits("/again.png"), 1);
}

TEST_F(ImageLoaderTest, FailuresKeepThePlaceholder) {
    server.route("/broken.png", {"not a picture"});
    server.route("/error.png", {pngOf(Qt::red), 0, 500});
    QTemporaryDir dir;
    QFile good(dir.filePath("good.png"));
    ASSERT_TRUE(good.open(QIODevice::WriteOnly));
    good.write(pngOf(Qt::cyan));
    good.close();

    const struct {
        QUrl url;
        ImageLoader::Result expected;
    } cases[] = {
        {server.url("/missing.png"), ImageLoader::Result::Failed},
        {server.url("/broken.png"), ImageLoader::Result::Failed},
        {server.url("/error.png"), ImageLoader::Result::Failed},
        {QUrl("ftp://127.0.0.1/a.png"), ImageLoader::Result::Failed},
        {QUrl("javascript:alert(1)"), ImageLoader::Result::Failed},
        {QUrl(), ImageLoader::Result::Failed},
        {QUrl("http:///nohost.png"), ImageLoader::Result::Failed},
        {QUrl::fromLocalFile(dir.filePath("absent.png")), ImageLoader::Result::Failed},
        {QUrl::fromLocalFile(good.fileName()), ImageLoader::Result::Loaded},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.toString().toStdString());
        QLabel label;
        Outcome done;
        loader.setImage(&label, c.url, placeholder, done.record());
        ASSERT_TRUE(waitUntil([&] { return done.calls == 1; }));
        testing_support::spin(20);
        EXPECT_EQ(done.calls, 1);
        EXPECT_EQ(done.result, c.expected);
        if (c.expected == ImageLoader::Result::Failed) {
            EXPECT_EQ(label.pixmap().size(), QSize(8, 8));
        } else {
            EXPECT_EQ(centreOf(label.pixmap()), QColor(Qt::cyan));
        }
    }
}

// Previews answering chunked without end, plain and gzip-compressed, several
// at once while the main thread is kept busy: each view ends with one failure
// and keeps its placeholder, no preview is read on far past the loader's
// bound (counted decoded), and the process's memory stays bounded.
TEST_F(ImageLoaderTest, EndlessPreviewsStopAtTheBoundWhileTheMainThreadIsBusy) {
    using namespace testing_support;
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    const qint64 loaderBound = qint64(32) << 20;  // the largest picture the loader reads
    const qint64 limit = loaderBound + loopbackBuffers() + (qint64(1) << 20);
    struct Preview {
        Preview(QString n, bool g, qint64 limit) : name(std::move(n)), gzip(g), answer(limit, g) {}
        QString name;
        bool gzip;
        EndlessAnswer answer;
        QLabel label;
        Outcome done;
    };
    std::vector<std::unique_ptr<Preview>> previews;
    for (int i = 0; i < 8; ++i) {
        const bool gzip = i % 2 == 1;
        auto preview = std::make_unique<Preview>(QString("img/endless/%1.png").arg(i), gzip, limit);
        StandinDownload download;
        download.stream = preview->answer.stream;
        download.contentType = "image/png";
        standin->addDownload(preview->name, download);
        previews.push_back(std::move(preview));
    }
    resetPeakMemory();
    const qint64 before = residentMemory();
    for (const auto& p : previews)
        loader.setImage(&p->label, QUrl(standin->downloadUrl(p->name)), placeholder, p->done.record());
    ASSERT_TRUE(waitUntil([&] { return standin->downloadCount(previews.front()->name) > 0; }));
    blockFor(4000);
    const bool ended = waitUntil(
        [&] {
            return std::all_of(previews.begin(), previews.end(),
                               [](const auto& p) { return p->done.calls > 0; });
        },
        60'000);
    const qint64 growth = peakMemory() - before;
    for (const auto& p : previews) p->answer.release();
    testing_support::spin(100);
    EXPECT_TRUE(ended);
    std::cout << "peak memory growth: " << growth / (1 << 20) << " MB over " << previews.size()
              << " previews\n";
    for (const auto& p : previews) {
        SCOPED_TRACE((p->name + (p->gzip ? " (gzip)" : " (plain)")).toStdString());
        EXPECT_EQ(p->done.calls, 1);
        EXPECT_EQ(p->done.result, ImageLoader::Result::Failed);
        EXPECT_EQ(p->label.pixmap().size(), QSize(8, 8));
        if (!p->gzip) EXPECT_LT(p->answer.offered->load(), limit);
    }
    EXPECT_LT(growth, qint64(512) << 20);
    EXPECT_EQ(loader.loadsInFlight(), 0);
}

TEST_F(ImageLoaderTest, MemoryCacheHoldsItsLimits) {
    for (int i = 0; i < 6; ++i) server.route(QString("/%1.png").arg(i), {pngOf(QColor(i * 40, 0, 0))});
    auto loadAll = [&] {
        for (int i = 0; i < 6; ++i) {
            QLabel label;
            Outcome done;
            loader.setImage(&label, server.url(QString("/%1.png").arg(i)), {}, done.record());
            EXPECT_TRUE(waitUntil([&] { return done.calls == 1; }));
        }
    };
    auto cached = [&] {
        int n = 0;
        for (int i = 0; i < 6; ++i)
            n += loader.cachedImage(server.url(QString("/%1.png").arg(i))).isNull() ? 0 : 1;
        return n;
    };
    loader.setCacheLimits(3, 20 * 1024 * 1024);
    loadAll();
    EXPECT_EQ(cached(), 3);
    EXPECT_FALSE(loader.cachedImage(server.url("/5.png")).isNull()) << "the newest stays";

    const qint64 oneImage = 40 * 30 * 4;
    loader.setCacheLimits(100, 2 * oneImage);
    loadAll();
    EXPECT_EQ(cached(), 2);
}

// A picture is decoded to fit the size its view shows it at (its shape kept,
// never enlarged), and without a size to fit the largest side allowed; views
// of one address that show it at different sizes each get theirs.
TEST_F(ImageLoaderTest, PicturesAreDecodedNoLargerThanShown) {
    server.route("/huge.png", {pngOf(Qt::red, QSize(8000, 4000))});
    server.route("/long.png", {pngOf(Qt::blue, QSize(6000, 300))});
    server.route("/small.png", {pngOf(Qt::green, QSize(40, 30))});
    const struct {
        const char* path;
        QSize shownAtMost;
        QSize decoded;
    } cases[] = {
        {"/huge.png", QSize(100, 60), QSize(100, 50)}, {"/huge.png", QSize(1600, 52), QSize(104, 52)},
        {"/huge.png", QSize(), QSize(4096, 2048)},     {"/long.png", QSize(), QSize(4096, 204)},
        {"/small.png", QSize(100, 60), QSize(40, 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " in " + std::to_string(c.shownAtMost.width()) + "x" +
                     std::to_string(c.shownAtMost.height()));
        QLabel label;
        Outcome done;
        loader.setImage(&label, server.url(c.path), {}, done.record(), false, c.shownAtMost);
        ASSERT_TRUE(waitUntil([&] { return done.calls == 1; }));
        EXPECT_EQ(done.result, ImageLoader::Result::Loaded);
        EXPECT_EQ(label.pixmap().size(), c.decoded);
        EXPECT_EQ(done.image.size(), c.decoded);
    }
}

TEST_F(ImageLoaderTest, DestroyedViewIsForgotten) {
    server.route("/late.png", {pngOf(Qt::red), 200});
    Outcome done;
    auto* label = new QLabel;
    loader.setImage(label, server.url("/late.png"), placeholder, done.record());
    delete label;
    EXPECT_EQ(loader.loadsInFlight(), 0);
    testing_support::spin(400);
    EXPECT_EQ(done.calls, 0);
}

// Rows showing images that arrive late and out of order while the table scrolls:
// every row ends with its own image, never one meant for the row its view showed before.
TEST_F(ImageLoaderTest, TableRowsEndWithTheirOwnImages) {
    auto colourOf = [](int row) { return QColor::fromHsv(row * 47 % 360, 200, 230); };
    for (int row = 0; row < 300; ++row) {
        server.route(QString("/row%1.png").arg(row), {pngOf(colourOf(row), QSize(60, 24)), (row * 53) % 250});
    }
    struct Rows : TableViewDataSource {
        LoopbackHttpServer* server;
        QPixmap placeholder;
        int numberOfRowsInTableView(TableView*) override { return 300; }
        QWidget* viewForRow(TableView* table, int row) override {
            QWidget* view = table->makeViewWithIdentifier("row");
            if (!view) {
                view = new QWidget;
                RecyclingScrollArea::setViewIdentifier(view, "row");
                auto* layout = new QHBoxLayout(view);
                layout->setContentsMargins(10, 3, 10, 3);
                layout->addWidget(new QLabel(view), 0);
                layout->addWidget(new QLabel(view), 1);
            }
            const auto labels = view->findChildren<QLabel*>();
            labels[1]->setText(QString("Row %1").arg(row));
            ImageLoader::sharedLoader().setImage(labels[0], server->url(QString("/row%1.png").arg(row)),
                                                 placeholder);
            return view;
        }
    } rows;
    rows.server = &server;
    rows.placeholder = QPixmap(60, 24);
    rows.placeholder.fill(Qt::lightGray);
    TableView table;
    table.setRowHeight(30);
    table.resize(300, 240);
    table.setDataSource(&rows);
    table.setBackgroundColor(Qt::white);
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    table.reloadData();
    for (int y : {0, 90, 400, 410, 1500, 1530, 3000, 2990, 600, 615}) {
        table.setContentOffset(y);
        testing_support::spin(15);
    }
    ASSERT_TRUE(waitUntil([&] { return loader.loadsInFlight() == 0; }));
    testing_support::spin(300);  // answers for abandoned rows would land now
    const RowRange shown = table.rowsInVisibleRect();
    ASSERT_GT(shown.length, 0);
    for (int row = shown.location; row < shown.location + shown.length; ++row) {
        QLabel* image = table.viewAtRow(row)->findChildren<QLabel*>()[0];
        EXPECT_EQ(centreOf(image->pixmap()).rgb(), colourOf(row).rgb()) << "row " << row;
    }
    EXPECT_LE(server.hits("/row40.png"), 1);
    const QImage shot = testing_support::screenshot(&table, "TableView-rows-with-images");
    ASSERT_FALSE(shot.isNull());
    for (int row = shown.location; row < shown.location + shown.length; ++row) {
        QLabel* image = table.viewAtRow(row)->findChildren<QLabel*>()[0];
        if (!table.viewport()->rect().contains(image->mapTo(table.viewport(), image->rect().center())))
            continue;
        EXPECT_TRUE(pixelIs(shot, image->mapTo(&table, image->rect().center()), colourOf(row)))
            << "row " << row;
    }
}

}  // namespace
