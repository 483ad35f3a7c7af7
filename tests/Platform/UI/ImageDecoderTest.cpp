// The picture decoder's own ends: it opens only a regular file reached
// without a link (a FIFO would block it for good, a link would lead it to a
// file of the user's), and the end of the program never waits without a
// bound for a decode that does not return.

#include "Platform/UI/ImageLoader/ImageDecoder.h"
#include "support/ChildTest.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <chrono>
#include <future>

namespace {

// Opening the FIFO for writing lets a reader blocked in its opening go on.
void releaseReaders(const QString& fifo) {
    const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
}

}  // namespace

TEST(ImageDecoder, OpensOnlyARegularFileReachedWithoutALink) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(dir.filePath("picture.png"), "PNG"));
    const QString fifo = dir.filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(dir.filePath("picture.png"), dir.filePath("link-to-picture")));
    ASSERT_TRUE(QFile::link(fifo, dir.filePath("link-to-fifo")));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));

    const struct {
        const char* name;
        bool decodes;
    } cases[] = {
        {"picture.png", true},   {"fifo", false},   {"link-to-picture", false},
        {"link-to-fifo", false}, {"folder", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto decode = std::async(std::launch::async, [path = dir.filePath(c.name)] {
            QString why;
            const QImage image = ImageDecoder::decode(path, QSize(100, 100), 1024 * 1024, nullptr, &why);
            return std::make_pair(image, why);
        });
        // A decode blocked in the opening of the FIFO fails here, then is let go.
        const bool ended = decode.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
        if (!ended) releaseReaders(fifo);
        const auto [picture, why] = decode.get();
        EXPECT_TRUE(ended) << "the decode waited in the opening";
        EXPECT_EQ(picture.isNull(), !c.decodes) << why.toStdString();
        if (c.decodes) EXPECT_EQ(picture.size(), QSize(40, 30));
        if (!c.decodes) EXPECT_FALSE(why.isEmpty());
    }
}

// Run alone in a child: a decode that never returns is under way when the
// application object goes.
TEST(ImageDecoderEnd, DISABLED_ADecodeThatNeverReturnsIsUnderWay) {
    // Both outlive the test: the decode holds them to the end of the process.
    auto* started = new QSemaphore;
    auto* never = new QSemaphore;  // never released
    ImageDecoder::run([started, never] {
        started->release();
        never->acquire();
    });
    ASSERT_TRUE(started->tryAcquire(1, 30000));
}

TEST(ImageDecoderEnd, TheProgramEndsThoughADecodeNeverReturns) {
    QProcess child;
    testing_support::startAlone(child, "ImageDecoderEnd.DISABLED_ADecodeThatNeverReturnsIsUnderWay");
    QByteArray output;
    testing_support::expectPassedAlone(child, 60'000, &output);
    EXPECT_TRUE(output.contains("a picture decode did not stop")) << output.toStdString();
}
