/*
 * Builds the plain button list from strings and checks its layout, its reports and its way of
 * closing. Sizes follow from the number of titles and the given width; a click is turned back into
 * an index by looking up the button's title, so duplicate titles share an index. The view is
 * created without a parent and stays hidden until the caller places it in a window, and hiding it
 * runs on for a while before the geometry reaches its end value.
 */
#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>

#include "ServiceCore/DataCore/KXThemeManager.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Popover/KXCustomPopoverView.h"
#include "support/TestScreenshot.h"
#include "support/TestSupport.h"

namespace {

// Tops come in child order, so comparing the list checks the order of the buttons as well as their
// places.
QList<int> buttonTops(const KXCustomPopoverView* view) {
    QList<int> tops;
    for (const KXBaseButton* b : view->findChildren<KXBaseButton*>()) tops << b->y();
    return tops;
}

}  // namespace

TEST(KXCustomPopoverView, RowsOfTwentyFirstOnTopWithTheTriangleOnTheTopEdge) {
    // An empty list gives no view at all, so callers have to expect null.
    EXPECT_EQ(KXCustomPopoverView::initWithItems({}, 120, {}, {}), nullptr);

    // Height is 20 per title, so three titles give 60. Both triangles are 20 wide and 10 high with
    // the point at y = 0, and both fit a point at width / 2 - 25: 35 for a width of 120, 15 for
    // 80.
    const struct {
        QStringList items;
        double width;
        QSize size;
        QList<int> tops;
        QPolygonF triangle;
    } cases[] = {
        {{"默认排序", "字母排序", "热度排序"},
         120,
         {120, 60},
         {0, 20, 40},
         QPolygonF({{25, 10}, {35, 0}, {45, 10}})},
        {{"一"}, 80, {80, 20}, {0}, QPolygonF({{5, 10}, {15, 0}, {25, 10}})},
    };
    for (const auto& c : cases) {
        std::unique_ptr<KXCustomPopoverView> view(
            KXCustomPopoverView::initWithItems(c.items, c.width, {}, {}));
        ASSERT_TRUE(view);
        EXPECT_EQ(view->size(), c.size);
        EXPECT_EQ(buttonTops(view.get()), c.tops);
        for (const KXBaseButton* b : view->findChildren<KXBaseButton*>()) {
            EXPECT_EQ(b->size(), QSize(int(c.width), 20));
            // The row is worked out from the position, 40 / 20 = 2 for the third title, so each
            // title is tied to where it is seen and not to child order.
            EXPECT_EQ(b->title(), c.items.at(b->y() / 20));
        }
        EXPECT_EQ(view->triangle(), c.triangle);
    }
}

TEST(KXCustomPopoverView, AClickReportsTheIndexOfTheFirstEntryOfThatTitle) {
    QList<unsigned> chosen;
    std::unique_ptr<KXCustomPopoverView> view(KXCustomPopoverView::initWithItems(
        {"甲", "乙", "甲"}, 100, {}, [&](unsigned index) { chosen << index; }));
    const QList<KXBaseButton*> buttons = view->findChildren<KXBaseButton*>();
    ASSERT_EQ(buttons.size(), 3);
    for (KXBaseButton* b : buttons) QTest::mouseClick(b, Qt::LeftButton);
    // The third button is also titled 甲, and the lookup stops at the first match, so it reports 0
    // and not 2.
    EXPECT_EQ(chosen, (QList<unsigned>{0, 1, 0}));

    view->setAction({});
    QTest::mouseClick(buttons.first(), Qt::LeftButton);  // no action: nothing
    EXPECT_EQ(chosen.size(), 3);
}

TEST(KXCustomPopoverView, ShowsWherePlacedAndShrinksIntoTheTrianglePoint) {
    QWidget window;
    window.resize(300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QPointer<KXCustomPopoverView> view =
        KXCustomPopoverView::popWithDataArray({"默认排序", "字母排序", "热度排序"}, 120, {95, 30}, {});
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->isVisible()) << "not placed: not shown, and no window of its own";
    view->setParent(&window);
    // Puts the middle of the top edge, 35 + 120 / 2 = 95, on the point given above, in the
    // window's coordinates.
    view->move(35, 30);
    view->show();
    EXPECT_TRUE(view->isVisible());

    for (const bool day : {true, false}) {
        KXThemeManager::themeManager().setIsNight(day);
        const QImage shot = testing_support::screenshot(view, day ? "list-popup-day" : "list-popup-night");
        ASSERT_FALSE(shot.isNull());
        // Two points near opposite corners of the 120 by 60 view; the background is white in both
        // looks.
        EXPECT_TRUE(pixelIs(shot, {3, 3}, Qt::white));
        EXPECT_TRUE(pixelIs(shot, {116, 57}, Qt::white));
        // Each row shows its title in the buttons' grey.
        for (int row = 0; row < 3; ++row) {
            // Any pixel clearly darker than white counts as ink. Four pixels are left out above
            // and below, so row 1 is searched from y = 24 to 35 and ink of a neighbouring row is
            // kept out.
            bool inked = false;
            for (int x = 30; x < 90 && !inked; ++x)
                for (int y = row * 20 + 4; y < row * 20 + 16 && !inked; ++y)
                    inked = shot.pixelColor((QPointF(x, y) * shot.devicePixelRatio()).toPoint()).lightness() <
                            200;
            EXPECT_TRUE(inked) << "row " << row;
        }
    }

    view->hide();
    // The view has to outlive hide(), since its geometry is read until it has shrunk to nothing at
    // the point.
    EXPECT_TRUE(waitUntil([&] { return view->geometry() == QRect(95, 30, 0, 0); }, 3000));
}
