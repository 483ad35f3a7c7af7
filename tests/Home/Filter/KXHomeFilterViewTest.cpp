// The font-finder page: its rows and folds, tags and topics toggled into the
// shared selection and handed to the owner at once, the language buttons,
// reset, and closing.

#include "FilterTestSupport.h"
#include "Home/Filter/KXHomeFilterView.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Base/KXBaseButton.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QPointer>

using namespace filter_test;

namespace {

// The foreign groups come first and the Chinese ones second, and the order counts: after a click
// on enBtn the page reports defaultLanguage() 0 and shows the single header Style.
QVariantList finderData() {
    const QVariantList foreign{QVariantMap{{"Style", tags(3, 70, "Tag")}}};
    const QVariantList chinese{QVariantMap{{"风格", tags(7, 1)}}, QVariantMap{{"字重", tags(5, 20)}},
                               QVariantMap{{"授权范围", tags(2, 11)}}};
    return {foreign, chinese};
}

class FinderPageTest : public ::testing::Test {
  protected:
    // The selection, the tag string and the language flag are shared state that outlives a page,
    // so they are cleared before each test. The first test, for one, ends with a selection still
    // stored.
    void SetUp() override {
        global().setFilterD({});
        global().setTagfFilterStr({});
        global().setEnLanguage(false);
        KXUserCenterConfig::sharedKXUserCenterConfig().setUserType(1);
        host.resize(310, 600);
        host.show();
    }
    // The page takes its selection and language from the shared state as it opens, so a test sets
    // these before calling this. The marker holds its own QPointer and gives an empty string once
    // the page is deleted.
    KXHomeFilterView* open() {
        page = new KXHomeFilterView(QRect(0, 80, 310, 520), &host);
        page->setDataArray(finderData());
        page->setDelegate(&owner);
        page->show();
        owner.marker = [p = page] { return p ? p->tagsStr() : QString(); };
        return page;
    }
    // Scrolls first because the list has no view for a row off screen. The result is null for a
    // row whose view is of another type.
    KXHomeFilterViewListCell* row(int r) {
        page->listTableView()->scrollRowToVisible(r);
        return qobject_cast<KXHomeFilterViewListCell*>(page->listTableView()->viewAtRow(r));
    }
    double height(int r) { return page->listTableView()->rectOfRow(r).height(); }

    QWidget host;
    Owner owner;
    QPointer<KXHomeFilterView> page;
};

TEST_F(FinderPageTest, RowsFoldAndTagsReachTheOwnerAtOnce) {
    open();
    EXPECT_EQ(page->headerA(), (QStringList{"风格", "字重", "授权范围"}));
    // One topic row, then a head and a tag row for each group: 1 + 2 * 3 = 7. So row 1 is the
    // first head, row 2 its tags and row 3 the next head.
    EXPECT_EQ(page->listTableView()->numberOfRows(), 7);
    EXPECT_EQ(height(0), 46);
    EXPECT_EQ(height(1), 40);
    EXPECT_EQ(height(2), 2 * 36 + 40);
    // The argument is the row of the head, not the number of the group. Folding shrinks the row
    // after it.
    page->headArrorClick(1);
    EXPECT_EQ(height(1), 40);
    EXPECT_LE(height(2), 1);
    page->headArrorClick(1);
    EXPECT_EQ(height(2), 112);

    click(row(2)->buttonForTag("3"));
    EXPECT_EQ(owner.told.last(), (QVariantMap{{"风格", QVariantList{"3"}}}));
    EXPECT_EQ(global().filterD(), owner.told.last());
    // Opened over an empty selection: the mark survives the row leaving the screen.
    page->resize(310, 200);
    page->listTableView()->setContentOffset(10000);
    EXPECT_EQ(page->listTableView()->viewAtRow(2), nullptr);
    page->listTableView()->setContentOffset(0);
    EXPECT_TRUE(row(2)->buttonForTag("3")->isChecked());
    page->resize(310, 520);
    click(row(2)->buttonForTag("3"));
    EXPECT_TRUE(owner.told.last().isEmpty());
    // The selection was emptied while tagsStr() read "重置"; by the next line the page has cleared
    // it again.
    EXPECT_EQ(owner.markers, (QStringList{"", "重置"}));
    EXPECT_EQ(page->tagsStr(), "");

    // Topics go under their own group; closing with nothing chosen stores nothing.
    auto* topic = qobject_cast<KXHomeFilterViewTopicCell*>(page->listTableView()->viewAtRow(0));
    ASSERT_TRUE(topic);
    click(topic->freeBtn());
    EXPECT_EQ(owner.told.last(), (QVariantMap{{"大类型标签", QVariantList{"903"}}}));
    click(topic->freeBtn());
    // The page has nothing chosen now. A value it did not choose is planted in the shared
    // selection, so that a store on closing would be seen to wipe it.
    global().setFilterD({{"其他", QVariantList{"1"}}});
    page->cancelClick();
    EXPECT_TRUE(removed(page));
    EXPECT_EQ(global().filterD(), (QVariantMap{{"其他", QVariantList{"1"}}}));
}

TEST_F(FinderPageTest, ReopeningShowsTheChoiceAndLanguagesSwitchGroups) {
    global().setFilterD({{"风格", QVariantList{"2"}}, {"大类型标签", QVariantList{"901"}}});
    open();
    EXPECT_TRUE(row(2)->buttonForTag("2")->isChecked());
    auto* topic = qobject_cast<KXHomeFilterViewTopicCell*>(page->listTableView()->viewAtRow(0));
    ASSERT_TRUE(topic);
    EXPECT_TRUE(topic->hotBtn()->isChecked());
    EXPECT_FALSE(topic->newestBtn()->isChecked());
    EXPECT_EQ(topic->qinglanBtn()->toolTip(), "晴岚字体");

    // A tag chosen now stays marked after its row has left the screen and come back.
    click(row(2)->buttonForTag("6"));
    page->listTableView()->scrollRowToVisible(6);
    page->listTableView()->setContentOffset(10000);
    page->listTableView()->setContentOffset(0);
    EXPECT_TRUE(row(2)->buttonForTag("6")->isChecked());

    // Folds the second group, so that the empty collapseA() after the switch shows the folds were
    // dropped.
    page->headArrorClick(3);
    click(page->cnBtn());
    // The one telling so far is that of tag 6.
    EXPECT_EQ(owner.told.size(), 1) << "the language already chosen changes nothing";
    click(page->enBtn());
    EXPECT_EQ(page->defaultLanguage(), 0);
    EXPECT_TRUE(global().isEnLanguage());
    EXPECT_EQ(page->headerA(), (QStringList{"Style"}));
    EXPECT_TRUE(page->collapseA().isEmpty());
    EXPECT_TRUE(owner.told.last().isEmpty());
    EXPECT_EQ(owner.markers.last(), "重置");
    EXPECT_TRUE(global().filterD().isEmpty());
    EXPECT_TRUE(page->enBtn()->selected());

    // A page opened while the flag is set starts on "外文"; reset returns to "中文".
    page->deleteLater();
    open();
    EXPECT_EQ(page->headerA(), (QStringList{"Style"}));
    EXPECT_EQ(page->selectedBtn(), page->enBtn());
    click(row(2)->buttonForTag("70"));
    click(page->resetBtn());
    EXPECT_FALSE(global().isEnLanguage());
    EXPECT_EQ(page->headerA(), (QStringList{"风格", "字重", "授权范围"}));
    EXPECT_EQ(page->selectedBtn(), page->cnBtn());
    EXPECT_TRUE(global().filterD().isEmpty());
    EXPECT_TRUE(owner.told.last().isEmpty());

    // A click beside the panel closes the page.
    QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(20, 100));
    EXPECT_TRUE(removed(page));
}

}  // namespace
