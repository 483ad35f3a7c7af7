/*
 * Takes the one shared hint through its life: shown at the pointer, kept against a second request,
 * then removed some time after dismissal. Showing and removing both happen later than the call, so
 * each step waits for its effect or lets earlier timers run before it looks.
 */
#include <gtest/gtest.h>

#include <QCursor>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include "Widgets/Popover/KXToolTips.h"
#include "support/LaterMarkers.h"
#include "support/TestSupport.h"

namespace {

TEST(KXToolTipsTest, ShowsAtThePointerDropsASecondRequestAndGoesLater) {
    QWidget window;
    window.resize(300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCursor::setPos(window.mapToGlobal(QPoint(40, 50)));

    KXToolTips::showKXToolTipsWithTitle(QStringLiteral("已激活"), &window);
    ASSERT_TRUE(waitUntil([] { return KXToolTips::currentHint() != nullptr; }));
    // Kept for the checks after dismissal: the hint is then detached from the window but still
    // exists, so its parent can be read.
    KXToolTips* tip = KXToolTips::currentHint();
    EXPECT_EQ(tip->parentWidget(), &window);
    EXPECT_EQ(tip->centerLabel()->text(), QStringLiteral("已激活"));
    EXPECT_EQ(tip->height(), 18);
    // The expected place comes from the cursor itself, so the check holds even if the pointer did
    // not land exactly on (40, 50).
    EXPECT_EQ(tip->pos(), window.mapFromGlobal(QCursor::pos()));

    KXToolTips::showKXToolTipsWithTitle(QStringLiteral("另一个"), &window);
    testing_support::timersStartedBeforeFired(50);  // a change made later would have come
    EXPECT_EQ(tip->centerLabel()->text(), QStringLiteral("已激活"));

    KXToolTips::dissmissKXToolTips();
    // Read by a timer of 0.1 s started after the tip's own: it fires first
    // however late the main thread runs.
    QWidget* halfway = nullptr;
    bool read = false;
    QTimer::singleShot(100, Qt::PreciseTimer, &window, [&] {
        halfway = tip->parentWidget();
        read = true;
    });
    ASSERT_TRUE(waitUntil([&] { return read; }));
    EXPECT_EQ(halfway, &window) << "still shown before 0.2 s";
    EXPECT_TRUE(waitUntil([&] { return tip->parentWidget() == nullptr; }, 1000));
    EXPECT_EQ(KXToolTips::currentHint(), nullptr);
}

}  // namespace
