// The activation toggle's states and the progress circle's turning layer.

#include "Home/HomeListView/KXActiveFontImageView.h"
#include "Home/HomeListView/KXListCellProgressView.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// What the toggle shows at one moment. Both seen() and the table of cases fill it by position, so
// the order of the fields must stay the same in all three places.
struct Seen {
    QString track;
    bool animates;
    bool knob;
    bool succeed;
    bool succeedAnimating;
    bool loading;
    bool loadingAnimating;
};

// isHidden() tells whether a part itself was hidden, whatever its parents do, so the answer does
// not depend on the toggle being on screen.
Seen seen(KXActiveFontImageView& v) {
    return {v.trackImageName(),
            v.animates(),
            !v.roundRectView()->isHidden(),
            !v.succeedImageView()->isHidden(),
            v.succeedAnimating(),
            !v.loadingImageView()->isHidden(),
            v.loadingAnimating()};
}

}  // namespace

TEST(ActiveFontImageViewTest, StatesOfTheCatalogueSet) {
    // The expected image names are asked from the theme, so the look is fixed before the toggle is
    // made.
    theme().setIsNight(true);
    QWidget parent;
    auto* toggle = KXActiveFontImageView::initWithFrame(QRect(0, 0, 24, 12), &parent);
    parent.show();
    EXPECT_EQ(toggle->trackImageName(), theme().myfontListNonactivedBtnImg());
    EXPECT_EQ(toggle->roundRectView()->geometry(), QRect(3, 2, 9, 9));  // (3, 1.5), side h - 3
    EXPECT_FALSE(toggle->animates());

    struct Case {
        int state;
        Seen expected;
    };
    // One toggle goes through the states in this order, so each must clear what the one before
    // left: 3 stops the loading turn of 2, and 0 hides the success image of 3. States 1 and 3
    // differ here only in whether the success image animates.
    const Case cases[] = {
        {1, {theme().myfontListActivedBtnImg(), false, false, true, false, false, false}},
        {2, {theme().myfontListNonactivedBtnImg(), true, false, false, false, true, true}},
        {3, {theme().myfontListActivedBtnImg(), false, false, true, true, false, false}},
        {0, {theme().myfontListNonactivedBtnImg(), false, true, false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        toggle->setActiveImageType(c.state);
        const Seen s = seen(*toggle);
        EXPECT_EQ(s.track, c.expected.track);
        EXPECT_EQ(s.animates, c.expected.animates);
        EXPECT_EQ(s.knob, c.expected.knob);
        EXPECT_EQ(s.succeed, c.expected.succeed);
        EXPECT_EQ(s.succeedAnimating, c.expected.succeedAnimating);
        EXPECT_EQ(s.loading, c.expected.loading);
        EXPECT_EQ(s.loadingAnimating, c.expected.loadingAnimating);
    }
    // The same view carries both success images: a fixed one for state 1 and the theme's own for
    // state 3.
    toggle->setActiveImageType(1);
    EXPECT_EQ(toggle->succeedImageName(), "succeedActiveImageView");
    toggle->setActiveImageType(3);
    EXPECT_EQ(toggle->succeedImageName(), theme().myfontListActivedLoadSucceedImg());
    toggle->setActiveImageType(2);
    EXPECT_EQ(toggle->loadingImageName(), theme().myfontListActivedLoadingImg());

    // 7 is no state: nothing changes.
    const Seen before = seen(*toggle);
    toggle->setActiveImageType(7);
    const Seen after = seen(*toggle);
    EXPECT_EQ(after.track, before.track);
    EXPECT_EQ(after.animates, before.animates);
    EXPECT_EQ(after.loading, before.loading);
}

// In this set the knob stays visible when active and moves to the right, and the success image
// stays hidden, unlike in the catalogue set. With a width of 14 and a knob of 6 it goes from x = 2
// to x = 6, keeping a margin of 2 on either side.
TEST(ActiveFontImageViewTest, TheMyFontsSetMovesTheKnob) {
    QWidget parent;
    auto* toggle = KXActiveFontImageView::initWithFrame(QRect(0, 0, 14, 10), &parent);
    toggle->setListType(1);
    toggle->setActiveImageType(0);
    EXPECT_EQ(toggle->roundRectView()->geometry(), QRect(2, 2, 6, 6));
    EXPECT_EQ(toggle->trackImageName(), theme().fontLibraryListNonactivedBtnImg());
    toggle->setActiveImageType(1);
    EXPECT_FALSE(toggle->roundRectView()->isHidden());
    EXPECT_EQ(toggle->roundRectView()->geometry(), QRect(14 - 6 - 2, 2, 6, 6));
    EXPECT_TRUE(toggle->succeedImageView()->isHidden());
    toggle->setListType(5);  // any other value acts as 1
    EXPECT_EQ(toggle->listType(), 1u);
}

TEST(ListCellProgressViewTest, OneTurningLayerAtATime) {
    QWidget parent;
    auto* circle = KXListCellProgressView::initWithFrame(QRect(0, 0, 14, 14), &parent);
    parent.show();
    EXPECT_EQ(circle->rollLayer(), nullptr);
    circle->startImageRotation();
    ASSERT_NE(circle->rollLayer(), nullptr);
    EXPECT_TRUE(circle->isTurning());
    circle->stopAllAnimations();
    EXPECT_EQ(circle->rollLayer(), nullptr);
    EXPECT_FALSE(circle->isTurning());
    circle->startImageRotation();
    // A second start without a stop between must replace the turning layer, not add another one.
    circle->startImageRotation();
    // Stopped layers are gone after the turn.
    auto layers = [&] {
        int shown = 0;
        for (QWidget* child : circle->circleImageView()->findChildren<QWidget*>())
            shown += child->isVisible();
        return shown;
    };
    EXPECT_TRUE(waitUntil([&] { return layers() == 1; })) << layers();
    EXPECT_TRUE(circle->isTurning());
}
