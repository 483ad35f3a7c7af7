/*
 * Checks widget placement against exact rectangles worked out by hand. The Layout tests attach
 * anchors to children of a plain QWidget, resize that parent and read back where the children
 * landed, so the parent's size drives the results. The ViewGeometry tests need no anchors: they
 * set one edge, centre or size and confirm what moved and what stayed. Image rotation is judged by
 * pixmap size, cache key and one marked pixel.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "Platform/UI/Geometry/ViewGeometry.h"
#include "Platform/UI/Layout/Layout.h"

TEST(Layout, AnchorsFollowTheParentsSize) {
    QWidget parent;
    parent.resize(400, 300);
    auto* fill = new QWidget(&parent);
    auto* corner = new QWidget(&parent);
    auto* centred = new QWidget(&parent);
    auto* strip = new QWidget(&parent);
    Layout::pinEdges(fill, QMargins(10, 20, 30, 40));
    Layout::anchor(corner).right(5).bottom(7).size(14, 16);
    Layout::anchor(centred).size(100, 50).center(10, -5);
    Layout::anchor(strip).left(20).right(20).height(24).centerY();
    parent.show();  // a hidden parent gets its resize events when shown

    // Width is 400 - 10 - 30 = 360 and height 300 - 20 - 40 = 240.
    EXPECT_EQ(fill->geometry(), QRect(10, 20, 360, 240));
    EXPECT_EQ(corner->geometry(), QRect(381, 277, 14, 16));
    // Offsets are added after centring: x = (400 - 100) / 2 + 10 = 160, y = (300 - 50) / 2 - 5 =
    // 120.
    EXPECT_EQ(centred->geometry(), QRect(160, 120, 100, 50));
    EXPECT_EQ(strip->geometry(), QRect(20, 138, 360, 24));

    parent.resize(200, 100);
    EXPECT_EQ(fill->geometry(), QRect(10, 20, 160, 40));
    EXPECT_EQ(corner->geometry(), QRect(181, 77, 14, 16));
    EXPECT_EQ(centred->geometry(), QRect(60, 20, 100, 50));
    EXPECT_EQ(strip->geometry(), QRect(20, 38, 160, 24));

    // Insets larger than the parent give an empty frame, never a negative size.
    parent.resize(30, 30);
    EXPECT_EQ(fill->size(), QSize(0, 0));
}

TEST(Layout, NewAnchorsReplaceOldOnesAndReleaseStopsFollowing) {
    QWidget parent;
    parent.resize(100, 100);
    parent.show();
    auto* child = new QWidget(&parent);
    Layout::pinEdges(child);
    Layout::anchor(child).left(5).top(5).size(10, 10);
    // Had the earlier pin survived, this resize would stretch the child to 300 x 300.
    parent.resize(300, 300);
    EXPECT_EQ(child->geometry(), QRect(5, 5, 10, 10));

    // Pinning places the child at once: the 300 x 300 expected below comes from this call, as the
    // next resize follows the release.
    Layout::pinEdges(child);
    Layout::release(child);
    parent.resize(50, 50);
    EXPECT_EQ(child->geometry(), QRect(0, 0, 300, 300));
    EXPECT_FALSE(Layout::anchorsOf(child).has_value());

    // A child moved to another parent is no longer placed by the old one.
    QWidget other;
    Layout::pinEdges(child);
    child->setParent(&other);
    child->setGeometry(1, 2, 3, 4);
    parent.resize(80, 80);
    EXPECT_EQ(child->geometry(), QRect(1, 2, 3, 4));
}

TEST(Layout, BottomLeftFramesBecomeTopLeftFrames) {
    // (x, y, w, h) measured from the bottom-left corner of a parent 300 high.
    EXPECT_EQ(Layout::fromBottomLeft(QRect(10, 0, 50, 20), 300), QRect(10, 280, 50, 20));
    EXPECT_EQ(Layout::fromBottomLeft(QRect(0, 280, 50, 20), 300), QRect(0, 0, 50, 20));
    // The top is 300 - 336 - 36 = -72; a frame reaching above the parent is not clamped.
    EXPECT_EQ(Layout::fromBottomLeft(QRectF(0, 336, 250, 36), 300), QRectF(0, -72, 250, 36));

    QWidget parent;
    parent.resize(200, 100);
    auto* child = new QWidget(&parent);
    Layout::setFrameFromBottomLeft(child, QRect(5, 10, 20, 30));
    EXPECT_EQ(child->geometry(), QRect(5, 60, 20, 30));
}

TEST(ViewGeometry, AccessorsMoveOrResizeAsDocumented) {
    QWidget parent;
    // Declared after its parent, so it is destroyed first and the parent never deletes a stack
    // object.
    QWidget v(&parent);
    v.setGeometry(100, 0, 20, 10);
    setKx_right(&v, 150);  // resized, not moved
    EXPECT_EQ(v.geometry(), QRect(100, 0, 50, 10));

    v.setGeometry(0, 100, 10, 20);
    setKx_bottom(&v, 150);  // moved, not resized
    EXPECT_EQ(v.geometry(), QRect(0, 130, 10, 20));

    v.setGeometry(0, 0, 20, 10);
    setKx_center(&v, QPointF(50, 50));
    EXPECT_EQ(v.pos(), QPoint(40, 45));
    EXPECT_EQ(kx_center(&v), QPointF(50, 50));

    setKx_size(&v, QSizeF(7, 8));
    EXPECT_EQ(v.geometry(), QRect(40, 45, 7, 8));
    // The edge is x + width, 40 + 7 = 47, whereas QRect::right() would give 46.
    EXPECT_EQ(kx_right(&v), 47);
    EXPECT_EQ(kx_bottom(&v), 53);
}

TEST(ViewGeometry, ImageRotation) {
    QPixmap image(100, 40);
    image.fill(Qt::red);
    // Equal cache keys show that whole turns hand back the same pixmap data instead of a redrawn
    // copy.
    for (double a : {0.0, 360.0, -720.0}) EXPECT_EQ(imageRotated(image, a).cacheKey(), image.cacheKey()) << a;

    const struct {
        double angle;
        QSize size;
    } cases[] = {{90, {40, 100}},   {-450, {40, 100}}, {270, {40, 100}}, {180, {100, 40}},
                 {-180, {100, 40}}, {45, {120, 120}},  {450, {40, 100}}};
    for (const auto& c : cases) EXPECT_EQ(imageRotated(image, c.angle).size(), c.size) << c.angle;

    // A quarter turn counter-clockwise takes the top-right corner to the top-left.
    QImage marked(20, 10, QImage::Format_ARGB32);
    marked.fill(Qt::white);
    marked.setPixelColor(19, 0, Qt::blue);
    const QImage turned = imageRotated(QPixmap::fromImage(marked), 90).toImage();
    ASSERT_EQ(turned.size(), QSize(10, 20));
    // A clockwise turn would put the blue pixel at (9, 19), so this pins the direction as well as
    // the size.
    EXPECT_EQ(turned.pixelColor(0, 0), QColor(Qt::blue));
}
