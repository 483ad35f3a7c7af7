// The header's, bars' and previews' rules as tables: who sees a tag, where tag
// buttons stand, the active-filter dot, the membership bar, the new-font
// banner, the preview windows, the enterprise bar and package size texts.

#include "Home/HomeListView/KXHomeListRules.h"
#include "Home/HomeListView/KXHomeListView.h"
#include "UserCenter/KXUserRecord.h"

#include <gtest/gtest.h>

#include <QVariantList>

using namespace KXHomeListRules;

namespace {

// The cases fix an order of checks. An entry with use_type 2 is hidden from type 16 before its
// list counts. An absent or empty support_vip_type admits everyone. Otherwise the list must hold
// one word for the user: "notlogin" when signed out, "common" for type 2, else the stored vipType.
TEST(HomeListRules, TagVisibilityFollowsUserKind) {
    // The list names "evip" on purpose: type 16 with the stored word "evip" would match it, so
    // only use_type 2 can hide this entry.
    const QVariantMap enterpriseHidden{
        {"tagname", "A"}, {"use_type", "2"}, {"support_vip_type", QVariantList{"evip"}}};
    // A list that is present but empty and a key that is missing are different inputs in the map;
    // both must let everyone in.
    const QVariantMap everyone{{"tagname", "B"}, {"support_vip_type", QVariantList{}}};
    const QVariantMap absent{{"tagname", "C"}};
    const QVariantMap members{{"tagname", "D"}, {"support_vip_type", QVariantList{"member", "evip"}}};
    const QVariantMap common{{"tagname", "E"}, {"support_vip_type", QVariantList{"common"}}};
    const QVariantMap signedOut{{"tagname", "F"}, {"support_vip_type", QVariantList{"notlogin"}}};
    struct Case {
        const char* what;
        QVariantMap entry;
        quint32 type;
        bool loggedIn;
        // Signed-out cases keep "member" here to prove that a leftover stored word is ignored
        // without a login.
        QString vipType;
        bool visible;
    };
    const Case cases[] = {
        {.what = "enterprise never sees use_type 2",
         .entry = enterpriseHidden,
         .type = 16,
         .loggedIn = true,
         .vipType = "evip",
         .visible = false},
        {.what = "use_type 2 for a member",
         .entry = enterpriseHidden,
         .type = 4,
         .loggedIn = true,
         .vipType = "evip",
         .visible = true},
        {.what = "empty list is everyone",
         .entry = everyone,
         .type = 1,
         .loggedIn = false,
         .vipType = "",
         .visible = true},
        {.what = "absent list is everyone",
         .entry = absent,
         .type = 16,
         .loggedIn = true,
         .vipType = "evip",
         .visible = true},
        {.what = "stored word matches",
         .entry = members,
         .type = 4,
         .loggedIn = true,
         .vipType = "member",
         .visible = true},
        {.what = "stored word differs",
         .entry = members,
         .type = 8,
         .loggedIn = true,
         .vipType = "member_trial",
         .visible = false},
        {.what = "type 2 is common whatever is stored",
         .entry = common,
         .type = 2,
         .loggedIn = true,
         .vipType = "member",
         .visible = true},
        {.what = "type 2 is not a member",
         .entry = members,
         .type = 2,
         .loggedIn = true,
         .vipType = "member",
         .visible = false},
        {.what = "signed out is notlogin",
         .entry = signedOut,
         .type = 4,
         .loggedIn = false,
         .vipType = "member",
         .visible = true},
        {.what = "signed out is no member",
         .entry = members,
         .type = 4,
         .loggedIn = false,
         .vipType = "member",
         .visible = false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isTagVisible(c.entry, c.type, c.loggedIn, c.vipType), c.visible) << c.what;
}

// The input is the button widths and the result holds one left edge per width, so no widths give
// an empty list. The row itself begins at 10: widths 26, 52, 39 give 10, then 10+26+10=46, then
// 46+52+10=108.
TEST(HomeListRules, TagButtonsStandTenPointsApart) {
    EXPECT_EQ(tagLefts({}), QList<int>{});
    EXPECT_EQ(tagLefts({26}), QList<int>{10});
    // Each button starts 10 after the end of the one before.
    EXPECT_EQ(tagLefts({26, 52, 39}), (QList<int>{10, 46, 108}));
}

// The dot stays off for an empty filter, or when the filter is a single id found in rowIds while a
// tag other than 全部 is selected. A second id, a second group or an id outside the row turns it on.
TEST(HomeListRules, FilterDotHidesForATagRowTagOnly) {
    const QStringList rowIds{"", "3", "7"};
    struct Case {
        const char* what;
        QVariantMap filter;
        QString selected;
        bool dot;
    };
    // The same filter {"3"} appears under 黑体 and under 全部 with opposite results, so the selected
    // title matters as well as the ids.
    const Case cases[] = {
        {.what = "no filter", .filter = {}, .selected = "黑体", .dot = false},
        {.what = "the tag row's tag",
         .filter = {{"字体标签", QVariantList{"3"}}},
         .selected = "黑体",
         .dot = false},
        {.what = "a tag row id under 全部",
         .filter = {{"字体标签", QVariantList{"3"}}},
         .selected = "全部",
         .dot = true},
        {.what = "two ids",
         .filter = {{"字体标签", QVariantList{"3", "7"}}},
         .selected = "黑体",
         .dot = true},
        {.what = "an id outside the row",
         .filter = {{"风格", QVariantList{"99"}}},
         .selected = "黑体",
         .dot = true},
        {.what = "two groups",
         .filter = {{"字体标签", QVariantList{"3"}}, {"授权范围", QVariantList{"11"}}},
         .selected = "黑体",
         .dot = true},
    };
    for (const Case& c : cases) EXPECT_EQ(showsFilterDot(c.filter, rowIds, c.selected), c.dot) << c.what;
}

TEST(HomeListRules, MembershipBarAndNewFontBanner) {
    // A true second argument gives Expiry whatever the first one is; only when it is false does
    // the first choose between None and Promotion.
    EXPECT_EQ(memberBarFor(true, false), MemberBar::None);
    EXPECT_EQ(memberBarFor(true, true), MemberBar::Expiry);
    EXPECT_EQ(memberBarFor(false, false), MemberBar::Promotion);
    EXPECT_EQ(memberBarFor(false, true), MemberBar::Expiry);

    struct Case {
        quint32 type;
        quint32 mark;
        bool allowed;
    };
    // Types 1, 4 and 8 pass with mark 1, and 2, 128 and 256 with mark 2. Type 32 is tried with
    // both marks and passes with 1 only, so the answer depends on the pair, not on the type alone.
    const Case cases[] = {{1, 1, true},   {2, 2, true},   {4, 1, true},   {8, 1, true},
                          {128, 2, true}, {256, 2, true}, {32, 1, true},  {32, 2, false},
                          {64, 2, false}, {16, 1, false}, {512, 1, false}};
    for (const Case& c : cases)
        EXPECT_EQ(newWordBannerAllowed(c.type, c.mark), c.allowed) << c.type << "/" << c.mark;
}

TEST(HomeListRules, PreviewAndPraiseWindows) {
    struct Case {
        int first, entries, start, count;
    };
    // The window starts 40 entries before first, but not below 0, and holds at most 100 entries
    // without running past the end. For 480 of 500 the start is 440 and 60 remain; 40 and 41 sit
    // on either side of the clamp at 0.
    const Case previews[] = {{10, 30, 0, 30},   {200, 500, 160, 100}, {0, 0, 0, 0},
                             {40, 100, 0, 100}, {41, 100, 1, 99},     {480, 500, 440, 60}};
    for (const Case& c : previews) {
        const Window w = previewWindow(c.first, c.entries);
        EXPECT_EQ(w.start, c.start) << c.first << "/" << c.entries;
        EXPECT_EQ(w.count, c.count) << c.first << "/" << c.entries;
    }
    // Praise uses the same scheme with smaller numbers, 20 back and at most 50: 200 of 500 starts
    // at 180, and 30 of 60 starts at 10 with exactly 50 left.
    const Case praise[] = {{10, 30, 0, 30}, {200, 500, 180, 50}, {30, 60, 10, 50}};
    for (const Case& c : praise) {
        const Window w = praiseWindow(c.first, c.entries);
        EXPECT_EQ(w.start, c.start);
        EXPECT_EQ(w.count, c.count);
    }
}

TEST(HomeListRules, SliderGivesRowHeights) {
    struct Case {
        double x, height;
    };
    // Two straight lines meet with a jump at 0.5. Below it the height is 75 + 20x, so 0.49 gives
    // 84.8; from 0.5 on it is 180x, so 0.5 already gives 90.
    const Case cases[] = {{0, 75}, {0.25, 80}, {0.49, 84.8}, {0.5, 90}, {0.75, 135}, {1, 180}};
    for (const Case& c : cases)
        EXPECT_NEAR(KXHomeListView::rowHeightForSliderValue(c.x), c.height, 1e-4) << c.x;
}

TEST(HomeListRules, EnterpriseBarFromTheTwoLists) {
    struct Case {
        bool fonts, pending;
        bool company, wait, marker, waitLeft;
    };
    // The company part shows when there are fonts and also when both lists are empty, so the bar
    // is not left blank. The marker needs both lists, and the waiting part moves left only when it
    // stands alone.
    const Case cases[] = {
        {true, false, true, false, false, false},
        {false, true, false, true, false, true},
        {true, true, true, true, true, false},
        {false, false, true, false, false, false},
    };
    for (const Case& c : cases) {
        const EnterpriseBar b = enterpriseBarFor(c.fonts, c.pending);
        EXPECT_EQ(b.companyVisible, c.company) << c.fonts << c.pending;
        EXPECT_EQ(b.waitVisible, c.wait) << c.fonts << c.pending;
        EXPECT_EQ(b.markerVisible, c.marker) << c.fonts << c.pending;
        EXPECT_EQ(b.waitAtLeft, c.waitLeft) << c.fonts << c.pending;
    }
}

TEST(HomeListRules, PackageSizeTexts) {
    struct Case {
        qint64 bytes;
        const char* text;
    };
    // Units are decimal and change only above the limit: exactly 1000000 bytes is still KB, one
    // byte more is M, and 1000000000 is still M. KB and M carry one decimal, G two; 999 bytes is
    // 0.999 and rounds to "1.0KB".
    const Case cases[] = {{1000000, "1000.0KB"}, {1000001, "1.0M"}, {1000000000, "1000.0M"},
                          {1500000001, "1.50G"}, {0, "0.0KB"},      {999, "1.0KB"}};
    for (const Case& c : cases) EXPECT_EQ(packageSizeText(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
}

}  // namespace
