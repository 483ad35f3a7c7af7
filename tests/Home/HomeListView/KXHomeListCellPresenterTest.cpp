// What a font row shows for a record, decided without widgets: badges, the
// preview address, family header texts, the toggle's resting state, the
// transfer milestones and the context menu's flags.

#include "Home/HomeListView/KXHomeListCellPresenter.h"
#include "Home/HomeListView/KXHomeListTableCellView.h"
#include "ServiceCore/DataCore/KXMLogManager.h"
#include "ServiceCore/DataCore/KXMLogger.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "support/TestSupport.h"

#include <QMutex>

#include <gtest/gtest.h>

namespace {

using Look = KXHomeListCellLook;

// Base record that each test copies and then changes. The id 501 matches the "501" put into the
// contexts' id lists, so listing that string is enough to mark this font bought or active. The
// height is 110 / 3.5, about 31.43, which lets a fixed height set by the presenter be told apart
// from the record's own.
KXFontBaseModel presenterFont(int fontid = 501) {
    KXFontBaseModel m;
    m.fontid = fontid;
    m.fontname = QStringLiteral("方正测试宋");
    m.image = QStringLiteral("https://img.example/day.png");
    m.night_image = QStringLiteral("https://img.example/night.png");
    m.cellHeight = 110 / 3.5;
    m.is_like = 1;
    return m;
}

// Turns the look's badge array into readable names, in array order, so an expectation such as
// {"GBK", "new"} checks which badges show and their order. The names are matched by index: they
// must follow the order of the Look badge indices, and there must be one for each index below
// BadgeCount, or the loop reads past the array.
QStringList shownBadges(const Look& look) {
    static const char* names[] = {"recommended", "bought", "member", "free", "inclusive", "GBK", "new", "3D"};
    QStringList shown;
    for (int i = 0; i < Look::BadgeCount; ++i)
        if (look.badges[size_t(i)].shown) shown << names[i];
    return shown;
}

// The messages the log sinks receive.
class PresenterLogSink : public KXMLogger {
  public:
    // The lock keeps an arriving message from touching the list while taken() is emptying it.
    void logMessage(const KXMLogMessage& m) override {
        QMutexLocker lock(&mutex);
        messages << m.message;
    }
    // Returns the messages gathered since the last call and leaves the list empty. The flush comes
    // before the lock because logMessage() takes the same non-recursive mutex: a message delivered
    // during a flush with the lock held would block.
    QStringList taken() {
        KXMLogManager::sharedInstance().flush();
        QMutexLocker lock(&mutex);
        return std::exchange(messages, {});
    }
    QMutex mutex;
    QStringList messages;
};

class PresenterTest : public ::testing::Test {
  protected:
    // The theme manager is one object shared by the whole process, so each test starts from a set
    // theme rather than the one left by the test before. The presenter's own light or dark choice
    // for the preview comes from the context's isNight instead.
    void SetUp() override { KXThemeManager::themeManager().setIsNight(true); }
};

}  // namespace

// Places are given in badge order until two are taken: recommended, bought, member, free, and so
// on. With vip,m3,m5 and neither mark set, member and free fill both places and GBK, new and 3D
// drop out; with recommended and bought set, the codes get no place at all.
TEST_F(PresenterTest, BadgeTableShowsAtMostTwoAndNeverWritesTheRecord) {
    struct Case {
        const char* name;
        bool recommended;
        bool bought;
        QString marketing;
        int codeid;
        bool is3d;
        QStringList badges;
        // Sum for the shown badges. Putting free in place of bought adds 4 in either pairing: 52
        // becomes 56 beside recommended, and 76 becomes 80 beside member.
        double totalBtnWidth;
        // True just where the member badge won a place. The first case carries vip too, yet
        // expects false because recommended and bought came first.
        bool memberFont;
    };
    const Case cases[] = {
        {.name = "recommended and bought: the codes count for nothing",
         .recommended = true,
         .bought = true,
         .marketing = "vip,m3,m5",
         .codeid = 3,
         .is3d = true,
         .badges = {"recommended", "bought"},
         .totalBtnWidth = 52,
         .memberFont = false},
        {.name = "member and free of vip,m3,m5 take both places",
         .recommended = false,
         .bought = false,
         .marketing = "vip,m3,m5",
         .codeid = 3,
         .is3d = true,
         .badges = {"member", "free"},
         .totalBtnWidth = 80,
         .memberFont = true},
        {.name = "m5 with GBK: GBK then new, no 3D",
         .recommended = false,
         .bought = false,
         .marketing = "m5",
         .codeid = 3,
         .is3d = true,
         .badges = {"GBK", "new"},
         .totalBtnWidth = 48,
         .memberFont = false},
        {.name = "recommended m3: one place left for free",
         .recommended = true,
         .bought = false,
         .marketing = "m3",
         .codeid = 0,
         .is3d = false,
         .badges = {"recommended", "free"},
         .totalBtnWidth = 56,
         .memberFont = false},
        {.name = "no codes: only the recommended and bought marks can show",
         .recommended = false,
         .bought = false,
         .marketing = "",
         .codeid = 3,
         .is3d = true,
         .badges = {},
         .totalBtnWidth = 0,
         .memberFont = false},
        {.name = "bought member font: bought, then member",
         .recommended = false,
         .bought = true,
         .marketing = "vip",
         .codeid = 0,
         .is3d = true,
         .badges = {"bought", "member"},
         .totalBtnWidth = 76,
         .memberFont = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KXFontBaseModel record = presenterFont();
        record.isRecommend = c.recommended;
        record.marketing = c.marketing;
        record.codeid = c.codeid;
        record.is_3d = c.is3d;
        record.isMemberFont = !c.memberFont;  // whatever the record says, the badges decide
        KXHomeListCellContext context;
        // The bought mark comes from the context's list of ids held as strings, not from a field
        // of the record.
        if (c.bought) context.evipFonts = {"501"};

        const Look look = KXHomeListCellPresenter::present(record, context);
        EXPECT_EQ(shownBadges(look), c.badges);
        EXPECT_DOUBLE_EQ(look.totalBtnWidth, c.totalBtnWidth);
        EXPECT_EQ(look.isMemberFont, c.memberFont);
        // The record goes in with codes and an inverted member flag and must come out with both
        // untouched; the results live in the look alone.
        EXPECT_EQ(record.marketing, c.marketing);
        EXPECT_EQ(record.isMemberFont, !c.memberFont);
        for (const KXHomeListBadge& b : look.badges)
            if (!b.shown) {
                // A hidden badge keeps a width of 0.01 rather than 0, with no gap. These slivers
                // are left out of totalBtnWidth, which the case without badges expects to be
                // exactly 0.
                EXPECT_DOUBLE_EQ(b.width, 0.01);
                EXPECT_DOUBLE_EQ(b.gap, 0);
            }
    }
}

// The id stands in both lists: evipFonts makes the font purchased, and its presence in unevipFonts
// as well selects the image and tooltip of a font not yet in effect.
TEST_F(PresenterTest, BoughtMarkFollowsTheEnterpriseListsButNotInTheEnterpriseList) {
    KXFontBaseModel record = presenterFont();
    KXHomeListCellContext context;
    context.evipFonts = {"501"};
    context.unevipFonts = {"501"};
    Look look = KXHomeListCellPresenter::present(record, context);
    EXPECT_TRUE(look.isPurchased);
    EXPECT_TRUE(look.badges[Look::Bought].shown);
    // Compared with what the theme manager returns at this moment, so the expectation holds for
    // the theme set in SetUp without naming a path here.
    EXPECT_EQ(look.badges[Look::Bought].image, KXThemeManager::themeManager().unpurchasedImgStr());
    EXPECT_EQ(look.badges[Look::Bought].toolTip, "待生效商用字体");

    record.cellType = 10;  // bought, but the enterprise list shows no mark
    look = KXHomeListCellPresenter::present(record, context);
    EXPECT_TRUE(look.isPurchased);
    EXPECT_FALSE(look.badges[Look::Bought].shown);

    // With empty lists the same font is not purchased, so the result above rests on the context.
    look = KXHomeListCellPresenter::present(presenterFont(), KXHomeListCellContext());
    EXPECT_FALSE(look.isPurchased);
}

TEST_F(PresenterTest, OnlyABrokenPerLanguageTextIsLogged) {
    // The catalogue's column may hold the "new" badge's plain address: an expected
    // state, not worth an error line at every drawing.
    auto sink = std::make_shared<PresenterLogSink>();
    // The sink is registered with the shared log manager, which would go on feeding it during
    // later tests if it were not removed at the end.
    KXMLogManager::sharedInstance().addLogger(sink);
    // Text counts as per-language JSON when its first character after leading blanks is an opening
    // brace. Only such text that fails to parse is logged: "  {"zh": " is, while a relative path
    // or an http address is not.
    const struct {
        const char* isnew;
        bool logged;
    } cases[] = {{"badge/new.png", false},
                 {"http://img.example/new.png", false},
                 {R"({"zh": {"image": "C"}})", false},
                 {"{not json", true},
                 {"  {\"zh\": ", true}};
    for (const auto& c : cases) {
        KXFontBaseModel record = presenterFont();
        record.isnew_imgage = QString::fromUtf8(c.isnew);
        // Empties the sink first, so the lines read after present() belong to this case alone.
        sink->taken();
        KXHomeListCellPresenter::present(record, KXHomeListCellContext());
        const QStringList lines = sink->taken();
        // The filter leaves unrelated messages out of the count, and the size of 1 also rules out
        // a second line for the same drawing.
        EXPECT_EQ(lines.filter("json解析失败").size(), c.logged ? 1 : 0) << c.isnew;
    }
    KXMLogManager::sharedInstance().removeLogger(sink);
}

TEST_F(PresenterTest, PreviewAddressByThemeKindAndLanguage) {
    // Each source has its own letter, so the address expected tells which field was chosen: A and
    // B are the record's, C to F the per-language ones.
    const QString perLanguage =
        R"({"zh": {"image": "C", "night_image": "D"}, "eng": {"image": "E", "night_image": "F"}})";
    struct Case {
        const char* name;
        bool isNight;
        quint64 rowKind;
        bool english;
        QString isnew;
        QString address;
    };
    // The choice goes in steps. The theme picks image (isNight true) or night_image (false). A
    // per-language object may then replace it, using "eng" for English and "zh" otherwise, with
    // the same theme choice inside the entry. Row kind 2 skips both steps and takes image. Text
    // that cannot be parsed, is an array, or lacks the language leaves the first choice standing:
    // English with a "zh" entry only gives A.
    const Case cases[] = {
        {"light look takes image", true, 0, false, "", "A"},
        {"dark look takes night_image", false, 0, false, "", "B"},
        {"recommendation detail always image", false, 2, false, "", "A"},
        {"per language, dark, Chinese", false, 0, false, perLanguage, "D"},
        {"per language, light, Chinese", true, 0, false, perLanguage, "C"},
        {"per language, light, English", true, 0, true, perLanguage, "E"},
        {"per language ignored on the detail page", false, 2, true, perLanguage, "A"},
        {"broken JSON keeps the theme's address", false, 0, false, "{not json", "B"},
        {"JSON that is no object keeps it", true, 0, false, "[1, 2]", "A"},
        {"a language without entry keeps it", true, 0, true, R"({"zh": {"image": "C"}})", "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KXFontBaseModel record = presenterFont();
        record.image = "A";
        record.night_image = "B";
        record.isnew_imgage = c.isnew;
        KXHomeListCellContext context;
        context.isNight = c.isNight;
        context.rowCellType = c.rowKind;
        context.isEnLanguage = c.english;
        const Look look = KXHomeListCellPresenter::present(record, context);
        EXPECT_EQ(look.preview, Look::Preview::Image);
        EXPECT_EQ(look.previewAddress, c.address);
        // The detail row has a fixed height of 30 in place of the record's 31.43 or so.
        if (c.rowKind == 2) EXPECT_DOUBLE_EQ(look.cellHeight, 30);
    }

    // Without a preview address the name is shown in the system font, 1/1.2 of the row's height.
    KXFontBaseModel plain = presenterFont();
    // night_image stays set, so under a default context an empty image alone is enough to bring up
    // the name.
    plain.image.clear();
    plain.localTitle = "本地标题";
    Look look = KXHomeListCellPresenter::present(plain, KXHomeListCellContext());
    EXPECT_EQ(look.preview, Look::Preview::Name);
    EXPECT_EQ(look.centreText, "本地标题");
    // For this record 31.43 / 1.2 gives a font size of about 26.19.
    EXPECT_DOUBLE_EQ(look.centreFontSize, plain.cellHeight / 1.2);
}

TEST_F(PresenterTest, FamilyHeaderTexts) {
    struct Case {
        const char* name;
        bool search;
        QStringList codes;
        bool expanded;
        QString sortName;
        QString count;
        QString title;
        QString familyTitle;
        bool controls;
        double left, top;
    };
    // Expanding a head swaps the texts: collapsed, the title is the sort name, or the font's own
    // name when that is empty; expanded, the title is the font's own name and the sort name moves
    // to the family title. The suffix after the count appears in search results only, where code 3
    // is preferred to 2 and code 1 adds nothing. The controls go away just when the head is both
    // expanded and in search.
    const Case cases[] = {
        {"search, traditional",
         true,
         {"2"},
         false,
         "测试家族",
         "12款字体 | 含繁体",
         "测试家族",
         "",
         true,
         8,
         10},
        {"search, GBK wins",
         true,
         {"3", "2"},
         false,
         "测试家族",
         "12款字体 | 含GBK",
         "测试家族",
         "",
         true,
         8,
         10},
        {"search, none", true, {"1"}, false, "测试家族", "12款字体", "测试家族", "", true, 8, 10},
        {"catalogue, no suffix", false, {"3"}, false, "测试家族", "12款字体", "测试家族", "", true, 8, 10},
        {"no sort name", false, {}, false, "", "12款字体", "方正测试宋", "", true, 8, 10},
        {"expanded head", false, {}, true, "测试家族", "12款字体", "方正测试宋", "测试家族", true, 25, 45},
        {"expanded head in search",
         true,
         {},
         true,
         "测试家族",
         "12款字体",
         "方正测试宋",
         "测试家族",
         false,
         25,
         45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KXFontBaseModel record = presenterFont();
        record.is_family_default = 1;
        record.is_family_Expand = c.expanded;
        record.familyNum = 12;
        record.sort_name = c.sortName;
        auto codes = std::make_shared<QVariantList>();
        // The codes are stored as strings inside the variants, not as numbers.
        for (const QString& code : c.codes) codes->append(code);
        record.setCodeidArray(codes);
        KXHomeListCellContext context;
        context.isSearchResult = c.search;
        const Look look = KXHomeListCellPresenter::present(record, context);
        EXPECT_EQ(look.familyCountText, c.count);
        EXPECT_EQ(look.title, c.title);
        EXPECT_EQ(look.familyTitleShown, c.expanded);
        EXPECT_EQ(look.familyTitleText, c.familyTitle);
        EXPECT_EQ(look.familyControls, c.controls);
        EXPECT_DOUBLE_EQ(look.left, c.left);
        EXPECT_DOUBLE_EQ(look.top, c.top);
        // A collapsed head hides its toggle at width 0.01.
        EXPECT_EQ(look.toggleShown, c.expanded);
    }

    // A member of an expanded family (not its head) moves right only.
    KXFontBaseModel member = presenterFont();
    // is_family_default is left unset, which is what separates a member from the head: left still
    // goes from 8 to 25, but top stays at 10 instead of moving to 45.
    member.is_family_Expand = 1;
    const Look look = KXHomeListCellPresenter::present(member, KXHomeListCellContext());
    EXPECT_DOUBLE_EQ(look.left, 25);
    EXPECT_DOUBLE_EQ(look.top, 10);
    EXPECT_FALSE(look.familyControls);
}

// Being in webActiveFontList is needed for state 1 but is not enough for a member font, which also
// needs one of three things: a membership, a purchase, or record kind 10. Without them a listed
// member font rests at 0.
TEST_F(PresenterTest, ToggleRestingStateFollowsTheListAndTheMemberGate) {
    struct Case {
        const char* name;
        bool listed;
        bool memberCodes;
        bool membership;
        bool bought;
        quint64 recordKind;
        int state;
    };
    const Case cases[] = {
        {"not listed", false, false, false, false, 0, 0},
        {"listed", true, false, false, false, 0, 1},
        {"listed member font, no membership", true, true, false, false, 0, 0},
        {"listed member font, membership", true, true, true, false, 0, 1},
        {"listed member font, bought", true, true, false, true, 0, 1},
        {"listed member font in the enterprise list", true, true, false, false, 10, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KXFontBaseModel record = presenterFont();
        // The vip code is what makes this a member font; the record's own isMemberFont is not set
        // here, since the presenter works it out from the codes.
        record.marketing = c.memberCodes ? "vip" : "";
        record.cellType = c.recordKind;
        KXHomeListCellContext context;
        context.isMembership = c.membership;
        if (c.listed) context.webActiveFontList = {"501"};
        if (c.bought) context.evipFonts = {"501"};
        const Look look = KXHomeListCellPresenter::present(record, context);
        EXPECT_EQ(look.toggleState, c.state);
        // The tooltip names what a click would do, so it is the opposite of the state: an active
        // font offers to cancel.
        EXPECT_EQ(look.toggleToolTip, c.state == 1 ? "取消激活" : "激活字体");
    }
}

// Progress is narrowed to float before it is compared. The double 0.85 and 0.85f differ, the
// latter being about 0.850000024, and both must hit the milestone. Floats near 0.85 lie about
// 0.00000006 apart, so 0.8500001 rounds to a different one and misses it: the timers' milestone is
// an exact match, not a threshold.
TEST_F(PresenterTest, TransferMilestonesAreSinglePrecisionValues) {
    KXFontBaseModel record = presenterFont();
    record.marketing = "m3";
    KXHomeListCellContext context;
    // The post step depends on this name matching the record's, so it has to be set before any
    // postReady check can succeed.
    context.pendingClickFontName = record.fontname;

    // Captures by reference, so later changes to record and context take effect in the calls that
    // follow them.
    auto at = [&](double p, bool purchased = false) {
        return KXHomeListCellPresenter::transfer(record, p, context, purchased);
    };
    EXPECT_TRUE(at(0.85).authoriseTimers);           // as the road writes it: 0.85 × 1.0
    EXPECT_TRUE(at(double(0.85f)).authoriseTimers);  // the single-precision value itself
    EXPECT_FALSE(at(0.8500001).authoriseTimers);
    EXPECT_FALSE(at(0.85, true).authoriseTimers);  // bought: no hint
    EXPECT_FALSE(at(0.5).postReady);
    EXPECT_TRUE(at(0.95).postReady);
    EXPECT_TRUE(at(0.97).postReady);
    EXPECT_TRUE(at(0.99).ninetyNine);
    EXPECT_FALSE(at(0.989).ninetyNine);
    EXPECT_TRUE(at(1.0).done);
    // At 1.0 the transfer is done and no longer in flight; the two do not overlap there.
    EXPECT_FALSE(at(1.0).inFlight);
    // The circle is hidden at 0 and for a value beyond 1, neither of which is a progress to draw.
    EXPECT_TRUE(at(0).hideCircle);
    EXPECT_TRUE(at(1.5).hideCircle);

    // Only the clicked font, and not in local previews or recent fonts.
    context.pendingClickFontName = "another";
    EXPECT_FALSE(at(0.96).postReady);
    // The matching name is put back so that the refusal that follows can come from record kind 3
    // alone.
    context.pendingClickFontName = record.fontname;
    record.cellType = 3;
    EXPECT_FALSE(at(0.96).postReady);

    // The circle shows for installed fonts and in the enterprise list.
    record.cellType = 0;
    // Kind is back at 0, so the installed flag alone decides whether the circle shows.
    record.is_install = 0;
    EXPECT_FALSE(at(0.5).circleWhenDownloading);
    record.is_install = 1;
    EXPECT_TRUE(at(0.5).circleWhenDownloading);
    record.is_family_default = 1;
    EXPECT_TRUE(at(0.99).showCollectNow);
}

// The flags come from a static function that takes just the record and the active ids, so no cell
// view has to be built.
TEST_F(PresenterTest, ContextMenuFlags) {
    struct Case {
        const char* name;
        int fontid;
        int isLike;
        quint64 kind;
        int hasInfo;
        int familyHead;
        int expanded;
        bool listed;
        bool show, enableTag, hasActive;
    };
    // A menu needs a service id. Outside kind 10 that is enough; in kind 10 the font must also be
    // liked or have a detail page, so the second case has nothing to offer and the next two do.
    // Tagging follows the like in these cases. The activation entry is missing only for a
    // collapsed family head and returns once it is expanded.
    const Case cases[] = {
        {"catalogue font", 501, 1, 0, 1, 0, 0, false, true, true, true},
        {"enterprise, not liked, no detail: no menu", 501, 0, 10, 0, 0, 0, false, false, false, true},
        {"enterprise, not liked, with detail", 501, 0, 10, 1, 0, 0, true, true, false, true},
        {"enterprise, liked", 501, 1, 10, 0, 0, 0, false, true, true, true},
        {"no service id: never", 0, 1, 0, 1, 0, 0, false, false, true, true},
        {"collapsed family head: no activation entry", 501, 1, 0, 1, 1, 0, false, true, true, false},
        {"expanded family head", 501, 1, 0, 1, 1, 1, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KXFontBaseModel record = presenterFont(c.fontid);
        record.is_like = c.isLike;
        record.cellType = c.kind;
        record.has_info = c.hasInfo;
        record.is_family_default = c.familyHead;
        record.is_family_Expand = c.expanded;
        // isActived reports whether the id is in the list passed in, independently of hasActive:
        // the first case has the entry although the font is not active.
        const auto flags =
            KXHomeListTableCellView::menuFlags(record, c.listed ? QStringList{"501"} : QStringList{});
        EXPECT_EQ(flags.show, c.show);
        EXPECT_EQ(flags.enableTag, c.enableTag);
        EXPECT_EQ(flags.hasInfo, c.hasInfo != 0);
        EXPECT_EQ(flags.hasActive, c.hasActive);
        EXPECT_EQ(flags.isActived, c.listed);
    }
}
