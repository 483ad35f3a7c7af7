// The image functions kept beside the recognition pages.

#include "Home/Recognition/Utilities.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <climits>

namespace {

QString inHome(const QString& name) {
    return testing_support::testHome() + '/' + name;
}

// 40 × 20: red on the left half, half-transparent blue on the right.
QImage sample() {
    QImage image(40, 20, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, and the half-transparent blue is blended with what lies
    // beneath it.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.fillRect(0, 0, 20, 20, Qt::red);
    p.fillRect(20, 0, 20, 20, QColor(0, 0, 255, 128));
    return image;
}

}  // namespace

TEST(ImageUtilities, ReadingFromResourcesAndFiles) {
    const QImage resource = loadImageResource("activeLoading.gif");
    EXPECT_FALSE(resource.isNull()) << "the first frame of a resource in the images folder";
    EXPECT_TRUE(loadImageResource("no-such-image.png").isNull());

    // The cases below read this file, so the test stops here if it was not written.
    ASSERT_EQ(saveImagepng(sample(), inHome("sample.png")), 1);
    const struct {
        const char* name;
        QString path;
        bool found;
    } cases[] = {
        {"a PNG", inHome("sample.png"), true},
        {"no path", QString(), false},
        {"missing", inHome("missing.png"), false},
        {"not an image", testing_support::fixture("fonts/en-zh.ttf"), false},
    };
    // Both loaders must agree on each path. The font file exists but does not decode, which is a
    // different failure from a missing file.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(!loadImagePath(c.path).isNull(), c.found);
        EXPECT_EQ(!loadImageFile(c.path).isNull(), c.found);
    }
    EXPECT_EQ(loadImagePath(inHome("sample.png")).pixelColor(5, 5), QColor(Qt::red));
}

TEST(ImageUtilities, FloatingPointPixelsOnlyWhereAllowed) {
    QImage wide(8, 8, QImage::Format_RGBA32FPx4);
    wide.fill(QColor::fromRgbF(0.25f, 0.5f, 0.75f, 1.0f));
    const QString path = inHome("wide.tiff");
    // The test needs a file that really holds floating-point pixels. If writing fails or the
    // reader announces another format, the checks below would say nothing about the loaders.
    if (!QImageWriter(path, "tiff").write(wide) ||
        QImageReader(path).imageFormat() != QImage::Format_RGBA32FPx4)
        GTEST_SKIP() << "this Qt keeps no floating-point pixels in TIFF";
    // The same file through both loaders: loadImageFile keeps the floating-point pixels,
    // loadImagePath turns them into 16-bit integers. The tolerance leaves room for the rounding of
    // that step.
    EXPECT_EQ(loadImageFile(path).format(), QImage::Format_RGBA32FPx4);
    const QImage integer = loadImagePath(path);
    EXPECT_EQ(integer.format(), QImage::Format_RGBA64);
    EXPECT_NEAR(integer.pixelColor(3, 3).blueF(), 0.75, 0.001);
}

TEST(ImageUtilities, WritingReportsWhetherTheFileWasWritten) {
    EXPECT_EQ(saveImagepng(sample(), inHome("a.png")), 1);
    // The reader looks at the content as well as the suffix, so JPEG data under a .png name would
    // not pass.
    EXPECT_EQ(QImageReader(inHome("a.png")).format(), "png");
    EXPECT_EQ(saveImagejpg(sample(), inHome("a.jpg")), 1);
    EXPECT_EQ(QImageReader(inHome("a.jpg")).format(), "jpeg");
    // A missing folder is not created, and a null image is refused; both report 0.
    EXPECT_EQ(saveImagepng(sample(), inHome("no-folder/a.png")), 0);
    EXPECT_EQ(saveImagejpg(QImage(), inHome("empty.jpg")), 0);
}

TEST(ImageUtilities, ConversionsKeepTheirRowSizesAndFormats) {
    const QImage image = sample();
    // Grey rows are rounded up to a multiple of 16 bytes: 40 pixels take 48, 16 take 16 and 1
    // takes 16. The colour formats use 4 bytes a pixel without further padding, so 81 pixels take
    // 324. A width of 81.5 is cut to 81, not rounded up.
    const struct {
        const char* name;
        QImage made;
        QImage::Format format;
        QSize size;
        qsizetype rowBytes;
    } cases[] = {
        {"grey", grayImageFromImageRef(image), QImage::Format_Grayscale8, {40, 20}, 48},
        {"grey of 16",
         grayImageFromImageRef(image.copy(0, 0, 16, 3)),
         QImage::Format_Grayscale8,
         {16, 3},
         16},
        {"grey of 1", grayImageFromImageRef(image.copy(0, 0, 1, 1)), QImage::Format_Grayscale8, {1, 1}, 16},
        {"redrawn", redrawImageRef(image), QImage::Format_ARGB32_Premultiplied, {40, 20}, 160},
        {"scaled", scaleImageRef(image, 10, 5), QImage::Format_ARGB32_Premultiplied, {10, 5}, 40},
        {"scaled up", scaleImageRef(image, 81.5f, 7), QImage::Format_ARGB32_Premultiplied, {81, 7}, 324},
        {"bitmap of an image",
         imageRefFromImage(QPixmap::fromImage(image)),
         QImage::Format_ARGB32_Premultiplied,  // as a pixmap keeps it
         {40, 20},
         160},
        {"context", createBitmapContext(3, 2), QImage::Format_RGBA8888_Premultiplied, {3, 2}, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.made.isNull());
        EXPECT_EQ(c.made.format(), c.format);
        EXPECT_EQ(c.made.size(), c.size);
        EXPECT_EQ(c.made.bytesPerLine(), c.rowBytes);
    }
    // Grey without alpha: red in grey, half-transparent blue over black.
    auto greyOf = [](QColor colour) {
        // Qt's own conversion of a single pixel gives the expected grey, so no weighting of the
        // colours is written into the test.
        QImage one(1, 1, QImage::Format_ARGB32);
        one.fill(colour);
        return one.convertToFormat(QImage::Format_Grayscale8).pixelColor(0, 0).red();
    };
    const QImage grey = grayImageFromImageRef(image);
    EXPECT_EQ(grey.pixelColor(5, 5).red(), greyOf(Qt::red));
    // At alpha 128 over black the blue keeps about half its grey. Ignoring the alpha would give
    // the full grey, and blending over white a lighter one; the upper bound catches both.
    EXPECT_GT(grey.pixelColor(30, 5).red(), 0);
    EXPECT_LT(grey.pixelColor(30, 5).red(), greyOf(Qt::blue));
    EXPECT_EQ(redrawImageRef(image).pixelColor(30, 5).alpha(), 128);
    // Each pixel of the 10 × 5 result stands for 4 × 4 of the source, so (1, 1) lies well inside
    // the red half, clear of the edge at 20.
    EXPECT_EQ(scaleImageRef(image, 10, 5).pixelColor(1, 1), QColor(Qt::red));

    const QImage context = createBitmapContext(3, 2);
    // Two rows of 12 bytes, all zero: a new context starts fully transparent.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(context.constBits()), 24), QByteArray(24, '\0'));
    EXPECT_EQ(imageFromImageRef(image).size(), QSize(40, 20));

    // A null input, or a target width of 0, gives a null image.
    for (const QImage& none : {grayImageFromImageRef({}), redrawImageRef({}), scaleImageRef({}, 5, 5),
                               scaleImageRef(image, 0, 5), imageRefFromImage({})})
        EXPECT_TRUE(none.isNull());
}

TEST(ImageUtilities, ThumbnailsAreNeverLargerThanTheFactorOfTheWidth) {
    const QPixmap image = QPixmap::fromImage(sample());
    // The sides are 40 and 20 times the factor, with factors above 1 held to the original size. At
    // 0.01 they come to 0.4 and 0.2, which leaves no whole pixel, and a null pixmap's size is 0 ×
    // 0.
    const struct {
        float factor;
        QSize size;
    } cases[] = {
        {0.5f, {20, 10}}, {0.25f, {10, 5}}, {1.0f, {40, 20}}, {3.0f, {40, 20}},  // never enlarged
        {0.01f, {0, 0}},                                                         // under a pixel: none
    };
    for (const auto& c : cases) EXPECT_EQ(thumbnailFromImage(image, c.factor).size(), c.size) << c.factor;
    EXPECT_TRUE(thumbnailFromImage({}, 1).isNull());
}

TEST(ImageUtilities, ABitmapContextThatCannotBeMadeSaysWhyOnStandardError) {
    // A zero side and an impossible size fail with different messages. INT_MAX squared at 4 bytes
    // a pixel is about 1.8e19 bytes, more than a signed 64-bit count can hold.
    const struct {
        int width, height;
        const char* message;
    } cases[] = {
        {0, 10, "Context not created!\n"},
        {10, 0, "Context not created!\n"},
        {-1, 10, "Memory not allocated!\n"},
        {INT_MAX, INT_MAX, "Memory not allocated!\n"},
    };
    for (const auto& c : cases) {
        // Capturing starts just before the call and ends before the expectations, so their own
        // failure output is not taken for the function's message.
        testing::internal::CaptureStderr();
        const QImage context = createBitmapContext(c.width, c.height);
        // Its last line (an instrumented build's allocator may say something first).
        const std::string said = testing::internal::GetCapturedStderr();
        // The message must be all of the output or begin on a line of its own at the end.
        EXPECT_TRUE(said == c.message || said.ends_with("\n" + std::string(c.message)))
            << c.width << "x" << c.height << ": " << said;
        EXPECT_TRUE(context.isNull());
    }
}
