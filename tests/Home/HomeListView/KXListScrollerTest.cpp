// The catalogue list's scroll bar in the main window as the program opens it:
// at the list's top the thumb lies at the top of its track and stands out
// from it, darker by day and lighter by night.

#include "Home/HomeListView/MainWindowListSupport.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/HomeList/KXHomeListBottomView.h"
#include "support/TestScreenshot.h"

#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

namespace {

class ListScrollerTest : public MainWindowListTest {
  protected:
    void TearDown() override {
        MainWindowListTest::TearDown();
        UserDefaults::standard().setValue(KXDefaultsKey::the, "0");
        KXThemeManager::themeManager().setIsNight(true);  // true: the day look
    }
    // Where the style puts a part of the bar.
    static QRect part(QScrollBar* bar, QStyle::SubControl sub) {
        QStyleOptionSlider o;
        o.initFrom(bar);
        o.subControls = QStyle::SC_All;
        o.orientation = bar->orientation();
        o.minimum = bar->minimum();
        o.maximum = bar->maximum();
        o.sliderPosition = bar->sliderPosition();
        o.sliderValue = bar->value();
        o.singleStep = bar->singleStep();
        o.pageStep = bar->pageStep();
        o.upsideDown = bar->invertedAppearance();
        return bar->style()->subControlRect(QStyle::CC_ScrollBar, &o, sub, bar);
    }
};

TEST_F(ListScrollerTest, AtTheTopTheThumbStandsOutFromItsTrackByDayAndByNight) {
    for (const bool day : {true, false}) {
        SCOPED_TRACE(day ? "day" : "night");
        if (!day) {
            // The look switched as the user switches it, on the list's bottom bar.
            click(list->bottomView()->themeChangeBtn());
            ASSERT_FALSE(KXThemeManager::themeManager().isNight()) << "the night look";
        }
        QScrollBar* bar = list->listTableView()->verticalScrollBar();
        list->listTableView()->scrollRowToVisible(0);
        waitUntil([&] { return bar->isVisible() && bar->value() == 0; });
        ASSERT_TRUE(bar->isVisible()) << "the list is longer than its view";
        ASSERT_EQ(bar->value(), 0);
        const QRect thumb = part(bar, QStyle::SC_ScrollBarSlider);
        const QRect track = part(bar, QStyle::SC_ScrollBarAddPage);
        ASSERT_TRUE(thumb.isValid() && track.isValid());
        EXPECT_LT(thumb.top(), track.top()) << "the thumb lies at the top";

        const QString png = testing_support::grabToPng(
            window, QStringLiteral("catalogue-scroller-%1").arg(day ? "day" : "night"));
        const QImage shot(png);
        const qreal s = shot.devicePixelRatio();
        const auto grey = [&](const QRect& r) {
            return qGray(shot.pixel(bar->mapTo(window, r.center()) * s));
        };
        if (day) {
            EXPECT_LT(grey(thumb) + 40, grey(track)) << "a darker thumb on the track";
        } else {
            EXPECT_GT(grey(thumb), grey(track) + 40) << "a lighter thumb on the track";
        }
    }
}

}  // namespace
