/*
 * Drives a real, shown TableView through scrolling, reloads and input, and checks which row views
 * exist, where they lie and what the table tells its data source and delegate. The fixture hands
 * one Rows object to the table in both roles; a test changes its fields, calls reloadData, then
 * reads back the table and the counters that Rows and RowView keep. Expected places come from a
 * list of row tops worked out apart from the table. The numbers rest on a viewport 300 pixels high
 * and, unless a test sets others, rows of 30.
 */
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/UI/TableView/TableView.h"
#include "support/LaterMarkers.h"
#include "support/TestScreenshot.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

// A row's view that counts its own instances. The counters are static and so outlive a test: made
// only grows, so tests compare it with a value taken earlier, while alive falls again as views are
// destroyed.
class RowView : public QWidget {
  public:
    RowView() {
        ++alive;
        ++made;
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(8, 0, 8, 0);
        label = new QLabel(this);
        button = new QPushButton("Get", this);
        layout->addWidget(label, 1);
        layout->addWidget(button);
    }
    ~RowView() override { --alive; }
    // Rewrites both the number and the text, since the view may have served another row before.
    // The version in the text shows whether the view was filled again after a reload.
    void setRow(int r, int version) {
        row = r;
        label->setText(QString("Row %1 v%2").arg(r).arg(version));
    }
    static inline int alive = 0;
    static inline int made = 0;
    int row = -1;
    QLabel* label;
    QPushButton* button;
};

// The table is given this object's address twice, as data source and as delegate. Changing a field
// does nothing visible by itself: the table takes up a new count or height at the next reloadData.
struct Rows : TableViewDataSource, TableViewDelegate {
    int count = 10000;
    std::function<double(int)> height = [](int) { return 30.0; };
    int version = 0;
    int heightCalls = 0;
    // Keeps order and repeats, so its size shows whether a row was asked for twice.
    QList<int> asked;
    QList<int> clicked;
    int selectionChanges = 0;
    int starts = 0;
    int ends = 0;
    bool allowSelection = true;

    int numberOfRowsInTableView(TableView*) override { return count; }
    double heightOfRow(TableView*, int row) override {
        ++heightCalls;
        return height(row);
    }
    double everyHeight = -1;  // rows of one height when not negative
    // A negative answer sends the table to heightOfRow for each row; a height such as 22 spares it
    // those calls.
    double heightOfEveryRow(TableView*) override { return everyHeight; }
    QWidget* viewForRow(TableView* table, int row) override {
        asked << row;
        // The identifier is what ties a kept view to a later request: the test of views made ahead
        // passes the same "row", or its spares would not be found here.
        auto* view = table->makeViewWithIdentifier<RowView>("row");
        view->setRow(row, version);
        return view;
    }
    bool shouldSelectRow(TableView*, int) override { return allowSelection; }
    void selectionDidChange(TableView*) override { ++selectionChanges; }
    void rowClicked(TableView*, int row) override { clicked << row; }
    void willStartLiveScroll(TableView*) override { ++starts; }
    void didEndLiveScroll(TableView*) override { ++ends; }
};

class TableViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        table = std::make_unique<TableView>();
        table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        table->resize(360, 300);
        table->setDataSource(&rows);
        table->setDelegate(&rows);
        // The window has to be on screen before rows are checked, because isVisible is false for a
        // child whose window is not shown.
        table->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(table.get()));
    }
    void TearDown() override {
        table.reset();
        // Runs deletions still pending from deleteLater, so that RowView::alive does not carry
        // views over into the next test, which compares it with exact numbers.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Every row meeting the viewport has its own view at its place; no other row has one.
    void expectRowsPlaced(const std::vector<int>& tops) {
        // tops needs one entry more than there are rows, as a row's bottom is read from the next
        // row's top.
        const int offset = table->contentOffset();
        const int height = table->viewport()->height();
        for (int row = 0; row < rows.count; ++row) {
            const int top = tops[row];
            const int bottom = tops[row + 1];
            auto* view = static_cast<RowView*>(table->viewAtRow(row));
            // Touching an edge is not enough. At offset 4015 with rows of 30, row 133 (3990 to
            // 4020) and row 143 (4290 to 4320) are both cut but on screen, while row 144 starts at
            // 4320, past 4315, and must have no view. A row of no height strictly inside the
            // viewport counts as on screen.
            const bool onScreen = bottom > offset && top < offset + height;
            if (!onScreen) {
                EXPECT_EQ(view, nullptr) << "row " << row;
                continue;
            }
            // A failed ASSERT leaves only this helper; the calling test goes on.
            ASSERT_NE(view, nullptr) << "row " << row;
            EXPECT_EQ(view->row, row);
            EXPECT_TRUE(view->isVisible());
            EXPECT_EQ(view->geometry(), QRect(0, top - offset, table->viewport()->width(), bottom - top));
        }
    }
    // Reads rows.count at the time of the call, so set the count first. The last entry is the end
    // of the content.
    std::vector<int> uniformTops(int height) const {
        std::vector<int> tops(rows.count + 1);
        for (int i = 0; i <= rows.count; ++i) tops[i] = i * height;
        return tops;
    }

    // Declared before the table, so it is destroyed after it: the table holds plain pointers to
    // it.
    Rows rows;
    std::unique_ptr<TableView> table;
};

TEST_F(TableViewTest, ScrollingThroughTenThousandRowsKeepsFewViews) {
    table->reloadData();
    // Ten rows fill the viewport exactly; an offset between two row tops cuts one at each end and
    // shows eleven.
    const int onScreen = 300 / 30 + 1;
    int maxAlive = 0;
    // Small steps, whole pages, and far jumps both ways.
    std::vector<int> offsets;
    // 37 is no multiple of 30, so the edges cut rows at changing places; the steps of 300 below
    // replace the whole screenful each time.
    for (int y = 0; y < 3000; y += 37) offsets.push_back(y);
    for (int y = 3000; y < 300000; y += 300) offsets.push_back(y);
    for (int y : {250000, 10, 299700, 150015, 0, 7}) offsets.push_back(y);
    for (int y : offsets) {
        table->setContentOffset(y);
        maxAlive = std::max(maxAlive, RowView::alive);
        // Leaves room for four views beyond the screenful, 15 in all, however far the table has
        // travelled.
        ASSERT_LE(table->numberOfLiveViews(), onScreen + 4) << "at " << y;
    }
    EXPECT_LE(maxAlive, onScreen + 4);
    // Views the table has dropped from its count but not destroyed would make these differ.
    EXPECT_EQ(RowView::alive, table->numberOfLiveViews());

    table->setContentOffset(299700);
    // The content is 300000 high, so 299700 is the last offset that still fills the viewport, with
    // row 9990 exactly at its top.
    EXPECT_EQ(table->contentOffset(), 10000 * 30 - 300);
    expectRowsPlaced(uniformTops(30));
    EXPECT_EQ(table->rowsInVisibleRect().location, 9990);
    EXPECT_EQ(table->rowsInVisibleRect().length, 10);
    table->setContentOffset(4015);
    expectRowsPlaced(uniformTops(30));
    EXPECT_EQ(table->rowsInVisibleRect().location, 133);
    EXPECT_EQ(table->rowsInVisibleRect().length, 11);
}

// A list cut down to a row and grown back (a search narrowed, then changed)
// shows its screenful again with the views it had, making none anew.
TEST_F(TableViewTest, AListThatShrinksAndGrowsBackGetsItsViewsBack) {
    table->reloadData();
    const int onScreen = 300 / 30 + 1;
    // Taken after the first reload, as made already holds the views of earlier tests.
    const int madeForFullScreen = RowView::made;
    rows.count = 1;
    table->reloadData();
    // Lets released views go now, so that alive counts only what the table kept.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_LE(table->numberOfLiveViews(), onScreen + 4);
    EXPECT_EQ(RowView::alive, table->numberOfLiveViews());

    rows.count = 10000;
    // A new version tells a view that was filled again from one that merely reappears with its old
    // text.
    rows.version = 1;
    table->reloadData();
    EXPECT_EQ(RowView::made, madeForFullScreen);
    expectRowsPlaced(uniformTops(30));
    for (int row = 0; row < 300 / 30; ++row) {
        auto* view = static_cast<RowView*>(table->viewAtRow(row));
        ASSERT_NE(view, nullptr) << "row " << row;
        EXPECT_EQ(view->label->text(), QString("Row %1 v1").arg(row));
    }
}

// Views made ahead while the table waits stay hidden, are kept through the
// passes before rows arrive, and are the views the rows then get.
TEST_F(TableViewTest, SparesMadeAheadAreTheViewsTheRowsGet) {
    rows.count = 0;
    table->reloadData();
    table->keepSparesAhead<RowView>("row", 12);
    // Direct children only, or the label and button inside each RowView would be counted as well.
    const QList<QWidget*> ahead = table->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(ahead.size(), 12);
    for (QWidget* view : ahead) {
        EXPECT_TRUE(dynamic_cast<RowView*>(view));
        EXPECT_FALSE(view->isVisible());
    }
    // A pass with no rows to place must not release the unused spares; the pending deletions are
    // run so that a released one would show in the count.
    table->reloadData();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(table->numberOfLiveViews(), 12);

    const int madeAhead = RowView::made;
    rows.count = 10000;
    table->reloadData();
    EXPECT_EQ(RowView::made, madeAhead);
    expectRowsPlaced(uniformTops(30));
    // The unchanged made count rules out new views; this shows by identity that the rows got the
    // very ones made ahead.
    for (int row = 0; row < 300 / 30; ++row)
        EXPECT_TRUE(ahead.contains(table->viewAtRow(row))) << "row " << row;
}

TEST_F(TableViewTest, ReloadingGivenRowsAsksOnlyForThoseOnScreen) {
    table->reloadData();
    EXPECT_EQ(rows.heightCalls, 10000);
    table->setContentOffset(60);  // rows 2 to 11
    for (int y = 60; y < 5000; y += 45) table->setContentOffset(y);
    // Back to rows 2 to 11, so that two of the rows reloaded below are on screen.
    table->setContentOffset(60);
    EXPECT_EQ(rows.heightCalls, 10000) << "scrolling reads no heights";

    auto* before = static_cast<RowView*>(table->viewAtRow(5));
    const int aliveBefore = RowView::alive;
    rows.asked.clear();
    rows.version = 1;
    // Row 5000 is off screen and -1 is no row: neither may be asked for.
    table->reloadDataForRowIndexes({5, 3, 5000, -1});
    // The set ignores the order of asking; the size after it rules out asking twice.
    EXPECT_EQ(QSet<int>(rows.asked.begin(), rows.asked.end()), QSet<int>({3, 5}));
    EXPECT_EQ(rows.asked.size(), 2);
    EXPECT_EQ(static_cast<RowView*>(table->viewAtRow(5))->label->text(), "Row 5 v1");
    EXPECT_EQ(static_cast<RowView*>(table->viewAtRow(4))->label->text(), "Row 4 v0");
    EXPECT_EQ(table->viewAtRow(5), before) << "the row's own view comes back";
    EXPECT_EQ(RowView::alive, aliveBefore);
    expectRowsPlaced(uniformTops(30));

    // A whole reload reads every height once and asks again for every row on screen.
    QHash<int, QWidget*> had;
    for (int row = 2; row < 12; ++row) had.insert(row, table->viewAtRow(row));
    rows.asked.clear();
    rows.version = 2;
    table->reloadData();
    // 10000 from the first reload and 10000 from this one; the reload of given rows added none.
    EXPECT_EQ(rows.heightCalls, 20000);
    EXPECT_EQ(rows.asked.size(), 10);
    for (int row = 2; row < 12; ++row) EXPECT_EQ(table->viewAtRow(row), had.value(row)) << row;
    EXPECT_EQ(static_cast<RowView*>(table->viewAtRow(4))->label->text(), "Row 4 v2");
    EXPECT_EQ(RowView::alive, aliveBefore);

    // Fewer rows than the offset reaches: the table moves up and shows the last rows.
    rows.count = 12;
    table->reloadData();
    // Twelve rows are 360 high, and 360 - 300 leaves 60 as the last offset, so the table stays.
    // Three rows are 90 high, less than the viewport, and the offset falls to 0.
    EXPECT_EQ(table->contentOffset(), 60);
    rows.count = 3;
    table->reloadData();
    EXPECT_EQ(table->contentOffset(), 0);
    EXPECT_EQ(table->rowsInVisibleRect().length, 3);
    expectRowsPlaced(uniformTops(30));
    rows.count = 0;
    table->reloadData();
    EXPECT_EQ(table->rowsInVisibleRect().length, 0);
    EXPECT_EQ(table->viewAtRow(0), nullptr);
}

TEST_F(TableViewTest, VariableHeightsPlaceRowsAndScrollToThem) {
    rows.count = 2000;
    // Heights run from 18 to 93 in steps of 7.5, and rows 7, 57, 107 and so on have none, which
    // brings in half pixels and rows that share a top.
    rows.height = [](int row) { return row % 50 == 7 ? 0.0 : 18.0 + (row * 37 % 11) * 7.5; };
    table->reloadData();
    std::vector<int> tops(rows.count + 1);
    double end = 0;
    for (int row = 0; row < rows.count; ++row) {
        // Rounds the running sum, not each height, so errors do not pile up. Rows 0 to 3 (18, 48,
        // 78, 25.5) end at 169.5, which puts row 4 at 170; its 55.5 brings the sum to 225, so row
        // 4 is drawn 55 high and row 3 26.
        tops[row] = int(std::lround(end));
        end += rows.height(row);
    }
    tops[rows.count] = int(std::lround(end));
    EXPECT_EQ(table->contentHeight(), tops[rows.count]);

    // The offsets around tops[1500] differ by one pixel: at the lower one the last pixel of row
    // 1499 still shows and it needs a view, at the other it does not.
    for (int y : {0, 1, 13, 999, 4321, 20000, tops[1500], tops[1500] - 1, tops[rows.count] - 300}) {
        table->setContentOffset(y);
        SCOPED_TRACE(y);
        expectRowsPlaced(tops);
        // The point is in viewport coordinates, so the offset is added before comparing with the
        // tops.
        const int row = table->rowAtPoint(QPoint(10, 150));
        EXPECT_GE(table->contentOffset() + 150, tops[row]);
        EXPECT_LT(table->contentOffset() + 150, tops[row + 1]);
    }

    // Below the screen: its bottom meets the viewport's bottom; above: its top meets the top.
    table->setContentOffset(0);
    table->scrollRowToVisible(1200);
    // tops[1201] is the bottom of row 1200.
    EXPECT_EQ(table->contentOffset(), tops[1201] - 300);
    table->scrollRowToVisible(100);
    EXPECT_EQ(table->contentOffset(), tops[100]);
    const int settled = table->contentOffset();
    table->scrollRowToVisible(102);  // already on screen
    EXPECT_EQ(table->contentOffset(), settled);
    table->scrollRowToVisible(rows.count - 1);
    EXPECT_EQ(table->contentOffset(), tops[rows.count] - 300);
    expectRowsPlaced(tops);
    table->scrollRowToVisible(0);
    EXPECT_EQ(table->contentOffset(), 0);
    EXPECT_EQ(rows.starts, 0) << "scrolling by the program is no live scroll";
}

TEST_F(TableViewTest, RowsOfOneHeightArePlacedWithoutAskingEachRow) {
    rows.count = 200000;
    rows.everyHeight = 22;
    table->reloadData();
    EXPECT_EQ(rows.heightCalls, 0);
    EXPECT_EQ(table->contentHeight(), 22 * rows.count);
    // The third offset cuts row 150000 by 5 pixels, far down the list; the last is the end of the
    // content.
    for (int y : {0, 13, 22 * 150000 + 5, 22 * rows.count - 300}) {
        table->setContentOffset(y);
        SCOPED_TRACE(y);
        expectRowsPlaced(uniformTops(22));
    }
    // Rows that differ again are asked one by one.
    rows.count = 300;
    rows.everyHeight = -1;
    table->reloadData();
    EXPECT_EQ(rows.heightCalls, 300);
    EXPECT_EQ(table->contentHeight(), 30 * 300);
}

TEST_F(TableViewTest, LiveScrollIsAnnouncedOnceFromStartToEnd) {
    table->reloadData();
    int posted[2] = {0, 0};
    const void* sender = nullptr;
    // Only its address matters: it is the key under which both observers are added and later
    // removed.
    int owner = 0;
    auto& center = KXNotificationCenter::defaultCenter();
    center.addObserver(ScrollViewWillStartLiveScrollNotification, &owner, [&](const KXNotification& n) {
        ++posted[0];
        sender = n.object;
    });
    center.addObserver(ScrollViewDidEndLiveScrollNotification, &owner, [&](const KXNotification&) {
        ++posted[1];
        // By the time the end is announced the table must already count as at rest.
        EXPECT_FALSE(table->isLiveScrolling());
    });

    // An angle of 120 is one wheel notch and a negative one scrolls down. sendEvent delivers at
    // once, so three calls in a row leave the event loop no turn between them.
    auto wheel = [&](int angle) {
        const QPoint at(50, 50);
        QWheelEvent event(at, table->viewport()->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(table->viewport(), &event);
    };
    // Three notches in quick succession: one live scroll gliding to the sum.
    wheel(-120);
    wheel(-120);
    wheel(-120);
    EXPECT_EQ(rows.starts, 1);
    EXPECT_TRUE(table->isLiveScrolling());
    EXPECT_LT(table->contentOffset(), 3 * 3 * 20) << "the wheel glides, it does not jump";
    ASSERT_TRUE(waitUntil([&] { return rows.ends == 1; }));
    // Each notch is worth the system's number of wheel lines at 20 pixels a line, whatever the row
    // height: with 3 lines, three notches make 180.
    EXPECT_EQ(table->contentOffset(), 3 * QApplication::wheelScrollLines() * 20);
    EXPECT_EQ(rows.starts, 1);
    EXPECT_EQ(posted[0], 1);
    EXPECT_EQ(posted[1], 1);
    EXPECT_EQ(sender, table.get());
    expectRowsPlaced(uniformTops(30));

    // Dragging the scroll bar: from the press to the release.
    QScrollBar* bar = table->verticalScrollBar();
    bar->setSliderDown(true);
    EXPECT_EQ(rows.starts, 2);
    bar->setSliderPosition(5000);
    testing_support::timersStartedBeforeFired(300);  // past the live scroll's idle end (120 ms)
    EXPECT_EQ(rows.ends, 1) << "still dragging";
    bar->setSliderDown(false);
    ASSERT_TRUE(waitUntil([&] { return rows.ends == 2; }));
    EXPECT_EQ(table->contentOffset(), 5000);

    // Page down by key; a wheel at the top edge going up moves nothing and announces nothing.
    QTest::keyClick(table.get(), Qt::Key_PageDown);
    ASSERT_TRUE(waitUntil([&] { return rows.ends == 3; }));
    // A page is the viewport's height: 5000 + 300.
    EXPECT_EQ(table->contentOffset(), 5300);
    table->setContentOffset(0);
    wheel(120);
    testing_support::timersStartedBeforeFired(300);  // past a glide's steps and the idle end
    // Still the three from the wheel, the drag and the key.
    EXPECT_EQ(rows.starts, 3);
    EXPECT_EQ(posted[0], 3);
    EXPECT_EQ(posted[1], 3);
    // The notification center outlives this test, and the observers refer to its local variables.
    center.removeObserver(&owner);
}

TEST_F(TableViewTest, ClicksSelectAndReportRowsWithoutHighlightUnlessAsked) {
    rows.count = 3;
    table->reloadData();
    auto* view = static_cast<RowView*>(table->viewAtRow(1));
    // The press lands on the label, a child of the row's view, and must still count as a click on
    // row 1.
    QTest::mouseClick(view->label, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(table->selectedRow(), 1);
    EXPECT_EQ(rows.clicked, QList<int>({1}));
    EXPECT_EQ(rows.selectionChanges, 1);

    // The row's button takes its own click.
    QTest::mouseClick(view->button, Qt::LeftButton);
    EXPECT_EQ(rows.clicked, QList<int>({1}));

    // Below the last row: nothing selected, the action reports -1.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(20, 200));
    EXPECT_EQ(table->selectedRow(), -1);
    EXPECT_EQ(rows.clicked, QList<int>({1, -1}));

    // Refusing the selection does not silence the click: row 0 is reported though it is not
    // selected.
    rows.allowSelection = false;
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(20, 5));
    EXPECT_EQ(table->selectedRow(), -1);
    EXPECT_EQ(rows.clicked, QList<int>({1, -1, 0}));

    // Highlight: the selected row's band takes the colour only when asked for.
    rows.allowSelection = true;
    table->selectRow(2);
    table->setBackgroundColor(Qt::white);
    table->setSelectionHighlightColor(QColor(0, 0, 255));
    // Row 2 spans 60 to 90, so the pixel at height 75 is in its middle. The row views are hidden
    // for the picture so that only what the table itself paints is seen, and shown again for the
    // next one.
    auto pixelLeftOfRow = [&] {
        for (int r = 0; r < 3; ++r) table->viewAtRow(r)->hide();
        const QImage shot = table->grab().toImage();
        for (int r = 0; r < 3; ++r) table->viewAtRow(r)->show();
        return shot.pixelColor(2, 75);
    };
    // Setting a highlight colour alone paints nothing.
    EXPECT_EQ(pixelLeftOfRow(), QColor(Qt::white));
    table->setSelectionHighlight(true);
    EXPECT_EQ(pixelLeftOfRow(), QColor(0, 0, 255));
}

TEST_F(TableViewTest, ScreenshotOfVariableRows) {
    rows.count = 40;
    // Heights repeat as 24, 36, 48, so three rows take 108 and row 3 starts there. At offset 20 it
    // lies from 88 to 112 in the viewport.
    rows.height = [](int row) { return 24.0 + (row % 3) * 12; };
    table->setBackgroundColor(QColor(0xF5, 0xF5, 0xF5));
    table->setSelectionHighlight(true);
    table->setSelectionHighlightColor(QColor(0xFF, 0xE0, 0x2B));
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->reloadData();
    table->selectRow(3);
    table->setContentOffset(20);
    QCoreApplication::processEvents();
    const QImage shot = testing_support::screenshot(table.get(), "TableView-variable-rows");
    ASSERT_FALSE(shot.isNull());
    // Blank space in a row (right of its label) shows the background or, in the
    // selected row, the highlight.
    auto blankOf = [&](int row) {
        // From content to viewport by taking off the offset, then to the table's own coordinates,
        // since the picture is of the whole table.
        const QRect r = table->rectOfRow(row).translated(0, -table->contentOffset());
        return table->viewport()->mapTo(table.get(), QPoint(r.center().x(), r.center().y()));
    };
    EXPECT_TRUE(pixelIs(shot, blankOf(3), QColor(0xFF, 0xE0, 0x2B)));
    // An unselected row on either side of row 3, both fully on screen: row 1 from 4 to 40, row 5
    // from 148 to 196.
    for (int row : {1, 5})
        EXPECT_TRUE(pixelIs(shot, blankOf(row), QColor(0xF5, 0xF5, 0xF5))) << "row " << row;
}

}  // namespace
