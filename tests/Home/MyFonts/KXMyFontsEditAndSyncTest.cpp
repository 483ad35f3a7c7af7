// The tag management panel (its list without the default tag, the layout of
// its boxes, dragging one onto another, rename, delete, OK and Cancel against
// the stand-in, its look by day and by night, and its opening from the page),
// and the page's sync to the cloud: which fonts may be synced, the dialog for
// what the service is syncing or holds, the upload window it opens, and the
// notices of the upload.

#include "Home/MyFonts/KXMyFontsEditView.h"
#include "Home/MyFonts/KXMyFontsView.h"
#include "Home/Upload/KXFontUpLoadViewController.h"
#include "Home/Upload/KXFontUploadWindowController.h"
#include "KXMyFontsTestSupport.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "ServiceCore/Upload/KXFontsUpload.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Alerts/KXBaseAlertCheckView.h"
#include "Widgets/Alerts/KXBaseAlertChooseView.h"
#include "Widgets/Alerts/KXBaseAlertEditView.h"
#include "standin/StandinServer.h"
#include "support/LaterMarkers.h"
#include "support/StandinAnswersHandled.h"
#include "support/TestFonts.h"
#include "support/TestScreenshot.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QScopeGuard>

namespace {

// is_default is written as a number here; the panel's own test covers the text form separately.
// Tags made without fonts carry an empty list, not a missing key.
QVariantMap panelTag(const QString& id, const QString& name, int editIsDefault = 0,
                     const QVariantList& fonts = {}) {
    return {{"id", id}, {"tag_name", name}, {"is_default", editIsDefault}, {"fonts", fonts}};
}

QVariantMap panelTagsAnswer(const QVariantList& tags) {
    return StandinServer::envelope(QVariantMap{{"tag", tags}});
}

QStringList panelIds(const QVariantList& records) {
    QStringList ids;
    // Ids are compared as text, so a numeric id and its text form come out equal. A record without
    // an id gives an empty string and still takes its place in the list.
    for (const QVariant& r : records) ids << r.toMap().value("id").toString();
    return ids;
}

// Presses the left button in the middle of a box, moves the pointer by delta, and releases it when asked.
void panelDrag(KXMyFontsEditViewTag* item, QPoint delta, bool release) {
    // The press lands on the box's centre, (70, 12) for a box of 140 by 24, so delta is also how
    // far the centre is meant to travel.
    const QPoint local(item->width() / 2, item->height() / 2);
    const QPoint global = item->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(item, &press);
    const QPoint to = global + delta;
    // As Qt reports moves, no button caused the event while the left one is held. The local
    // position is worked out from the global one, since the box itself moves during a drag.
    QMouseEvent move(QEvent::MouseMove, item->mapFromGlobal(to), to, Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(item, &move);
    // Stopping here leaves the button down, so a test can look at the order in the middle of a
    // drag. A later call with an empty delta and release set lets the box go where it is.
    if (!release) return;
    // The local position is mapped again because the move may have shifted the box under the
    // pointer. The held buttons are empty, being the state after the release.
    QMouseEvent up(QEvent::MouseButtonRelease, item->mapFromGlobal(to), to, Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QApplication::sendEvent(item, &up);
}

// Counts the closing notices instead of noting that one came, so that a test can tell one notice
// from two.
struct PanelCloseRecorder : KXMyFontsEditViewDelegate {
    void KXMyFontsEditViewPushNewTagsOrder() override { ++closes; }
    int closes = 0;
};

struct SyncLoginRecorder : KXMyFontsViewDelegate {
    void loginClick() override { ++logins; }
    int logins = 0;
};

// The stand-in and a window for the panel and the page; local fonts 2600001 and 2600002 on this machine.
class MyFontsEditAndSync : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { myfonts_test::installCatalogueAndLocalFonts(); }
    void SetUp() override {
        // A fatal failure here keeps the test body from running, but TearDown still runs and has
        // to cope with a fixture that is only partly set up.
        ASSERT_TRUE(standin.isRunning());
        KXMyFontsCellCore::setCurrent(core);
        myfonts_test::signIn(true);
        // Set anew for every test because the theme manager is shared, and the test of the panel's
        // looks ends with the other theme.
        KXThemeManager::themeManager().setIsNight(true);
        // Tag 400 is the default one, which the panel leaves out. The other four give the panel
        // its usual four boxes, 401 to 404, named A to D.
        standin->setDefaultAnswer(
            "getMyTag",
            panelTagsAnswer({panelTag("400", "喜欢的字体", 1, {1101}), panelTag("401", "A", 0, {1102}),
                             panelTag("402", "B"), panelTag("403", "C"), panelTag("404", "D")}));
        setTagFonts({});
        standin->setDefaultAnswer("getUseFonts",
                                  StandinServer::envelope(QVariantMap{{"active_info", QVariantList{}}}));
        window.resize(760, 640);
        window.show();
    }
    void TearDown() override {
        // The views go first, while the delegates they were given and the cell core double still
        // exist. Both pointers are QPointers, so a view that has already deleted itself reads as
        // null and the delete does nothing.
        delete page;
        delete panel;
        delete KXFontUploadWindowController::existingWindow();
        KXFontsUpload::shareupLoader().cancelAllForSignOut();
        core->failUnanswered();
        KXMyFontsCellCore::setCurrent(nullptr);
        // Both settings live outside the fixture. They are emptied so that a hint already seen in
        // one test does not change what the sync button does in the next.
        UserDefaults::standard().setValue(KXDefaultsKey::appVersion, QVariant());
        UserDefaults::standard().setValue(KXDefaultsKey::uploadFontSet, QVariant());
        // Files put in place for a local font are removed, so that a later test does not find a
        // font it did not place.
        for (const QString& file : placedFiles) QFile::remove(file);
    }

    // Tag 401 holds 1102 and these fonts (service dictionaries).
    void setTagFonts(const QVariantList& extra) {
        // Replaces the whole getTagInfo answer, so earlier extras are not kept. Font 1102 stays in
        // front, which means tag 401 is not empty even without extras. A page that is already open
        // sees the change when it next asks.
        QVariantList fonts{myfonts_test::fontDict(1102)};
        fonts << extra;
        standin->setDefaultAnswer(
            "getTagInfo", StandinServer::envelope(QVariantMap{
                              {"tag_info", QVariantList{QVariantMap{{"tag_id", "401"}, {"fonts", fonts}}}}}));
    }

    KXMyFontsEditView* openPanel(int width, int items) {
        panel = new KXMyFontsEditView(&window);
        panel->setEditDelegate(&closes);
        panel->setGeometry(0, 0, width, 400);
        panel->show();
        // The boxes appear once getMyTag has been answered, so the call returns with the panel
        // filled. items is the number of tags without the default one; a wrong count fails the
        // test but still hands the panel back.
        EXPECT_TRUE(waitUntil([&] { return panel->tagButtonArray().size() == items; }));
        return panel;
    }

    // The file the local fonts table names for 2600001, on this machine until the test ends.
    QString placeLocalSongFile() {
        const QString file = myfonts_test::localSongFile();
        // QFile::copy refuses to overwrite, so a file left at this path would make the copy below
        // fail.
        QFile::remove(file);
        const QString fixture =
            QDir(testing_support::copyFontFixtures({"en-zh.ttf"}, "sync-fonts")).filePath("en-zh.ttf");
        // The path is noted for removal after a successful copy. Callers recognise failure by the
        // empty string.
        if (!QFile::copy(fixture, file)) return {};
        placedFiles << file;
        return file;
    }

    KXMyFontsView* openPage() {
        page = new KXMyFontsView(&window);
        page->setMyFontDelegate(&logins);
        page->setGeometry(window.rect());
        page->show();
        // A header row for tag 401 is the sign that the tags have been loaded. Whatever a test
        // changes, its getTagInfo answer must still name 401, and answers meant for the first load
        // have to be set before this call.
        EXPECT_TRUE(waitUntil([&] {
            for (const KXMyFontsRow& row : page->dataA())
                if (row.isHeader() && row.tagId() == "401") return true;
            return false;
        }));
        return page;
    }

    template <class Sheet>
    Sheet* sheet(const char* name = "syncDialog") {
        // A null name becomes a null QString, which findChild takes as matching any object name.
        // That form serves the panel's own sheets, while the default name finds the dialogs of the
        // sync.
        const QString wanted = name ? QString::fromLatin1(name) : QString();
        Sheet* found = nullptr;
        waitUntil([&] { return (found = window.findChild<Sheet*>(wanted)) != nullptr; });
        return found;
    }

    ScopedStandin standin;
    std::shared_ptr<myfonts_test::CellCoreDouble> core = std::make_shared<myfonts_test::CellCoreDouble>();
    QWidget window;
    // Members are destroyed in reverse order, so these two recorders go before window and its
    // children. The panel and the page hold their addresses as delegates, which is why TearDown
    // deletes both views explicitly.
    PanelCloseRecorder closes;
    SyncLoginRecorder logins;
    // The panel deletes itself after OK or Cancel. The QPointer turns null then, and the tests
    // wait for that to see that it has closed.
    QPointer<KXMyFontsEditView> panel;
    QPointer<KXMyFontsView> page;
    QStringList placedFiles;
};

}  // namespace

// --- the panel

TEST(MyFontsTagPanel, LeavesTheDefaultTagOut) {
    // One tag is left out of a list of several: the marked one, or the first if none is marked, so
    // 2, 3, 4 become 3, 4. A list of one is kept as it is, even if that tag is the default. The
    // mark counts as number 1 or as text "1".
    const struct {
        const char* name;
        QVariantList tags;
        QStringList shown;
    } cases[] = {
        {"default first", {panelTag("1", "D", 1), panelTag("2", "A"), panelTag("3", "B")}, {"2", "3"}},
        {"default in the middle",
         {panelTag("2", "A"), panelTag("1", "D", 1), panelTag("3", "B")},
         {"2", "3"}},
        {"none marked: the first goes",
         {panelTag("2", "A"), panelTag("3", "B"), panelTag("4", "C")},
         {"3", "4"}},
        {"a single tag stays", {panelTag("1", "D", 1)}, {"1"}},
        {"default marked as text",
         {panelTag("2", "A"), QVariantMap{{"id", "1"}, {"is_default", "1"}}},
         {"2"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(panelIds(KXMyFontsEditView::editableTags(c.tags)), c.shown) << c.name;
}

// Boxes start at (10, 50), with columns 150 apart and rows 32 apart. A further box stays in the
// row if its left edge plus 150 does not exceed the width. At width 160 the first column ends
// exactly at 10 + 150, and a second would need 310, so the boxes form a single column.
TEST(MyFontsTagPanel, LaysBoxesOutInWrappingRows) {
    const struct {
        int width, count;
        QList<QPoint> origins;
    } cases[] = {
        {.width = 500, .count = 4, .origins = {{10, 50}, {160, 50}, {310, 50}, {10, 82}}},
        {.width = 460, .count = 3, .origins = {{10, 50}, {160, 50}, {310, 50}}},  // 310 + 150 = 460 fits
        {.width = 459, .count = 3, .origins = {{10, 50}, {160, 50}, {10, 82}}},
        {.width = 160, .count = 3, .origins = {{10, 50}, {10, 82}, {10, 114}}},
    };
    for (const auto& c : cases) {
        const QList<QRect> frames = KXMyFontsEditView::tagFrames(c.count, c.width);
        ASSERT_EQ(frames.size(), c.origins.size()) << c.width;
        for (qsizetype i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames.at(i).topLeft(), c.origins.at(i)) << c.width << " box " << i;
            // With boxes of 140 by 24, the steps of 150 and 32 leave gaps of 10 between columns
            // and 8 between rows.
            EXPECT_EQ(frames.at(i).size(), QSize(140, 24));
        }
    }
    // The default tag alone: shown without its buttons.
    KXMyFontsEditViewTag item;
    item.setInfo(panelTag("1", "喜欢的字体", 1));
    EXPECT_TRUE(item.editBtn()->isHidden() && item.deleteBtn()->isHidden());
    EXPECT_EQ(item.identifier(), "1");
    EXPECT_EQ(item.toolTip(), "喜欢的字体");
}

TEST_F(MyFontsEditAndSync, PanelShowsTheTagsAndSendsTheDraggedOrder) {
    openPanel(500, 4);
    const auto& items = panel->tagButtonArray();
    EXPECT_EQ(panel->tagIds(), (QStringList{"401", "402", "403", "404"}));
    // At width 500 three boxes fit in a row, the third ending its step at 460, so the fourth
    // starts the second row.
    EXPECT_EQ(items.at(3)->geometry(), QRect(10, 82, 140, 24));
    EXPECT_FALSE(items.at(0)->editBtn()->isHidden());

    // B's centre 60 left of A's and 10 lower: B takes A's place. 71 away, or 13 lower: nothing moves.
    const struct {
        const char* name;
        // Indexes into the order at the start of the case. They are equal in the last case, where
        // the box is dragged away from its own place and the offset is simply the distance.
        int from, onto;
        QPoint offset;  // of the dragged centre from the other's centre
        QStringList order;
    } cases[] = {
        {"B onto A", 1, 0, {-60, 10}, {"402", "401", "403", "404"}},
        {"71 away", 1, 0, {-71, 0}, {"401", "402", "403", "404"}},
        {"13 lower", 1, 0, {0, 13}, {"401", "402", "403", "404"}},
        {"A onto B", 0, 1, {0, 0}, {"402", "401", "403", "404"}},
        {"past the last row", 3, 3, {400, 120}, {"401", "402", "403", "404"}},
    };
    const QList<QRect> slots = KXMyFontsEditView::tagFrames(4, 500);
    for (const auto& c : cases) {
        // Puts the boxes in their slots first, since the drag distances below are worked out from
        // their present geometry.
        panel->layoutTags(500);
        const QStringList before = panel->tagIds();
        KXMyFontsEditViewTag* dragged = panel->tagButtonArray().at(c.from);
        KXMyFontsEditViewTag* other = panel->tagButtonArray().at(c.onto);
        const QPoint target = other->geometry().center() + c.offset;
        // For B onto A the centres are (229, 61) and (79, 61). The offset makes the target (19,
        // 71), so the box is dragged by (-210, 10). The button stays down, because the order is
        // expected to change during the drag and not at the release.
        panelDrag(dragged, target - dragged->geometry().center(), false);
        EXPECT_EQ(panel->tagIds(), c.order) << c.name;
        // Releases without moving any further. A box that was left between slots has to snap into
        // the slot for its position in the order.
        panelDrag(dragged, {}, true);
        // Released: every box in its slot.
        for (qsizetype i = 0; i < 4; ++i)
            EXPECT_EQ(panel->tagButtonArray().at(i)->geometry(), slots.at(i)) << c.name;
        // Back to the first order for the next case.
        for (int tries = 0; tries < 3 && panel->tagIds() != before; ++tries) {
            KXMyFontsEditViewTag* first = panel->tagButtonArray().at(0);
            panelDrag(first, panel->tagButtonArray().at(1)->geometry().center() - first->geometry().center(),
                      true);
        }
    }

    // OK sends the order as it is now, then the panel closes and tells the page.
    panelDrag(panel->tagButtonArray().at(1),
              items.at(0)->geometry().center() - items.at(1)->geometry().center(), true);
    panel->surebtnClick();
    ASSERT_TRUE(waitUntil([&] { return standin->lastRequest("tagSort").has_value(); }));
    EXPECT_EQ(standin->lastRequest("tagSort")->form.value("tag_ids").toString(), "402,401,403,404");
    // The panel is gone only after the order was sent, so the closing notices are counted once
    // nothing more can come from it.
    EXPECT_TRUE(waitUntil([&] { return panel.isNull(); }));
    EXPECT_EQ(closes.closes, 1);
}

TEST_F(MyFontsEditAndSync, PanelRenamesDeletesAndCancels) {
    openPanel(500, 4);
    KXMyFontsEditViewTag* a = panel->tagButtonArray().at(0);

    // Rename: the sheet starts with the name; a refusal keeps it, an ok answer shows the new one.
    panel->editTagButtonClick(a);
    // Looked up by type alone, as the panel's sheets are not searched for under the sync dialog's
    // name.
    auto* rename = sheet<KXBaseAlertEditView>(nullptr);
    ASSERT_TRUE(rename);
    EXPECT_EQ(rename->titleLabel()->text(), "标签重命名");
    EXPECT_EQ(rename->showTF()->text(), "A");
    standin->scriptAnswer("modifyCollect", StandinReply::error(1, "重名"));
    rename->returnBlock({{"name", "甲"}});
    ASSERT_TRUE(waitUntil([&] { return standin->requests("modifyCollect").size() == 1; }));
    // Without waiting for the answer to be handled, the next check would pass merely because the
    // refusal had not arrived yet.
    testing_support::standinAnswersHandled(standin.server(), "modifyCollect");
    EXPECT_EQ(a->info().value("tag_name"), "A");
    rename->returnBlock({{"name", "甲"}});
    ASSERT_TRUE(waitUntil([&] { return a->info().value("tag_name") == "甲"; }));
    EXPECT_EQ(a->toolTip(), "甲");
    EXPECT_EQ(standin->lastRequest("modifyCollect")->form.value("id").toString(), "401");
    EXPECT_EQ(standin->lastRequest("modifyCollect")->form.value("name").toString(), "甲");
    delete rename;

    // Delete: the message names the tag; the box goes at once, before the answer.
    KXMyFontsEditViewTag* b = panel->tagButtonArray().at(1);
    panel->tagButtonDelete(b);
    auto* confirm = sheet<KXBaseAlertChooseView>(nullptr);
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->contentLabel()->text(), "将会同时清空【B】中已加入的字体");
    // The answer is held back so that the box seen to disappear below cannot have gone because of
    // it.
    standin->scriptAnswer("deleCollect", StandinReply::delayed(300));
    // Opening the panel has already loaded the tags, so the reload after the delete is measured
    // against this count and not against zero.
    const int loads = standin->requests("getMyTag").size();
    confirm->isSureBlock(true);
    EXPECT_EQ(panel->tagIds(), (QStringList{"401", "403", "404"}));
    // The remaining boxes close the gap: C moves from the third slot to the second, at (160, 50).
    EXPECT_EQ(panel->tagButtonArray().at(1)->geometry().topLeft(), QPoint(160, 50));
    ASSERT_TRUE(waitUntil([&] { return standin->requests("getMyTag").size() == loads + 1; }));
    EXPECT_EQ(standin->lastRequest("deleCollect")->form.value("id").toString(), "402");
    EXPECT_FALSE(panel.isNull());
    delete confirm;

    // Cancel: closes at once, no order sent.
    panel->canclebtnClick();
    // Hiding takes effect at once while the deletion is deferred, so the panel can still be asked
    // here.
    EXPECT_TRUE(panel->isHidden());
    // Called outside an event loop: its deferred deletion is run by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(panel.isNull());
    EXPECT_EQ(closes.closes, 1);
    // This is what sets Cancel apart from OK, since both close the panel and give the same notice.
    EXPECT_FALSE(standin->lastRequest("tagSort").has_value());
}

TEST_F(MyFontsEditAndSync, PanelClosesWhenItsLastTagIsDeletedAndWorksWithoutTags) {
    // One editable tag beside the default one, so deleting a single box empties the panel.
    standin->setDefaultAnswer("getMyTag",
                              panelTagsAnswer({panelTag("400", "喜欢的字体", 1), panelTag("401", "A")}));
    openPanel(500, 1);
    panel->tagButtonDelete(panel->tagButtonArray().at(0));
    auto* confirm = sheet<KXBaseAlertChooseView>(nullptr);
    ASSERT_TRUE(confirm);
    confirm->isSureBlock(true);
    EXPECT_TRUE(waitUntil([&] { return panel.isNull(); }));
    EXPECT_EQ(closes.closes, 1);
    delete confirm;

    // No tag list: no boxes; OK still sends (an empty order) and closes.
    ASSERT_TRUE(waitUntil([&] { return standin->requests("getMyTag").size() == 2; }));
    standin->scriptAnswer("getMyTag", StandinReply::error(1, "失败"));
    // Made by hand and not through openPanel, as there are no boxes whose arrival could be waited
    // for.
    panel = new KXMyFontsEditView(&window);
    panel->setEditDelegate(&closes);
    ASSERT_TRUE(waitUntil([&] { return standin->requests("getMyTag").size() == 3; }));
    // Lets the failed answer be dealt with first; otherwise the empty box list would prove
    // nothing.
    testing_support::standinAnswersHandled(standin.server(), "getMyTag");
    EXPECT_TRUE(panel->tagButtonArray().isEmpty());
    panel->surebtnClick();
    ASSERT_TRUE(waitUntil([&] { return panel.isNull(); }));
    EXPECT_EQ(standin->lastRequest("tagSort")->form.value("tag_ids").toString(), "");
}

TEST_F(MyFontsEditAndSync, PanelLooksRightByDayAndByNight) {
    for (bool day : {true, false}) {
        // Passing true selects the day look, so the loop variable goes in unchanged.
        KXThemeManager::themeManager().setIsNight(day);
        openPanel(500, 4);
        testing_support::timersStartedBeforeFired(0);  // laid out
        const QImage shot = testing_support::screenshot(panel, day ? "tagpanel-day" : "tagpanel-night");
        ASSERT_FALSE(shot.isNull());
        const KXThemeManager& theme = KXThemeManager::themeManager();
        // (250, 250) lies well below the two rows of boxes, which end above y = 110, so the
        // panel's own background shows there.
        EXPECT_TRUE(pixelIs(shot, {250, 250}, theme.RightBGC())) << day;
        EXPECT_TRUE(
            pixelIs(shot, panel->sureBtn()->geometry().topLeft() + QPoint(8, 8), KXMyFontsEditView::kSureBg))
            << day;
        EXPECT_TRUE(pixelIs(shot, panel->cancelBtn()->geometry().topLeft() + QPoint(8, 8),
                            KXMyFontsEditView::kCancelBg))
            << day;
        const QRect box = panel->tagButtonArray().at(0)->geometry();
        // The probe sits on the top edge itself, 40 along from the corner. A thin border may blend
        // with its surroundings, hence the wider tolerance.
        EXPECT_TRUE(pixelIs(shot, {box.left() + 40, box.top()}, theme.myFontsEditTagBorderColor(), 30))
            << day;
        // The next pass opens a new panel under the other theme, and openPanel overwrites the
        // pointer without deleting the old one.
        delete panel;
    }
}

TEST_F(MyFontsEditAndSync, PageOpensThePanelInItsPlaceAndReloadsWhenItCloses) {
    // With the default tag alone there is nothing to edit. getTagInfo still names 401, so the wait
    // in openPage can finish.
    standin->setDefaultAnswer("getMyTag", panelTagsAnswer({panelTag("400", "喜欢的字体", 1, {1101})}));
    openPage();
    page->editBtnClick();                                      // the default tag alone
    testing_support::standinAnswersHandled(standin.server());  // a panel opened for an answer would be there
    EXPECT_EQ(page->editView(), nullptr);
    EXPECT_TRUE(page->isVisible());
    delete page;

    standin->setDefaultAnswer("getMyTag", panelTagsAnswer({panelTag("400", "喜欢的字体", 1, {1101}),
                                                           panelTag("401", "A", 0, {1102})}));
    openPage();
    // The page is moved off the window's left edge so that the geometry check can tell the page's
    // place from the whole window.
    page->setGeometry(95, 0, window.width() - 95, window.height());
    // Selects a tag beforehand, so that the empty selection after the panel closes is a real
    // change.
    page->KXMyFontsTagsViewTagButtonClick({{"tag_name", "A"}, {"tag_id", "401"}});
    page->editBtnClick();
    KXMyFontsEditView* opened = page->editView();
    ASSERT_TRUE(opened);
    EXPECT_FALSE(page->isVisible());
    // The panel has to be the page's sibling: as a child it would be hidden together with the
    // page.
    EXPECT_EQ(opened->parentWidget(), &window);
    EXPECT_EQ(opened->geometry(), QRect(95, 0, window.width() - 95, window.height()));
    // Once the box is there, the panel's own load is part of the count taken next, and any further
    // request comes from the page after the close.
    ASSERT_TRUE(waitUntil([&] { return opened->tagButtonArray().size() == 1; }));

    const int loads = standin->requests("getMyTag").size();
    opened->canclebtnClick();
    EXPECT_TRUE(page->isVisible());
    EXPECT_TRUE(page->seletedTagArray().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return standin->requests("getMyTag").size() > loads; }));

    // A page that goes takes its open panel along.
    page->editBtnClick();
    // Page and panel share the window as parent, so Qt does not delete the one with the other. The
    // page has to do it, and the QPointer shows whether it did.
    QPointer<KXMyFontsEditView> second = page->editView();
    ASSERT_TRUE(second);
    delete page;
    EXPECT_TRUE(second.isNull());
}

// --- sync to cloud

TEST(MyFontsSyncCandidates, TagFontsFoundHereNotYetInTheCloud) {
    auto font = [](const QVariant& id, int status) {
        return QVariantMap{{"fontid", id}, {"status", status}};
    };
    // A font is taken if its id is above 2000000 and its status is 1. So 2000000, 2000002 with
    // status 2 and 1101 drop out. 2000003 fails in tag 401 but qualifies through 402, the text id
    // "2000004" counts like a number, and a tag without fonts adds nothing.
    const QVariantList tagInfo{
        QVariantMap{{"tag_id", "401"},
                    {"fonts", QVariantList{font(2000000, 1), font(2000001, 1), font(2000002, 2),
                                           font(2000003, 0), font(1101, 0)}}},
        QVariantMap{{"tag_id", "402"}, {"fonts", QVariantList{font(2000003, 1), font("2000004", 1)}}},
        QVariantMap{{"tag_id", "403"}},
    };
    EXPECT_EQ(KXMyFontsView::uploadCandidateIds(tagInfo), (QStringList{"2000001", "2000003", "2000004"}));
    EXPECT_TRUE(KXMyFontsView::uploadCandidateIds({}).isEmpty());

    auto row = [](int id, const QString& path) { return QVariantMap{{"fontid", id}, {"ttfPath", path}}; };
    // A row is usable if its path has at least 8 characters: "/abc.ttf" just passes and "/ab.ttf"
    // does not. For an id with several rows the first usable one stays, so 2000001 keeps a.ttf and
    // loses b.ttf.
    const struct {
        const char* name;
        QVariantMap row;
        bool kept;
    } rows[] = {
        {"long path", row(2000001, "/fonts/a.ttf"), true},
        {"7 characters", row(2000003, "/ab.ttf"), false},
        {"8 characters", row(2000004, "/abc.ttf"), true},
        {"second row of an id", row(2000001, "/fonts/b.ttf"), false},
        {"no path", row(2000005, ""), false},
    };
    QVariantList local;
    for (const auto& r : rows) local << r.row;
    const QVariantList usable = KXMyFontsView::usableUploadRows(local);
    // Whole rows are compared, not ids, which is how the two rows of 2000001 are told apart.
    for (const auto& r : rows) EXPECT_EQ(usable.contains(r.row), r.kept) << r.name;
}

TEST(MyFontsSyncCandidates, DialogForWhatIsSyncingAndWhatTheCloudHolds) {
    using A = KXMyFontsView::SyncDialog::Action;
    // first is the action of button1 and second that of button2. The arguments say whether other
    // candidates are left, or whether the cloud holds fonts and whether there are candidates. The
    // offer made during syncing has no question mark while the cloud's offer has one, so the two
    // texts are not interchangeable.
    const struct {
        const char* name;
        KXMyFontsView::SyncDialog dialog;
        const char *message, *button1, *button2;
        A first, second;
    } cases[] = {
        {"syncing, others left", KXMyFontsView::syncingDialog(true), "是否同步本地字体至云端", "查看进度",
         "继续同步", A::UploadSyncing, A::UploadCandidates},
        {"syncing, all of them", KXMyFontsView::syncingDialog(false), "没有需要同步的本地字体", "确定",
         "查看进度", A::Nothing, A::UploadSyncing},
        {"cloud fonts, candidates", KXMyFontsView::cloudDialog(true, true), "是否同步本地字体至云端？",
         "查看记录", "继续同步", A::SeeCloudFonts, A::KeepUploading},
        {"cloud fonts, no candidates", KXMyFontsView::cloudDialog(true, false), "没有需要同步的本地字体",
         "确定", "查看记录", A::Nothing, A::SeeCloudFonts},
        {"empty cloud, candidates", KXMyFontsView::cloudDialog(false, true), "是否同步本地字体至云端？",
         "取消", "确定", A::Nothing, A::UploadCandidates},
        {"empty cloud, no candidates", KXMyFontsView::cloudDialog(false, false), "没有需要同步的本地字体",
         "确定", "", A::Nothing, A::Nothing},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.dialog.message, QString::fromUtf8(c.message)) << c.name;
        EXPECT_EQ(c.dialog.button1, QString::fromUtf8(c.button1)) << c.name;
        EXPECT_EQ(c.dialog.button2, QString::fromUtf8(c.button2)) << c.name;
        EXPECT_EQ(c.dialog.first, c.first) << c.name;
        EXPECT_EQ(c.dialog.second, c.second) << c.name;
        // twoButtons has to agree with the second title, as an empty title means that the dialog
        // has one button.
        EXPECT_EQ(c.dialog.twoButtons, !c.dialog.button2.isEmpty()) << c.name;
    }
    EXPECT_EQ(KXMyFontsView::syncingDialog(true).subMessage, "当前已有正在同步的字体");
    EXPECT_EQ(KXMyFontsView::cloudDialog(false, false).subMessage, "仅支持已设置标签的本地字体");
}

TEST_F(MyFontsEditAndSync, SyncButtonSignInAndTheOneTimeHint) {
    openPage();
    // Signs out after the page has loaded, so the click itself must notice the missing sign-in and
    // turn to the delegate.
    myfonts_test::signIn(false);
    page->upLoadBtnClick();
    EXPECT_EQ(logins.logins, 1);
    myfonts_test::signIn(true);

    UserDefaults::standard().setValue(KXDefaultsKey::appVersion, QStringLiteral("0.9.9.20_beta"));
    // With appVersion stored and uploadFontSet still empty, the click shows the hint and does not
    // ask the service what it is syncing.
    page->upLoadBtnClick();
    ASSERT_TRUE(page->currentUploadTip());
    EXPECT_EQ(page->currentUploadTip()->findChild<QLabel*>("uploadTipLabel")->text(),
              "同步字体数据，多端随时使用");
    // The tip ends 60 before the page's right edge: on the page's width of 760 it starts at 760 -
    // 60 - 220 = 480.
    EXPECT_EQ(page->currentUploadTip()->geometry(), QRect(page->width() - 60 - 220, 34, 220, 41));
    // Gives a request time to arrive before its absence is checked.
    testing_support::requestsSentSoFarAnswered();
    EXPECT_TRUE(standin->requests("uploadingList").isEmpty());
    const QImage shot = testing_support::screenshot(page, "myfonts-synctip");
    auto* ok = page->currentUploadTip()->findChild<KXBaseButton*>("uploadTipButton");
    ASSERT_TRUE(ok);
    // Placed from the right inside the tip, with a margin of 6, so its left edge is at 179.
    EXPECT_EQ(ok->geometry(), QRect(220 - 6 - 35, 14, 35, 18));
    EXPECT_TRUE(pixelIs(shot, ok->mapTo(page, QPoint(3, 3)), Qt::white));
    // Closing the hint stores "1", and that is what lets the next click go on to the service.
    page->uploadtipViewBtnClick();
    EXPECT_EQ(page->currentUploadTip(), nullptr);
    EXPECT_EQ(UserDefaults::standard().string(KXDefaultsKey::uploadFontSet), "1");
    page->upLoadBtnClick();
    // The button is off while the answer is awaited, which keeps a second click from starting the
    // same check again. It is back on once a dialog shows.
    EXPECT_FALSE(page->uploadBtn()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return standin->requests("uploadingList").size() == 1; }));
}

TEST_F(MyFontsEditAndSync, SyncOffersWhatFitsAndOpensOneUploadWindow) {
    // 2600001 is a candidate whose font file is on this machine; the service is syncing it already.
    const QString fontFile = placeLocalSongFile();
    ASSERT_FALSE(fontFile.isEmpty());
    // Set before the page opens, so that the first load already finds the local font in tag 401.
    setTagFonts({myfonts_test::fontDict(2600001)});
    openPage();
    ASSERT_TRUE(waitUntil([&] { return page->needUploadArray().size() == 1; }));
    EXPECT_EQ(page->needUploadArray().first().toMap().value("ttfPath").toString(), fontFile);
    standin->setDefaultAnswer(
        "uploadingList",
        StandinServer::envelope(QVariantMap{{"fonts", QVariantList{QVariantMap{{"fontid", "2600001"}}}}}));
    // The one candidate is the font being synced, so nothing else is left to offer. The dialog is
    // the one of syncingDialog(false), whose second button leads to the progress.
    page->upLoadBtnClick();
    auto* syncing = sheet<KXBaseAlertChooseView>();
    ASSERT_TRUE(syncing);
    EXPECT_EQ(syncing->contentLabel()->text(), "没有需要同步的本地字体");
    EXPECT_EQ(syncing->btn2()->title(), "查看进度");
    EXPECT_TRUE(page->uploadBtn()->isEnabled());
    // The syncing list alone settled the dialog, so the service was not asked for the fonts in the
    // cloud.
    EXPECT_FALSE(standin->lastRequest("myUpFonts").has_value());
    // true stands for the second button, here the one that shows the progress.
    syncing->isSureBlock(true);
    ASSERT_TRUE(waitUntil([] { return KXFontUploadWindowController::existingWindow() != nullptr; }));
    // Kept to check later that the same window is reused and not replaced.
    KXFontUploadWindowController* uploadWindow = KXFontUploadWindowController::existingWindow();
    // The window hands the service's syncing fonts to the engine.
    ASSERT_TRUE(waitUntil([&] {
        const auto sent = standin->lastRequest("uploadingFont");
        return sent && sent->form.value("font_ids") == "2600001";
    }));
    delete syncing;

    // Nothing syncing, fonts in the cloud, no candidates: the record, on the open window's cloud tab.
    standin->setDefaultAnswer("uploadingList",
                              StandinServer::envelope(QVariantMap{{"fonts", QVariantList{}}}));
    // Reports the font as uploaded by calling the page directly, which takes it off the candidates
    // before the next click.
    page->noticeUpLoadfontDone(2600001);
    EXPECT_TRUE(page->needUploadArray().isEmpty());
    page->upLoadBtnClick();
    auto* cloud = sheet<KXBaseAlertChooseView>();
    ASSERT_TRUE(cloud);
    EXPECT_EQ(cloud->contentLabel()->text(), "没有需要同步的本地字体");
    EXPECT_EQ(cloud->btn2()->title(), "查看记录");
    EXPECT_TRUE(page->uploadBtn()->isEnabled());
    // The earlier uploadingFont request would otherwise spoil the check that the record sends
    // none.
    standin->clearRequests();
    cloud->isSureBlock(true);
    EXPECT_EQ(KXFontUploadWindowController::existingWindow(), uploadWindow);  // no second window
    EXPECT_TRUE(uploadWindow->contentViewController()->isCloudTab());
    // The record uploads nothing again.
    testing_support::standinAnswersHandled(standin.server());
    // Work on the pool could still lead to an upload, so the absence is checked after the answers
    // and that work are both done.
    testing_support::poolWorkDone();
    EXPECT_FALSE(standin->lastRequest("uploadingFont").has_value());
    delete cloud;

    // An empty cloud and no candidates: the one-button notice.
    standin->setDefaultAnswer("myUpFonts", StandinServer::envelope(QVariantMap{{"fonts", QVariantList{}}}));
    page->upLoadBtnClick();
    // cloudDialog(false, false) has one button, so a different sheet class is used than for the
    // choices above.
    auto* notice = sheet<KXBaseAlertCheckView>();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->checkBtn()->title(), "确定");
}

// A local font tagged from its row's pop-up is a candidate at once: the sync
// that follows offers it without the page being opened again.
TEST_F(MyFontsEditAndSync, ALocalFontTaggedInThePageIsOfferedAtTheNextSync) {
    // The font file is in place before the page loads, so the missing tag is the one thing that
    // keeps 2600001 from being a candidate.
    ASSERT_FALSE(placeLocalSongFile().isEmpty());
    openPage();
    testing_support::standinAnswersHandled(standin.server());  // the page's loads, read on the pool
    testing_support::poolWorkDone();
    // Checked after the loads and the pool work are done, so an empty list means no candidates and
    // not a list still to be filled.
    ASSERT_TRUE(page->needUploadArray().isEmpty());

    // The pop-up put 2600001 into tag 401 at the service, then tells the page.
    setTagFonts({myfonts_test::fontDict(2600001)});
    // The model carries just the id; the tag's fonts come from the getTagInfo answer changed
    // above.
    auto model = std::make_shared<KXFontBaseModel>();
    model->fontid = 2600001;
    page->refreshTags("401", model);
    EXPECT_TRUE(waitUntil([&] { return page->needUploadArray().size() == 1; }));
}

TEST_F(MyFontsEditAndSync, UploadNoticesKeepTheCandidatesAndTagsInStep) {
    // Two candidates, so that taking one away can be told from emptying the whole list.
    setTagFonts({myfonts_test::fontDict(2600001), myfonts_test::fontDict(2600002)});
    openPage();
    ASSERT_TRUE(waitUntil([&] { return page->needUploadArray().size() == 2; }));
    KXNotificationCenter& center = KXNotificationCenter::defaultCenter();
    center.post("upLoadfontDone", {{"fontid", "1102"}});  // not a candidate
    center.post("upLoadfontDone", {});                    // no id
    testing_support::timersStartedBeforeFired(0);         // the notices reach the page through the main queue
    testing_support::poolWorkDone();
    // Neither an id outside the list nor a missing id may remove a candidate. The waits before
    // this make sure both notices have been handled.
    EXPECT_EQ(page->needUploadArray().size(), 2);
    center.post("upLoadfontDone", {{"fontid", "2600002"}});
    ASSERT_TRUE(waitUntil([&] { return page->needUploadArray().size() == 1; }));
    EXPECT_EQ(page->needUploadArray().first().toMap().value("fontid").toInt(), 2600001);

    // Fonts deleted in the upload window leave every tag section.
    center.post("deletewebfonts", {{"fontid", 2600001}});
    ASSERT_TRUE(waitUntil([&] {
        // The id is a number in this notice and text in the ones above. The fonts are read afresh
        // at each poll, as the section changes while waiting.
        for (const auto& f : page->tagFonts("401"))
            if (f->fontid == 2600001) return false;
        return true;
    }));
    // Tag 401 held 1102, 2600001 and 2600002, so removing one leaves two.
    EXPECT_EQ(page->tagFonts("401").size(), 2u);

    // The indicator follows the engine's queue.
    center.post("myfontViewuploadingbegain");
    ASSERT_TRUE(waitUntil([&] { return page->uploadImageview()->isVisible(); }));
    // The button's picture makes way for the indicator and returns when the queue ends.
    EXPECT_TRUE(page->uploadBtn()->image().isNull());
    center.post("myfontViewuploadingEnd");
    ASSERT_TRUE(waitUntil([&] { return page->uploadImageview()->isHidden(); }));
    EXPECT_FALSE(page->uploadBtn()->image().isNull());
}

namespace {
struct SyncEngineRecorder : KXFontsUploadDelegate {
    void KXFontsUploadWithID(const QString&, double) override {}
    // Result and key go into one string, so a single comparison checks the outcome, the font and
    // the number of completions.
    void KXUploadCompletionHandlerWithState(bool success, const QString& key) override {
        keys << (success ? "YES " : "NO ") + key;
    }
    QStringList keys;
};
}  // namespace

TEST_F(MyFontsEditAndSync, MenuSyncGoesToTheEngineOrToTheOpenWindow) {
    openPage();
    QStringList done;
    int observer = 0;
    // The address of observer serves as the identity for removal. The callback writes to a local
    // list, so it is removed at the end of its part of the test.
    KXNotificationCenter::defaultCenter().addObserver(
        "upLoadfontDone", &observer,
        [&](const KXNotification& n) { done << n.userInfo.value("fontid").toString(); });
    // No window, a font without a path: the engine gets the font's name, which names no file to
    // upload: a failure, and the font is not counted as in the cloud.
    SyncEngineRecorder engine;
    KXFontsUpload::shareupLoader().setDelegate(&engine);
    auto unplaced = KXFontBaseModel::modelWithDictionary(myfonts_test::fontDict(1102, "无路径"));
    // Without a path the font is known to the engine by its name, which is the key the failure
    // reports.
    unplaced->ttfPath.clear();
    page->uploadCurrentFont(unplaced);
    ASSERT_TRUE(waitUntil([&] { return engine.keys == QStringList{"NO 无路径"}; }));
    EXPECT_TRUE(done.isEmpty());
    EXPECT_FALSE(KXUserCenterConfig::sharedKXUserCenterConfig().alredyUploadCloudFontA().contains("1102"));
    ASSERT_TRUE(page->currentUploadTip());
    EXPECT_EQ(page->currentUploadTip()->findChild<QLabel*>("uploadTipLabel")->text(),
              "字体正在同步，点击查看进度");
    // The uploader is shared and outlives this test, while the recorder is a local, so it is
    // detached as soon as its part is over.
    KXFontsUpload::shareupLoader().setDelegate(nullptr);

    // The window open and no local row for the font: nothing is queued anywhere. The hint seen: the tip goes.
    UserDefaults::standard().setValue(KXDefaultsKey::uploadFontSet, QStringLiteral("1"));
    // Opened with an empty list, so an entry found in the window later could come only from the
    // call below.
    KXFontUploadWindowController::openUploadWindow({}, KXUploadOpenMode::NewUpload);
    page->uploadCurrentFont(unplaced);
    EXPECT_TRUE(waitUntil([&] { return page->currentUploadTip() == nullptr; }));
    EXPECT_TRUE(done.isEmpty());
    EXPECT_TRUE(
        KXFontUploadWindowController::existingWindow()->contentViewController()->upLoadDataA().isEmpty());
    KXNotificationCenter::defaultCenter().removeObserver(&observer);

    // Signed out: the login window instead.
    myfonts_test::signIn(false);
    // The login delegate is asked once, and the earlier calls while signed in added nothing to its
    // count.
    page->uploadCurrentFont(unplaced);
    EXPECT_EQ(logins.logins, 1);
}
