/*
 * Checks the image-drawn slider from its parts up to the panels that use it. The cell tests work
 * on rectangles alone, the preparation test on cap insets, and the drawing test on grabbed pixels.
 * The last two tests set a slider's value and follow it through the delegate, where it arrives as
 * a float, so they compare with a tolerance.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "Platform/UI/Geometry/ViewGeometry.h"
#include "Widgets/Slider/KXCustomSlider.h"
#include "Widgets/Slider/KXCustomSliderPopoverController.h"
#include "Widgets/Slider/LADSlider.h"
#include "support/TestSupport.h"

namespace {

// One flat colour per image makes each drawn part recognisable by a single pixel.
QPixmap image(int w, int h, QColor c = Qt::darkGray) {
    QPixmap pm(w, h);
    pm.fill(c);
    return pm;
}

}  // namespace

// The factories answer a missing image with null. Bar images come as a pair: both or neither,
// since one alone is refused even with a good knob.
TEST(LADSliderCell, NeedsItsImages) {
    EXPECT_EQ(LADSliderCell::initWithKnobImage(QPixmap()), nullptr);
    EXPECT_NE(LADSliderCell::initWithKnobImage(image(10, 10)), nullptr);
    const KXCapImage bar{image(6, 4), {}};
    EXPECT_EQ(LADSliderCell::initWithKnobImage(image(10, 10), bar, KXCapImage{}), nullptr);
    EXPECT_EQ(LADSliderCell::initWithKnobImage(image(10, 10), KXCapImage{}, bar), nullptr);
    EXPECT_EQ(LADSliderCell::initWithKnobImage(QPixmap(), bar, bar), nullptr);
    EXPECT_NE(LADSliderCell::initWithKnobImage(image(10, 10), bar, bar), nullptr);
    EXPECT_EQ(LADSlider::initWithKnobImage(QPixmap()), nullptr);

    // A knob without bar images: the bar is the slider's own.
    auto knobOnly = LADSliderCell::initWithKnobImage(image(10, 10));
    EXPECT_TRUE(knobOnly->drawsKnob());
    EXPECT_FALSE(knobOnly->drawsBar());
}

TEST(LADSliderCell, KnobCentredAndBarPartsMeetUnderIt) {
    auto cell =
        LADSliderCell::initWithKnobImage(image(30, 30), KXCapImage{image(8, 4)}, KXCapImage{image(8, 4)});
    // A knob image larger than the knob's rectangle overlaps it, centred.
    EXPECT_EQ(cell->knobImageRect(QRectF(100, 10, 20, 20)), QRectF(95, 5, 30, 30));
    cell->setCurrentKnobRect(QRectF(95, 5, 30, 30));
    const QRectF bar(0, 16, 300, 8);
    // The parts meet at the knob's middle, x = 95 + 15 = 110, leaving 300 - 110 = 190 after it.
    // The image is 4 high in a bar of 8, so it is centred at 16 + (8 - 4) / 2 = 18.
    EXPECT_EQ(cell->beforeKnobRect(bar, false), QRectF(0, 18, 110, 4));
    EXPECT_EQ(cell->afterKnobRect(bar, false), QRectF(110, 18, 190, 4));
    // Vertical: the minimum is at the bottom.
    cell->setCurrentKnobRect(QRectF(0, 85, 30, 30));
    const QRectF vbar(11, 0, 8, 300);
    // The knob's middle is now y = 85 + 15 = 100. The part before it runs down from there to 300,
    // which is 200 long, and the part after it takes the upper 100.
    EXPECT_EQ(cell->beforeKnobRect(vbar, true), QRectF(11, 100, 8, 200));
    EXPECT_EQ(cell->afterKnobRect(vbar, true), QRectF(11, 0, 8, 100));
}

TEST(LADSlider, BarImagesArePreparedForStretching) {
    LADSlider horizontal(Qt::Horizontal);
    horizontal.setMinimumValueImage(KXCapImage{image(10, 4)});
    horizontal.setMaximumValueImage(KXCapImage{image(10, 4)});
    // Of the 10 columns 9 are kept as a cap at the outer end, left for the minimum and right for
    // the maximum, so a single column is stretched towards the knob.
    EXPECT_EQ(horizontal.minimumValueImage().capInsets, QMargins(9, 0, 0, 0));
    EXPECT_EQ(horizontal.maximumValueImage().capInsets, QMargins(0, 0, 9, 0));

    LADSlider vertical(Qt::Vertical);
    vertical.setMinimumValueImage(KXCapImage{image(10, 4)});
    vertical.setMaximumValueImage(KXCapImage{image(10, 4)});
    EXPECT_EQ(vertical.minimumValueImage().image.size(), QSize(4, 10));  // turned a quarter
    // After the turn the outer end of the minimum is the bottom, so the cap of 9 moves there; the
    // maximum has it on top.
    EXPECT_EQ(vertical.minimumValueImage().capInsets, QMargins(0, 0, 0, 9));
    EXPECT_EQ(vertical.maximumValueImage().capInsets, QMargins(0, 9, 0, 0));

    // An image that has cap insets is used unchanged, even on a vertical slider.
    const KXCapImage ready{image(10, 4), QMargins(2, 0, 2, 0)};
    vertical.setMinimumValueImage(ready);
    // Equal cache keys mean the same pixmap data, so the image was neither turned nor redrawn.
    EXPECT_EQ(vertical.minimumValueImage().image.cacheKey(), ready.image.cacheKey());
    EXPECT_EQ(vertical.minimumValueImage().capInsets, ready.capInsets);
}

TEST(LADSlider, DrawsFromImages) {
    LADSlider* s =
        LADSlider::initWithKnobImage(image(14, 14, Qt::red), image(6, 4, Qt::blue), image(6, 4, Qt::green));
    ASSERT_NE(s, nullptr);
    s->resize(200, 24);
    // Half of the range puts the 14 wide knob around x = 100, which leaves x = 20 on the minimum's
    // side and x = 180 on the maximum's.
    s->setDoubleValue(0.5);
    const QImage shot = s->grab().toImage();
    const int y = 12;
    EXPECT_EQ(shot.pixelColor(20, y), QColor(Qt::blue));
    EXPECT_EQ(shot.pixelColor(180, y), QColor(Qt::green));
    EXPECT_EQ(shot.pixelColor(100, y), QColor(Qt::red));
    // The slider was made without a parent, so the test has to delete it.
    delete s;
}

namespace {

// Both delegate interfaces call the same function signature, so this single override serves the
// controller and the panel alike.
struct ValueRecorder : KXCustomSliderPopoverControllerDelegate, KXCustomSliderDelegate {
    QList<float> values;
    void sliderValueChange(float v) override { values << v; }
};

}  // namespace

TEST(KXCustomSliderPopoverController, ReportsWhileDraggedOnlyFromTheTaggedView) {
    QWidget window;
    window.setGeometry(100, 300, 300, 100);
    auto* tagged = new QWidget(&window);
    tagged->setGeometry(10, 50, 40, 20);
    // The tag on the view passed to sliderValue decides about tracking: with it the slider reports
    // during a drag, without it tracking is off.
    setKx_tag(tagged, KXCustomSliderPopoverController::kContinuousTag);
    auto* plain = new QWidget(&window);
    plain->setGeometry(100, 50, 40, 20);
    window.show();

    KXCustomSliderPopoverController controller;
    ValueRecorder rec;
    controller.setDelegate(&rec);
    controller.sliderValue(tagged, 0.25f);
    ASSERT_NE(controller.popover(), nullptr);
    EXPECT_TRUE(controller.popover()->isVisible());
    EXPECT_TRUE(controller.slider()->hasTracking());
    EXPECT_NEAR(controller.slider()->doubleValue(), 0.25, 0.001);
    // The value given at the first showing is also kept in the class, readable without a
    // controller.
    EXPECT_DOUBLE_EQ(KXCustomSliderPopoverController::sharedValue(), 0.25);
    EXPECT_TRUE(rec.values.isEmpty());  // showing is not a change

    controller.popover()->hide();
    controller.sliderValue(plain, 0.75f);
    EXPECT_FALSE(controller.slider()->hasTracking());
    // Later showings keep the slider where it was.
    EXPECT_NEAR(controller.slider()->doubleValue(), 0.25, 0.001);

    controller.slider()->setDoubleValue(0.5);
    // Exactly one entry proves that neither showing reported anything and that a change made in
    // code reports even with tracking off.
    ASSERT_EQ(rec.values.size(), 1);
    EXPECT_NEAR(rec.values[0], 0.5f, 0.001);
}

TEST(KXCustomSlider, ReportsTheSlidersValue) {
    KXCustomSlider panel;
    ValueRecorder rec;
    panel.setDelegate(&rec);
    panel.cuslider()->setDoubleValue(0.3);
    ASSERT_EQ(rec.values.size(), 1);
    EXPECT_NEAR(rec.values[0], 0.3f, 0.001);
}
