#include <gtest/gtest.h>

#include <QCursor>
#include <QLabel>
#include <QTest>

#include "Widgets/Popover/KXToolTips.h"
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
    KXToolTips* tip = KXToolTips::currentHint();
    EXPECT_EQ(tip->parentWidget(), &window);
    EXPECT_EQ(tip->centerLabel()->text(), QStringLiteral("已激活"));
    EXPECT_EQ(tip->height(), 18);
    EXPECT_EQ(tip->pos(), window.mapFromGlobal(QCursor::pos()));

    KXToolTips::showKXToolTipsWithTitle(QStringLiteral("另一个"), &window);
    testing_support::spin(50);
    EXPECT_EQ(tip->centerLabel()->text(), QStringLiteral("已激活"));

    KXToolTips::dissmissKXToolTips();
    QTest::qWait(100);  // a real time, as the tip's own timer keeps it
    EXPECT_EQ(tip->parentWidget(), &window) << "still shown before 0.2 s";
    EXPECT_TRUE(waitUntil([&] { return tip->parentWidget() == nullptr; }, 1000));
    EXPECT_EQ(KXToolTips::currentHint(), nullptr);
}

}  // namespace
