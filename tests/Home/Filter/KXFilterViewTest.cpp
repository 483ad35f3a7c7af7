// The filter panel in its four modes and the advanced sheet it holds: row
// heights, folding, clicks that change the dictionary and reach the owner at
// once, the reset marker, "全部" and "清除", confirming and closing.

#include "FilterTestSupport.h"
#include "Home/Filter/KXAdvancedFilterView.h"
#include "Home/Filter/KXFilterView.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Base/KXBaseButton.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>

using namespace filter_test;

namespace {

// Holds a real panel over a host widget, with an owner that records each call. Tests click the
// buttons, then compare the global dictionary with what the owner was told and with the marker it
// saw during the call.
class FilterPanelTest : public ::testing::Test {
  protected:
    // The choice, the language and the account type are process-wide. The type is put back to 1
    // because one test below switches it to 16.
    void SetUp() override {
        global().setFilterD({});
        global().setTagfFilterStr({});
        global().setEnLanguage(false);
        KXUserCenterConfig::sharedKXUserCenterConfig().setUserType(1);
        host.resize(366, 600);
        host.show();
    }
    // A panel over the host as the lists lay it, in mode 4.
    KXFilterView* openPanel(const QVariantList& groups, int kind = 0) {
        panel = new KXFilterView(QRect(), &host);
        // The type number goes in before the groups and before mode 4 builds the sheet, because it
        // helps to decide which groups are offered.
        panel->setTypeNum(kind);
        panel->setDataArray(groups);
        panel->setDelegate(&owner);
        panel->selectedFilterType(4);
        panel->setGeometry(0, 81, 366, 519);
        panel->show();
        // Captures a copy of the QPointer, not a raw pointer, so the marker reads as empty once
        // the panel has been deleted.
        owner.marker = [p = panel] { return p ? p->tagsStr() : QString(); };
        sheet()->listTableView()->resize(250, 476);
        return panel;
    }
    KXAdvancedFilterView* sheet() { return panel ? panel->advancedView() : nullptr; }
    // Scrolls first so that the row is in view and has a cell to return. The result is null for a
    // row of another cell type. Tests fetch the row again after a click, so they do not rely on
    // the old cell surviving the update.
    KXHomeFilterViewListCell* row(int r) {
        sheet()->listTableView()->scrollRowToVisible(r);
        return qobject_cast<KXHomeFilterViewListCell*>(sheet()->listTableView()->viewAtRow(r));
    }

    QWidget host;
    Owner owner;
    // A QPointer, because confirming or closing deletes the panel during a test; it then turns
    // null instead of dangling.
    QPointer<KXFilterView> panel;
};

TEST_F(FilterPanelTest, SheetRowHeightsFoldingAndGroupFilter) {
    QVariantList groups = sheetGroups();
    groups.prepend(group("个人标签", "个人标签", 2, tags(7, 40)));
    groups.prepend(
        QVariantMap{{"classname", "企业"}, {"classkey", "x"}, {"vip_type", 0}, {"data", tags(2, 60)}});
    openPanel(groups);
    KXAdvancedFilterView* s = sheet();
    ASSERT_TRUE(s);
    // Each prepend goes to the front, so the group added last comes first. The tag rows are then
    // 1, 3, 5, 7 and 9 in this order.
    ASSERT_EQ(s->headerA(), (QStringList{"企业", "个人标签", "风格", "字重", "授权范围"}));
    EXPECT_EQ(s->cellHeightA().size(), 5);
    TableView* table = s->listTableView();
    auto height = [&](int r) { return table->rectOfRow(r).height(); };
    EXPECT_EQ(height(0), 40);
    // A folded row is 10 plus 32 for each line: 10 + 2 × 32 = 74.
    EXPECT_EQ(height(3), 74) << "folded to its two lines";
    EXPECT_EQ(height(5), 74);
    EXPECT_EQ(height(7), 55);

    // Unfolding: personal by its own rule, others by the estimate; twice returns.
    s->headArrorClick(2);
    // The argument is the header's row, so 2 is group 1 and its tags are row 3. Seven personal
    // tags at three a line need three lines: 10 + 3 × 32 = 106.
    EXPECT_EQ(height(3), 106);
    s->headArrorClick(4);
    // The estimate depends on the button widths, so the expected height is read from the sheet and
    // not written as a number. Header row 4 belongs to group 2.
    EXPECT_EQ(height(5), s->cellHeightA().at(2).toInt());
    s->headArrorClick(4);
    EXPECT_EQ(height(5), 74);
    s->headArrorClick(6);
    EXPECT_EQ(height(7), 55) << "the weight row keeps its height";

    // An enterprise account on its tab is not offered the group marked 0.
    panel->deleteLater();
    KXUserCenterConfig::sharedKXUserCenterConfig().setUserType(16);
    // The old panel is merely scheduled for deletion, but openPanel points the member at the new
    // one, so sheet() already reads the new headers.
    openPanel(groups, 10);
    EXPECT_EQ(sheet()->headerA().first(), "个人标签");
    panel->deleteLater();
    openPanel(groups, 3);
    // The account type is still 16 here; the group marked 0 is back because the tab is 3 and not
    // 10. Both conditions are needed to hide it.
    EXPECT_EQ(sheet()->headerA().first(), "企业");
}

TEST_F(FilterPanelTest, ClicksReachTheOwnerAtOnceWithTheResetMarkerOnEmpty) {
    openPanel(sheetGroups());
    EXPECT_TRUE(global().filterD().isEmpty());
    KXHomeFilterViewListCell* style = row(1);
    ASSERT_TRUE(style);
    click(style->buttonForTag("3"));
    click(row(1)->buttonForTag("5"));
    EXPECT_EQ(global().filterD(), (QVariantMap{{"风格", QVariantList{"3", "5"}}}));
    click(row(1)->buttonForTag("3"));
    click(row(1)->buttonForTag("5"));
    ASSERT_EQ(owner.told.size(), 4);
    EXPECT_EQ(owner.told.at(1), (QVariantMap{{"风格", QVariantList{"3", "5"}}}));
    EXPECT_TRUE(owner.told.at(3).isEmpty());
    // The four clicks leave 3, then 3 and 5, then 5, then nothing. The marker is set just for the
    // call that carries the empty dictionary, and is cleared again by the time the click returns.
    EXPECT_EQ(owner.markers, (QStringList{"", "", "", "重置"}));
    EXPECT_EQ(panel->tagsStr(), "");
    // When the last tag of a group goes, its key goes too; an entry with an empty list would make
    // this fail.
    EXPECT_TRUE(global().filterD().isEmpty());

    // Licence scope: a second choice replaces the first.
    click(row(5)->buttonForTag("11"));
    click(row(5)->buttonForTag("12"));
    EXPECT_EQ(global().filterD(), (QVariantMap{{"授权范围", QVariantList{"12"}}}));
    EXPECT_FALSE(row(5)->buttonForTag("11")->isChecked());

    // Weights toggle like tags.
    auto* weights = qobject_cast<KXFilterFontWeighCell*>(sheet()->listTableView()->viewAtRow(3));
    ASSERT_TRUE(weights);
    click(weights->fontweightBtn3());
    // Button 3 stands for "21", the second weight of the group, so the number in the name is not a
    // position in the data.
    EXPECT_EQ(global().filterD().value("字重").toList(), (QVariantList{"21"}));

    // Reset: the owner hears of the empty choice while the marker reads "重置".
    const int before = int(owner.told.size());
    click(sheet()->resetBtn());
    // Two groups hold a choice at this point, licence scope and weight, yet the reset reaches the
    // owner as a single call.
    ASSERT_EQ(owner.told.size(), before + 1);
    EXPECT_TRUE(owner.told.last().isEmpty());
    EXPECT_EQ(owner.markers.last(), "重置");
    EXPECT_TRUE(global().filterD().isEmpty());
    EXPECT_FALSE(row(5)->buttonForTag("12")->isChecked()) << "no tag shows as chosen after a reset";

    // Confirm closes the panel and leaves the empty choice.
    click(sheet()->sureBtn());
    EXPECT_TRUE(removed(panel));
    EXPECT_TRUE(global().filterD().isEmpty());
}

TEST_F(FilterPanelTest, OpeningOverAChoiceEditsItAndTheDimmedAreaConfirms) {
    global().setFilterD({{"风格", QVariantList{"2"}}});
    openPanel(sheetGroups());
    EXPECT_TRUE(row(1)->buttonForTag("2")->isChecked());
    click(row(1)->buttonForTag("4"));
    EXPECT_EQ(global().filterD().value("风格").toList(), (QVariantList{"2", "4"}));
    panel->selectedFilterType(4);
    // Choosing mode 4 again must not stack a second sheet on the first.
    EXPECT_EQ(panel->findChildren<KXAdvancedFilterView*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
    // The column takes the right 250 of 366 points and so starts at x = 116: 300 lies inside it,
    // 40 in the dimmed area.
    QTest::mouseClick(sheet(), Qt::LeftButton, {}, QPoint(300, 100));
    EXPECT_FALSE(removed(panel)) << "a click in the column is not the dimmed area";
    QTest::mouseClick(sheet(), Qt::LeftButton, {}, QPoint(40, 100));
    EXPECT_TRUE(removed(panel));
    // Confirming has nothing left to store, because each click already wrote its change to the
    // dictionary.
    EXPECT_EQ(global().filterD().value("风格").toList(), (QVariantList{"2", "4"}));
}

// The older panes: style, type and weight, with "全部" and "清除".
class FilterPanesTest : public FilterPanelTest {
  protected:
    // The panes take another shape of data than the sheet: a pair of language lists, each made of
    // maps with one group name and its tags. Mode 1 shows the style group, mode 2 the weights and
    // mode 3 the types.
    KXFilterView* openPanes() {
        QVariantList chinese{QVariantMap{{"风格", tags(6, 1)}}, QVariantMap{{"其他", QVariantList()}},
                             QVariantMap{{"类型", tags(4, 10)}},
                             QVariantMap{{"字重", weightGroup().value("data")}}};
        panel = new KXFilterView(QRect(0, 81, 366, 519), &host);
        panel->setDataArray({QVariantList(), chinese});
        panel->setDelegate(&owner);
        panel->show();
        owner.marker = [p = panel] { return p ? p->tagsStr() : QString(); };
        return panel;
    }
    QList<int> lefts() {
        QList<int> out;
        for (KXFilterTagButton* b : panel->paneButtons()) out << b->x();
        return out;
    }
};

TEST_F(FilterPanesTest, StyleAndTypePanesLayOutAndToggle) {
    global().setFilterD({{"风格", QVariantList{"2"}}});
    openPanes();
    panel->selectedFilterType(1);
    EXPECT_EQ(panel->titleLabel()->text(), "风格选项");
    // Four buttons a row in steps of 68 + 8 = 76 from 9; the fifth starts again at the left.
    EXPECT_EQ(lefts(), (QList<int>{9, 85, 161, 237, 9, 85}));
    EXPECT_TRUE(panel->paneButtons().at(1)->isChecked());
    click(panel->paneButtons().at(0));
    // A new tag is appended, so the list keeps the order of choosing and not the order of the
    // buttons.
    EXPECT_EQ(owner.told.last(), (QVariantMap{{"风格", QVariantList{"2", "1"}}}));
    click(panel->paneButtons().at(0));
    click(panel->paneButtons().at(1));
    EXPECT_TRUE(owner.told.last().isEmpty());
    EXPECT_EQ(owner.markers.last(), "重置");

    panel->selectedFilterType(3);
    // Three buttons a row in steps of 93 + 8 = 101 from 5.
    EXPECT_EQ(lefts(), (QList<int>{5, 106, 207, 5}));
    const int told = int(owner.told.size());
    click(panel->clearSelectedBtn());
    EXPECT_EQ(owner.told.size(), told) << "nothing chosen in the pane: nobody is told";
    click(panel->allSelectedBtn());
    EXPECT_EQ(global().filterD().value("类型").toList(), (QVariantList{"10", "11", "12", "13"}));
    click(panel->clearSelectedBtn());
    EXPECT_TRUE(global().filterD().isEmpty());
    // One call for choosing the whole pane and one for clearing it, not one for each of the four
    // tags.
    EXPECT_EQ(owner.told.size(), told + 2);
}

TEST_F(FilterPanesTest, WeightAllChoosesEveryGrade) {
    openPanes();
    panel->selectedFilterType(2);
    EXPECT_EQ(panel->titleLabel()->text(), "字重选项");
    ASSERT_TRUE(panel->weightCell());
    EXPECT_EQ(panel->weightCell()->fontweightBtn1()->toolTip(), "Light");
    EXPECT_TRUE(global().filterD().isEmpty()) << "opening stores nothing";
    click(panel->allSelectedBtn());
    // Choosing the whole weight pane stores the grades "1" to "8", not the five ids 20 to 24 of
    // the group's data.
    EXPECT_EQ(global().filterD().value("字重").toList(),
              (QVariantList{"1", "2", "3", "4", "5", "6", "7", "8"}));
    EXPECT_EQ(owner.told.last().value("字重").toList().size(), 8);
    // The cell is asked for anew in each round and checked for null, so the wait also holds if the
    // pane replaces it.
    ASSERT_TRUE(waitUntil([&] { return panel->weightCell() && !panel->weightCell()->isHidden(); }));

    // The close button removes the panel without telling anyone.
    const int told = int(owner.told.size());
    click(panel->cancelBtn());
    EXPECT_TRUE(removed(panel));
    EXPECT_EQ(owner.told.size(), told);
}

}  // namespace
