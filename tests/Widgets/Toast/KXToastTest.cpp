/*
 * Follows the one shared toast over a page: it appears a little after the request, slides to its
 * place, stays for the showing time and leaves. A request made meanwhile is dropped, and a view
 * that closes early ends its toast without its timer touching the next one. Durations are static,
 * so the fixture sets short ones before each test and tests that need a lasting toast raise them.
 * Nothing can be checked right after a request; the tests wait for isShowing() first.
 */
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include "Platform/UI/Fonts/SystemFont.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "Widgets/Toast/KXToast.h"
#include "support/LaterMarkers.h"
#include "support/TestScreenshot.h"
#include "support/TestSupport.h"

namespace {

class ToastTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Both times are in milliseconds and the second is the showing time. Setting them here
        // also undoes the 60000 that some tests leave behind.
        KXToast::setDurations(50, 300);
        page.resize(500, 300);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    }
    QWidget page;
};

}  // namespace

TEST_F(ToastTest, SlidesInCentredAndLeaves) {
    KXToast::showKXToastTitle("字体已激活", 3, &page);
    ASSERT_TRUE(waitUntil([] { return KXToast::isShowing(); }, 1000));
    KXToast* toast = KXToast::shared();
    EXPECT_EQ(toast->geometry(), page.rect());  // covers the view
    // The toast covers the whole view, so without this attribute it would swallow clicks meant for
    // the page.
    EXPECT_TRUE(toast->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(toast->centerLabel()->text(), "字体已激活");
    EXPECT_EQ(toast->toastBgView()->size(), QSize(250, 36));

    // Ends centred, its top edge 14 below the view's top edge.
    EXPECT_TRUE(waitUntil([&] { return toast->toastBgView()->pos() == QPoint(125, 14); }, 1000));

    // Icon and text centred together: icon left = (250 - w - 12) / 2.
    const double w = QFontMetricsF(systemFontOfSize(12)).horizontalAdvance("字体已激活");
    // The position is a whole number while the measured text width is not, hence the tolerance of
    // 1.
    EXPECT_NEAR(toast->stateImgView()->x(), (250 - w - 12) * 0.5, 1);
    EXPECT_EQ(toast->stateImgView()->size(), QSize(12, 12));
    EXPECT_EQ(toast->centerLabel()->x(), toast->stateImgView()->x() + 12);

    EXPECT_TRUE(waitUntil([] { return !KXToast::isShowing(); }));
}

TEST_F(ToastTest, ARequestWhileOneShowsIsDropped) {
    KXToast::showKXToastTitle("first", 0, &page);
    ASSERT_TRUE(waitUntil([] { return KXToast::isShowing(); }, 1000));
    KXToast::showKXToastTitle("second", 1, &page);
    testing_support::timersStartedBeforeFired(30);  // a change made later would have come
    EXPECT_EQ(KXToast::shared()->centerLabel()->text(), "first");

    ASSERT_TRUE(waitUntil([] { return !KXToast::isShowing(); }));
    // The next text to appear is this one and not "second", so the dropped request was not queued
    // either.
    KXToast::showKXToastTitle("third", 1, &page);
    ASSERT_TRUE(waitUntil([] { return KXToast::isShowing(); }, 1000));
    EXPECT_EQ(KXToast::shared()->centerLabel()->text(), "third");
}

TEST_F(ToastTest, AViewClosedEarlyLeavesTheNextToastItsWholeTime) {
    {
        QWidget closing;
        closing.resize(300, 100);
        closing.show();
        KXToast::showKXToastTitle("first", 0, &closing);
        ASSERT_TRUE(waitUntil([] { return KXToast::isShowing(); }, 1000));
    }  // its view goes while it shows
    // Checked without running the event loop: closing the view has to end the showing at once.
    EXPECT_FALSE(KXToast::isShowing());

    // With a minute of its own the second toast cannot end during the test, so if it vanished the
    // first one's timer would be the cause.
    KXToast::setDurations(10, 60000);
    KXToast::showKXToastTitle("second", 3, &page);
    ASSERT_TRUE(waitUntil([] { return KXToast::isShowing(); }, 1000));
    // Started after the first toast's timer and due later: once this one has run,
    // the first toast's showing time (300 ms) is over too.
    bool firstTimeOver = false;
    QTimer::singleShot(400, [&] { firstTimeOver = true; });
    ASSERT_TRUE(waitUntil([&] { return firstTimeOver; }));
    EXPECT_TRUE(KXToast::isShowing());
    EXPECT_EQ(KXToast::shared()->centerLabel()->text(), "second");
}

TEST(KXToastKinds, IconsByKindAndTheOffsetRule) {
    EXPECT_EQ(KXToast::imageNameForType(0), "alertStateInfo");
    EXPECT_EQ(KXToast::imageNameForType(3), "alertStateRight");
    // Kinds without an icon of their own, negative ones included, fall back to the error icon.
    for (int k : {1, 2, 7, -1}) EXPECT_EQ(KXToast::imageNameForType(k), "alertStateError");
    // (250 - 100 - 12) / 2 = 69. For 260 the same rule gives -11: text too wide for the strip
    // pushes the icon past the left edge, and the value is not limited to 0.
    EXPECT_DOUBLE_EQ(KXToast::iconLeftForTextWidth(100), 69);
    EXPECT_LT(KXToast::iconLeftForTextWidth(260), 0);
}

TEST_F(ToastTest, Screenshots) {
    KXToast::setDurations(10, 60000);
    for (bool day : {true, false}) {
        KXThemeManager::themeManager().setIsNight(day);
        QPalette pal = page.palette();
        // The plain page does not follow the theme, so it is given the theme's background to make
        // the strip's colour predictable.
        pal.setColor(QPalette::Window, KXThemeManager::themeManager().RightBGC());
        page.setPalette(pal);
        page.setAutoFillBackground(true);
        // The day toast has to leave by itself, or the night request would be dropped; the night
        // toast can stay up for its picture.
        KXToast::setDurations(10, day ? 300 : 60000);
        KXToast::showKXToastTitle(day ? "字体已成功安装" : "下载失败，请检查网络", day ? 3 : 2, &page);
        ASSERT_TRUE(waitUntil([] { return KXToast::isShowing(); }, 1000));
        // The strip is still moving when isShowing() turns true, so the picture waits for its
        // resting place.
        ASSERT_TRUE(waitUntil([] { return KXToast::shared()->toastBgView()->pos().y() == 14; }, 1000));
        testing_support::spin(30);
        const QImage shot =
            testing_support::screenshot(&page, QStringLiteral("toast_%1").arg(day ? "day" : "night"));
        ASSERT_FALSE(shot.isNull());
        // The page, and the strip: black at 80 % over it.
        const QColor background = KXThemeManager::themeManager().RightBGC();
        EXPECT_TRUE(pixelIs(shot, QPoint(3, 3), background));
        // Black at 80 % leaves a fifth of each channel, so 255 becomes 51. The tolerance of 3
        // below takes up the rounding.
        const QColor strip(background.red() / 5, background.green() / 5, background.blue() / 5);
        QWidget* bg = KXToast::shared()->toastBgView();
        // Three pixels from the strip's left edge at half height, away from the centred icon and
        // text.
        EXPECT_TRUE(pixelIs(shot, bg->mapTo(&page, QPoint(3, bg->height() / 2)), strip, 3));
        if (day) ASSERT_TRUE(waitUntil([] { return !KXToast::isShowing(); }));
    }
}
