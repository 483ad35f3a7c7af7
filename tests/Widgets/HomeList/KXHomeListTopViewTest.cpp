/*
 * Checks the strip above the font list by clicking at window coordinates and letting the widget
 * found there take the click, so overlapping children count as they do for a user. A click on the
 * search box has to reach two listeners, a delegate and a callback, and both may be absent.
 * Colours are read from the shared theme object, but the strip takes new ones only when told to
 * refresh. A separate test reads the text caret's colour from a rendered picture of the field.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "ServiceCore/DataCore/KXThemeManager.h"
#include "Widgets/HomeList/KXHomeListTopView.h"
#include "Widgets/HomeList/THSearchField.h"
#include "support/TestSupport.h"

namespace {

struct TopViewRecorder : KXHomeListTopViewDelegate {
    int clicks = 0;
    void homeListTopViewSearchClick() override { ++clicks; }
};

class TopViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Begins with the day colours, for which the flag is true; the refresh test switches away
        // from them.
        KXThemeManager::themeManager().setIsNight(true);
        header = new KXHomeListTopView(&window);
        header->setGeometry(0, 0, 400, 40);
        window.resize(400, 40);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // A click where the user sees it, delivered to whatever lies there.
    void clickAt(const QPoint& p) {
        // childAt gives the deepest visible child at the point, or null where only the bare window
        // lies.
        QWidget* under = window.childAt(p);
        ASSERT_NE(under, nullptr);
        // The click position has to be relative to the widget that receives it, so the window
        // point is converted.
        QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(&window, p));
    }

    QWidget window;
    KXHomeListTopView* header = nullptr;
};

TEST_F(TopViewTest, TheBoxAndItsTextSearchTheIconAndStripDoNot) {
    // The box spans x 10 to 190 and y 8 to 32. The clicks at (150, 20) fall inside it, the one at
    // (300, 20) well to its right.
    EXPECT_EQ(header->bgview()->geometry(), QRect(10, 8, 180, 24));
    TopViewRecorder recorder;
    int blocks = 0;
    header->setDelegate(&recorder);
    // Counted separately from the delegate, to show that one click calls both and calls each once.
    header->searchBlock = [&] { ++blocks; };

    clickAt(QPoint(150, 20));  // the box
    EXPECT_EQ(recorder.clicks, 1);
    EXPECT_EQ(blocks, 1);
    clickAt(header->textFiled()->geometry().center());  // the text on it
    EXPECT_EQ(recorder.clicks, 2);
    EXPECT_EQ(blocks, 2);
    clickAt(header->iconImg()->geometry().center());  // the magnifier
    clickAt(QPoint(300, 20));                         // the strip beside the box
    // Unchanged totals after both clicks: neither the icon nor the bare strip starts a search.
    EXPECT_EQ(recorder.clicks, 2);
    EXPECT_EQ(blocks, 2);

    header->setDelegate(nullptr);
    header->searchBlock = nullptr;
    clickAt(QPoint(150, 20));  // nobody listens: nothing happens
}

TEST_F(TopViewTest, RefreshTakesTheNightValuesOnlyWhenCalled) {
    KXThemeManager& theme = KXThemeManager::themeManager();
    // Copied before the switch, because afterwards the theme answers with the night values.
    const QColor dayStrip = theme.homelistTopBgColor(), dayBox = theme.homelistTopTFBgColor();
    theme.setIsNight(false);
    // If the two looks shared this colour, the next check could not tell an old strip from a
    // refreshed one.
    ASSERT_NE(theme.homelistTopBgColor(), dayStrip);
    // Switching the theme alone must not repaint the header; it keeps its colours until the
    // refresh call.
    EXPECT_EQ(header->backgroundColor(), dayStrip);
    EXPECT_EQ(header->bgview()->layerBackgroundColor(), dayBox);

    header->refreshHomeListTopViewUI();
    EXPECT_EQ(header->backgroundColor(), theme.homelistTopBgColor());
    EXPECT_EQ(header->bgview()->layerBackgroundColor(), theme.homelistTopTFBgColor());
    EXPECT_EQ(header->textFiled()->palette().color(QPalette::WindowText), theme.CustomTFText());
    EXPECT_FALSE(header->iconImg()->pixmap().isNull());
}

TEST(THSearchFieldTest, InsertionPointIsLightGreyWhateverTheTextColour) {
    QWidget window;
    window.resize(200, 30);
    auto* field = new THSearchField(&window);
    field->setGeometry(0, 0, 200, 30);
    // A strong text colour makes it visible if the caret were to take its colour from the text.
    field->setTextColor(Qt::red);
    field->setStyleSheet(QString());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(5, 15));  // a click starts editing
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
    QTest::keyClicks(field, QStringLiteral("ab"));
    EXPECT_EQ(field->text(), QStringLiteral("ab"));

    const QImage shot = field->grab().toImage();
    const QRect caret = field->insertionPointRect();
    // The grabbed picture has device pixels while the caret rectangle is in logical ones; at a
    // ratio of 2, x = 20 is found at pixel 40.
    const qreal dpr = shot.devicePixelRatio();
    // Samples the caret's left edge at half its height, since a caret may be only one pixel wide.
    const QColor drawn = shot.pixelColor(int(caret.x() * dpr), int(caret.center().y() * dpr));
    EXPECT_EQ(drawn.rgb(), THSearchField::insertionPointColor().rgb());
}

}  // namespace
