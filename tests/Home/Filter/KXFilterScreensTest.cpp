// The filter views against the stand-in and on screen: the vocabulary the
// service sends narrows the catalogue through the panel, clicks are reported,
// and the panel, the sheet and the finder page are drawn day and night.

#include "FilterTestSupport.h"
#include "Home/Filter/KXFilterView.h"
#include "Home/Filter/KXHomeFilterView.h"
#include "Home/HomeData/KXFilterData.h"
#include "Platform/Json/Json.h"
#include "ServiceCore/DataCore/KXCatalogueContext.h"
#include "ServiceCore/DataCore/KXCatalogueMemoryContext.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Base/KXBaseButton.h"
#include "standin/StandinServer.h"
#include "support/CatalogueFixture.h"
#include "support/TestScreenshot.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPointer>
#include <set>

using namespace filter_test;
using testing_support::firstIds;

namespace {

// Stands in for the font list behind the views: a plain grey page.
class ListBackdrop : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    // An opaque, uniform 200 grey gives the pixel probes a known base: a spot that still reads 200
    // is uncovered, a darker one lies under a dimming layer.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(200, 200, 200)); }
};

// Follows one click the whole way: the tag button changes the shared choice, the panel hands the
// dictionary to the owner, and the owner's query answers through a callback. The click also sends
// a report to the service, which is checked on its own.
TEST(FilterCatalogueTest, PanelNarrowsTheCatalogueWithTheServiceVocabulary) {
    ASSERT_FALSE(testing_support::installStandardCatalogue().isEmpty());
    auto context = std::make_shared<KXCatalogueMemoryContext>();
    KXCatalogueContext::setCurrent(context);
    global().setFamilyFontState(false);
    // The choice lives in global state shared by the tests, so one left by an earlier test would
    // narrow the results here.
    global().setFilterD({});
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());

    QObject loader;
    KXFilterVocabulary::setUPFilterData(&loader, {});
    KXUserCenterConfig& user = KXUserCenterConfig::sharedKXUserCenterConfig();
    ASSERT_TRUE(waitUntil([&] { return !user.bigTagInfo().isEmpty(); }));

    // The owner does what the list does: copies the choice and queries with it.
    std::optional<QList<int>> shown;
    // Declared before the list, so it is destroyed after it: the panel is a child of the list and
    // keeps a pointer to this owner.
    Owner owner;
    owner.onTold = [&](const QVariantMap& tags) {
        QVariantMap copy = tags;
        KXFilterData().dataByTagsDictionary(copy, [&](KXFontEntryList rows) { shown = firstIds(rows); });
    };
    ListBackdrop list;
    list.resize(310, 600);
    list.show();
    auto* panel = new KXFilterView(QRect(0, 81, 310, 519), &list);
    panel->setDataArray(user.bigTagInfo().value("tags").toList());
    panel->setDelegate(&owner);
    // Mode 4 opens the advanced sheet over the groups already given to the panel; advancedView()
    // is read after this call.
    panel->selectedFilterType(4);
    panel->show();
    KXAdvancedFilterView* sheet = panel->advancedView();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->headerA(), (QStringList{"风格", "字重", "授权范围"}));
    // The table alternates headers and tag rows: group g has its header at row 2g and its tags at
    // 2g + 1. Style is group 0, so row 1; the licence scope is group 2, so row 5.
    auto* style = qobject_cast<KXHomeFilterViewListCell*>(sheet->listTableView()->viewAtRow(1));
    ASSERT_TRUE(style);
    click(style->buttonForTag("3"));  // 宋体
    ASSERT_TRUE(waitUntil([&] { return shown.has_value(); }));
    const std::set<int> ids(shown->begin(), shown->end());
    // Compared as a set, so the order in which the query returns the fonts does not matter.
    EXPECT_EQ(ids, (std::set<int>{201, 301, 403}));

    // The report travels separately from the catalogue query, so having the rows does not mean
    // that the request has reached the service yet.
    ASSERT_TRUE(waitUntil([&] { return standin->lastRequest("fontDuration").has_value(); }));
    const QVariantList info =
        Json::parse(standin->lastRequest("fontDuration")->form.value("extend_info").toByteArray()).toList();
    ASSERT_EQ(info.size(), 1);
    EXPECT_EQ(info.first().toMap(), (QVariantMap{{"name", "宋体"}, {"key", "3"}}));
    EXPECT_EQ(standin->lastRequest("fontDuration")->form.value("type"), "4");

    // The licence scope narrows further; its count is the fixture's.
    shown.reset();
    auto* licence = qobject_cast<KXHomeFilterViewListCell*>(sheet->listTableView()->viewAtRow(5));
    ASSERT_TRUE(licence);
    click(licence->buttonForTag("12"));
    // The optional was reset before the click, so this waits for the second answer. It also tells
    // an empty answer from none yet, which matters because this result is empty.
    ASSERT_TRUE(waitUntil([&] { return shown.has_value(); }));
    // Choices in different groups must hold together: of 201, 301 and 403 none is left once
    // licence tag 12 is added.
    EXPECT_TRUE(shown->isEmpty());
    EXPECT_EQ(owner.told.last(),
              (QVariantMap{{"风格", QVariantList{"3"}}, {"授权范围", QVariantList{"12"}}}));
    ASSERT_TRUE(waitUntil([] { return !global().copyrightCountDic().isEmpty(); }));
    // The count for tag 12 is 2 although the narrowed list is empty, so it is not the number of
    // rows shown.
    EXPECT_EQ(global().copyrightCountDic().value("12").toMap().value("count").toInt(), 2);
    // The current context is process-wide; clearing it keeps later tests from querying this
    // catalogue.
    KXCatalogueContext::setCurrent(nullptr);
}

// The parameter is true for day and false for night, so each test below runs once per look.
class FilterScreensTest : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        day = GetParam();
        KXThemeManager::themeManager().setIsNight(day);  // true selects the day look
        // Set before a view is built, so that the sheet opens with style tag 2 already marked as
        // chosen.
        global().setFilterD({{"风格", QVariantList{"2"}}, {"授权范围", QVariantList{"11"}}});
        global().setEnLanguage(false);
        list.resize(366, 560);
        list.show();
    }
    // The look is part of the name, for example "filter-sheet-day", so the two runs do not write
    // to the same name.
    QString name(const char* what) const {
        return QStringLiteral("filter-%1-%2").arg(what, day ? "day" : "night");
    }

    bool day = true;
    ListBackdrop list;
};

TEST_P(FilterScreensTest, SheetInThePanel) {
    // The panel starts at 81 and is 479 high, which ends at 560, the bottom of the list; the 81
    // points above it stay uncovered.
    auto* panel = new KXFilterView(QRect(0, 81, 366, 479), &list);
    QVariantList groups = sheetGroups();
    groups.append(group("个人标签", "个人标签", 3,
                        {QVariantMap{{"tagname", "我的一个很长的标签名"}, {"tagid", "41"}},
                         QVariantMap{{"tagname", "海报"}, {"tagid", "42"}}}));
    panel->setDataArray(groups);
    panel->selectedFilterType(4);
    panel->show();
    const QImage shot = testing_support::screenshot(&list, name("sheet"));
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(pixelIs(shot, {20, 40}, QColor(200, 200, 200))) << "above the panel: the list";
    // The backdrop's 200 becomes 200 × 0.8 = 160 under the panel and 160 × 0.8 = 128 under the
    // sheet.
    EXPECT_TRUE(pixelIs(shot, {20, 200}, QColor(128, 128, 128)))
        << "the dimmed area: panel and sheet each dim by 20%";
    EXPECT_TRUE(pixelIs(shot, {366 - 245, 81 + 5}, Qt::white)) << "the column";
    EXPECT_TRUE(pixelIs(shot, {366 - 30, 560 - 20}, QColor(255, 224, 43))) << "确认";
    EXPECT_TRUE(pixelIs(shot, {366 - 230, 560 - 5}, Qt::white)) << "重置";
    // The chosen tag "标签2" is white, an unchosen one grey 248.
    EXPECT_TRUE(pixelIs(shot, {366 - 250 + 88 + 3, 81 + 40 + 10 + 3}, Qt::white, 4));
    // The column is 250 wide and starts at x = 116. Below a 40 high header the first button sits
    // at (12, 10) and the second at 12 + 68 + 8 = 88; each probe lies 3 points inside its button.
    EXPECT_TRUE(pixelIs(shot, {366 - 250 + 12 + 3, 81 + 40 + 10 + 3}, QColor(248, 248, 248), 4));
}

TEST_P(FilterScreensTest, StylePaneOfThePanel) {
    auto* panel = new KXFilterView(QRect(0, 81, 366, 479), &list);
    // The outer list holds two languages. With setEnLanguage(false) the pane reads the second
    // entry, so the first may be empty.
    panel->setDataArray({QVariantList(), QVariantList{QVariantMap{{"风格", tags(6, 1)}}}});
    panel->selectedFilterType(1);
    panel->show();
    const QImage shot = testing_support::screenshot(&list, name("pane"));
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(pixelIs(shot, {200, 81 + 5}, Qt::white)) << "the top bar";
    EXPECT_TRUE(pixelIs(shot, {5, 81 + 100}, Qt::white)) << "the button area";
    // One dimming layer here, since no sheet is open: 200 × 0.8 = 160.
    EXPECT_TRUE(pixelIs(shot, {20, 81 + 300}, QColor(160, 160, 160))) << "the panel's backdrop";
    // The second button starts at 85 and is 68 wide, so 85 + 34 is its middle; the button area
    // begins 40 below the panel's top.
    EXPECT_TRUE(pixelIs(shot, {85 + 34, 81 + 40 + 1}, QColor(248, 248, 248), 20)) << "a tag button";
}

// Unlike the sheet and the pane, whose expected colours are the same in both looks, this page
// changes its colours with the theme.
TEST_P(FilterScreensTest, FinderPage) {
    auto* page = new KXHomeFilterView(QRect(0, 80, 366, 480), &list);
    page->setDataArray({QVariantList{QVariantMap{{"Style", tags(3, 70, "Tag")}}},
                        QVariantList{QVariantMap{{"风格", tags(7, 1)}}, QVariantMap{{"字重", tags(5, 20)}},
                                     QVariantMap{{"授权范围", tags(2, 11)}}}});
    page->show();
    const QImage shot = testing_support::screenshot(&list, name("finder"));
    ASSERT_FALSE(shot.isNull());
    const QColor panel = day ? QColor(255, 255, 255) : QColor(0x41, 0x41, 0x43);
    const QColor strip = day ? QColor(255, 255, 255) : QColor(0x3D, 0x3D, 0x3D);
    EXPECT_TRUE(pixelIs(shot, {20, 200}, QColor(200, 200, 200))) << "beside the panel: the list";
    EXPECT_TRUE(pixelIs(shot, {366 - 100, 80 + 30}, panel)) << "the panel";
    EXPECT_TRUE(pixelIs(shot, {366 - 20, 80 + 41}, strip)) << "the language strip";
    // "中文" chosen: the highlight at 80% over the strip.
    const QColor tab = day ? QColor(255, 189, 51) : QColor(216, 151, 12);
    // Both values fit one highlight of about (255, 173, 0). Its green over the white strip gives
    // 0.8 × 173 + 0.2 × 255 = 189, over the night strip 0.8 × 173 + 0.2 × 61 = 151.
    EXPECT_TRUE(pixelIs(shot, {366 - 200 + 13, 80 + 40 + 8 + 3}, tab, 16)) << "中文";
}

INSTANTIATE_TEST_SUITE_P(DayAndNight, FilterScreensTest, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "Day" : "Night"); });

}  // namespace
