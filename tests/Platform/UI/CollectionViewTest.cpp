/*
 * Tests CollectionView with a data source that logs which items the grid asks for and which are
 * clicked. The fixed sizes let columns, frames and content height be worked out by hand. Each test
 * sets the item count and reloads, then scrolls, resizes or takes a picture and compares the
 * result with those numbers. Tiles count themselves as they come and go, so the scrolling test can
 * tell reuse from creation.
 */
#include "Platform/UI/CollectionView/CollectionView.h"
#include "support/TestScreenshot.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QTest>
#include <memory>

namespace {

class Tile : public QLabel {
  public:
    Tile() {
        ++alive;
        setAlignment(Qt::AlignCenter);
        setBackgroundRole(QPalette::Window);  // not the viewport's Base
        setAutoFillBackground(true);
    }
    ~Tile() override { --alive; }
    // Shared by all tests of the program, so a tile left over from one test would count in the
    // next.
    static inline int alive = 0;
    int index = -1;
};

struct Tiles : CollectionViewDataSource, CollectionViewDelegate {
    int count = 10;
    QList<int> asked;
    QList<int> clicked;
    int numberOfItemsInCollectionView(CollectionView*) override { return count; }
    QWidget* itemForIndex(CollectionView* view, int index) override {
        asked << index;
        // A reused tile still carries its former index, text and colour, so all three are set on
        // every call.
        auto* tile = view->makeViewWithIdentifier<Tile>("tile");
        tile->index = index;
        tile->setText(QString::number(index));
        QPalette palette = tile->palette();
        palette.setColor(QPalette::Window, QColor::fromHsv(index * 37 % 360, 90, 240));
        tile->setPalette(palette);
        return tile;
    }
    void itemClicked(CollectionView*, int index) override { clicked << index; }
};

class CollectionViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        grid = std::make_unique<CollectionView>();
        // A bar would take width from the columns: six of them need 690 of the 700 pixels used
        // below, so a bar wider than 10 would leave five.
        grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        grid->setItemSize(QSize(100, 80));
        grid->setMinimumInteritemSpacing(10);
        grid->setMinimumLineSpacing(12);
        grid->setSectionInset(QMargins(20, 15, 20, 15));
        grid->setDataSource(&tiles);
        grid->setDelegate(&tiles);
        grid->resize(450, 300);
        grid->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    }
    void TearDown() override {
        grid.reset();
        // Runs pending deleteLater calls now, so that no tile waiting for one is still counted in
        // Tile::alive.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Declared before grid so that it is destroyed after it: the grid is given its address.
    Tiles tiles;
    std::unique_ptr<CollectionView> grid;
};

TEST_F(CollectionViewTest, LaysItemsOutInRowsBetweenTheInsets) {
    tiles.count = 13;
    grid->reloadData();
    // (450 - 40 + 10) / 110: three columns, rows 92 apart.
    EXPECT_EQ(grid->numberOfColumns(), 3);
    EXPECT_EQ(grid->frameForItem(0), QRect(20, 15, 100, 80));
    EXPECT_EQ(grid->frameForItem(4), QRect(130, 107, 100, 80));
    EXPECT_EQ(grid->frameForItem(9), QRect(20, 291, 100, 80));
    EXPECT_EQ(grid->frameForItem(13), QRect());
    // 13 items in threes take 5 rows; the last has no spacing below it, hence the - 12.
    EXPECT_EQ(grid->contentHeight(), 15 + 5 * 92 - 12 + 15);

    // Only items meeting the screen (rows 0 to 3 start above 300) have views, at their frames.
    EXPECT_EQ(grid->indexesInVisibleRect(), std::make_pair(0, 12));
    EXPECT_EQ(grid->itemAtIndex(12), nullptr);
    grid->setContentOffset(100);  // row 0 ends at 95
    // The pair is half open: 3 is the first index, 13 one past the last.
    EXPECT_EQ(grid->indexesInVisibleRect(), std::make_pair(3, 13));
    EXPECT_EQ(grid->itemAtIndex(2), nullptr);
    for (int i = 3; i < 13; ++i) {
        auto* tile = static_cast<Tile*>(grid->itemAtIndex(i));
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->index, i);
        EXPECT_EQ(tile->geometry(), grid->frameForItem(i).translated(0, -100));
    }

    // Points in the gaps and the insets hit no item.
    const struct {
        QPoint at;
        int index;
    } hits[] = {{{25, 20}, 0},   {{119, 94}, 0},  {{120, 50}, -1}, {{10, 50}, -1},
                {{240, 120}, 5}, {{25, 100}, -1}, {{345, 50}, -1}, {{140, 300}, 10}};
    grid->setContentOffset(0);
    for (const auto& hit : hits)
        EXPECT_EQ(grid->indexAtPoint(hit.at), hit.index) << hit.at.x() << "," << hit.at.y();

    // A wider view takes more columns and moves the views.
    grid->resize(700, 300);
    EXPECT_EQ(grid->numberOfColumns(), 6);
    EXPECT_EQ(grid->contentHeight(), 15 + 3 * 92 - 12 + 15);
    EXPECT_EQ(grid->itemAtIndex(7)->geometry(), QRect(130, 107, 100, 80));

    QTest::mouseClick(grid->itemAtIndex(7), Qt::LeftButton, {}, QPoint(5, 5));
    // x 125 lies in the gap between item 0 (up to 119) and item 1 (from 130); the delegate is told
    // -1.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(125, 20));
    EXPECT_EQ(tiles.clicked, QList<int>({7, -1}));

    // Too narrow for one column still shows one.
    grid->resize(60, 300);
    EXPECT_EQ(grid->numberOfColumns(), 1);
}

TEST_F(CollectionViewTest, ScrollingThroughManyItemsReusesViews) {
    tiles.count = 5000;
    grid->reloadData();
    // 71 and the row step of 92 share no factor, so the screen's top meets the rows at every
    // alignment.
    for (int y = 0; y < grid->contentHeight(); y += 71) {
        grid->setContentOffset(y);
        // At most five rows of three meet a 300 high screen.
        ASSERT_LE(grid->numberOfLiveViews(), 15 + 4);
    }
    EXPECT_LE(Tile::alive, 19);
    grid->scrollToItem(4000);
    const QRect frame = grid->frameForItem(4000).translated(0, -grid->contentOffset());
    EXPECT_TRUE(grid->viewport()->rect().contains(frame));
    EXPECT_EQ(static_cast<Tile*>(grid->itemAtIndex(4000))->index, 4000);
    grid->scrollToItem(0);
    EXPECT_EQ(grid->contentOffset(), 0);
    grid->scrollToItem(4999);
    // The end of the content, bottom inset included, not the tile's lower edge 15 pixels above it.
    EXPECT_EQ(grid->contentOffset(), grid->contentHeight() - 300);

    tiles.asked.clear();
    // Item 4998 shares the last row with 4999 and is on screen; item 3 is far above, so nothing is
    // asked for it.
    grid->reloadItems({4998, 3});
    EXPECT_EQ(tiles.asked, QList<int>({4998}));
}

TEST_F(CollectionViewTest, Screenshot) {
    tiles.count = 23;
    grid->setBackgroundColor(Qt::white);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    grid->resize(480, 320);
    grid->reloadData();
    QCoreApplication::processEvents();
    const QImage shot = testing_support::screenshot(grid.get(), "CollectionView-grid");
    ASSERT_FALSE(shot.isNull());
    // The section inset shows the background; each tile fills its frame with its colour.
    EXPECT_TRUE(pixelIs(shot, grid->viewport()->mapTo(grid.get(), QPoint(5, 5)), Qt::white));
    // Whether the width leaves three or four columns, these tiles are in rows 0, 1 and 2, the last
    // starting at 15 + 2 * 92 = 199, within the 320 high view.
    for (int index : {0, 4, 8}) {
        const QRect frame = grid->frameForItem(index).translated(0, -grid->contentOffset());
        // The picture is of the whole grid, so viewport points are mapped to it; the corner keeps
        // clear of the centred number.
        const QPoint corner = grid->viewport()->mapTo(grid.get(), frame.topLeft() + QPoint(3, 3));
        EXPECT_TRUE(pixelIs(shot, corner, QColor::fromHsv(index * 37 % 360, 90, 240))) << "tile " << index;
    }
}

}  // namespace
