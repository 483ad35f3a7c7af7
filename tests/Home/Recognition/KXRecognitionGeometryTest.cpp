// The numbers of recognition: the crop rectangle's handles and limits, the
// cut of the picture under it over zoom, scroll, rotation and clipping, the
// place of the picture on the result page, and the result rows' height.

#include "Home/Recognition/KXAIFontMatchView.h"
#include "Home/Recognition/KXCropModel.h"
#include "Home/Recognition/KXRecognitionCut.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace {

// Prints the origin and then the size, so the last two numbers are a width and a height, not the
// opposite corner.
void PrintTo(const QRectF& r, std::ostream* os) {
    *os << "(" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ")";
}

}  // namespace

// The edges opposite the dragged handle stay put, and the 40 minimum is taken from them: the lower
// left handle moved by 200, 200 holds right and top at 200, so the origin ends at 200 - 40 = 160.
// Growth ends at the overlay: from x 100 the width can reach 400 - 100 = 300. The last two cases
// pin a difference at the left border: x 20 - 50 is set to 0, and LowerLeft keeps the new width
// 150 while CenterLeft returns to 100.
TEST(CropModel, ResizesMovesAndStaysWithinItsLimits) {
    struct Case {
        const char* what;
        QRectF start;
        int corner;
        // y grows upwards here, so a positive dy raises the dragged edge: 30 on the lower right
        // handle moves the bottom from 100 to 130 and leaves a height of 70.
        double dx, dy;
        QRectF expected;
    };
    // Overlay 400 x 300, bottom-left coordinates.
    const Case cases[] = {
        {"lower left dragged past the opposite corner stops at 40 x 40",
         {100, 100, 100, 100},
         KXCropModel::LowerLeft,
         200,
         200,
         {160, 160, 40, 40}},
        {"upper right dragged past the opposite corner stops at 40 x 40",
         {100, 100, 100, 100},
         KXCropModel::UpperRight,
         -200,
         -200,
         {100, 100, 40, 40}},
        {"upper left inward keeps the right edge and the bottom",
         {100, 100, 100, 100},
         KXCropModel::UpperLeft,
         30,
         -20,
         {130, 100, 70, 80}},
        {"lower right keeps the left and top edges",
         {100, 100, 100, 100},
         KXCropModel::LowerRight,
         20,
         30,
         {100, 130, 120, 70}},
        {"growing past the right edge is cut there",
         {100, 100, 100, 100},
         KXCropModel::UpperRight,
         500,
         0,
         {100, 100, 300, 100}},
        {"growing past the top edge is cut there",
         {100, 100, 100, 100},
         KXCropModel::CenterTop,
         80,
         500,
         {100, 100, 100, 200}},
        {"the centre handles take one direction only",
         {100, 100, 100, 100},
         KXCropModel::CenterLeft,
         -10,
         50,
         {90, 100, 110, 100}},
        {"centre bottom takes y only",
         {100, 100, 100, 100},
         KXCropModel::CenterBottom,
         70,
         -10,
         {100, 90, 100, 110}},
        {"left and bottom past the left border: the width stays the new width",
         {20, 100, 100, 100},
         KXCropModel::LowerLeft,
         -50,
         0,
         {0, 100, 150, 100}},
        {"left and top past the left border: the width goes back",
         {20, 100, 100, 100},
         KXCropModel::CenterLeft,
         -50,
         0,
         {0, 100, 100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh model for each case, so that no frame carries over from the case before.
        KXCropModel model(QSizeF(400, 300));
        model.setFrame(c.start);
        // The frame and the rectangle at mouse-down start out equal, as at the first step of a
        // drag.
        model.setDownRect(c.start);
        model.resize(c.corner, c.dx, c.dy);
        EXPECT_EQ(model.frame(), c.expected);
    }

    // Moving keeps the size and stops at every edge.
    KXCropModel model(QSizeF(400, 300));
    model.setFrame({10, 10, 100, 100});
    model.move(-50, -50);
    EXPECT_EQ(model.frame(), QRectF(0, 0, 100, 100));
    // The far limits are the overlay less the size: 400 - 100 = 300 and 300 - 100 = 200.
    model.move(1000, 1000);
    EXPECT_EQ(model.frame(), QRectF(300, 200, 100, 100));
}

// Where handles overlap, the order of the search decides the answer, so changing that order
// changes which handle a user grabs on a tiny crop.
TEST(CropModel, OverlappingHandlesAreFoundInAFixedOrder) {
    KXCropModel model(QSizeF(400, 300));
    // A rectangle so small that all eight handles overlap.
    model.setFrame({100, 100, 4, 4});
    // Near the middle of the overlap the lower left handle wins over the others.
    EXPECT_EQ(model.handleAt({101, 101}), KXCropModel::LowerLeft);
    // This point and the next two lie just outside the rectangle by different corners; the corner
    // is expected there, not the edge centres close beside it.
    EXPECT_EQ(model.handleAt({104.5, 104.5}), KXCropModel::UpperRight);
    EXPECT_EQ(model.handleAt({104.5, 99}), KXCropModel::LowerRight);
    EXPECT_EQ(model.handleAt({99, 105}), KXCropModel::UpperLeft);
    EXPECT_EQ(model.handleAt({150, 150}), KXCropModel::None);
    // A normal rectangle: each edge centre is its own handle, its inside none.
    model.setFrame({100, 100, 100, 100});
    // With y upwards, the top edge is at 100 + 100 = 200 and the bottom edge at 100.
    EXPECT_EQ(model.handleAt({150, 200}), KXCropModel::CenterTop);
    EXPECT_EQ(model.handleAt({100, 150}), KXCropModel::CenterLeft);
    EXPECT_EQ(model.handleAt({150, 100}), KXCropModel::CenterBottom);
    EXPECT_EQ(model.handleAt({200, 150}), KXCropModel::CenterRight);
    EXPECT_EQ(model.handleAt({150, 150}), KXCropModel::None);
}

// The crop is in view coordinates with y downwards, while the cut has the picture's own pixels.
// Upright and unzoomed, one view unit is 400 / 200 = 2 pixels, so the crop 0, 50, 100 x 50 gives
// the red 200 x 100. Zoomed twice, one unit is one pixel and the picture starts at y 100; the
// scroll of 200, 100 therefore puts the green quarter's corner at the view's origin.
TEST(RecognitionCut, TheCutIsThePartOfThePictureUnderTheRectangle) {
    // 400 x 200 in four colours; shown in a 200 x 200 view at 200 x 100 from y 50.
    QImage picture(400, 200, QImage::Format_RGB32);
    {
        // The block ends the painter before the picture is read. The four rectangles cover every
        // pixel, which matters because a new QImage is uninitialised.
        QPainter p(&picture);
        p.fillRect(0, 0, 200, 100, Qt::red);
        p.fillRect(200, 0, 200, 100, Qt::green);
        p.fillRect(0, 100, 200, 100, Qt::blue);
        p.fillRect(200, 100, 200, 100, Qt::yellow);
    }
    struct Case {
        const char* what;
        double magnification;
        QPointF scroll;
        QRectF crop;
        // Quarter turns, counter-clockwise: after one, the green upper right quarter stands at the
        // upper left. The cut comes out turned as well, hence 100 x 200 for one and three turns.
        int rotation;
        QSize size;
        QColor colour;
    };
    const Case cases[] = {
        {"upright", 1, {}, {0, 50, 100, 50}, 0, {200, 100}, Qt::red},
        {"zoomed and scrolled", 2, {200, 100}, {0, 0, 100, 100}, 0, {100, 100}, Qt::green},
        {"past the top edge", 1, {}, {0, 0, 100, 100}, 0, {200, 100}, Qt::red},
        {"past the right and bottom edges", 1, {}, {150, 100, 100, 100}, 0, {100, 100}, Qt::yellow},
        {"a quarter turn", 1, {}, {50, 0, 50, 100}, 1, {100, 200}, Qt::green},
        {"a half turn", 1, {}, {0, 50, 100, 50}, 2, {200, 100}, Qt::yellow},
        {"three quarter turns", 1, {}, {50, 0, 50, 100}, 3, {100, 200}, Qt::blue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const KXRecognitionCutInput in{.pictureSize = picture.size(),
                                       .viewSize = {200, 200},
                                       .magnification = c.magnification,
                                       .scroll = c.scroll,
                                       .crop = c.crop,
                                       .rotationNumber = c.rotation};
        const QImage cut = KXRecognitionCut::cut(picture, in);
        // Stops the test on a wrong or null cut, whose corner pixels could not be read
        // meaningfully.
        ASSERT_EQ(cut.size(), c.size);
        EXPECT_EQ(cut.pixelColor(0, 0), c.colour);
        // Both ends of the diagonal must match: the upright cut's last pixel, 199, 99, touches the
        // other three colours, so one row or column too many would show.
        EXPECT_EQ(cut.pixelColor(cut.width() - 1, cut.height() - 1), c.colour);
    }

    // Wholly above the picture: nothing to cut.
    const KXRecognitionCutInput outside{
        .pictureSize = picture.size(), .viewSize = {200, 200}, .crop = {0, 0, 100, 40}};
    // The crop ends at y 40 and the picture begins at 50.
    EXPECT_TRUE(KXRecognitionCut::cut(picture, outside).isNull());
}

// The box is 274 x 172; the picture is centred in it and shrunk by the tighter side, but never
// enlarged. For 1000 x 500 the scale is 274 / 1000 = 0.274, the height 137 and y (172 - 137) / 2 =
// 17.5. A 200 x 100 picture keeps scale 1, and one of 274 x 173 is already limited by its height.
TEST(RecognitionResultLayout, ThePictureIsFittedIntoItsBox) {
    struct Case {
        QSize pixels;
        QRectF frame;
        double scale;
    };
    const Case cases[] = {
        {{1000, 500}, {0, 17.5, 274, 137}, 0.274},
        {{200, 100}, {37, 36, 200, 100}, 1},
        {{274, 172}, {0, 0, 274, 172}, 1},
        {{274, 173}, {(274 - 172 * 274.0 / 173) / 2, 0, 172 * 274.0 / 173, 172}, 172 / 173.0},
    };
    for (const Case& c : cases) {
        // Packs both sides into one number for the failure message: 1000 x 500 reads 10000500.
        SCOPED_TRACE(c.pixels.width() * 10000 + c.pixels.height());
        const auto layout = KXAIFontMatchView::pictureLayout(c.pixels);
        EXPECT_NEAR(layout.frame.x(), c.frame.x(), 1e-9);
        EXPECT_NEAR(layout.frame.y(), c.frame.y(), 1e-9);
        EXPECT_NEAR(layout.frame.width(), c.frame.width(), 1e-9);
        EXPECT_NEAR(layout.frame.height(), c.frame.height(), 1e-9);
        EXPECT_NEAR(layout.scale, c.scale, 1e-9);
    }
    // The rows' height jumps at the middle of the slider.
    EXPECT_NEAR(KXAIFontMatchView::rowHeightForSliderValue(0.49f), 84.8, 1e-4);
    EXPECT_NEAR(KXAIFontMatchView::rowHeightForSliderValue(0.5f), 90, 1e-9);
    EXPECT_NEAR(KXAIFontMatchView::rowHeightForSliderValue(0.0f), 75, 1e-9);
}
