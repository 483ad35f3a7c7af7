/*
 * Exercises the event handling and geometry of the small base widgets by sending synthetic mouse
 * and wheel events to real, shown windows. Each mouse test puts the widget over, or beside,
 * something that would notice a leak: a page counting what reaches it, or a line edit holding the
 * focus. Delegates record what the widget reports, so one gesture is checked from both sides. The
 * text cell and layer tests compare computed rectangles with worked numbers. Widgets must be
 * exposed before they are clicked, and the field test also activates its window first, because
 * focus depends on that.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

#include "Widgets/Base/KXBaseTextField.h"
#include "Widgets/Base/KXBaseView.h"
#include "Widgets/Base/KXLayerMaskView.h"
#include "Widgets/Base/KXVerticallyCenteredTextFieldCell.h"
#include "support/TestSupport.h"

namespace {

// A page that counts what reaches it.
class Page : public QWidget {
  public:
    // These counters stay at zero as long as the child on top accepts its events; Qt hands an
    // unaccepted mouse event on to the parent widget.
    int presses = 0, moves = 0, wheels = 0, menus = 0;

  protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void mouseMoveEvent(QMouseEvent*) override { ++moves; }
    void wheelEvent(QWheelEvent*) override { ++wheels; }
    void contextMenuEvent(QContextMenuEvent*) override { ++menus; }
};

struct Recorder : KXBaseviewDelegate {
    QStringList calls;
    // The object name goes into the entry, so the test also proves which view was passed to the
    // callback.
    void KXBaseviewmouseDown(QMouseEvent*, KXBaseView* obj) override { calls << "down:" + obj->objectName(); }
    void KXBaseviewrightMouseDown(QMouseEvent*) override { calls << "right"; }
    void KXBaseviewotherMouseDown(QMouseEvent*) override { calls << "other"; }
};

// Overrides one callback only, which compiles because the delegate's other callbacks have default
// bodies.
struct DownOnly : KXBaseviewDelegate {
    int downs = 0;
    void KXBaseviewmouseDown(QMouseEvent*, KXBaseView*) override { ++downs; }
};

// Whether the view kept a wheel turn; one it leaves unaccepted goes on to its
// parents (an enclosing scroll area) when the window system delivers it.
bool keepsWheel(QWidget* target) {
    const QPointF pos(target->width() / 2, 20);
    // An angle delta of -120 is one notch of an ordinary wheel, turned towards the user; the pixel
    // delta stays empty, as with a mouse that reports no fine scrolling.
    QWheelEvent e(pos, target->mapToGlobal(pos), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &e);
    // A QWheelEvent starts out accepted, so false here means that a handler explicitly ignored it.
    return e.isAccepted();
}

}  // namespace

TEST(KXBaseView, KeepsClicksAndDragsToItself) {
    Page page;
    page.resize(300, 200);
    // The page owns the view through Qt's parent link, so nothing deletes it by hand.
    auto* view = new KXBaseView(&page);
    view->setObjectName("panel");
    view->setGeometry(50, 50, 100, 100);
    Recorder rec;
    view->setDelegate(&rec);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));

    // Positions are relative to the view: (10, 10) lies at (60, 60) on the page, so a click the
    // view let through would show in the page's counters.
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseClick(view, Qt::RightButton, {}, QPoint(10, 10));
    QTest::mouseClick(view, Qt::MiddleButton, {}, QPoint(10, 10));
    // Press, move and release are sent separately to make a drag of 30 pixels each way; a plain
    // click would never test the moves.
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(view, QPoint(40, 40));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(40, 40));
    // Four entries: one for each of the three clicks and one for the press that starts the drag.
    // Moves and releases add nothing, because the recorder overrides only the press callbacks.
    EXPECT_EQ(rec.calls, QStringList({"down:panel", "right", "other", "down:panel"}));
    EXPECT_EQ(page.presses, 0);
    EXPECT_EQ(page.moves, 0);
    EXPECT_EQ(page.menus, 0);

    // A delegate that answers only mouse-down hears nothing of a right click; the page neither.
    DownOnly only;
    view->setDelegate(&only);
    QTest::mouseClick(view, Qt::RightButton, {}, QPoint(10, 10));
    // A right press must not fall back to the mouse-down callback when the delegate has no handler
    // of its own for it.
    EXPECT_EQ(only.downs, 0);
    EXPECT_EQ(page.presses, 0);

    // The page itself still gets its own clicks.
    QTest::mouseClick(&page, Qt::LeftButton, {}, QPoint(5, 5));
    // Exactly one press also proves that the page's counter works, which gives the zeros above
    // their meaning.
    EXPECT_EQ(page.presses, 1);
}

TEST(KXBaseView, TheWheelPassesOnlyWhenAllowed) {
    KXBaseView view;
    view.resize(100, 100);
    // Checked before any setter runs, so this fixes the default: the view keeps the wheel until
    // scrolling is allowed.
    EXPECT_TRUE(keepsWheel(&view));
    view.setAllowScroll(true);
    EXPECT_FALSE(keepsWheel(&view));
}

TEST(KXBaseView, TheMaskIsATranslucentBlackCover) {
    Page page;
    page.resize(200, 100);
    auto* mask = new KXLayerMaskView(&page);
    mask->setGeometry(page.rect());
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // An alpha of 179 out of 255 is 0.7 * 255 = 178.5 rounded up, a cover of about 70 percent.
    EXPECT_EQ(mask->layerBackgroundColor(), QColor(0, 0, 0, 179));
    QTest::mouseClick(mask, Qt::LeftButton, {}, QPoint(20, 20));
    // No delegate was set on the mask, so it has to stop clicks by itself.
    EXPECT_EQ(page.presses, 0);
}

namespace {

struct FieldRecorder : KXBaseTextFieldDelegate {
    int clicks = 0;
    void KXBaseTextFieldMouseClick(KXBaseTextField*) override { ++clicks; }
};

}  // namespace

TEST(KXBaseTextField, AClickIsReportedAndNeverStartsEditing) {
    QWidget window;
    window.resize(200, 60);
    auto* other = new QLineEdit(&window);
    other->setGeometry(10, 36, 150, 20);
    auto* field = new KXBaseTextField(&window);
    field->setGeometry(10, 10, 150, 24);
    field->setText("label");
    // Editing is switched on deliberately: the field must refuse the focus even when it is
    // editable.
    field->setEditable(true);
    FieldRecorder rec;
    field->setDelegate(&rec);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    // Another widget takes the focus first; if the field grabbed it on a click, this one would
    // lose it and the check below would fail.
    other->setFocus();

    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(20, 12));
    QTest::mouseDClick(field, Qt::LeftButton, {}, QPoint(20, 12));
    // Only a lower bound, one report per gesture, since a double click is made of several mouse
    // events and may be reported more than once.
    EXPECT_GE(rec.clicks, 2);
    EXPECT_TRUE(other->hasFocus());
    // A double click in a line edit normally selects the word under it, here "label".
    EXPECT_FALSE(field->hasSelectedText());
}

TEST(KXVerticallyCenteredTextFieldCell, BandAndDrawingRect) {
    // Height 20, ascent 10, descent 3: inset floor(10 - 7) = 3 at top and bottom.
    EXPECT_EQ(KXVerticallyCenteredTextFieldCell::adjustedFrame(QRectF(0, 0, 100, 20), 10, 3),
              QRectF(0, 3, 100, 14));
    // 30 - 18 leaves 12: half of it, 6, is the expected top, and 12 is the expected height. In the
    // next check the text is as tall as the bounds, nothing is left over, and the rectangle comes
    // back unchanged.
    EXPECT_EQ(KXVerticallyCenteredTextFieldCell::drawingRectForBounds(QRectF(0, 0, 100, 30), QSizeF(50, 18)),
              QRectF(0, 6, 100, 12));
    EXPECT_EQ(KXVerticallyCenteredTextFieldCell::drawingRectForBounds(QRectF(0, 0, 100, 30), QSizeF(50, 30)),
              QRectF(0, 0, 100, 30));
}

TEST(KXVerticallyCenteredTextFieldCell, EditingInPlaceUsesTheCentredBand) {
    QWidget host;
    host.resize(200, 80);
    auto* editor = new QLineEdit("衬线字体", &host);
    host.show();
    const KXVerticallyCenteredTextFieldCell cell(QFont(QStringLiteral("Sans"), 12));
    const QRectF frame(10, 10, 120, 40);
    // Start 1 and length 2 select the second and third characters; the first and the last stay
    // outside the selection.
    cell.selectWithFrame(editor, frame, 1, 2);
    EXPECT_EQ(editor->geometry(), cell.adjustedFrameToVerticallyCenterText(frame).toRect());
    // Guards the comparison above, which would also hold if the band were simply the full frame
    // height of 40.
    EXPECT_LT(editor->height(), 40);
    EXPECT_EQ(editor->selectedText(), "线字");
}

// The expected values follow one rule: the new anchor is applied at the old position, giving a
// moved frame, and the position then becomes that frame's far corner, origin plus size. The final
// frame is position minus anchor times size. Only for a new anchor of (0.5, 0.5) does the layer
// end up where it was, as long as rounding does not interfere.
TEST(KXLayer, SettingTheAnchorPointPutsThePositionAtTheFarCornerOfTheMovedFrame) {
    const struct {
        const char* name;
        QPointF anchor, position;
        QSizeF bounds;
        QPointF newAnchor;
        // The last case sits at 2^24, above which a float can hold only even whole numbers. The
        // far corner 16777215.5 + 1 = 16777216.5 therefore rounds to 16777216, while the frame's x
        // keeps its half, which a float could not hold there.
        QPointF position2;
        QRectF frame2;
    } cases[] = {
        {"to the centre: the layer stays",
         {0, 0},
         {10, 20},
         {100, 40},
         {0.5, 0.5},
         {60, 40},
         {10, 20, 100, 40}},
        {"to the far corner", {0, 0}, {10, 20}, {100, 40}, {1, 1}, {10, 20}, {-90, -20, 100, 40}},
        {"to the origin", {0.5, 0.5}, {60, 40}, {100, 40}, {0, 0}, {160, 80}, {160, 80, 100, 40}},
        {"single precision",
         {0, 0},
         {16777216, 0},
         {1, 1},
         {0.5, 0.5},
         {16777216, 0.5},
         {16777215.5, 0, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KXLayer layer;
        // The starting state is written straight into the fields, so that only the call under test
        // runs the setter's logic.
        layer.anchorPoint = c.anchor;
        layer.position = c.position;
        layer.bounds = c.bounds;
        // First case traced: anchor (0.5, 0.5) at position (10, 20) moves the origin to (10 - 50,
        // 20 - 20) = (-40, 0). Its far corner is (60, 40), the new position, and (60 - 50, 40 -
        // 20) brings the frame back to (10, 20).
        layer.setAnchorPoint(c.newAnchor);
        EXPECT_EQ(layer.anchorPoint, c.newAnchor);
        EXPECT_EQ(layer.position, c.position2);
        EXPECT_EQ(layer.frame(), c.frame2);
    }
    KXLayer empty;  // no geometry: everything stays zero but the anchor
    empty.setAnchorPoint({0.5, 0.5});
    EXPECT_EQ(empty.position, QPointF(0, 0));
    EXPECT_EQ(empty.frame(), QRectF());
}
