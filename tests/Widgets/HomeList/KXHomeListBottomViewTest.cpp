/*
 * Drives the bar below the font list through its real child widgets and compares what its delegate
 * hears with what the field shows and what the bar stores. Those three can differ: typed text is
 * cut in the field, pasted text is cut only in the stored and reported value, and text reaches the
 * delegate on Return, on a preset choice or when it becomes empty. The theme, the presets and the
 * stored look flag live in process-wide objects, so the fixture or the test sets the ones it
 * relies on before acting. The picker and the size slider appear on demand, and the tests look
 * them up or open them first.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTest>

#include "Platform/Defaults/UserDefaults.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "Widgets/HomeList/KXHomeListBottomView.h"
#include "Widgets/HomeList/THSearchField.h"
#include "Widgets/Slider/LADSlider.h"
#include "support/TestScreenshot.h"
#include "support/TestSupport.h"

namespace {

// Each callback has its own record, so a test can check one kind of report without seeing the
// others.
struct Recorder : KXHomeListBottomViewDelegate {
    QStringList texts;
    int themeClicks = 0;
    QList<float> sizes;
    void homeListBttomViewChangeStr(const QString& text) override { texts << text; }
    void homeListBottomViewThemeBtnClick() override { ++themeClicks; }
    void homeListBottomViewSliderValueChange(float value) override { sizes << value; }
};

class BottomBarTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // True selects the day colours here, despite the name; the switch test below relies on the
        // same meaning.
        KXThemeManager::themeManager().setIsNight(true);
        // Four presets, since the picker test expects one entry for each, in this order. They are
        // set again for every test because the database object is shared.
        KXGlobalDataBase::sharedKXGlobalDataBase().setCustomContentA(
            {"默认", "字体管家", "The quick brown fox", "永和九年"});
        list.resize(480, 300);
        bar = new KXHomeListBottomView(&list);
        // The bar fills the bottom 44 pixels of the list (256 + 44 = 300), leaving the area above
        // free for the picker.
        bar->setGeometry(0, 256, 480, 44);
        bar->setDelegate(&recorder);
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
        QApplication::setActiveWindow(&list);
        field()->setFocus();
        // Focus can arrive late from the window system, and keys typed before it would make the
        // tests unreliable, so this waits for it.
        ASSERT_TRUE(waitUntil([&] { return field()->hasFocus(); }));
    }

    THSearchField* field() { return bar->customStrTF(); }
    // Types text one character at a time (a surrogate pair is one key), as a keyboard or input method does.
    void type(const QString& text) {
        // Going through UCS-4 keeps a surrogate pair together; a loop over QChar would send an
        // emoji as two halves and defeat the test of the cut.
        for (const char32_t c : text.toUcs4()) {
            const QString ch = QString::fromUcs4(&c, 1);
            // The key code is 0 because only the text carried by the event matters for inserting a
            // character.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, ch);
            QApplication::sendEvent(field(), &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, ch);
            QApplication::sendEvent(field(), &release);
        }
    }
    void pressReturn() { QTest::keyClick(field(), Qt::Key_Return); }

    // Qt keeps child widgets in stacking order with the topmost last, so walking backwards finds
    // the widget lying on top. Children that are not widgets are skipped, and null means there is
    // no widget at all.
    QWidget* lastChildOfList() {
        const QObjectList& children = list.children();
        for (auto it = children.crbegin(); it != children.crend(); ++it)
            if ((*it)->isWidgetType()) return static_cast<QWidget*>(*it);
        return nullptr;
    }

    QWidget list;
    KXHomeListBottomView* bar = nullptr;
    Recorder recorder;
};

TEST_F(BottomBarTest, TypingPastTwelveUnitsCutsWithoutSplittingACharacter) {
    // Thirteen characters of one unit each: the last one takes the field past twelve and is
    // dropped.
    type(QStringLiteral("一二三四五六七八九十壹贰叁"));
    EXPECT_EQ(field()->text(), QStringLiteral("一二三四五六七八九十壹贰"));
    EXPECT_TRUE(recorder.texts.isEmpty()) << "a cut is not reported";

    // An emoji is two UTF-16 units: at 11 + 2 units it goes whole, never half.
    field()->clear();
    recorder.texts.clear();
    type(QStringLiteral("abcdefghijk😀"));
    // 11 + 2 = 13 units is too long. Cutting at twelve would leave half a surrogate pair, so the
    // whole emoji goes and eleven letters remain.
    EXPECT_EQ(field()->text(), QStringLiteral("abcdefghijk"));
    field()->clear();
    type(QStringLiteral("abcdefghij😀"));
    EXPECT_EQ(field()->text(), QStringLiteral("abcdefghij😀")) << "exactly 12 units stay";
    type(QStringLiteral("x"));
    // The field is already full at 10 + 2 = 12 units, so another letter changes nothing and the
    // emoji before it stays intact.
    EXPECT_EQ(field()->text(), QStringLiteral("abcdefghij😀"));
}

TEST_F(BottomBarTest, PasteStaysWholeUntilReturnWhichStoresTwelveTrimmedUnits) {
    // Two spaces, 27 digits and one space make thirty units; the leading spaces matter, because
    // they use up part of the twelve that are kept.
    const QString thirty = QStringLiteral("  012345678901234567890123456 ");
    QGuiApplication::clipboard()->setText(thirty);
    // Puts a character in the field so that the paste has something to replace.
    type(QStringLiteral("旧"));
    QTest::keyClick(field(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field()->text(), thirty) << "the paste replaces the whole text and is not cut";
    // Checked before Return is pressed, so the tag may not depend on confirming the text.
    EXPECT_EQ(KXGlobalDataBase::sharedKXGlobalDataBase().error_tag(), QStringLiteral("自定义字体显示"));

    pressReturn();
    // The order shows in the result: cutting first gives two spaces and ten digits, trimmed to
    // ten. Trimming first would have kept twelve digits.
    EXPECT_EQ(bar->customStr(), QStringLiteral("0123456789"));  // first 12 units, then trimmed
    EXPECT_EQ(recorder.texts, QStringList{"0123456789"});
    EXPECT_EQ(field()->text(), thirty) << "the field keeps what it shows";
}

TEST_F(BottomBarTest, ReturnReportsTheTextWithoutSpacesAndTabsAtItsEnds) {
    type(QStringLiteral(" 字体 管家  "));
    // Inserted at the cursor, which stands at the end after typing; the second tab needs the
    // cursor moved to the front. With both tabs the text has ten units, so the cut at twelve plays
    // no part.
    field()->insert(QStringLiteral("\t"));
    field()->setCursorPosition(0);
    field()->insert(QStringLiteral("\t"));
    EXPECT_TRUE(recorder.texts.isEmpty());
    pressReturn();
    // Only the ends are trimmed; the space between the two words survives.
    EXPECT_EQ(recorder.texts, QStringList{"字体 管家"});
    EXPECT_EQ(bar->customStr(), QStringLiteral("字体 管家"));
    EXPECT_EQ(field()->text(), QStringLiteral("\t 字体 管家  \t"));
}

TEST_F(BottomBarTest, EmptiedTextIsReportedAtOnce) {
    type(QStringLiteral("字体"));
    pressReturn();
    // Drops the report made by Return, so that what follows comes from the Backspace keys alone.
    recorder.texts.clear();
    QTest::keyClick(field(), Qt::Key_Backspace);
    // One character is still left after the first Backspace, and a change that leaves text waits
    // for Return.
    EXPECT_TRUE(recorder.texts.isEmpty());
    QTest::keyClick(field(), Qt::Key_Backspace);
    EXPECT_EQ(recorder.texts, QStringList{QString()});
    // The stored text is emptied as well, without Return.
    EXPECT_EQ(bar->customStr(), QString());
}

TEST_F(BottomBarTest, PickerOpensOverTheListAndPresetsComeBack) {
    bar->preImgBtn()->click();
    // The cast gives null when something other than a picker lies on top, so the assertion after
    // it also checks the stacking.
    auto* picker = qobject_cast<KXHomePreImageView*>(lastChildOfList());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->geometry(), list.rect());
    ASSERT_EQ(picker->entries().size(), 4);
    // Nothing chosen yet: the first preset, the default, is marked.
    EXPECT_EQ(picker->entries().at(0)->titleColor(), KXHomePreImageView::markedTitleColor());
    EXPECT_EQ(picker->entries().at(1)->titleColor(), KXHomePreImageView::normalTitleColor());

    QTest::mouseClick(picker->entries().at(1), Qt::LeftButton);
    EXPECT_EQ(recorder.texts, QStringList{"字体管家"});
    EXPECT_EQ(field()->text(), QStringLiteral("字体管家"));
    // The choice has to close the picker. Only the addresses are compared, so it does not matter
    // whether the old picker has been deleted.
    EXPECT_NE(qobject_cast<KXHomePreImageView*>(lastChildOfList()), picker);

    // "默认" stands for the empty text.
    bar->preImgBtn()->click();
    picker = qobject_cast<KXHomePreImageView*>(lastChildOfList());
    ASSERT_NE(picker, nullptr);
    // The mark follows the current text: the preset chosen a moment ago is marked when a new
    // picker opens.
    EXPECT_EQ(picker->entries().at(1)->titleColor(), KXHomePreImageView::markedTitleColor());
    QTest::mouseClick(picker->entries().at(0), Qt::LeftButton);
    EXPECT_EQ(recorder.texts.last(), QString());
    EXPECT_EQ(field()->text(), QString());
    EXPECT_EQ(bar->customStr(), QString());

    // A click beside the panel reports the empty text too.
    bar->preImgBtn()->click();
    picker = qobject_cast<KXHomePreImageView*>(lastChildOfList());
    ASSERT_NE(picker, nullptr);
    recorder.texts.clear();
    // The point is relative to the picker, which covers the whole list, and lies outside its
    // panel. The text was already empty, so the report is made even though nothing changes.
    QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(400, 30));
    EXPECT_EQ(recorder.texts, QStringList{QString()});
}

TEST_F(BottomBarTest, SecondClickClosesTheTopmostPicker) {
    bar->preImgBtn()->click();
    // The checked state has to follow the picker, because the same button both opens and closes
    // it.
    ASSERT_TRUE(bar->preImgBtn()->isChecked());
    ASSERT_NE(qobject_cast<KXHomePreImageView*>(lastChildOfList()), nullptr);
    bar->preImgBtn()->click();
    EXPECT_FALSE(bar->preImgBtn()->isChecked());
    // Searches the whole tree below the list, so a picker left hidden or lying under another
    // widget would be found too.
    EXPECT_EQ(list.findChildren<KXHomePreImageView*>().size(), 0);
}

TEST_F(BottomBarTest, SwitchFlipsTheLookAndTheStoredFlag) {
    struct Case {
        // An empty "before" stands for a flag that is not set; it behaves like "0", so the first
        // click then stores "1" and brings the night look.
        QString before, after;
        bool dayAfter;
        QString image, tip;
    } cases[] = {
        {"1", "0", true, "nighttime-normal", "切换夜间模式"},
        {"0", "1", false, "daytime-normal", "切换日间模式"},
        {"", "1", false, "daytime-normal", "切换日间模式"},
    };
    for (const Case& c : cases) {
        // An invalid QVariant is written for the unset case, because an empty string would be a
        // value of its own.
        UserDefaults::standard().setValue(KXDefaultsKey::the,
                                          c.before.isEmpty() ? QVariant() : QVariant(c.before));
        // Clicks add up over the cases, so each one is measured against the count just before it.
        const int clicks = recorder.themeClicks;
        bar->themeChangeBtn()->click();
        EXPECT_EQ(UserDefaults::standard().string(KXDefaultsKey::the), c.after);
        EXPECT_EQ(recorder.themeClicks, clicks + 1);
        EXPECT_EQ(KXThemeManager::themeManager().isNight(), c.dayAfter) << "true names the day set";
        EXPECT_EQ(bar->layerBackgroundColor(), KXThemeManager::themeManager().RightBGC());
        // Image and tip announce the look the next click will bring, not the current one: after
        // switching to day they show night.
        EXPECT_EQ(bar->themeImageName(), c.image);
        EXPECT_EQ(bar->themeChangeBtn()->toolTip(), c.tip);
    }
    UserDefaults::standard().reload();  // written at once
    EXPECT_EQ(UserDefaults::standard().string(KXDefaultsKey::the), QStringLiteral("1"));
}

TEST_F(BottomBarTest, SizeButtonTurnsIntoTheSliderWhileThePointerIsOverIt) {
    // QRect::right() is x + width - 1, hence the extra -1 to get the true gap between the box and
    // the bar's right edge.
    const int right = bar->width() - bar->customStrBgView()->geometry().right() - 1;
    EXPECT_EQ(right, 94);
    // Calls the hover handler directly, so the test does not depend on where the real pointer is.
    bar->fontsizeBtn()->mouseEntered();
    EXPECT_TRUE(bar->fontSizeBgView()->isVisible());
    EXPECT_FALSE(bar->fontsizeBtn()->isVisible());
    // The slider needs more room than the button, so the text box gives up 138 - 94 = 44 pixels.
    EXPECT_EQ(bar->width() - bar->customStrBgView()->geometry().right() - 1, 138);
    bar->imgSizeSlider()->slider()->setDoubleValue(0.75);
    ASSERT_FALSE(recorder.sizes.isEmpty());
    EXPECT_FLOAT_EQ(recorder.sizes.last(), 0.75f);

    QEvent leave(QEvent::Leave);
    // Leaving is reported to the slider's background and not to the button, which is hidden by now
    // and could not notice the pointer going.
    QApplication::sendEvent(bar->fontSizeBgView(), &leave);
    EXPECT_FALSE(bar->fontSizeBgView()->isVisible());
    EXPECT_TRUE(bar->fontsizeBtn()->isVisible());
    EXPECT_EQ(bar->width() - bar->customStrBgView()->geometry().right() - 1, 94);
}

// Both looks, to be looked at; the pixels checked are the themed colours of
// the bar, its box, the size slider and the preset picker.
TEST_F(BottomBarTest, Screenshots) {
    const KXThemeManager& theme = KXThemeManager::themeManager();
    for (const bool day : {true, false}) {
        const QString look = day ? "day" : "night";
        // The flag is set to the opposite of the wanted look, because the click toggles it.
        UserDefaults::standard().setValue(KXDefaultsKey::the, day ? "1" : "0");
        bar->themeChangeBtn()->click();  // "1" switches to the day look, "0" to the night one
        field()->setText(day ? QString() : QStringLiteral("永和九年"));
        QImage shot = testing_support::screenshot(bar, "bottom-bar-" + look);
        ASSERT_FALSE(shot.isNull());
        // The three points lie on the bar's left margin, on its top row and inside the text box,
        // which ends 94 pixels before the right edge, at 386.
        EXPECT_TRUE(pixelIs(shot, QPoint(5, 22), theme.RightBGC())) << look.toStdString();
        EXPECT_TRUE(pixelIs(shot, QPoint(240, 0), theme.filterViewTopline())) << look.toStdString();
        EXPECT_TRUE(pixelIs(shot, QPoint(300, 22), theme.preIMgBGColor())) << look.toStdString();

        // The size slider in the kit's look: filled up to a round knob, then the bare bar.
        bar->fontsizeBtn()->mouseEntered();
        LADSlider* slider = bar->imgSizeSlider()->slider();
        ASSERT_TRUE(slider->sliderCell()->drawsBar());
        shot = testing_support::screenshot(bar, "bottom-bar-slider-" + look);
        ASSERT_FALSE(shot.isNull());
        const QRectF knob = slider->sliderCell()->currentKnobRect();
        ASSERT_FALSE(knob.isEmpty());
        // The knob rectangle is in slider coordinates and the picture shows the whole bar, so the
        // centre has to be mapped before it is used as a pixel position.
        const QPoint centre = slider->mapTo(bar, knob.center().toPoint());
        EXPECT_TRUE(pixelIs(shot, centre, KXImageSliderView::knobColour())) << look.toStdString();
        // Half the knob's width plus 4 pixels clears its rounded edge: left of the knob the bar is
        // filled, right of it bare.
        EXPECT_TRUE(
            pixelIs(shot, centre - QPoint(int(knob.width() / 2) + 4, 0), KXImageSliderView::filledColour()))
            << look.toStdString();
        EXPECT_TRUE(
            pixelIs(shot, centre + QPoint(int(knob.width() / 2) + 4, 0), KXImageSliderView::trackColour()))
            << look.toStdString();
        // If both colours were the same, the two checks above could not tell a filled bar from a
        // bare one.
        EXPECT_NE(KXImageSliderView::filledColour(), KXImageSliderView::trackColour());

        // The picker's white panel lies over the list.
        bar->preImgBtn()->click();
        shot = testing_support::screenshot(&list, "bottom-bar-picker-" + look);
        ASSERT_FALSE(shot.isNull());
        EXPECT_TRUE(pixelIs(shot, QPoint(160, 84), Qt::white)) << look.toStdString();
        // Closes the picker, and the Leave event below folds the slider away, so the second look
        // starts from the plain bar.
        bar->preImgBtn()->click();
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(bar->fontSizeBgView(), &leave);
    }
}

}  // namespace
