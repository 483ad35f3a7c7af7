/*
 * Runs the sort-order popover against a real button in a shown window and checks what a choice
 * changes. The stored order goes in through editTitle and decides which row is marked; a click on
 * a row comes back as a stored title, an index for the delegate and a closed popover. Defaults and
 * theme belong to the whole process, so the fixture resets both before each test. The colour tests
 * read rendered pixels, so they need the popover to be visible first, which open() waits for.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "Platform/Defaults/UserDefaults.h"
#include "Platform/UI/Popover/KXPopover.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "Widgets/Popover/KXCustomPopoverCell.h"
#include "Widgets/Popover/KXCustomPopoverController.h"
#include "Widgets/Popover/MyPopoverRootView.h"
#include "support/TestScreenshot.h"
#include "support/TestSupport.h"

namespace {

// Keeps indexes in order of arrival, so a choice reported twice would show up as {2, 2} instead of
// {2}.
struct Recorder : KXCustomPopoverControllerDelegate {
    QList<int> chosen;
    void customPopoverControllerzDidChooseIndex(int index) override { chosen.append(index); }
};

class SortPopoverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        KXThemeManager::themeManager().setIsNight(true);  // day look
        // The stored order is the process's: an earlier test's choice would mark a row.
        UserDefaults::standard().remove(KXDefaultsKey::sortingSelected);
        window.resize(300, 200);
        // The window owns the button as its parent, so the fixture never deletes it.
        button = new QPushButton(QStringLiteral("排序"), &window);
        button->setGeometry(100, 20, 60, 24);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Opens a new controller as the font list does, with the stored order.
    QPointer<KXCustomPopoverController> open() {
        // No owner is kept here: the controller deletes itself once its popover is gone. The
        // QPointer handed back turns null at that moment, which tests use to see the end of its
        // life.
        auto* c = new KXCustomPopoverController;
        c->setDelegate(&recorder);
        c->editTitle(UserDefaults::standard().string(KXDefaultsKey::sortingSelected), button);
        waitUntil([c] { return c->popover()->isVisible(); });
        return c;
    }

    // The colour each row's title is drawn in (its fully covered pixels).
    QList<QColor> rowColours(KXCustomPopoverController* c) {
        QList<QColor> colours;
        for (int row = 0; row < 3; ++row) {
            auto* cell = qobject_cast<KXCustomPopoverCell*>(c->tableList()->viewAtRow(row));
            QColor drawn;
            if (cell) {
                // The label is drawn without its background onto a transparent image, so what is
                // opaque there comes from the glyphs. Smoothed glyph edges have partial alpha and
                // would give a mixed colour, hence the search for alpha 255. A missing cell or a
                // row without such a pixel yields an invalid QColor, which equals neither expected
                // colour and fails the comparison.
                QImage text(cell->showTF()->size(), QImage::Format_ARGB32_Premultiplied);
                text.fill(Qt::transparent);
                cell->showTF()->render(&text, QPoint(), QRegion(), QWidget::DrawChildren);
                for (int y = 0; y < text.height() && !drawn.isValid(); ++y)
                    for (int x = 0; x < text.width() && !drawn.isValid(); ++x)
                        if (text.pixelColor(x, y).alpha() == 255) drawn = text.pixelColor(x, y);
            }
            colours.append(drawn);
        }
        return colours;
    }

    void clickAt(KXCustomPopoverController* c, int y) {
        // The position is in viewport coordinates; x = 40 is the middle of the 80 wide view, and y
        // alone selects the row.
        QTest::mouseClick(c->tableList()->viewport(), Qt::LeftButton, {}, QPoint(40, y));
    }

    QWidget window;
    QPushButton* button = nullptr;
    Recorder recorder;
};

TEST_F(SortPopoverTest, MarksTheStoredOrderOnly) {
    const KXThemeManager& theme = KXThemeManager::themeManager();
    const QColor on = theme.sortingViewSelected(), off = theme.sortingViewNormol();
    // With equal colours the row comparisons below would hold whichever row was marked.
    ASSERT_NE(on, off);

    QPointer<KXCustomPopoverController> c = open();  // nothing stored yet
    EXPECT_EQ(rowColours(c), (QList<QColor>{off, off, off}));
    c->popover()->close();

    UserDefaults::standard().setValue(KXDefaultsKey::sortingSelected, QStringLiteral("字母排序"));
    c = open();
    EXPECT_EQ(c->view()->size(), QSize(80, 110));
    EXPECT_EQ(c->dataA(), (QStringList{"默认排序", "字母排序", "热度排序"}));
    EXPECT_EQ(rowColours(c), (QList<QColor>{off, on, off}));
}

TEST_F(SortPopoverTest, ChoosingStoresTheOrderClosesAndReportsItsIndex) {
    QPointer<KXCustomPopoverController> c = open();
    // Taken before the click, because the controller may be deleted by the time the popover is
    // checked.
    QPointer<KXPopover> popover = c->popover();
    // Three rows end at 75, so a row is 25 high and y = 2 * 25 + 12 = 62 falls in the middle of
    // the third one, 50 to 75.
    clickAt(c, 2 * KXCustomPopoverController::kRowHeight + 12);

    EXPECT_EQ(UserDefaults::standard().string(KXDefaultsKey::sortingSelected), QStringLiteral("热度排序"));
    UserDefaults::standard().reload();  // written to disk at once
    EXPECT_EQ(UserDefaults::standard().string(KXDefaultsKey::sortingSelected), QStringLiteral("热度排序"));
    EXPECT_EQ(recorder.chosen, QList<int>{2});
    // Deletion may come at once or later, so both a deleted and a hidden popover count as closed.
    EXPECT_TRUE(!popover || !popover->isVisible());
    EXPECT_TRUE(waitUntil([&] { return c.isNull(); })) << "the controller goes with its popover";
}

TEST_F(SortPopoverTest, ClickBelowTheRowsChangesNothing) {
    QPointer<KXCustomPopoverController> c = open();
    // The view is 110 high, so y = 100 still lands inside it, in the strip under the last row.
    clickAt(c, 100);  // rows end at 75
    EXPECT_TRUE(recorder.chosen.isEmpty());
    EXPECT_FALSE(UserDefaults::standard().contains(KXDefaultsKey::sortingSelected));
    EXPECT_TRUE(c->popover()->isVisible());
}

TEST_F(SortPopoverTest, ChoiceWithoutDelegateIsStillStored) {
    auto* c = new KXCustomPopoverController;
    c->editTitle(QString(), button);
    // Calls the row action directly, so storing is tested apart from mouse handling. Index 1 is
    // the second title.
    c->tableViewAction(1);
    EXPECT_EQ(UserDefaults::standard().string(KXDefaultsKey::sortingSelected), QStringLiteral("字母排序"));
}

TEST_F(SortPopoverTest, FrameAndArrowFollowTheTheme) {
    for (const bool day : {true, false}) {
        // True selects the day look here, as in SetUp, so day can be passed on as it is.
        KXThemeManager::themeManager().setIsNight(day);
        UserDefaults::standard().setValue(KXDefaultsKey::sortingSelected, QStringLiteral("字母排序"));
        QPointer<KXCustomPopoverController> c = open();
        KXPopover* popover = c->popover();
        // The popover sits under the button with its arrow pointing up at it.
        EXPECT_EQ(popover->arrowEdge(), Qt::BottomEdge);
        // The popover's geometry is in screen coordinates, so the button's lower edge has to be
        // mapped to the screen before the two are compared.
        EXPECT_GE(popover->geometry().top(), button->mapToGlobal(button->rect().bottomLeft()).y());

        const QImage shot =
            testing_support::screenshot(popover, day ? "sort-popover-day" : "sort-popover-night");
        ASSERT_FALSE(shot.isNull());
        const QColor expected = KXThemeManager::themeManager().RightBGC();
        // Positions are in widget units but the picture is in device pixels: at a ratio of 2, x =
        // 2 is read at pixel 4.
        const qreal dpr = shot.devicePixelRatio();
        // The arrow's middle, above the body.
        const QPoint arrow(int(popover->width() / 2 * dpr), int((KXPopover::kArrowHeight - 2) * dpr));
        EXPECT_EQ(shot.pixelColor(arrow).rgb(), expected.rgb()) << (day ? "day" : "night");
        // The frame's margin beside the rows.
        const QPoint margin(int(2 * dpr), int((KXPopover::kArrowHeight + 50) * dpr));
        EXPECT_EQ(shot.pixelColor(margin).rgb(), expected.rgb()) << (day ? "day" : "night");
        popover->close();
        // Waits for the old controller to go, so the second pass opens with no leftover from the
        // first look.
        waitUntil([&] { return c.isNull(); });
    }
}

}  // namespace
