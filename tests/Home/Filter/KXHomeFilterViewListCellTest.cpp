// The tag row and the group header: which tags show, their marks and looks,
// the single choice of the licence scope, and the reports of clicks.

#include "FilterTestSupport.h"
#include "Home/Filter/KXHomeFilterViewHeaderCell.h"
#include "Home/Filter/KXHomeFilterViewListCell.h"
#include "Platform/Json/Json.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Base/KXBaseButton.h"
#include "standin/StandinServer.h"
#include "support/LaterMarkers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace filter_test;

namespace {

// Serves as owner of both the tag row and the header. It records and does not touch the shared
// selection, so what the tests find there afterwards is the cell's own doing.
class Recorder : public KXHomeFilterViewListCellDelegate, public KXHomeFilterViewHeaderCellDelegate {
  public:
    void filterViewCellTagClick(const QVariantMap& event) override { events << event; }
    void headArrorClick(int groupID) override { arrows << groupID; }
    QList<QVariantMap> events;
    QList<int> arrows;
};

// Ids in button order; tags that the cell leaves out have no button and so do not appear.
QStringList shownIds(const KXHomeFilterViewListCell& cell) {
    QStringList ids;
    for (KXFilterTagButton* b : cell.buttons()) ids << b->identifier();
    return ids;
}

// The cell stands alone, without a table or a sheet. The recorder is declared first and therefore
// outlives the cell that points to it.
class ListCellTest : public ::testing::Test {
  protected:
    void SetUp() override {
        global().setFilterD({});
        global().setTagfFilterStr({});
        KXUserCenterConfig::sharedKXUserCenterConfig().setUserType(1);
        cell.setDelegate(&recorder);
        cell.resize(250, 120);
        cell.show();
    }
    Recorder recorder;
    KXHomeFilterViewListCell cell;
};

TEST_F(ListCellTest, ShowsOfferedTagsMarkedFromTheSharedSelection) {
    global().setTagfFilterStr("4");
    global().setFilterD({{"风格", QVariantList{"2"}}});
    QVariantList data = tags(4, 1);
    data << QVariantMap{{"tagname", "企业"}, {"tagid", "5"}, {"use_type", 1}}
         << QVariantMap{{"tagname", "会员"}, {"tagid", "6"}, {"support_vip_type", QVariantList{"common"}}}
         << QVariantMap{{"tagname", "热门"}, {"tagid", "7"}, {"is_hot", 1}, {"tips", "最热"}};
    // The group name goes in before the tags, because it is the key under which the chosen ids are
    // looked up when the buttons are marked.
    cell.setClassStr("风格");
    cell.setDataA(data);
    // Of the seven tags, 4 is dropped because it is the tag-row tag, 5 for its use_type and 6
    // because it supports just "common".
    EXPECT_EQ(shownIds(cell), (QStringList{"1", "2", "3", "7"}))
        << "use_type 1, common-only and the tag-row tag hidden";
    EXPECT_TRUE(cell.buttonForTag("2")->isChecked());
    EXPECT_EQ(cell.buttonForTag("2")->layerBackgroundColor(), QColor(Qt::white));
    EXPECT_FALSE(cell.buttonForTag("1")->isChecked());
    EXPECT_EQ(cell.buttonForTag("1")->layerBackgroundColor(), QColor(248, 248, 248));
    EXPECT_EQ(cell.buttonForTag("7")->titleColor(), QColor(255, 61, 0));
    EXPECT_EQ(cell.buttonForTag("7")->toolTip(), "最热");
    EXPECT_EQ(cell.buttonForTag("1")->toolTip(), "标签1");
    // The first button sits at the row's margins, 12 and 10, with the least width of 68.
    EXPECT_EQ(cell.buttonForTag("1")->geometry(), QRect(12, 10, 68, 24));
    // Hovering lightens only the buttons that are off.
    cell.buttonForTag("1")->mouseEntered();
    // The hover handlers are called directly, so the result does not depend on where the real
    // pointer is.
    cell.buttonForTag("2")->mouseEntered();
    EXPECT_EQ(cell.buttonForTag("1")->layerBackgroundColor(), QColor(236, 236, 236));
    EXPECT_EQ(cell.buttonForTag("2")->layerBackgroundColor(), QColor(Qt::white));
    cell.buttonForTag("1")->mouseExited();
    EXPECT_EQ(cell.buttonForTag("1")->layerBackgroundColor(), QColor(248, 248, 248));

    // The enterprise tab: no hot colour, no tags with a vip_type.
    KXUserCenterConfig::sharedKXUserCenterConfig().setUserType(16);
    cell.setTypeNum(10);
    cell.setDataA({QVariantMap{{"tagname", "热门"}, {"tagid", "7"}, {"is_hot", 1}},
                   QVariantMap{{"tagname", "会员"}, {"tagid", "8"}, {"vip_type", 1}}});
    // A second setDataA replaces the old buttons. Account type 16 on tab 10 drops tag 8 for its
    // vip_type and shows the hot tag in the normal text colour.
    EXPECT_EQ(shownIds(cell), (QStringList{"7"}));
    EXPECT_EQ(cell.buttonForTag("7")->titleColor(), QColor(49, 49, 49));
}

// Separates the two results of a click: the event to the owner, which comes with each click, and
// the report to the service, which depends on the group and on the direction of the toggle.
TEST_F(ListCellTest, LicenceScopeKeepsOneChoiceAndClicksAreReported) {
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    global().setFilterD({{"授权范围", QVariantList{"11"}}});
    cell.setClassStr("授权范围");
    cell.setClassKey("copyright");
    cell.setDataA({QVariantMap{{"tagname", "免费商用"}, {"tagid", "11"}},
                   QVariantMap{{"tagname", "个人免费"}, {"tagid", "12"}}});
    ASSERT_TRUE(cell.buttonForTag("11")->isChecked());
    click(cell.buttonForTag("12"));
    EXPECT_FALSE(cell.buttonForTag("11")->isChecked());
    EXPECT_TRUE(cell.buttonForTag("12")->isChecked());
    // The cell empties the group before it sends the event, so an owner that toggles 12 into it
    // ends with 12 alone. This recorder does not toggle, so the list stays empty.
    EXPECT_EQ(global().filterD().value("授权范围").toList(), QVariantList())
        << "emptied for the owner's toggle";
    ASSERT_EQ(recorder.events.size(), 1);
    // The event maps the group name to the single clicked id, not to a list of the chosen ones.
    EXPECT_EQ(recorder.events.first(), (QVariantMap{{"授权范围", "12"}}));

    ASSERT_TRUE(waitUntil([&] { return standin->lastRequest("fontDuration").has_value(); }));
    const QVariantList info =
        Json::parse(standin->lastRequest("fontDuration")->form.value("extend_info").toByteArray()).toList();
    ASSERT_EQ(info.size(), 1);
    EXPECT_EQ(info.first().toMap(), (QVariantMap{{"name", "个人免费"}, {"key", "12"}}));

    // Switching off reports nothing; personal tags never report.
    standin->clearRequests();
    // The recorded requests were cleared just before, so the report for switching 12 on cannot be
    // mistaken for one sent by this click.
    click(cell.buttonForTag("12"));
    cell.setClassStr("个人标签");
    cell.setClassKey("个人标签");
    cell.setDataA({QVariantMap{{"tagname", "一个很长很长的个人标签名字"}, {"tagid", "31"}}});
    // The long name would need more room, but a personal tag is cut to 80.
    EXPECT_EQ(cell.buttonForTag("31")->width(), 80);
    click(cell.buttonForTag("31"));
    testing_support::requestsSentSoFarAnswered();  // a report sent would have reached the service
    EXPECT_TRUE(standin->requests("fontDuration").isEmpty());
    // The owner hears of the three clicks, 12 on, 12 off and 31 on, although just the first was
    // reported to the service.
    EXPECT_EQ(recorder.events.size(), 3);
}

// The title sets a default for the arrow and setHasclikBtn then overrides it, so the owner's
// choice has to follow the title. The weight title overrules both.
TEST(HeaderCellTest, ArrowFollowsTitleAndOwnerChoice) {
    Recorder recorder;
    KXHomeFilterViewHeaderCell header;
    header.setDelegate(&recorder);
    header.show();
    header.setGroupID(4);
    header.setTitle("风格");
    EXPECT_TRUE(header.arrowShown());
    header.setTitle("授权范围");
    EXPECT_FALSE(header.arrowShown());
    header.setHasclikBtn(true);
    EXPECT_TRUE(header.arrowShown()) << "the owner may let the licence scope fold";
    header.setTitle("字重");
    header.setHasclikBtn(true);
    EXPECT_FALSE(header.arrowShown()) << "the weight group never folds";
    header.setTitle("风格");
    header.setHasclikBtn(false);
    // The owner can also take the arrow away from a group that shows it by default.
    EXPECT_FALSE(header.arrowShown());
    header.setHasclikBtn(true);
    click(header.clickBtn());
    // The header passes on the group id it was given, unchanged, so the owner decides what the
    // number refers to.
    EXPECT_EQ(recorder.arrows, (QList<int>{4}));
    // The click also flips the button's own checked state, without the owner doing anything.
    EXPECT_TRUE(header.clickBtn()->isChecked());
}

}  // namespace
