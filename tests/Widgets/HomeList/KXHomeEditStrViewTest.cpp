// The preview text editor: Return passes at most 12 UTF-16 units, the confirm
// button the whole text (never an empty one), a paste replaces the whole
// text, and a click on the cover closes it unconfirmed.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

#include "Widgets/HomeList/KXHomeEditStrView.h"
#include "support/TestScreenshot.h"
#include "support/TestSupport.h"

namespace {

struct Owner : KXHomeEditStrViewDelegate {
    void confirmBtnClickWithString(const QString& text) override { texts << text; }
    QStringList texts;
};

class EditStrTest : public ::testing::Test {
  protected:
    void SetUp() override {
        list.resize(380, 400);
        // The list owns the editor, and an editor that closes may be destroyed, so the fixture
        // holds it in a QPointer that turns null by itself.
        editor = new KXHomeEditStrView(&list);
        editor->setGeometry(list.rect());
        editor->setEditDelegate(&owner);
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    }
    // Counts the editor as open while it hangs below the list, so closing has to detach or delete
    // it before control returns to the test.
    bool open() const { return !list.findChildren<KXHomeEditStrView*>().isEmpty(); }

    QWidget list;
    QPointer<KXHomeEditStrView> editor;
    Owner owner;
};

TEST_F(EditStrTest, ReturnPassesTwelveUnitsAndTheButtonTheWholeText) {
    struct Case {
        const char* what;
        // Chooses the route: a Return key in the text view, or a direct call of the confirm
        // handler.
        bool viaReturn;
        QString typed;
        QStringList reported;
        bool stays;
    };
    // The typed text has fourteen characters of one UTF-16 unit each, so the cut on Return drops
    // exactly the last two.
    const Case cases[] = {
        {.what = "Return cuts",
         .viaReturn = true,
         .typed = "一二三四五六七八九十壹贰叁肆",
         .reported = {"一二三四五六七八九十壹贰"},
         .stays = false},
        {.what = "button passes all",
         .viaReturn = false,
         .typed = "一二三四五六七八九十壹贰叁肆",
         .reported = {"一二三四五六七八九十壹贰叁肆"},
         .stays = false},
        {.what = "empty button does nothing", .viaReturn = false, .typed = "", .reported = {}, .stays = true},
    };
    for (const Case& c : cases) {
        // Reports pile up in the owner, so they are emptied to let each case compare its own list
        // alone.
        owner.texts.clear();
        // A case that closed the editor leaves either a null pointer or a widget without a parent,
        // and both call for a new one. The case with the empty text comes last and leaves its
        // editor open.
        if (!editor || !editor->parentWidget()) {
            editor = new KXHomeEditStrView(&list);
            editor->setGeometry(list.rect());
            editor->setEditDelegate(&owner);
            // Needed because a child created under a parent that is already visible stays hidden
            // until it is shown.
            editor->show();
        }
        editor->textView()->setText(c.typed);
        if (c.viaReturn)
            QTest::keyClick(editor->textView(), Qt::Key_Return);
        else
            editor->confirmBtnClick();
        EXPECT_EQ(owner.texts, c.reported) << c.what;
        EXPECT_EQ(open(), c.stays) << c.what;
    }
}

TEST_F(EditStrTest, PasteReplacesTheTextAndACoverClickCloses) {
    QGuiApplication::clipboard()->setText("粘贴的文字");
    // Gives the paste something to replace; inserted at the cursor, the pasted text would stand
    // beside these two characters.
    editor->textView()->setText("原来");
    QTest::keySequence(editor->textView(), QKeySequence::Paste);
    EXPECT_EQ(editor->textView()->text(), "粘贴的文字");
    testing_support::grabToPng(&list, "edit-str-view");
    // A press on the panel keeps it; a press on the cover closes it unconfirmed.
    QTest::mouseClick(editor->blowView(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(open());
    QTest::mouseClick(editor, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(open());
    // Covers both clicks: neither the one on the panel nor the closing one may confirm anything.
    EXPECT_TRUE(owner.texts.isEmpty());
}

}  // namespace
