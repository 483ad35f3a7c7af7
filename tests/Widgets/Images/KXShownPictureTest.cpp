// A picture cut to fill its label: the middle part that shows is cut first,
// so a picture far from the label's shape is never scaled whole past it.

#include "Widgets/Images/KXShownPicture.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <limits>

namespace {

// The process's peak resident memory so far, in MiB.
qint64 peakResidentMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

TEST(ShownPicture, APictureCutToFillShowsItsMiddleAndIsNeverScaledWhole) {
    // Tall and narrow, in three bands; scaled whole to fill 512 x 512 it
    // would be 512 x 131,072 pixels (256 MiB).
    QImage tall(8, 2048, QImage::Format_RGB32);
    tall.fill(Qt::red);
    QPainter p(&tall);
    p.fillRect(0, 1000, 8, 48, Qt::green);
    p.fillRect(0, 1048, 8, 1000, Qt::blue);
    p.end();
    const qint64 before = peakResidentMiB();
    const QImage shown =
        KXShownPicture::shaped(QPixmap::fromImage(tall), QSize(512, 512), KXShownPicture::Shape::Fill)
            .toImage();
    EXPECT_LT(peakResidentMiB() - before, 64) << "MiB over the peak before";
    ASSERT_EQ(shown.size(), QSize(512, 512));
    // The middle eight rows of the picture, as wide as the label.
    for (const QPoint at : {QPoint(0, 0), QPoint(256, 256), QPoint(511, 511)})
        EXPECT_EQ(shown.pixelColor(at), QColor(Qt::green)) << at.x() << "," << at.y();
}

}  // namespace

// A view that follows its picture's shape: side times shape, between a point
// and the bound, whatever the picture sends (the pages' own tests would grow
// their views without bound before they could fail).
TEST(ShownPicture, ASideThatFollowsTheShapeIsBounded) {
    const struct {
        double side, shape, length;
    } cases[] = {
        {280, 0.5, 140},
        {280, 2800.0 / 280, 2800},
        {280, 65500.0 / 16, KXShownPicture::kMostFollowingSide},
        {280, 1e300, KXShownPicture::kMostFollowingSide},
        {280, std::numeric_limits<double>::infinity(), KXShownPicture::kMostFollowingSide},
        {280, 16.0 / 65500, 1},
        {280, 0, 0},
        {280, -2, 0},
        {280, std::numeric_limits<double>::quiet_NaN(), 0},
        {0, 2, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KXShownPicture::followingShape(c.side, c.shape), c.length) << c.side << " x " << c.shape;
}
