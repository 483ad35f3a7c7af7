// Live scrolls of the scroll areas the program makes as any page makes them:
// plain scroll areas and text views announce theirs as the lists do, and an
// area that goes away mid-scroll ends its live scroll.

#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/UI/TableView/TableView.h"
#include "support/LaterMarkers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QWheelEvent>
#include <functional>
#include <memory>
#include <vector>

namespace {

// The announcements of live scrolls on the default centre, in order: +sender at a start, -sender at an end.
class Announcements {
  public:
    Announcements() {
        auto& center = KXNotificationCenter::defaultCenter();
        center.addObserver(ScrollViewWillStartLiveScrollNotification, this, [this](const KXNotification& n) {
            seen.push_back({true, n.object});
        });
        center.addObserver(ScrollViewDidEndLiveScrollNotification, this, [this](const KXNotification& n) {
            seen.push_back({false, n.object});
        });
    }
    ~Announcements() { KXNotificationCenter::defaultCenter().removeObserver(this); }
    int starts(const void* sender) const { return count(true, sender); }
    int ends(const void* sender) const { return count(false, sender); }
    // Whether the latest announcement from sender is an end.
    bool ended(const void* sender) const {
        for (auto it = seen.rbegin(); it != seen.rend(); ++it)
            if (it->second == sender) return !it->first;
        return false;
    }

    std::vector<std::pair<bool, const void*>> seen;

  private:
    int count(bool start, const void* sender) const {
        int n = 0;
        for (const auto& [isStart, object] : seen) n += (isStart == start && object == sender) ? 1 : 0;
        return n;
    }
};

void wheel(QAbstractScrollArea* area, int angle) {
    const QPoint at(40, 40);
    QWheelEvent event(at, area->viewport()->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(area->viewport(), &event);
}

// A plain scroll area over a tall page, as the detail and purchase pages make theirs.
std::unique_ptr<QAbstractScrollArea> plainArea() {
    auto area = std::make_unique<QScrollArea>();
    auto* page = new QLabel(QStringLiteral("page"));
    page->setFixedSize(300, 3000);
    area->setWidget(page);
    return area;
}

// A text view holding more lines than it shows, as the update window's notes.
std::unique_ptr<QAbstractScrollArea> textView() {
    auto text = std::make_unique<QTextEdit>();
    QStringList lines;
    for (int i = 0; i < 400; ++i) lines << QStringLiteral("line %1").arg(i);
    text->setPlainText(lines.join('\n'));
    text->setReadOnly(true);
    return text;
}

struct AreaCase {
    const char* name;
    std::function<std::unique_ptr<QAbstractScrollArea>()> make;
};

const AreaCase kAreas[] = {{"plain scroll area", plainArea}, {"text view", textView}};

std::unique_ptr<QAbstractScrollArea> shown(const AreaCase& c) {
    auto area = c.make();
    area->resize(320, 240);
    area->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(area.get()));
    return area;
}

}  // namespace

TEST(LiveScroll, EveryScrollAreaAnnouncesItsLiveScrollsFromStartToEnd) {
    for (const AreaCase& c : kAreas) {
        SCOPED_TRACE(c.name);
        Announcements heard;
        auto area = shown(c);
        QScrollBar* bar = area->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0);

        // A wheel notch: the start at once, the end once input stopped.
        wheel(area.get(), -120);
        EXPECT_GT(bar->value(), 0);
        EXPECT_EQ(heard.starts(area.get()), 1);
        EXPECT_EQ(heard.ends(area.get()), 0);
        ASSERT_TRUE(waitUntil([&] { return heard.ends(area.get()) == 1; }));

        // Dragging the bar: from the press to the release, however long the drag stands still.
        bar->setSliderDown(true);
        EXPECT_EQ(heard.starts(area.get()), 2);
        bar->setSliderPosition(bar->maximum() / 2);
        testing_support::timersStartedBeforeFired(300);  // past the live scroll's idle end (120 ms)
        EXPECT_EQ(heard.ends(area.get()), 1) << "still dragging";
        bar->setSliderDown(false);
        ASSERT_TRUE(waitUntil([&] { return heard.ends(area.get()) == 2; }));

        // A page down by key.
        const int before = bar->value();
        QTest::keyClick(area.get(), Qt::Key_PageDown);
        EXPECT_GT(bar->value(), before);
        EXPECT_EQ(heard.starts(area.get()), 3);
        ASSERT_TRUE(waitUntil([&] { return heard.ends(area.get()) == 3; }));

        // The program placing the content, and a wheel up at the top: no live scroll.
        bar->setValue(0);
        wheel(area.get(), 120);
        testing_support::timersStartedBeforeFired(300);
        EXPECT_EQ(heard.starts(area.get()), 3);
        EXPECT_EQ(heard.seen.size(), 6u) << "only this area announced";
    }
}

namespace {

// A list as the lists make theirs: a table of many rows.
struct ManyRows : TableViewDataSource {
    int numberOfRowsInTableView(TableView*) override { return 500; }
    double heightOfRow(TableView*, int) override { return 30; }
    QWidget* viewForRow(TableView* table, int) override {
        return table->makeViewWithIdentifier<QLabel>("row");
    }
};

// The areas above and a table of rows (which must outlive the table).
std::vector<AreaCase> withTable(ManyRows& rows) {
    auto table = [&rows]() -> std::unique_ptr<QAbstractScrollArea> {
        auto view = std::make_unique<TableView>();
        view->setDataSource(&rows);
        view->reloadData();
        return view;
    };
    return {kAreas[0], kAreas[1], {"table", table}};
}

}  // namespace

TEST(LiveScroll, AnAreaThatGoesAwayMidScrollEndsItsLiveScroll) {
    ManyRows rows;
    const std::vector<AreaCase> areas = withTable(rows);
    for (const AreaCase& c : areas) {
        SCOPED_TRACE(c.name);
        for (bool dragging : {false, true}) {
            SCOPED_TRACE(dragging ? "dragging its bar" : "after a wheel notch");
            Announcements heard;
            auto area = shown(c);
            const void* sender = area.get();
            if (dragging)
                area->verticalScrollBar()->setSliderDown(true);
            else
                wheel(area.get(), -120);
            ASSERT_EQ(heard.starts(sender), 1);
            area.reset();
            EXPECT_EQ(heard.ends(sender), 1) << "ended as the area went";
            EXPECT_TRUE(heard.ended(sender));
            testing_support::timersStartedBeforeFired(300);  // the area's idle end would have come
            EXPECT_EQ(heard.ends(sender), 1) << "and only once";
        }
    }
}

TEST(LiveScroll, AnAreaHiddenMidScrollEndsItsLiveScrollAndAnnouncesTheNextOnesEnd) {
    ManyRows rows;
    const std::vector<AreaCase> areas = withTable(rows);
    for (const AreaCase& c : areas) {
        SCOPED_TRACE(c.name);
        for (bool dragging : {false, true}) {
            SCOPED_TRACE(dragging ? "its thumb held" : "after a wheel notch");
            Announcements heard;
            auto area = shown(c);
            if (dragging)
                area->verticalScrollBar()->setSliderDown(true);
            else
                wheel(area.get(), -120);
            ASSERT_EQ(heard.starts(area.get()), 1);
            // Hidden with its window, as a minimised window's areas are.
            area->hide();
            EXPECT_EQ(heard.ends(area.get()), 1) << "ended as the area was hidden";
            EXPECT_FALSE(area->verticalScrollBar()->isSliderDown()) << "the bar lets go of the press";
            area->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(area.get()));
            wheel(area.get(), -120);
            EXPECT_EQ(heard.starts(area.get()), 2);
            EXPECT_TRUE(waitUntil([&] { return heard.ends(area.get()) == 2; })) << "the next scroll ends";
        }
    }
}
