#include "Platform/Paths/KXPaths.h"
#include "Platform/UI/ImageLoader/ImageDecoder.h"
#include "Platform/UI/ImageLoader/ImageLoader.h"
#include "Platform/UI/TableView/TableView.h"
#include "standin/StandinServer.h"
#include "support/ChildTest.h"
#include "support/EndlessAnswer.h"
#include "support/LaterMarkers.h"
#include "support/LoopbackHttpServer.h"
#include "support/PictureFiles.h"
#include "support/TestScreenshot.h"
#include "support/TestSupport.h"
#include "support/Warnings.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <iostream>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <zlib.h>
#include <cerrno>
#include <csignal>
#include <cstring>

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

// A PNG of size pixels of one bit each, all white: a few kilobytes whose
// header declares size, and whose decode inflates all of it.
QByteArray monoPng(QSize size) {
    auto bigEndian = [](QByteArray& out, quint32 n) {
        for (int shift : {24, 16, 8, 0}) out += char((n >> shift) & 0xFF);
    };
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    auto chunk = [&](const char* type, const QByteArray& data) {
        const QByteArray body = QByteArray(type, 4) + data;
        bigEndian(png, quint32(data.size()));
        png += body;
        bigEndian(png,
                  quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))));
    };
    QByteArray header;
    bigEndian(header, quint32(size.width()));
    bigEndian(header, quint32(size.height()));
    header += QByteArray("\x01\x00\x00\x00\x00", 5);  // one bit of grey, not interlaced
    chunk("IHDR", header);
    QByteArray row(1 + (size.width() + 7) / 8, char(0xFF));
    row[0] = 0;  // no filter
    z_stream zip{};
    deflateInit(&zip, 1);
    QByteArray data;
    char out[1 << 16];
    for (int y = 0; y < size.height(); ++y) {
        const bool last = y == size.height() - 1;
        zip.next_in = reinterpret_cast<Bytef*>(row.data());
        zip.avail_in = uInt(row.size());
        int result = Z_OK;
        do {
            zip.next_out = reinterpret_cast<Bytef*>(out);
            zip.avail_out = sizeof out;
            result = deflate(&zip, last ? Z_FINISH : Z_NO_FLUSH);
            data.append(out, qsizetype(sizeof out - zip.avail_out));
        } while (zip.avail_out == 0 || (last && result != Z_STREAM_END));
    }
    deflateEnd(&zip);
    chunk("IDAT", data);
    chunk("IEND", {});
    return png;
}

QByteArray jpegOf(const QImage& image, bool progressive = false) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(95);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

// The JPEG with its frame header declaring size instead: its scan then ends
// early, and a decoder fills the rest.
QByteArray withDeclaredSize(QByteArray jpeg, QSize size) {
    for (qsizetype i = 2; i + 9 < jpeg.size() && uchar(jpeg[i]) == 0xFF;) {
        const uchar marker = uchar(jpeg[i + 1]);
        if (marker == 0xC0 || marker == 0xC2) {
            jpeg[i + 5] = char(size.height() >> 8);
            jpeg[i + 6] = char(size.height() & 0xFF);
            jpeg[i + 7] = char(size.width() >> 8);
            jpeg[i + 8] = char(size.width() & 0xFF);
            return jpeg;
        }
        i += 2 + ((uchar(jpeg[i + 2]) << 8) | uchar(jpeg[i + 3]));
    }
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

// The JPEG with an EXIF block saying how the picture is turned (6: a quarter
// turn clockwise to show it, 8: anticlockwise).
QByteArray withOrientation(QByteArray jpeg, int orientation) {
    QByteArray exif("Exif\0\0MM\0\x2a\0\0\0\x08", 14);           // big-endian TIFF, first entries at 8
    exif += QByteArray("\0\x01\x01\x12\0\x03\0\0\0\x01\0", 11);  // one entry: Orientation, a short
    exif += char(orientation);
    exif += QByteArray(6, 0);  // its padding, no next entries
    QByteArray segment("\xFF\xE1", 2);
    segment += char((exif.size() + 2) >> 8);
    segment += char((exif.size() + 2) & 0xFF);
    jpeg.insert(2, segment + exif);
    return jpeg;
}

// The JPEG made at least size bytes long by comment blocks before its picture.
QByteArray paddedTo(QByteArray jpeg, qint64 size) {
    QByteArray comments;
    const QByteArray block = QByteArray("\xFF\xFE\xFF\xFF", 4) + QByteArray(0xFFFF - 2, 'x');
    while (jpeg.size() + comments.size() < size) comments += block;
    jpeg.insert(2, comments);
    return jpeg;
}

// The name a picture of url is kept under in the store's folder.
QString storedName(const QUrl& url) {
    return QString::fromLatin1(
        QCryptographicHash::hash(url.toString(QUrl::FullyEncoded).toUtf8(), QCryptographicHash::Sha1)
            .toHex());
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

Outcome loadOnce(const QUrl& url);
void laterPictureShown(LoopbackHttpServer& server, int delayMs);

class ImageLoaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        loader.setCacheLimits(100, 20 * 1024 * 1024);
        placeholder = QPixmap(8, 8);
        placeholder.fill(Qt::gray);
    }
    void expectLeftAlone(const QString& folder);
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
    testing_support::timersStartedBeforeFired(0);  // what the load's end posted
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
    laterPictureShown(server, 300);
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
    server.route("/good.png", {pngOf(Qt::cyan)});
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
        // A local file is never read, however good a picture it holds.
        {QUrl::fromLocalFile(good.fileName()), ImageLoader::Result::Failed},
        {QUrl("FILE:///dev/stdin"), ImageLoader::Result::Failed},
        {server.url("/good.png"), ImageLoader::Result::Loaded},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.toString().toStdString());
        QLabel label;
        Outcome done;
        loader.setImage(&label, c.url, placeholder, done.record());
        ASSERT_TRUE(waitUntil([&] { return done.calls == 1; }));
        testing_support::timersStartedBeforeFired(0);  // a second report would be posted by now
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
    testing_support::timersStartedBeforeFired(0);  // a second report would be posted by now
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
// never enlarged); a view that gives no size gets one that fits the view as it
// is now, and one that asks for more than the largest side allowed gets that
// side; views of one address that show it at different sizes each get theirs.
TEST_F(ImageLoaderTest, PicturesAreDecodedNoLargerThanShown) {
    server.route("/huge.png", {pngOf(Qt::red, QSize(8000, 4000))});
    server.route("/long.png", {pngOf(Qt::blue, QSize(6000, 300))});
    server.route("/small.png", {pngOf(Qt::green, QSize(40, 30))});
    const struct {
        const char* path;
        QSize viewSize;
        QSize shownAtMost;
        QSize decoded;
    } cases[] = {
        {"/huge.png", QSize(10, 10), QSize(100, 60), QSize(100, 50)},
        {"/huge.png", QSize(10, 10), QSize(1600, 52), QSize(104, 52)},
        {"/huge.png", QSize(300, 200), QSize(), QSize(300, 150)},
        {"/long.png", QSize(300, 200), QSize(), QSize(300, 15)},
        {"/huge.png", QSize(300, 200), QSize(9000, 9000), QSize(4096, 2048)},
        {"/small.png", QSize(10, 10), QSize(100, 60), QSize(40, 30)},
        {"/small.png", QSize(400, 300), QSize(), QSize(40, 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " in " + std::to_string(c.shownAtMost.width()) + "x" +
                     std::to_string(c.shownAtMost.height()) + ", view " + std::to_string(c.viewSize.width()));
        QLabel label;
        label.resize(c.viewSize);
        Outcome done;
        loader.setImage(&label, server.url(c.path), {}, done.record(), false, c.shownAtMost);
        ASSERT_TRUE(waitUntil([&] { return done.calls == 1; }));
        EXPECT_EQ(done.result, ImageLoader::Result::Loaded);
        EXPECT_EQ(label.pixmap().size(), c.decoded);
        EXPECT_EQ(done.image.size(), c.decoded);
    }
}

// The header's size decides before any decode: a picture inflated whole may
// declare a bounded number of pixels, a sequential JPEG (decoded at an eighth
// of its sides as it is read) many more, a progressive one or one whose
// components come in scans of their own (both keep the whole picture's
// coefficients) no more than the first.
TEST_F(ImageLoaderTest, APictureDeclaringTooManyPixelsIsRefusedBeforeItsDecode) {
    const QImage small = [] {
        QImage image(64, 64, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        return image;
    }();
    server.route("/huge.png", {monoPng(QSize(30000, 30000))});
    server.route("/huge.jpg", {withDeclaredSize(jpegOf(small), QSize(12000, 12000))});
    server.route("/huge-progressive.jpg", {withDeclaredSize(jpegOf(small, true), QSize(12000, 12000))});
    server.route("/large-interleaved.jpg", {testing_support::greyBaselineJpeg(QSize(7000, 7000), true)});
    server.route("/large-in-scans.jpg", {testing_support::greyBaselineJpeg(QSize(7000, 7000), false)});
    const struct {
        const char* path;
        ImageLoader::Result expected;
    } cases[] = {
        {"/huge.png", ImageLoader::Result::Failed},
        {"/huge.jpg", ImageLoader::Result::Loaded},
        {"/huge-progressive.jpg", ImageLoader::Result::Failed},
        {"/large-interleaved.jpg", ImageLoader::Result::Loaded},
        {"/large-in-scans.jpg", ImageLoader::Result::Failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Warnings warnings;
        QLabel label;
        Outcome done;
        loader.setImage(&label, server.url(c.path), placeholder, done.record(), false, QSize(100, 80));
        ASSERT_TRUE(waitUntil([&] { return done.calls == 1; }, 60'000));
        EXPECT_EQ(done.result, c.expected);
        const QString said = Warnings::take().join('\n');
        if (c.expected == ImageLoader::Result::Loaded) {
            EXPECT_EQ(done.image.size(), QSize(80, 80)) << "decoded at its box";
            EXPECT_FALSE(said.contains("refused")) << said.toStdString();
        } else {
            EXPECT_EQ(label.pixmap().size(), QSize(8, 8));
            EXPECT_TRUE(said.contains("refused before its decode: 12000 x 12000") ||
                        said.contains("refused before its decode: 30000 x 30000") ||
                        said.contains("refused before its decode: 7000 x 7000"))
                << said.toStdString();
        }
    }
}

// A picture is decoded only as one of the kinds the service sends, told by
// its content: an icon (whose directory names a small picture and holds a
// larger one) and a drawing (which names files of the machine, here a
// picture of the user's) are refused.
TEST_F(ImageLoaderTest, OnlyTheKindsOfPictureTheServiceSendsAreDecoded) {
    const QColor green(30, 160, 90);
    const QColor users(200, 40, 40);
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(green);
    auto encoded = [&image](const char* format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(image.save(&buffer, format)) << format;
        return bytes;
    };
    QTemporaryDir home;
    const QString usersPicture = home.filePath("holiday.png");
    {
        QFile file(usersPicture);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pngOf(users, QSize(60, 40)));
    }
    const QByteArray drawing =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
        "width=\"60\" height=\"40\"><image width=\"60\" height=\"40\" xlink:href=\"" +
        QUrl::fromLocalFile(usersPicture).toEncoded() + "\"/></svg>";
    // One pixel, green, in the smallest GIF (the toolkit writes none).
    const QByteArray gif(
        "GIF89a\x01\x00\x01\x00\x80\x00\x00\x1e\xa0\x5a\x00\x00\x00"
        ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
        35);
    const struct {
        const char* path;
        QByteArray body;
        bool loads;
    } cases[] = {
        {"/picture.png", encoded("PNG"), true},
        {"/picture.jpg", encoded("JPEG"), true},
        {"/picture.webp", encoded("WEBP"), true},
        {"/picture.gif", gif, true},
        {"/icon.ico", testing_support::iconHoldingPng(pngOf(green, QSize(600, 600))), false},
        {"/drawing.svg", drawing, false},
        {"/picture.bmp", encoded("BMP"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        server.route(c.path, {c.body});
        Warnings warnings;
        QLabel label;
        Outcome done;
        loader.setImage(&label, server.url(c.path), placeholder, done.record(), false, QSize(60, 40));
        ASSERT_TRUE(waitUntil([&] { return done.calls == 1; }));
        const QString said = Warnings::take().join('\n');
        if (c.loads) {
            EXPECT_EQ(done.result, ImageLoader::Result::Loaded) << said.toStdString();
            const QColor shown = centreOf(done.image);  // lossy kinds come near
            EXPECT_LE(std::abs(shown.red() - green.red()) + std::abs(shown.green() - green.green()) +
                          std::abs(shown.blue() - green.blue()),
                      12)
                << shown.name().toStdString();
        } else {
            EXPECT_EQ(done.result, ImageLoader::Result::Failed);
            EXPECT_EQ(label.pixmap().size(), QSize(8, 8));
            EXPECT_TRUE(said.contains("not a picture of a kind the service sends")) << said.toStdString();
        }
    }
}

// A JPEG stored turned (EXIF orientation) is decoded to fit the box as shown:
// a wide stored picture shown tall fills a tall box, its left side at the top
// (a quarter turn clockwise) or at the bottom (anticlockwise).
TEST_F(ImageLoaderTest, TurnedPicturesFitTheirBoxAsShown) {
    QImage stored(400, 200, QImage::Format_RGB32);
    stored.fill(Qt::blue);
    QPainter(&stored).fillRect(0, 0, 200, 200, Qt::red);
    const struct {
        int orientation;
        QColor top;
        QColor bottom;
    } cases[] = {{6, Qt::red, Qt::blue}, {8, Qt::blue, Qt::red}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orientation);
        const QString path = QString("/turned%1.jpg").arg(c.orientation);
        server.route(path, {withOrientation(jpegOf(stored), c.orientation)});
        QLabel label;
        Outcome done;
        loader.setImage(&label, server.url(path), placeholder, done.record(), false, QSize(50, 100));
        ASSERT_TRUE(waitUntil([&] { return done.calls == 1; }));
        ASSERT_EQ(done.result, ImageLoader::Result::Loaded);
        const QImage shown = done.image.toImage();
        EXPECT_EQ(shown.size(), QSize(50, 100));
        auto near = [](QColor a, QColor b) {
            return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
                   std::abs(a.blue() - b.blue()) < 40;
        };
        EXPECT_TRUE(near(shown.pixelColor(25, 20), c.top)) << shown.pixelColor(25, 20).name().toStdString();
        EXPECT_TRUE(near(shown.pixelColor(25, 80), c.bottom))
            << shown.pixelColor(25, 80).name().toStdString();
    }
}

// Large pictures answered all at once, plain, chunked and compressed, while
// the main thread is kept busy: their bodies go to files where they arrive,
// so the process holds nothing like their sum, and every one still shows.
TEST_F(ImageLoaderTest, ManyLargeAnswersAtOnceAreNotHeldInMemory) {
    using namespace testing_support;
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    QImage picture(800, 600, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QByteArray body = paddedTo(jpegOf(picture), qint64(24) << 20);
    constexpr int kPreviews = 16;
    struct Preview {
        QString name;
        QLabel label;
        Outcome done;
    };
    std::vector<std::unique_ptr<Preview>> previews;
    for (int i = 0; i < kPreviews; ++i) {
        auto preview = std::make_unique<Preview>();
        preview->name = QString("img/large/%1.jpg").arg(i);
        StandinStream stream;
        stream.next = [body](qint64 offset) { return body.mid(offset, 256 * 1024); };
        if (i % 3 == 0) stream.announcedLength = body.size();
        stream.chunked = i % 3 != 0;
        stream.gzip = i % 3 == 2;
        StandinDownload download;
        download.stream = stream;
        download.contentType = "image/jpeg";
        standin->addDownload(preview->name, download);
        previews.push_back(std::move(preview));
    }
    resetPeakMemory();
    const qint64 before = residentMemory();
    for (const auto& p : previews)
        loader.setImage(&p->label, QUrl(standin->downloadUrl(p->name)), placeholder, p->done.record(), false,
                        QSize(80, 60));
    ASSERT_TRUE(waitUntil([&] { return standin->downloadCount(previews.front()->name) > 0; }));
    blockFor(3000);
    ASSERT_TRUE(waitUntil(
        [&] {
            return std::all_of(previews.begin(), previews.end(),
                               [](const auto& p) { return p->done.calls > 0; });
        },
        120'000));
    const qint64 growth = peakMemory() - before;
    std::cout << "peak memory growth: " << growth / (1 << 20) << " MB for " << kPreviews << " answers of "
              << body.size() / (1 << 20) << " MB\n";
    for (const auto& p : previews) {
        SCOPED_TRACE(p->name.toStdString());
        EXPECT_EQ(p->done.result, ImageLoader::Result::Loaded);
        EXPECT_EQ(p->label.pixmap().size(), QSize(80, 60));
    }
    EXPECT_LT(growth, qint64(128) << 20);
}

// Holds every decoder thread with a task of its own until released (or the
// holder goes): pictures asked for meanwhile wait behind them.
class HeldDecoders {
  public:
    HeldDecoders() {
        for (int i = 0; i < ImageDecoder::kThreads; ++i)
            ImageDecoder::run([started = m_started, free = m_free] {
                started->release();
                free->acquire();
            });
        EXPECT_TRUE(m_started->tryAcquire(ImageDecoder::kThreads, 15'000)) << "decoders never free";
    }
    ~HeldDecoders() { release(); }
    // One decoder goes on with what waits; the others stay held.
    void releaseOne() {
        if (m_held > 0) {
            --m_held;
            m_free->release();
        }
    }
    void release() { m_free->release(std::exchange(m_held, 0)); }

  private:
    std::shared_ptr<QSemaphore> m_started = std::make_shared<QSemaphore>();
    std::shared_ptr<QSemaphore> m_free = std::make_shared<QSemaphore>();
    int m_held = ImageDecoder::kThreads;
};

// Decodes run on threads of their own: with every decoder held and the global
// pool no larger than the decoders, a task on the global pool still runs;
// once the decoders are free, the pictures asked for meanwhile show.
TEST_F(ImageLoaderTest, DecodesLeaveTheGlobalPoolFree) {
    server.route("/waiting.png", {pngOf(Qt::magenta)});
    QThreadPool* global = QThreadPool::globalInstance();
    const int poolSize = global->maxThreadCount();
    global->setMaxThreadCount(ImageDecoder::kThreads);
    auto restore = qScopeGuard([&] {
        global->waitForDone();
        global->setMaxThreadCount(poolSize);
    });
    HeldDecoders held;
    QLabel label;
    Outcome done;
    loader.setImage(&label, server.url("/waiting.png"), placeholder, done.record(), false, QSize(40, 30));
    auto ran = std::make_shared<std::atomic<bool>>(false);
    global->start([ran] { *ran = true; });
    EXPECT_TRUE(waitUntil([&] { return ran->load(); })) << "the global pool waits for the decoders";
    held.release();
    ASSERT_TRUE(waitUntil([&] { return done.calls == 1; }));
    EXPECT_EQ(done.result, ImageLoader::Result::Loaded);
}

// A decode whose views all asked for something else before its turn came is
// not run: two pictures costly to decode wait behind held decoders and are given up;
// once the decoders are free, the process holds nothing like either picture
// decoded, and a picture asked for after shows.
TEST_F(ImageLoaderTest, ADecodeNoLongerWantedIsNotRun) {
    using namespace testing_support;
    {
        // One stopped before it begins reads nothing.
        QTemporaryDir dir;
        const QString path = dir.filePath("picture.png");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pngOf(Qt::magenta));
        file.close();
        const std::atomic<bool> stopped{true};
        QString why;
        EXPECT_TRUE(ImageDecoder::decode(path, QSize(40, 30), 1024 * 1024, &stopped, &why).isNull());
        EXPECT_EQ(why, "stopped");
    }
    // Held whole while decoded (every coefficient of a progressive JPEG): some 70 MB each.
    for (int i : {1, 2}) {
        QImage picture(6000, 6000, QImage::Format_Grayscale8);
        picture.fill(i == 1 ? Qt::darkGray : Qt::lightGray);
        server.route(QString("/given-up-%1.png").arg(i), {jpegOf(picture, true)});
    }
    server.route("/after.png", {pngOf(Qt::magenta)});
    ImageLoader::sharedLoader().clearDiskCache();
    HeldDecoders held;
    QLabel labels[2];
    Outcome done[2];
    for (int i = 0; i < 2; ++i)
        loader.setImage(&labels[i], server.url(QString("/given-up-%1.png").arg(i + 1)), placeholder,
                        done[i].record(), false, QSize(80, 40));
    // Both bodies downloaded and kept: their decodes wait.
    const QString store = KXPaths::cacheDir() + "/images/";
    ASSERT_TRUE(waitUntil([&] {
        return QFileInfo::exists(store + storedName(server.url("/given-up-1.png"))) &&
               QFileInfo::exists(store + storedName(server.url("/given-up-2.png")));
    }));
    for (QLabel& label : labels) loader.cancel(&label);
    resetPeakMemory();
    const qint64 before = residentMemory();
    held.release();
    QLabel after;
    Outcome shown;
    loader.setImage(&after, server.url("/after.png"), placeholder, shown.record(), false, QSize(40, 30));
    ASSERT_TRUE(waitUntil([&] { return shown.calls == 1; }));
    EXPECT_EQ(shown.result, ImageLoader::Result::Loaded);
    EXPECT_LT(peakMemory() - before, qint64(32) << 20) << "a picture nobody wants was decoded";
    for (const Outcome& o : done) {
        EXPECT_EQ(o.calls, 1);
        EXPECT_EQ(o.result, ImageLoader::Result::Cancelled);
    }
}

// The store's folder, ending in "/".
QString storeFolder() {
    return KXPaths::cacheDir() + "/images/";
}

// A file of size bytes that takes no room (its bytes never written), modified at when.
void sparseFile(const QString& path, qint64 size, time_t when) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_TRUE(file.resize(size));
    file.close();
    const struct timespec times[2] = {{0, UTIME_NOW}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// Modified at when, a link itself (not what it names).
void setModified(const QString& path, time_t when) {
    const struct timespec times[2] = {{0, UTIME_NOW}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// Every entry below dir (links not followed), with its kind and size: what a
// test compares before and after to see that nothing there was touched.
QStringList entriesUnder(const QString& dir) {
    QStringList out;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat entry {};
        ::lstat(QFile::encodeName(path).constData(), &entry);
        out << QStringLiteral("%1 %2 %3")
                   .arg(QDir(dir).relativeFilePath(path))
                   .arg(entry.st_mode)
                   .arg(entry.st_size);
    }
    out.sort();
    return out;
}

// The id of a process that has ended.
qint64 endedProcessId() {
    QProcess child;
    child.start(QStringLiteral("true"));
    EXPECT_TRUE(child.waitForStarted());
    const qint64 pid = child.processId();
    EXPECT_TRUE(child.waitForFinished());
    return pid;
}

// Loads path from server into a new label until it ends; the outcome.
Outcome loadOnce(const QUrl& url) {
    QLabel label;
    Outcome done;
    ImageLoader::sharedLoader().setImage(&label, url, QPixmap(), done.record(), false, QSize(40, 30));
    EXPECT_TRUE(waitUntil([&] { return done.calls == 1; }, 60'000)) << url.toString().toStdString();
    return done;
}

// The marker for "a picture's answer abandoned before now would have been
// shown by now": a picture asked for now, answered after the same delay, has
// shown (its answer came through the same server timers, network thread,
// pool, decoder lane and main thread, each taken in order), and every
// decode given before it has ended and been told of.
void laterPictureShown(LoopbackHttpServer& server, int delayMs) {
    static int markers = 0;
    const QString path = QString("/marker%1.png").arg(++markers);
    server.route(path, {pngOf(Qt::black), delayMs});
    EXPECT_EQ(loadOnce(server.url(path)).result, ImageLoader::Result::Loaded) << "the marker";
    { HeldDecoders held; }  // both decoders free at once: what they had before has ended
    testing_support::poolWorkDone();
}

// A body being written carries this process's id in its name: the trim of a
// later run tells a killed run's at once (an unnamed file of no id waits an hour).
TEST_F(ImageLoaderTest, ABodyBeingWrittenIsNamedForItsProcess) {
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    StandinDownload slow;
    slow.data = QByteArray(64 * 1024, 'x');
    slow.bytesPerSecond = 16 * 1024;
    standin->addDownload("img/slow.png", slow);
    QLabel label;
    Outcome done;
    loader.setImage(&label, QUrl(standin->downloadUrl("img/slow.png")), placeholder, done.record());
    QStringList partials;
    ASSERT_TRUE(waitUntil([&] {
        partials = QDir(storeFolder()).entryList({".velvo-*"}, QDir::Files | QDir::Hidden);
        return !partials.isEmpty() || done.calls > 0;
    })) << "no body written";
    ASSERT_FALSE(partials.isEmpty()) << "the body was not written in the store's folder";
    for (const QString& name : partials)
        EXPECT_TRUE(name.startsWith(QStringLiteral(".velvo-%1-").arg(QCoreApplication::applicationPid())))
            << name.toStdString();
    EXPECT_TRUE(waitUntil([&] { return done.calls > 0; }));
}

// A kept download trims the folder to its bound, the copies that go stale
// first first; it removes only files the store wrote (kept pictures, and
// unnamed files of a run that ended or left an hour ago), never a folder,
// a link's target or a file of another name, whatever its age.
TEST_F(ImageLoaderTest, TheTrimKeepsTheBoundAndRemovesOnlyWhatTheStoreWrote) {
    loader.clearDiskCache();
    const QString store = storeFolder();
    ASSERT_TRUE(QDir().mkpath(store));
    QTemporaryDir outside;
    const time_t now = ::time(nullptr);
    const qint64 mib = qint64(1) << 20;
    const QString hex = QStringLiteral("0123456789abcdef0123456789abcdef0123");
    sparseFile(outside.filePath("document.pdf"), 60 * mib, now - 86400 * 400);
    ASSERT_TRUE(QDir(store).mkpath(hex + "dddd/inside"));
    sparseFile(store + hex + "dddd/inside/photo.jpg", 60 * mib, now - 86400 * 400);
    ASSERT_TRUE(QDir(store).mkpath("Photos"));
    sparseFile(store + "Photos/holiday.jpg", 60 * mib, now - 86400 * 400);
    ASSERT_TRUE(QFile::link(outside.filePath("document.pdf"), store + hex + "1111"));
    setModified(store + hex + "1111", now - 86400 * 400);
    const QString ended = QStringLiteral(".velvo-%1-download-a1b2c3").arg(endedProcessId());
    const QString ours = QStringLiteral(".velvo-%1-download-d4e5f6").arg(QCoreApplication::applicationPid());
    const struct {
        QString name;
        qint64 size;
        time_t modified;
        bool stays;
    } files[] = {
        {hex + "aaaa", 50 * mib, now + 86400 * 10, false},  // stale first: trimmed
        {hex + "bbbb", 50 * mib, now + 86400 * 20, false},
        {hex + "cccc", 50 * mib, now + 86400 * 30, true},  // within the bound once the others went
        {"notes.txt", 60 * mib, now - 86400 * 400, true},
        {hex.toUpper() + "EEEE", 60 * mib, now - 86400 * 400, true},
        {ended, 1024, now, false},
        {ours, 1024, now - 86400, true},  // this run's: a download writes there
        {".velvo-download-x7y8z9", 1024, now - 7200, false},
        {".velvo-download-q1w2e3", 1024, now, true},
        {".velvo-1-download-r4t5y6", 1024, now, true},  // of a process that runs
        {".velvo-settings", 1024, now - 86400 * 400, true},
        {".velvo-12-notes-x", 1024, now - 86400 * 400, true},
    };
    for (const auto& f : files) sparseFile(store + f.name, f.size, f.modified);
    // The temporary folder, where bodies go while there is no store: only
    // what ended runs left unnamed goes. Other test programs trim it too, and
    // to them this run's body is one of a running process: an hour old it
    // would be theirs to remove, so it is as new as one being written.
    const QString temporary = QDir::tempPath() + "/";
    const struct {
        QString name;
        time_t modified;
        bool stays;
    } temporaryFiles[] = {
        {QStringLiteral(".velvo-%1-unkept-7").arg(endedProcessId()), now - 86400 * 400, false},
        {QStringLiteral(".velvo-%1-download-g7h8i9").arg(QCoreApplication::applicationPid()), now, true},
        {hex + "9999", now - 86400 * 400, true},
        {QStringLiteral(".velvo-9-trim-notes"), now - 86400 * 400, true},
    };
    for (const auto& f : temporaryFiles) sparseFile(temporary + f.name, 1024, f.modified);

    server.route("/trigger.png", {pngOf(Qt::red)});
    EXPECT_EQ(loadOnce(server.url("/trigger.png")).result, ImageLoader::Result::Loaded);
    for (const auto& f : files) EXPECT_EQ(QFileInfo::exists(store + f.name), f.stays) << f.name.toStdString();
    for (const auto& f : temporaryFiles) {
        EXPECT_EQ(QFileInfo::exists(temporary + f.name), f.stays) << f.name.toStdString();
        QFile::remove(temporary + f.name);
    }
    EXPECT_TRUE(QFileInfo::exists(store + "Photos/holiday.jpg"));
    EXPECT_TRUE(QFileInfo::exists(store + hex + "dddd/inside/photo.jpg"));
    EXPECT_TRUE(QFileInfo(store + hex + "1111").isSymLink());
    EXPECT_EQ(QFileInfo(outside.filePath("document.pdf")).size(), 60 * mib);

    // Clearing removes the kept pictures alone.
    loader.clearDiskCache();
    for (const auto& f : files)
        if (f.stays)
            EXPECT_EQ(QFileInfo::exists(store + f.name), f.name != hex + "cccc") << f.name.toStdString();
    EXPECT_TRUE(QFileInfo::exists(store + "Photos/holiday.jpg"));
    EXPECT_TRUE(QFileInfo(store + hex + "1111").isSymLink());
    QDir(store + "Photos").removeRecursively();
    QDir(store + hex + "dddd").removeRecursively();
    for (const auto& f : files) QFile::remove(store + f.name);
    QFile::remove(store + hex + "1111");
}

// A kept copy serves without the network until it goes stale (its file's
// time passes): then the picture is asked for again and the new one shows.
TEST_F(ImageLoaderTest, AKeptCopyServesUntilItGoesStale) {
    loader.clearDiskCache();
    server.route("/changes.png", {pngOf(Qt::red)});
    const QUrl url = server.url("/changes.png");
    EXPECT_EQ(centreOf(loadOnce(url).image), QColor(Qt::red));
    loader.clearMemoryCache();
    server.route("/changes.png", {pngOf(Qt::blue)});
    EXPECT_EQ(centreOf(loadOnce(url).image), QColor(Qt::red)) << "fresh: served from disk";
    EXPECT_EQ(server.hits("/changes.png"), 1);

    setModified(storeFolder() + storedName(url), ::time(nullptr) - 1);
    loader.clearMemoryCache();
    EXPECT_EQ(centreOf(loadOnce(url).image), QColor(Qt::blue)) << "stale: asked for again";
    EXPECT_EQ(server.hits("/changes.png"), 2);
}

// Something the store did not write under a picture's name, however fresh
// its time says it is (a pipe, a link to the user's picture or to a pipe, a
// hard link to the user's picture, a folder), is neither read nor replaced:
// the picture comes from the network.
TEST_F(ImageLoaderTest, WhatElseHasAPicturesNameIsNeitherReadNorReplaced) {
    loader.clearDiskCache();
    ASSERT_TRUE(QDir().mkpath(storeFolder()));
    QTemporaryDir outside;
    const time_t future = ::time(nullptr) + 86400 * 365;
    const QString usersPicture = outside.filePath("mine.png");
    {
        QFile file(usersPicture);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pngOf(Qt::cyan));
    }
    setModified(usersPicture, future);
    const QString pipe = outside.filePath("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    setModified(pipe, future);
    const struct {
        const char* kind;
        std::function<bool(const QString&)> make;
    } cases[] = {
        {"pipe", [](const QString& at) { return ::mkfifo(QFile::encodeName(at).constData(), 0600) == 0; }},
        {"link to a picture", [&](const QString& at) { return QFile::link(usersPicture, at); }},
        {"second name of a picture",
         [&](const QString& at) {
             return ::link(QFile::encodeName(usersPicture).constData(), QFile::encodeName(at).constData()) ==
                    0;
         }},
        {"link to a pipe", [&](const QString& at) { return QFile::link(pipe, at); }},
        {"folder", [](const QString& at) { return QDir().mkdir(at); }},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const QString route = QString("/taken%1.png").arg(++n);
        server.route(route, {pngOf(Qt::red)});
        const QString at = storeFolder() + storedName(server.url(route));
        ASSERT_TRUE(c.make(at));
        setModified(at, future);
        const QStringList before = entriesUnder(storeFolder());
        const Outcome done = loadOnce(server.url(route));
        EXPECT_EQ(done.result, ImageLoader::Result::Loaded);
        EXPECT_EQ(centreOf(done.image), QColor(Qt::red));
        EXPECT_EQ(server.hits(route), 1);
        EXPECT_EQ(entriesUnder(storeFolder()), before) << "replaced";
        QFileInfo(at).isDir() ? QDir().rmdir(at) : QFile::remove(at);
    }
    EXPECT_EQ(QFileInfo(usersPicture).size(), pngOf(Qt::cyan).size());
}

// With the store's folder, or the program's cache folder it is in, a link to
// another folder (or a file in its place), nothing there is read, removed or
// replaced, whatever its names, nothing is made there, and pictures still
// show, kept nowhere.
TEST_F(ImageLoaderTest, AStoreFolderThatIsNotAFolderOfItsOwnIsLeftAlone) {
    for (const QString& folder : {KXPaths::cacheDir() + "/images", KXPaths::cacheDir()}) {
        SCOPED_TRACE(folder.toStdString());
        expectLeftAlone(folder);
    }
}

// folder, one of the store's path, is a link to the user's documents or a file.
void ImageLoaderTest::expectLeftAlone(const QString& folder) {
    loader.clearDiskCache();
    ASSERT_TRUE(QDir().mkpath(storeFolder()));
    const QString store = folder;
    const bool isStore = folder.endsWith("/images");
    const QString aside = store + ".aside";
    ASSERT_TRUE(QDir().rename(store, aside));
    auto restore = qScopeGuard([&] {
        QFile::remove(store);
        QDir().rename(aside, store);
    });
    QTemporaryDir documents;
    const time_t longAgo = ::time(nullptr) - 86400 * 400;
    ASSERT_TRUE(QDir(documents.path()).mkpath("Photos"));
    sparseFile(documents.filePath("Photos/holiday.jpg"), qint64(60) << 20, longAgo);
    sparseFile(documents.filePath("0123456789abcdef0123456789abcdef01234567"), qint64(120) << 20, longAgo);
    // Where the store would be, were the cache folder's link followed.
    ASSERT_TRUE(QDir(documents.path()).mkpath("images"));
    sparseFile(documents.filePath("images/0123456789abcdef0123456789abcdef01234567"), 1024, longAgo);
    sparseFile(documents.filePath(".velvo-download-a1b2c3"), 1024, longAgo);
    sparseFile(documents.filePath("letter.odt"), 1024, longAgo);

    for (const bool link : {true, false}) {
        SCOPED_TRACE(link ? "a link" : "a file");
        const QStringList before = entriesUnder(documents.path());
        if (link) {
            ASSERT_TRUE(QFile::link(documents.path(), store));
        } else {
            QFile file(store);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        for (int i = 0; i < 3; ++i) {
            const QString route = QString("/nowhere%1-%2.png").arg(link).arg(i);
            server.route(route, {pngOf(Qt::red)});
            const QUrl url = server.url(route);
            // A picture kept under the name it would have in the folder is not what shows.
            if (link && isStore) sparseFile(documents.filePath(storedName(url)), 10, ::time(nullptr) + 86400);
            EXPECT_EQ(centreOf(loadOnce(url).image), QColor(Qt::red));
            EXPECT_EQ(server.hits(route), 1);
            if (link && isStore) QFile::remove(documents.filePath(storedName(url)));
        }
        loader.clearDiskCache();
        EXPECT_EQ(entriesUnder(documents.path()), before);
        QFile::remove(store);
    }
}

// Run alone in a mount namespace of its own (see below): the store's folder
// is a read-only file system, or a full one. Every picture still shows, kept
// nowhere, and the log says why once.
void expectShownWithTheStoreUnwritable(bool readOnly) {
    ImageLoader& loader = ImageLoader::sharedLoader();
    LoopbackHttpServer server;
    ASSERT_TRUE(QDir().mkpath(storeFolder()));
    const QByteArray store = QFile::encodeName(storeFolder());
    ASSERT_EQ(::mount("tmpfs", store.constData(), "tmpfs", readOnly ? MS_RDONLY : 0, "size=64k"), 0)
        << std::strerror(errno);
    if (!readOnly) {
        QFile filler(storeFolder() + "filler");
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    Warnings warnings;
    for (int i = 0; i < 3; ++i) {
        const QString route = QString("/unwritable%1.png").arg(i);
        server.route(route, {pngOf(Qt::red)});
        const Outcome done = loadOnce(server.url(route));
        EXPECT_EQ(done.result, ImageLoader::Result::Loaded) << route.toStdString();
        EXPECT_EQ(centreOf(done.image), QColor(Qt::red));
    }
    const QStringList said = Warnings::take().filter("pictures not kept on disk");
    EXPECT_EQ(said.size(), 1) << said.join('\n').toStdString();
    loader.clearMemoryCache();
}

TEST(ImageLoaderUnwritableStore, DISABLED_ReadOnly) {
    expectShownWithTheStoreUnwritable(true);
}
TEST(ImageLoaderUnwritableStore, DISABLED_Full) {
    expectShownWithTheStoreUnwritable(false);
}

TEST(ImageLoaderUnwritableStore, PicturesShowWithTheStoreReadOnlyOrFull) {
    if (!testing_support::canMountInAChild())
        GTEST_SKIP() << "a file system is mounted for the test: root only";
    for (const char* which : {"ReadOnly", "Full"}) {
        SCOPED_TRACE(which);
        QProcess child;
        testing_support::startAloneWithOwnMounts(
            child, QStringLiteral("ImageLoaderUnwritableStore.DISABLED_%1").arg(which));
        testing_support::expectPassedAlone(child, 120000);
    }
}

// A kept copy is held from before it is named (or looked at) until its
// decode ends: while its decode waits behind another's, that other's trim
// (the folder past its bound, this copy the next to go stale) leaves it, as
// a copy just downloaded and as one served from disk.
TEST_F(ImageLoaderTest, AKeptCopyIsNeverTrimmedBeforeItsDecode) {
    const QString store = storeFolder();
    for (const bool fromDisk : {false, true}) {
        SCOPED_TRACE(fromDisk ? "served from disk" : "downloaded");
        loader.clearDiskCache();
        loader.clearMemoryCache();
        const QString first = QString("/first%1.png").arg(fromDisk);
        const QString waiting = QString("/waiting%1.png").arg(fromDisk);
        server.route(first, {pngOf(Qt::red)});
        server.route(waiting, {pngOf(Qt::blue)});
        if (fromDisk) {
            EXPECT_EQ(loadOnce(server.url(waiting)).result, ImageLoader::Result::Loaded);
            loader.clearMemoryCache();
        }
        // Far past the bound, stale long after the pictures. Clearing leaves no
        // store folder; the loader makes it when it first keeps a copy.
        ASSERT_TRUE(QDir().mkpath(store));
        const QString filler = store + QString(40, '0');
        sparseFile(filler, qint64(150) << 20, ::time(nullptr) + 86400 * 365);
        HeldDecoders held;
        QLabel labels[2];
        Outcome done[2];
        loader.setImage(&labels[0], server.url(first), placeholder, done[0].record(), false, QSize(40, 30));
        ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(store + storedName(server.url(first))); }));
        loader.setImage(&labels[1], server.url(waiting), placeholder, done[1].record(), false, QSize(40, 30));
        ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(store + storedName(server.url(waiting))); }));
        // The first decode and its trim run while the other waits.
        held.releaseOne();
        ASSERT_TRUE(waitUntil([&] { return done[0].calls == 1; }));
        EXPECT_FALSE(QFileInfo::exists(filler)) << "the trim ran";
        EXPECT_TRUE(QFileInfo::exists(store + storedName(server.url(waiting))));
        held.release();
        ASSERT_TRUE(waitUntil([&] { return done[1].calls == 1; }));
        EXPECT_EQ(done[1].result, ImageLoader::Result::Loaded);
        EXPECT_EQ(centreOf(done[1].image), QColor(Qt::blue));
        EXPECT_EQ(server.hits(waiting), 1);
    }
}

// Pictures held whole while they are decoded (a progressive JPEG keeps every
// coefficient of its picture, whatever size it is shown at) beyond the large
// size are decoded one at a time: four decoded at once from four threads cost
// no more at their peak than one and a half.
TEST_F(ImageLoaderTest, LargeDecodesAtOnceHoldOnePictureAtATime) {
    using namespace testing_support;
    QTemporaryDir dir;
    QStringList paths;
    for (const QColor& colour : {QColor(Qt::darkGray), QColor(Qt::lightGray)}) {
        // One component: its coefficients one block of memory, given back whole when freed.
        QImage picture(6000, 6000, QImage::Format_Grayscale8);
        picture.fill(colour);
        paths << dir.filePath(colour.name().mid(1) + ".jpg");
        QFile file(paths.back());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(jpegOf(picture, true));
    }
    auto decodeAtOnce = [&](const QStringList& files) {
        resetPeakMemory();
        const qint64 before = residentMemory();
        std::atomic<int> decoded{0};
        std::vector<std::thread> threads;
        for (const QString& path : files)
            threads.emplace_back([&decoded, path] {
                QString why;
                const QImage image =
                    ImageDecoder::decode(path, QSize(100, 100), qint64(32) << 20, nullptr, &why);
                if (image.size() == QSize(100, 100)) ++decoded;
            });
        for (std::thread& thread : threads) thread.join();
        EXPECT_EQ(decoded.load(), files.size());
        return peakMemory() - before;
    };
    const qint64 one = decodeAtOnce(paths.mid(0, 1));
    const qint64 four = decodeAtOnce(paths + paths);
    std::cout << "peak memory growth: " << one / (1 << 20) << " MB for one decode, " << four / (1 << 20)
              << " MB for four at once\n";
    EXPECT_GT(one, qint64(32) << 20) << "the picture is not held whole: it tells nothing";
    EXPECT_LT(four, one * 3 / 2);
}

// On a screen of twice the pixels a picture is decoded at twice its size in
// points and marked so, so that it shows at its size unscaled; a view that
// gives no size gets its own size in those pixels.
TEST(ImageLoaderScreenRatio, DISABLED_AtTwiceTheScreensRatio) {
    LoopbackHttpServer server;
    server.route("/wide.png", {pngOf(Qt::red, QSize(800, 400))});
    const QUrl url = server.url("/wide.png");
    const struct {
        QSize viewSize;
        QSize shownAtMost;
        QSize decoded;
    } cases[] = {{QSize(10, 10), QSize(50, 25), QSize(100, 50)}, {QSize(60, 60), QSize(), QSize(120, 60)}};
    for (const auto& c : cases) {
        QLabel label;
        label.resize(c.viewSize);
        ASSERT_EQ(label.devicePixelRatioF(), 2.0);
        Outcome done;
        ImageLoader::sharedLoader().setImage(&label, url, {}, done.record(), false, c.shownAtMost);
        ASSERT_TRUE(waitUntil([&] { return done.calls == 1; }));
        ASSERT_EQ(done.result, ImageLoader::Result::Loaded);
        EXPECT_EQ(done.image.size(), c.decoded);
        EXPECT_EQ(done.image.devicePixelRatio(), 2.0);
        EXPECT_EQ(label.pixmap().deviceIndependentSize().toSize(), c.decoded / 2);
    }
}

TEST(ImageLoaderScreenRatio, PicturesFollowTheScreensRatio) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_SCALE_FACTOR", "2");
    child.setProcessEnvironment(environment);
    testing_support::startAlone(child, "ImageLoaderScreenRatio.DISABLED_AtTwiceTheScreensRatio");
    testing_support::expectPassedAlone(child, 60'000);
}

TEST_F(ImageLoaderTest, DestroyedViewIsForgotten) {
    server.route("/late.png", {pngOf(Qt::red), 200});
    Outcome done;
    auto* label = new QLabel;
    loader.setImage(label, server.url("/late.png"), placeholder, done.record());
    delete label;
    EXPECT_EQ(loader.loadsInFlight(), 0);
    laterPictureShown(server, 200);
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
    laterPictureShown(server, 250);  // answers for abandoned rows would have landed by then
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
