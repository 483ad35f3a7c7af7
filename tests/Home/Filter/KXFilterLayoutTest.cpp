// Where the filter views put their buttons and how tall their rows are.

#include "Home/Filter/KXFilterLayout.h"

#include <gtest/gtest.h>

namespace L = KXFilterLayout;

namespace {

QList<int> lefts(const QList<QRect>& frames) {
    QList<int> out;
    for (const QRect& r : frames) out << r.left();
    return out;
}

TEST(FilterLayoutTest, PanesPutFourStyleAndThreeTypeButtonsARow) {
    const QList<QRect> style = L::paneFrames(QList<int>(6, 40), L::Pane::Style);
    EXPECT_EQ(lefts(style), (QList<int>{9, 85, 161, 237, 9, 85}));
    EXPECT_EQ(style.at(3).top(), 0);
    EXPECT_EQ(style.at(4).top(), 34);
    EXPECT_EQ(style.at(0).width(), 68);

    const QList<QRect> type = L::paneFrames(QList<int>(4, 40), L::Pane::Type);
    EXPECT_EQ(lefts(type), (QList<int>{5, 106, 207, 5}));
    EXPECT_EQ(type.at(3).top(), 34);
    EXPECT_EQ(type.at(0).width(), 93);
    EXPECT_EQ(L::paneFrames({55}, L::Pane::Type).at(0).width(), 68);

    EXPECT_EQ(L::paneAreaHeight(16), 160);
    EXPECT_EQ(L::paneAreaHeight(17), 4 * 40 + 40);
}

TEST(FilterLayoutTest, TagRowWrapsAt256) {
    // 68-wide buttons: 12, 88, 164 fit (164 + 68 + 8 = 240); a fourth would pass 256.
    const QList<QRect> row = L::tagRowFrames(QList<int>(4, 20), false);
    EXPECT_EQ(lefts(row), (QList<int>{12, 88, 164, 12}));
    EXPECT_EQ(row.at(0).top(), 10);
    EXPECT_EQ(row.at(3).top(), 42);
    EXPECT_EQ(row.at(0).height(), 24);

    // A button ending exactly at 256 stays; one a point wider wraps.
    EXPECT_EQ(L::tagRowFrames({20, 20, 66}, false).at(2).top(), 10);  // 164 + 76 + 8 = 248
    EXPECT_EQ(L::tagRowFrames({20, 20, 74}, false).at(2).top(), 10);  // 164 + 84 + 8 = 256
    EXPECT_EQ(L::tagRowFrames({20, 20, 75}, false).at(2).top(), 42);  // 257
    // Wider than 236: on the second line even as the first button.
    EXPECT_EQ(L::tagRowFrames({227}, false).at(0).top(), 42);
    EXPECT_EQ(L::tagRowFrames({226}, false).at(0).top(), 10);

    // Personal tags are cut to 80; others keep their width.
    EXPECT_EQ(L::tagButtonWidth(150, true), 80);
    EXPECT_EQ(L::tagButtonWidth(150, false), 160);
    EXPECT_EQ(L::tagButtonWidth(20, true), 68);
}

TEST(FilterLayoutTest, SheetRowHeightsAndArrows) {
    EXPECT_TRUE(L::sheetHeaderHasArrow(7, 2));
    EXPECT_EQ(L::sheetFoldedHeight(7, 2), 74);
    EXPECT_FALSE(L::sheetHeaderHasArrow(6, 2));
    EXPECT_EQ(L::sheetFoldedHeight(6, 2), 74);
    EXPECT_EQ(L::sheetFoldedHeight(2, 3), 42);
    EXPECT_EQ(L::personalUnfoldedHeight(7), 106);
    // No "line" counts as 0; an empty group shows its arrow and folds to line rows.
    EXPECT_EQ(L::sheetFoldedHeight(5, 0), 10);
    EXPECT_TRUE(L::sheetHeaderHasArrow(1, 0));
    EXPECT_TRUE(L::sheetHeaderHasArrow(0, 3));
    EXPECT_EQ(L::sheetFoldedHeight(0, 2), 74);
    EXPECT_EQ(L::personalUnfoldedHeight(0), 42);

    // The estimate: rows of 34 by the 234 limit.
    EXPECT_EQ(L::sheetRowEstimate({20, 20, 20}), 34);
    EXPECT_EQ(L::sheetRowEstimate({20, 20, 20, 20}), 68);
    EXPECT_EQ(L::finderOpenHeight(7), 2 * 36 + 40);
    EXPECT_EQ(L::finderOpenHeight(3), 40);
}

}  // namespace
