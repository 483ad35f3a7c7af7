/*
 * Opens one shared context menu with hand-made right clicks and checks which entries appear, where
 * the panel lies and what a click on it does. The arguments after the row choose the menu: four
 * flags give the catalogue menu, six the my-fonts menu and a single number a fixed one. The menu
 * outlives the tests, so the fixture attaches its recorder as both delegates before each of them.
 * Entries are recognised by their object name, which holds the title, and the panel's place is
 * read from the menu's target view.
 */
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QMouseEvent>
#include <QTest>

#include "ServiceCore/DataCore/KXThemeManager.h"
#include "Widgets/Menu/KXRightMenuAlertView.h"
#include "support/TestScreenshot.h"
#include "support/TestSupport.h"

namespace {

using Menu = KXRightMenuAlertView;

// Serves as both receivers and logs the calls in order, so comparing the list shows the right call
// was made, and made just once.
struct Recorder : KXRightMenuAlertViewDelegate, KXRightMenuActiveAlertViewDelegate {
    QStringList calls;
    void KXRightMenuAlertViewEditCurrentFontTags() override { calls << "edit"; }
    void KXRightMenuAlertViewSeeFontDemo() override { calls << "demo"; }
    void KXRightMenuAlertViewCancleCurrentFontTag() override { calls << "untag"; }
    void KXRightMenuAlertViewDeleteCurrentFont() override { calls << "delete"; }
    void KXRightMenuAlertViewUploadCurrentFont() override { calls << "upload"; }
    void KXRightMenuAlertViewActiveFont() override { calls << "activate"; }
    void KXRightMenuAlertViewCancelActiveFont() override { calls << "deactivate"; }
};

// Only built, not sent, because popMenuWithEvent takes the event as an argument. It carries the
// local and the global position, so the view must already be in its place when this is called.
QMouseEvent rightClickAt(QWidget* view, const QPoint& pos) {
    return QMouseEvent(QEvent::MouseButtonPress, pos, view->mapToGlobal(pos), Qt::RightButton,
                       Qt::RightButton, Qt::NoModifier);
}

QStringList titles() {
    QStringList t;
    for (KXBaseView* item : Menu::shareRightMenuAlertView()->menuItems()) t << item->objectName();
    return t;
}

// The panel's frame in the window's content, y growing downwards.
QRect panelFrame() {
    // The geometry is relative to the menu, which covers the window's content from its top left
    // corner, so the numbers can be read as content coordinates.
    return Menu::shareRightMenuAlertView()->targetView()->geometry();
}

class RightMenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window.resize(600, 400);
        // The window owns the row. It fills the window from (0, 0), so a click position in the row
        // is the same position in the window.
        row = new QWidget(&window);
        row->setGeometry(0, 0, 600, 400);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Both delegates are set anew for each test: the shared menu still has what the test
        // before left there, either null or a recorder that no longer exists.
        Menu::shareRightMenuAlertView()->setDelegate(&recorder);
        Menu::shareRightMenuAlertView()->setActiveDelegate(&recorder);
    }

    // Clicks nothing when no entry has the title, so it is up to the caller's checks on the calls
    // and on isShown() to catch a missing entry.
    void clickEntry(const QString& title) {
        for (KXBaseView* item : Menu::shareRightMenuAlertView()->menuItems())
            if (item->objectName() == title) QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(20, 15));
    }

    QWidget window;
    QWidget* row = nullptr;
    Recorder recorder;
};

TEST_F(RightMenuTest, CatalogueEntriesFollowTheFlags) {
    // The first three flags each bring in an entry. The last only swaps the title of the
    // activation entry and has no effect without hasActive, as the final row shows.
    struct Case {
        bool hasInfo, enableTag, hasActive, isActived;
        QStringList expected;
    } cases[] = {
        {false, false, false, false, {}},
        {true, true, true, false, {"编辑字体标签", "查看字体设计案例", "激活该字体"}},
        {true, false, true, true, {"查看字体设计案例", "取消激活"}},
        {false, true, false, true, {"编辑字体标签"}},
    };
    for (const Case& c : cases) {
        const QMouseEvent e = rightClickAt(row, QPoint(100, 100));
        Menu::popMenuWithEvent(&e, row, c.hasInfo, c.enableTag, c.hasActive, c.isActived);
        EXPECT_EQ(titles(), c.expected);
        // Each entry adds 35 to a base of 5: three entries give 110, and an empty menu still has a
        // panel 5 high.
        EXPECT_EQ(panelFrame().size(), QSize(150, 35 * int(c.expected.size()) + 5));
    }
}

TEST_F(RightMenuTest, MyFontsEntriesFollowTheFlags) {
    // Here the edit entry is present even with every flag off, while the catalogue menu is then
    // empty. hasWebFont and uploadFont are only switched on together, so these rows don't tell
    // which one brings which entry.
    struct Case {
        bool hasInfo, hasTag, hasWebFont, uploadFont, hasActive, isActived;
        QStringList expected;
    } cases[] = {
        {false, false, false, false, false, false, {"编辑字体标签"}},
        {true,
         true,
         true,
         true,
         true,
         false,
         {"编辑字体标签", "查看字体设计案例", "从该标签中取消", "删除该字体", "同步字体至云端",
          "激活该字体"}},
        {false, true, false, false, true, true, {"编辑字体标签", "从该标签中取消", "取消激活"}},
    };
    for (const Case& c : cases) {
        const QMouseEvent e = rightClickAt(row, QPoint(100, 100));
        Menu::popMenuWithEvent(&e, row, c.hasInfo, c.hasTag, c.hasWebFont, c.uploadFont, c.hasActive,
                               c.isActived);
        EXPECT_EQ(titles(), c.expected);
        // The same rule as for the catalogue menu: one entry gives 40, and all six give 35 * 6 + 5
        // = 215.
        EXPECT_EQ(panelFrame().height(), 35 * int(c.expected.size()) + 5);
    }
    // With every entry: 215 high, and "删除该字体" right under the entry above it.
    const QMouseEvent e = rightClickAt(row, QPoint(100, 100));
    Menu::popMenuWithEvent(&e, row, true, true, true, true, true, false);
    EXPECT_EQ(panelFrame().height(), 215);
    const QList<KXBaseView*> items = Menu::shareRightMenuAlertView()->menuItems();
    EXPECT_EQ(items.at(0)->geometry().top(), 5);
    // QRect::bottom() is the last row inside the rectangle, so + 1 is the first row below it; the
    // 5 after that is the usual gap.
    EXPECT_EQ(items.at(2)->geometry().top(), items.at(1)->geometry().bottom() + 1 + 5);
    // No gap of 5 here, so the two removal entries touch.
    EXPECT_EQ(items.at(3)->geometry().top(), items.at(2)->geometry().bottom() + 1);
    for (KXBaseView* item : items) EXPECT_EQ(item->geometry().width(), 150);
}

TEST_F(RightMenuTest, FixedMenusByPlace) {
    // These panels have a height of their own instead of one worked out from the entries: two
    // entries give 70 where the rule above would give 75. A number without a menu gives no entries
    // and a panel of 70.
    struct Case {
        int type;
        QStringList expected;
        int height;
    } cases[] = {
        {0, {"编辑字体标签", "查看字体设计案例"}, 70},
        {1, {"编辑字体标签", "同步字体至云端"}, 70},
        {2, {"编辑字体标签", "从该标签中取消", "删除该字体"}, 100},
        {7, {}, 70},
    };
    for (const Case& c : cases) {
        const QMouseEvent e = rightClickAt(row, QPoint(100, 100));
        Menu::popMenuWithEvent(&e, row, c.type);
        EXPECT_EQ(titles(), c.expected) << c.type;
        // The click is far enough from the edges for no correction, so the panel's corner is
        // exactly at the pointer.
        EXPECT_EQ(panelFrame(), QRect(100, 100, 150, c.height)) << c.type;
    }
}

TEST_F(RightMenuTest, PanelStaysInsideTheRightEdgeAndAboveTheBottomMargin) {
    // A panel 150 wide opened at x = 500 would reach 650, so its left side moves to 600 - 150 =
    // 450. Downwards, the top must stay at least 114 (catalogue) or 70 (my fonts) above the
    // bottom: a click at y = 380 leaves only 20, so the top moves up to 286 or 330.
    struct Case {
        QPoint click;
        bool catalogue;
        QPoint topLeft;  // in Qt's top-down coordinates of the 600 x 400 content
    } cases[] = {
        {{100, 100}, true, {100, 100}},        // opens at the pointer
        {{500, 100}, true, {450, 100}},        // right edge on the window's right edge
        {{100, 380}, true, {100, 400 - 114}},  // top 114 above the bottom
        {{100, 380}, false, {100, 400 - 70}},  // 70 for the my-fonts menu
        {{100, 330}, false, {100, 330}},       // exactly 70 above: unchanged
        {{590, 395}, false, {450, 400 - 70}},  // both corrections
    };
    for (const Case& c : cases) {
        const QMouseEvent e = rightClickAt(row, c.click);
        if (c.catalogue)
            Menu::popMenuWithEvent(&e, row, true, true, true, false);
        else
            Menu::popMenuWithEvent(&e, row, true, true, true, true, true, false);
        EXPECT_EQ(panelFrame().topLeft(), c.topLeft) << c.click.x() << "," << c.click.y();
    }
    // The panel keeps its distance from the bottom when the window grows, as its place is given from there.
    const QRect before = panelFrame();
    // The last case left the top at 330, which is 70 above the bottom. With a height of 500 the
    // same distance puts it at 430, and this happens without opening the menu again.
    window.resize(600, 500);
    EXPECT_EQ(panelFrame().top(), before.top() + 100);
}

TEST_F(RightMenuTest, EntriesTellTheirReceiverAndClose) {
    struct Case {
        bool isActived;
        QString title;
        QString call;
    } cases[] = {{true, "取消激活", "deactivate"},
                 {false, "激活该字体", "activate"},
                 {false, "查看字体设计案例", "demo"}};
    for (const Case& c : cases) {
        // The recorder lives through all the cases, so calls from the case before are cleared
        // first.
        recorder.calls.clear();
        const QMouseEvent e = rightClickAt(row, QPoint(100, 100));
        Menu::popMenuWithEvent(&e, row, true, true, true, c.isActived);
        ASSERT_TRUE(Menu::shareRightMenuAlertView()->isShown());
        clickEntry(c.title);
        // Compared with a list of one, so a second call, or one to another method, fails too.
        EXPECT_EQ(recorder.calls, QStringList{c.call});
        EXPECT_FALSE(Menu::shareRightMenuAlertView()->isShown());
    }
}

TEST_F(RightMenuTest, MissingReceiverOrClickOutsideOnlyCloses) {
    // Only the receiver for activation is removed. The other one still records, so a call that
    // went astray would be seen.
    Menu::shareRightMenuAlertView()->setActiveDelegate(nullptr);
    QMouseEvent e = rightClickAt(row, QPoint(100, 100));
    Menu::popMenuWithEvent(&e, row, true, true, true, false);
    clickEntry("激活该字体");
    EXPECT_FALSE(Menu::shareRightMenuAlertView()->isShown());
    EXPECT_TRUE(recorder.calls.isEmpty());

    Menu::popMenuWithEvent(&e, row, true, true, true, false);
    // The panel opens at (100, 100) and is 150 wide, so this point lies above it and to its right.
    const QPoint beside(500, 50);  // on the cover, beside the panel
    // Asks the window which widget is really on top at that point. If the cover didn't reach this
    // far, the click would go to the row and the menu would stay open.
    QWidget* under = window.childAt(beside);
    ASSERT_NE(under, nullptr);
    // The click position has to be in the coordinates of the widget that gets it, so the window's
    // point is converted.
    QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(&window, beside));
    EXPECT_FALSE(Menu::shareRightMenuAlertView()->isShown());
    EXPECT_TRUE(recorder.calls.isEmpty());
}

TEST_F(RightMenuTest, ReopeningInAnotherWindowLeavesOnePanel) {
    QMainWindow other;
    auto* central = new QWidget;
    // The main window takes ownership of the central widget, and with it of the menu once that is
    // attached there.
    other.setCentralWidget(central);
    other.resize(400, 300);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));

    QMouseEvent e = rightClickAt(row, QPoint(100, 100));
    Menu::popMenuWithEvent(&e, row, true, true, true, false);
    // The first menu is still open at this point, so the second call must move it and not just
    // open another.
    QMouseEvent e2 = rightClickAt(central, QPoint(50, 50));
    Menu::popMenuWithEvent(&e2, central, true, true, true, false);

    Menu* menu = Menu::shareRightMenuAlertView();
    // In a QMainWindow the menu belongs to the central widget and fills it, not the window's whole
    // frame.
    EXPECT_EQ(menu->parentWidget(), central);
    EXPECT_EQ(menu->geometry(), central->rect());
    int panels = 0;
    // Counts the panels among the menu's direct children, because one kept from the first opening
    // would lie under the new one and pass unseen otherwise.
    for (QObject* child : menu->children())
        if (qobject_cast<KXBaseView*>(child)) ++panels;
    EXPECT_EQ(panels, 1);
    EXPECT_EQ(window.findChildren<Menu*>().size(), 0);
}

TEST_F(RightMenuTest, Screenshots) {
    // The menu is white in both looks; only the page behind it changes.
    for (const bool day : {true, false}) {
        KXThemeManager::themeManager().setIsNight(day);
        // Created after the row and of the same size, so it lies over it and supplies the themed
        // background. It goes at the end of each round, before the window that is its parent.
        QWidget page(&window);
        page.setGeometry(0, 0, 600, 400);
        page.setStyleSheet(
            QStringLiteral("background: %1;").arg(KXThemeManager::themeManager().RightBGC().name()));
        page.show();
        QMouseEvent e = rightClickAt(row, QPoint(40, 30));
        Menu::popMenuWithEvent(&e, row, true, true, true, true, true, false);
        QMouseEvent e2 =
            rightClickAt(row, QPoint(560, 390));  // replaces the first panel, moved in from the corner
        // Near the bottom right corner both corrections apply, and the first panel is replaced
        // without being closed beforehand.
        Menu::popMenuWithEvent(&e2, row, true, true, true, true);
        Menu* menu = Menu::shareRightMenuAlertView();
        // Hovering is set off by a direct call with no event, so the picture doesn't depend on
        // where the real pointer is.
        menu->KXBaseviewmouseEntered(nullptr, menu->menuItems().at(1));  // hovered entry
        const QImage shot =
            testing_support::screenshot(&window, day ? "context-menu-day" : "context-menu-night");
        ASSERT_FALSE(shot.isNull());
        EXPECT_TRUE(pixelIs(shot, QPoint(5, 5), KXThemeManager::themeManager().RightBGC())) << "the page";
        // Entries are white; the hovered one is a light grey band.
        const QList<KXBaseView*> items = menu->menuItems();
        // Fatal, because the second entry is read below and the list must be long enough for that.
        ASSERT_GE(items.size(), 2);
        // A point 4 pixels from the entry's right end at half its height, mapped to the window
        // because the picture shows the whole window.
        auto rightEndOf = [&](QWidget* item) {
            return item->mapTo(&window, QPoint(item->width() - 4, item->height() / 2));
        };
        EXPECT_TRUE(pixelIs(shot, rightEndOf(items.at(0)), Qt::white));
        EXPECT_TRUE(pixelIs(shot, rightEndOf(items.at(1)), QColor(248, 248, 248), 2));
        // Closed before the next round, so that each look starts from a menu that isn't open.
        menu->removeAlertView();
    }
}

}  // namespace
