/*
 * Drives three modal alert sheets (choose, check and edit) inside a real shown window and checks
 * what they report, draw and let through. The fixture shows the window first, then a helper pins a
 * sheet over it, and simulated clicks and keys go to the sheet's own buttons and field. Results
 * come back through blocks or a delegate that append to local variables, while warnings are read
 * from the shared HUD. A sheet that closes is expected to be destroyed, so tests hold it through a
 * QPointer and flush pending deletions before looking.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "Widgets/Alerts/KXBaseAlertCheckView.h"
#include "Widgets/Alerts/KXBaseAlertChooseView.h"
#include "Widgets/Alerts/KXBaseAlertEditView.h"
#include "Widgets/Hud/MLHudAlert.h"
#include "support/TestScreenshot.h"
#include "support/TestSupport.h"

namespace {

// A window whose content counts the clicks that reach it.
class Page : public QWidget {
  public:
    int presses = 0;

  protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

// Counts hover entries on a button of the page, so a count of zero shows that a sheet above it
// kept the pointer to itself.
struct PageButtonHover : KXBaseButtonDelegate {
    int enters = 0;
    void kxbasebuttonMouseEntered(KXBaseButton*) override { ++enters; }
};

class SheetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window.resize(600, 420);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
        // Tests read the HUD text straight after an input, without waiting, so the fade time is
        // set to zero.
        MLHudAlert::setFadeMs(0);
    }
    // As pages present a sheet: over the whole content, pinned to its edges.
    template <class Sheet>
    Sheet* present(Sheet* sheet) {
        // Qt hides a widget when its parent changes, so show() has to come after this. The window
        // also becomes the owner and destroys a sheet that is still open when the fixture ends.
        sheet->setParent(&window);
        Layout::pinEdges(sheet);
        sheet->show();
        return sheet;
    }
    static QString hudText() {
        // exists() is tested first so that merely asking for the text does not go through
        // shared(). A hidden or absent HUD gives a null string, which cannot match an expected
        // message.
        return MLHudAlert::exists() && MLHudAlert::shared().isShown()
                   ? MLHudAlert::shared().messageField()->text()
                   : QString();
    }
    static bool gone(const QPointer<QWidget>& w) {
        // deleteLater() needs a DeferredDelete event to be delivered, and no event loop is running
        // here. Flushing those events for all objects lets a closed sheet die now, which clears
        // the QPointer.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return w.isNull();
    }
    // Typing as a keyboard or an input method does: one key event per character.
    static void type(QWidget* field, const QString& text) {
        for (int i = 0; i < text.size(); ++i) {
            // A character outside the basic plane takes two UTF-16 units and must travel in one
            // key event. In "1234567😀" the pair starts at index 7, so n is 2, both units are sent
            // together and the loop ends at 9.
            const int n = text.at(i).isHighSurrogate() ? 2 : 1;
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, text.mid(i, n), Qt::NoModifier);
            i += n - 1;
        }
    }
    Page window;
};

struct ChooseDelegate : KXBaseAlertChooseViewDelegate {
    // Borrowed, not owned: it must point to a live list before the confirm button is clicked.
    QStringList* log;
    void KXBaseAlertChooseViewSureBtnClick() override { *log << "delegate"; }
};

}  // namespace

TEST_F(SheetTest, ChooseSheetBlocksAndDelegate) {
    QStringList log;
    ChooseDelegate delegate;
    delegate.log = &log;
    auto make = [&] {
        auto* s = present(new KXBaseAlertChooseView("删除字体", "删除后不可恢复", "取消", "确定"));
        s->isSureBlock = [&](bool sure) { log << (sure ? "yes" : "no"); };
        s->setDelegate(&delegate);
        return s;
    };

    // Each click destroys its sheet, so make() builds a new one for every button. The pointer is
    // typed as QWidget to suit gone(), hence the casts back to reach the buttons.
    QPointer<QWidget> s = make();
    QTest::mouseClick(static_cast<KXBaseAlertChooseView*>(s.data())->closeBtn(), Qt::LeftButton);
    EXPECT_TRUE(gone(s));
    // Closing with the close button tells neither the block nor the delegate.
    EXPECT_TRUE(log.isEmpty());

    s = make();
    QTest::mouseClick(static_cast<KXBaseAlertChooseView*>(s.data())->btn1(), Qt::LeftButton);
    EXPECT_TRUE(gone(s));
    EXPECT_EQ(log, QStringList({"no"}));

    log.clear();
    s = make();
    QTest::mouseClick(static_cast<KXBaseAlertChooseView*>(s.data())->btn2(), Qt::LeftButton);
    EXPECT_TRUE(gone(s));
    // Confirming notifies both, block first and delegate second; cancelling reached the block
    // alone.
    EXPECT_EQ(log, QStringList({"yes", "delegate"}));
}

TEST_F(SheetTest, TheDimmedAreaSwallowsClicksAndThePageGetsNoHover) {
    PageButtonHover pageHover;
    auto* pageButton = KXBaseButton::buttonWithTitle("page", nullptr, {});
    pageButton->setParent(&window);
    pageButton->setGeometry(10, 10, 80, 30);
    pageButton->setDelegate(&pageHover);
    pageButton->show();
    auto* sheet = present(new KXBaseAlertChooseView("a", "b", "取消", "确定"));
    ASSERT_EQ(sheet->geometry(), window.rect());
    EXPECT_EQ(sheet->layerBackgroundColor(), QColor(0, 0, 0, 77));

    // The point lies inside the page button (10,10, 80 by 30). Qt passes an ignored mouse press on
    // to the parent widget, so presses staying at 0 means the sheet accepts it.
    QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseMove(&window, QPoint(30, 20));
    EXPECT_EQ(window.presses, 0);
    EXPECT_EQ(pageHover.enters, 0);
    EXPECT_TRUE(sheet->isVisible());

    // Over the confirm button: hovered colour and the pointing hand; leaving restores.
    KXBaseButton* sure = sheet->btn2();
    // The centre is in the coordinates of the button's parent but is used as a window point, which
    // is exact only while that parent's origin coincides with the window's.
    QTest::mouseMove(&window, sure->geometry().center());
    EXPECT_TRUE(waitUntil([&] { return sure->layerBackgroundColor() == QColor(255, 216, 32); }, 1000));
    EXPECT_EQ(sure->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(&window, QPoint(5, 5));
    EXPECT_TRUE(waitUntil([&] { return sure->layerBackgroundColor() == QColor(255, 224, 43); }, 1000));

    // The other buttons' colours.
    sheet->kxbasebuttonMouseEntered(sheet->btn1());
    EXPECT_EQ(sheet->btn1()->layerBackgroundColor(), QColor(231, 231, 231));
    sheet->kxbasebuttonMouseExited(sheet->btn1());
    EXPECT_EQ(sheet->btn1()->layerBackgroundColor(), QColor(237, 237, 237));
    EXPECT_EQ(sheet->btn1()->titleColor(), QColor(136, 136, 136));
    sheet->kxbasebuttonMouseEntered(sheet->closeBtn());
    EXPECT_EQ(sheet->closeBtn()->layerBackgroundColor(), QColor(245, 245, 245));
    sheet->kxbasebuttonMouseExited(sheet->closeBtn());
    EXPECT_EQ(sheet->closeBtn()->layerBackgroundColor(), QColor(Qt::white));
}

TEST_F(SheetTest, CheckSheet) {
    QList<bool> results;
    auto* s = present(new KXBaseAlertCheckView("更新完成", "重启后生效", "知道了"));
    s->returnBlock = [&](bool v) { results << v; };
    EXPECT_TRUE(s->closeBtn()->isVisible());
    QPointer<QWidget> p = s;
    QTest::mouseClick(s->checkBtn(), Qt::LeftButton);
    EXPECT_TRUE(gone(p));
    EXPECT_EQ(results, QList<bool>({true}));

    auto* hidden = present(new KXBaseAlertCheckView("a", "b", "知道了", true));
    EXPECT_TRUE(hidden->isHideBackButton());
    // isVisible() is also false under a hidden parent, but present() has shown the sheet in a
    // shown window, so the result reflects the button itself.
    EXPECT_FALSE(hidden->closeBtn()->isVisible());
}

TEST_F(SheetTest, TagNameRules) {
    QVariantList names;
    auto* s = present(new KXBaseAlertEditView("新建标签", "", "取消", "确定"));
    s->returnBlock = [&](const QVariantMap& m) { names << m; };
    // Creating the sheet stores its title as the current module in the shared database object.
    EXPECT_EQ(KXGlobalDataBase::sharedKXGlobalDataBase().currentModule(), "新建标签");
    EXPECT_EQ(s->showTF()->placeholderText(), "标签名不超过8个字");
    EXPECT_EQ(s->layerBackgroundColor(), QColor(0, 0, 0, 51));
    s->showTF()->setFocus();

    // Return in an empty field, then the confirm button: two different messages.
    QTest::keyClick(s->showTF(), Qt::Key_Return);
    EXPECT_EQ(hudText(), "标签不能为空");
    EXPECT_EQ(MLHudAlert::shared().alertType(), MLHudAlert::Warning);
    QTest::mouseClick(s->sureBtn(), Qt::LeftButton);
    // The three trailing spaces are part of the expected text and tell the button's path apart
    // from the Return key's.
    EXPECT_EQ(hudText(), "标签不能为空   ");

    // Typing a ninth character keeps the first eight.
    type(s->showTF(), "一二三四五六七八九");
    EXPECT_EQ(s->showTF()->text(), "一二三四五六七八");
    EXPECT_EQ(hudText(), "标签名不超过8个字");

    // A character outside the basic plane is never cut in half.
    s->showTF()->clear();
    type(s->showTF(), QString::fromUtf8("1234567😀"));
    // The text would be nine UTF-16 units; cutting at eight would leave half a pair, so the whole
    // character is dropped and seven remain.
    EXPECT_EQ(s->showTF()->text(), "1234567");
    EXPECT_TRUE(names.isEmpty());

    // Names are handed over as typed (not trimmed).
    s->showTF()->setText(" 衬线 ");
    QPointer<QWidget> p = s;
    QTest::keyClick(s->showTF(), Qt::Key_Return);
    EXPECT_TRUE(gone(p));
    // Asserted rather than expected, because the next line indexes the list. One entry also shows
    // that the earlier rejected attempts reported nothing.
    ASSERT_EQ(names.size(), 1);
    EXPECT_EQ(names[0].toMap(), QVariantMap({{"name", " 衬线 "}}));
}

TEST_F(SheetTest, ATooLongInitialNameIsShownButNotAccepted) {
    bool called = false;
    auto* s = present(new KXBaseAlertEditView("重命名标签", "一二三四五六七八九十", "取消", "确定"));
    s->returnBlock = [&](const QVariantMap&) { called = true; };
    // The limit of eight is not applied to the initial text: all ten characters stay until
    // confirming is refused.
    EXPECT_EQ(s->showTF()->text(), "一二三四五六七八九十");
    QTest::mouseClick(s->sureBtn(), Qt::LeftButton);
    EXPECT_EQ(hudText(), "标签名不超过8个字");
    EXPECT_TRUE(s->isVisible());
    EXPECT_FALSE(called);

    QPointer<QWidget> p = s;
    QTest::mouseClick(s->cancelBtn(), Qt::LeftButton);
    EXPECT_TRUE(gone(p));
    EXPECT_FALSE(called);
}

// The sheets over a day and a night page, to be looked at.
TEST_F(SheetTest, ABareTagSheetHasNoPartsAndItsActionsDoNothing) {
    // This constructor takes just a rectangle and builds no field or buttons, so the handlers are
    // called directly and must cope with null parts.
    KXBaseAlertEditView bare(QRect(0, 0, 300, 200));
    EXPECT_EQ(bare.geometry(), QRect(0, 0, 300, 200));
    EXPECT_EQ(bare.showTF(), nullptr);
    EXPECT_EQ(bare.sureBtn(), nullptr);
    bool called = false;
    bare.returnBlock = [&](const QVariantMap&) { called = true; };
    bare.controlTextDidChange();
    bare.sureClick();
    EXPECT_FALSE(bare.insertNewline());
    EXPECT_FALSE(called);
}

TEST_F(SheetTest, Screenshots) {
    for (bool day : {true, false}) {
        KXThemeManager::themeManager().setIsNight(day);
        QPalette pal = window.palette();
        pal.setColor(QPalette::Window, KXThemeManager::themeManager().RightBGC());
        window.setPalette(pal);
        window.setAutoFillBackground(true);
        const QString look = day ? "day" : "night";
        QWidget* sheets[] = {
            present(new KXBaseAlertChooseView("确定要删除该字体吗？", "删除后需要重新下载", "取消", "删除")),
            present(new KXBaseAlertCheckView("更新已完成", "重新启动后使用新版本", "我知道了")),
            present(new KXBaseAlertEditView("新建标签", "衬线", "取消", "确定"))};
        // names and dims are matched to sheets by index, so the three arrays must keep the same
        // order.
        const char* names[] = {"choose", "check", "edit"};
        const double dims[] = {0.3, 0.3, 0.2};
        const QColor page = KXThemeManager::themeManager().RightBGC();
        for (int i = 0; i < 3; ++i) {
            // All three sheets cover the same window; leaving more than one visible would stack
            // their veils and darken the page twice.
            for (QWidget* other : sheets) other->setVisible(other == sheets[i]);
            const QImage shot =
                testing_support::screenshot(&window, QStringLiteral("alert_%1_%2").arg(names[i], look));
            ASSERT_FALSE(shot.isNull()) << names[i];
            // The page dimmed by the sheet's black veil, and the white card on it.
            const double keep = 1 - qRound(dims[i] * 255) / 255.0;
            const QColor dimmed(qRound(page.red() * keep), qRound(page.green() * keep),
                                qRound(page.blue() * keep));
            EXPECT_TRUE(pixelIs(shot, QPoint(3, 3), dimmed, 3)) << names[i] << " " << look.toStdString();
            KXBaseView* card = static_cast<KXBaseAlertSheet*>(sheets[i])->card();
            // Samples 6 pixels in from the card's left edge at half its height, mapped to window
            // coordinates because the shot is of the window.
            EXPECT_TRUE(pixelIs(shot, card->mapTo(&window, QPoint(6, card->height() / 2)), Qt::white))
                << names[i] << " " << look.toStdString();
        }
        // The edit sheet is still visible after the inner loop and would otherwise dim the page in
        // the next round's shots.
        for (QWidget* s : sheets) delete s;
    }
}
