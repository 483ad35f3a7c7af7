// The parts of the my-fonts page on their own: the tag bar's layout and
// chips, the section header row, the font row with its activation toggle,
// and the two one-time tips.

#include "Home/HomeListView/KXActiveFontImageView.h"
#include "Home/MyFonts/KXMyFontsEitdTipView.h"
#include "Home/MyFonts/KXMyFontsFirstTipView.h"
#include "Home/MyFonts/KXMyFontsListHeaderCell.h"
#include "Home/MyFonts/KXMyFontsTag.h"
#include "Home/MyFonts/KXMyFontsTagsView.h"
#include "Home/MyFonts/KXMyFontslistCell.h"
#include "KXMyFontsTestSupport.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/UI/Fonts/FontPreviewView.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "ServiceCore/FontsCore/KXFontTransfers.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXBaseTextField.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QPushButton>

using namespace myfonts_test;

namespace {

// Keeps each delegate report in order of arrival, so a test can read the latest height with last()
// and compare one click with the next.
struct BarRecorder : KXMyFontsTagsViewDelegate {
    void KXMyFontsTagsViewTagButtonClick(const QVariantMap& info) override { clicks << info; }
    void KXMyFontsTagsViewTagMaxHeight(double h) override { heights << h; }
    QList<QVariantMap> clicks;
    QList<double> heights;
};

// Builds n records with ids counting up from 400, enough to steer the number of rows. The bar puts
// its own create chip in front, so n records give n + 1 chips.
QVariantList tagRecords(int n) {
    QVariantList records;
    for (int i = 0; i < n; ++i)
        records << QVariantMap{{"id", QString::number(400 + i)},
                               {"tag_name", QStringLiteral("标签%1").arg(i)}};
    return records;
}

}  // namespace

TEST(MyFontsTagBar, LaysChipsOutInRowsAndReportsTheHeight) {
    // Four 92-wide chips fit across 500. One row ends at 10 + 24 and leaves 24 below, giving 58,
    // and each further row adds 32: 90 for two rows, 186 for five. Six rows would need 218, so the
    // height is held at 192 and the bottom strip appears.
    const struct {
        const char* name;
        int width;
        int records;
        double height;
        bool strip;
    } cases[] = {
        {"signed out: create and local fonts", 500, 1, 58, false},
        {"five chips wrap after four", 500, 4, 90, false},
        {"twenty chips, five rows", 500, 19, 186, false},
        {"twenty-one chips, six rows", 500, 20, 192, true},
        {"narrower than one chip", 100, 1, 42 + 24 + 8 + 48, false},
    };
    for (const auto& c : cases) {
        KXMyFontsTagsView bar;
        BarRecorder recorder;
        bar.setDelegate(&recorder);
        bar.resize(c.width, 300);
        bar.setupData(tagRecords(c.records));
        // last() must not be called on an empty list, so a bar that reported nothing stops the
        // test here.
        ASSERT_FALSE(recorder.heights.isEmpty()) << c.name;
        EXPECT_EQ(recorder.heights.last(), c.height) << c.name;
        // The bar is not shown on screen, so isVisible() would be false in either case. isHidden()
        // reads the strip's own flag instead.
        EXPECT_EQ(!bar.bottomView()->isHidden(), c.strip) << c.name;
        EXPECT_EQ(bar.tagsArray().first()->title(), "创建标签");
    }

    KXMyFontsTagsView bar;
    BarRecorder recorder;
    bar.setDelegate(&recorder);
    bar.resize(500, 300);
    bar.setupData(tagRecords(4));
    QList<int> xs;
    for (KXMyFontsTag* chip : bar.tagsArray()) xs << chip->geometry().x();
    // Chips start at 10 and step by 99, their width of 92 plus a gap of 7. A fifth at 406 would
    // end at 498, inside the bar's 500, yet it still has to wrap back to 10: fitting the bare
    // width is not enough.
    EXPECT_EQ(xs, (QList<int>{10, 109, 208, 307, 10}));
    EXPECT_EQ(bar.tagsArray().last()->geometry(), QRect(10, 42, 92, 24));

    KXMyFontsTagsView narrow;
    narrow.resize(100, 300);
    narrow.setupData(tagRecords(1));
    // With a width of 100 even the first chip fails the fit test, so it wraps before being placed
    // and starts on the second row, y 42. This is why the narrow case above counts its height from
    // 42.
    EXPECT_EQ(narrow.tagsArray().first()->geometry().topLeft(), QPoint(10, 42));
}

// Expanding and collapsing take two steps each. The click reports an interim height, then
// layoutTags() at the new size reports the one that stays: 94 then 218 when opening, 210 then 192
// when closing. A caller that skipped the second layout would be left with the interim value.
TEST(MyFontsTagBar, ExpandButtonReportsThenTheRedrawSettlesTheHeight) {
    KXMyFontsTagsView bar;
    BarRecorder recorder;
    bar.setDelegate(&recorder);
    bar.resize(500, 192);
    bar.setupData(tagRecords(20));
    ASSERT_EQ(recorder.heights.last(), 192);

    // The page makes the reported height the bar's; the redraw lays the bar out again.
    bar.launchCloseBtn()->click();
    EXPECT_EQ(recorder.heights.last(), 94);
    bar.resize(500, 94);
    bar.layoutTags(bar.width());
    // The full height of six rows, 58 + 5 * 32, now without the limit of 192.
    EXPECT_EQ(recorder.heights.last(), 218);

    bar.launchCloseBtn()->click();
    EXPECT_EQ(recorder.heights.last(), 210);
    bar.resize(500, 210);
    bar.layoutTags(bar.width());
    EXPECT_EQ(recorder.heights.last(), 192);
}

// The chip pointers taken at the start are used through clicks, a rename and a theme change, so
// those operations must update the existing chips and not replace them.
TEST(MyFontsTagBar, ChipsToggleReportAndKeepTheirIdentity) {
    KXMyFontsTagsView bar;
    BarRecorder recorder;
    bar.setDelegate(&recorder);
    bar.resize(500, 100);
    bar.setupData(
        {QVariantMap{{"tag_name", "最近常用"}, {"tag_id", "最近常用"}},
         QVariantMap{{"id", "301"}, {"tag_id", "other"}, {"tag_name", "本地字体"}, {"is_default", 1}},
         QVariantMap{{"id", "302"}, {"tag_name", "海报"}, {"tips", "海报用字"}}});
    KXMyFontsTag* create = bar.tagsArray().at(0);
    KXMyFontsTag* recent = bar.tagsArray().at(1);
    KXMyFontsTag* local = bar.tagsArray().at(2);
    KXMyFontsTag* poster = bar.tagsArray().at(3);

    recent->click();
    EXPECT_EQ(recent->state(), 1);
    // The mark may not exist until a chip is first chosen, hence the null check. isVisibleTo()
    // asks whether it would show if the chip did, as the bar itself is not on screen.
    EXPECT_TRUE(recent->selectedImageView() && recent->selectedImageView()->isVisibleTo(recent));
    recent->click();
    EXPECT_EQ(recent->state(), 0);
    ASSERT_EQ(recorder.clicks.size(), 2);
    // Choosing and unchoosing send the same record with no on/off field, so a delegate that needs
    // the direction has to keep track of it.
    EXPECT_EQ(recorder.clicks[0], recorder.clicks[1]);
    EXPECT_EQ(recorder.clicks[0], (QVariantMap{{"tag_name", "最近常用"}, {"tag_id", "最近常用"}}));

    // The create chip reports its click like the others but has no chosen look: its background has
    // to be the same yellow before and after.
    const QColor createBg = create->layerBackgroundColor();
    create->click();
    EXPECT_EQ(recorder.clicks.last(), (QVariantMap{{"tag_name", "创建标签"}, {"tag_id", "创建标签"}}));
    EXPECT_EQ(create->layerBackgroundColor(), createBg);
    EXPECT_EQ(createBg, KXMyFontsTagsView::kCreateYellow);

    // The id wins over tag_id; the local-fonts icon wins over the default one.
    EXPECT_EQ(local->identifier(), "301");
    EXPECT_EQ(local->imageStr(), "localFontsTag");
    EXPECT_EQ(poster->toolTip(), "海报用字");
    bar.renameTagButton({{"id", "302"}, {"tag_name", "标题"}});
    EXPECT_EQ(poster->title(), "标题");
    // The record's own tip is replaced as well: a rename without "tips" makes the new title the
    // tooltip, so the old text cannot linger.
    EXPECT_EQ(poster->toolTip(), "标题");
    // An id that matches no chip renames nothing.
    QStringList titles;
    for (KXMyFontsTag* chip : bar.tagsArray()) titles << chip->title();
    bar.renameTagButton({{"id", "999"}, {"tag_name", "无"}});
    for (int i = 0; i < bar.tagsArray().size(); ++i) EXPECT_EQ(bar.tagsArray().at(i)->title(), titles.at(i));

    // A theme change keeps a chosen chip chosen, with the new normal background.
    poster->click();
    // The theme manager is shared by the whole test program, so the flag is put back to true once
    // the colours have been compared.
    KXThemeManager::themeManager().setIsNight(false);
    bar.refreshUI();
    EXPECT_EQ(poster->state(), 1);
    EXPECT_TRUE(poster->selectedImageView()->isVisibleTo(poster));
    // The colour is read from the manager after the switch, so a chip that kept its earlier
    // background would fail here.
    EXPECT_EQ(poster->layerBackgroundColor(), KXThemeManager::themeManager().myFontsTagNormoalColor());
    KXThemeManager::themeManager().setIsNight(true);

    // A new tag's chip goes after the create chip and three fixed chips.
    bar.addTagButton({{"tag_id", "303"}, {"tag_name", "新建"}});
    // This record has no "id", so the chip's identifier falls back to tag_id. Index 4 follows the
    // four chips set up at the start.
    EXPECT_EQ(bar.tagsArray().at(4)->identifier(), "303");
    const auto before = bar.tagsArray().size();
    // An empty list is no request to clear the bar: the chips already there stay.
    bar.setupData({});
    EXPECT_EQ(bar.tagsArray().size(), before);
}

namespace {
// Separate lists for folding and editing let a test show that one action did not also trigger the
// other.
struct HeaderRecorder : KXMyFontsListHeaderCellDelegate {
    void KXMyFontsListHeaderCellUnfoldClick(const QVariantMap& info) override { folds << info; }
    void KXMyFontsListHeaderCellEditTag(const QVariantMap& info) override { edits << info; }
    QList<QVariantMap> folds, edits;
};
}  // namespace

// The row reports folding through a copy of its record with "isUnfold" added. The stored record
// must stay as it was given, because the edit report sends that record on and is compared with the
// original.
TEST(MyFontsHeaderRow, FoldToggleSendsACopyAndEditOnlyForOwnTags) {
    KXMyFontsListHeaderCell row;
    row.resize(600, 46);
    HeaderRecorder recorder;
    row.setDelegate(&recorder);
    const QVariantMap poster{{"tag_name", "海报"}, {"tag_id", "302"}};
    row.setInfoDic(poster);

    row.arrowBtnClick();
    EXPECT_EQ(row.expandLabel()->text(), "展开");
    EXPECT_EQ(row.arrowImageName(), "preImgBtnStrD");
    row.KXBaseTextFieldMouseClick(row.expandLabel());  // the label leads to the same toggle
    EXPECT_EQ(row.expandLabel()->text(), "收起");
    EXPECT_EQ(row.arrowImageName(), "preImgBtnStrDS");
    ASSERT_EQ(recorder.folds.size(), 2);
    EXPECT_TRUE(recorder.folds[0].value("isUnfold").toBool());
    EXPECT_FALSE(recorder.folds[1].value("isUnfold").toBool());
    EXPECT_EQ(recorder.folds[0].value("tag_id"), "302");
    // The flag travels in the delegate's copy; the row's own record has not gained it after two
    // toggles.
    EXPECT_FALSE(row.infoDic().contains("isUnfold"));

    row.mouseEntered();
    EXPECT_TRUE(row.iconIsOn());
    row.editBtnClick();
    ASSERT_EQ(recorder.edits.size(), 1);
    EXPECT_EQ(recorder.edits[0], poster);

    // These three names belong to built-in groups, which cannot be edited. The name is what
    // identifies them: each carries the same id "x", and still neither the icon nor an edit report
    // appears. The count stays at the 1 left by the poster tag.
    for (const char* fixed : {"最近常用", "本地字体", "喜欢的字体"}) {
        row.setInfoDic({{"tag_name", QString::fromUtf8(fixed)}, {"tag_id", "x"}});
        row.mouseEntered();
        EXPECT_FALSE(row.iconIsOn()) << fixed;
        row.editBtnClick();
        EXPECT_EQ(recorder.edits.size(), 1) << fixed;
    }

    // A row without a delegate still has to toggle its own state and must not call through the
    // missing pointer.
    KXMyFontsListHeaderCell alone;
    alone.setInfoDic(poster);
    alone.arrowBtnClick();
    EXPECT_TRUE(alone.isUnfold());
}

namespace {

// Reports are stored as text such as "on:1001", so one comparison covers both the direction and
// the font id.
struct RowRecorder : KXMyFontslistCellDelegate {
    void KXMyFontslistCellMouseDown(const KXFontBaseModelPtr& m) override { clicks << m->fontid; }
    void showloginWindows() override { ++logins; }
    void activeOrCancelSucceedState(bool activated, int fontid) override {
        reports << QStringLiteral("%1:%2").arg(activated ? "on" : "off").arg(fontid);
    }
    QList<int> clicks;
    int logins = 0;
    QStringList reports;
};

// Makes a fresh record per call, so flags changed by one case do not leak into the next. Marketing
// is empty unless given, which leaves the row without offer marks.
KXFontBaseModelPtr record(int fontid, const QString& marketing = QString()) {
    auto m = KXFontBaseModel::modelWithDictionary(fontDict(fontid));
    m->marketing = marketing;
    m->cellHeight = 45 / 1.3;
    return m;
}

class MyFontsRow : public ::testing::Test {
  protected:
    void SetUp() override {
        // The row member is constructed before SetUp() runs, so it cannot have taken the core in
        // its constructor; it has to look it up later.
        KXMyFontsCellCore::setCurrent(core);
        signIn(true);
        // The user object outlives a single test, so fonts activated by an earlier one are cleared
        // here.
        user().setWebActiveFontList({});
        row.resize(600, 45);
        row.setDelegate(&recorder);
    }
    void TearDown() override {
        // Runs while the double is still the current core; it is detached afterwards so the next
        // test does not inherit it.
        core->failUnanswered();
        KXMyFontsCellCore::setCurrent(nullptr);
    }

    std::shared_ptr<CellCoreDouble> core = std::make_shared<CellCoreDouble>();
    KXMyFontslistCell row;
    RowRecorder recorder;
};

}  // namespace

TEST_F(MyFontsRow, MarksAndToggleFollowTheRecord) {
    // "m3" beats "vip" when both are present, and ",vip," shows that empty entries around the
    // commas do no harm. Id 2000000 still gets the toggle while 2000001 gets the local-font icon,
    // so the boundary lies just above 2000000. The local tag flag gives the same icon to an
    // ordinary id, 1002.
    const struct {
        int fontid;
        const char* marketing;
        bool localTag;
        bool free, member, rightBg, toggle;
    } cases[] = {
        {1001, "m3,vip", false, true, false, true, true},  {1001, ",vip,", false, false, true, true, true},
        {1001, "other", false, false, false, false, true}, {2000000, "", false, false, false, false, true},
        {2000001, "", false, false, false, false, false},  {1002, "", true, false, false, false, false},
    };
    for (const auto& c : cases) {
        KXMyFontslistCell fresh;
        fresh.resize(600, 45);
        auto m = record(c.fontid, QString::fromUtf8(c.marketing));
        m->isLocalFontTag = c.localTag;
        fresh.setModel(m);
        const QString name = QStringLiteral("%1/%2").arg(c.fontid).arg(c.marketing);
        EXPECT_EQ(fresh.freeFlagImageView()->isVisibleTo(&fresh), c.free) << name.toStdString();
        EXPECT_EQ(fresh.memberFlagImageView()->isVisibleTo(&fresh), c.member) << name.toStdString();
        // The right background is compared just for records with a marketing text; the false in
        // the other cases is a filler.
        if (*c.marketing)
            EXPECT_EQ(fresh.rightCoverBg()->isVisibleTo(&fresh), c.rightBg) << name.toStdString();
        EXPECT_EQ(fresh.activeImageView()->isVisibleTo(&fresh), c.toggle) << name.toStdString();
        EXPECT_EQ(fresh.localFontImageView()->isVisibleTo(&fresh), !c.toggle) << name.toStdString();
    }
}

// Walks the toggle through its states: 0 inactive, 2 request running, 3 briefly after a successful
// activation, then 1 active. The user's active list changes on a successful answer and not on the
// click, so a failure has nothing to undo there.
TEST_F(MyFontsRow, ToggleActivatesAndTheAnswerDecidesTheState) {
    auto m = record(1001);
    row.setModel(m);
    row.activeBtnClicked();
    ASSERT_EQ(core->calls.size(), 1u);
    EXPECT_EQ(core->calls[0].what, "activate");
    EXPECT_EQ(row.toggleState(), 2);
    EXPECT_FALSE(row.toggleClickEnabled());
    row.activeBtnClicked();  // a second click while the request runs sends nothing
    EXPECT_EQ(core->calls.size(), 1u);

    // A finished transfer and a redraw meanwhile keep the request's look: the answer decides.
    m->progress = 1.0;
    row.setModel(m);
    EXPECT_EQ(row.toggleState(), 2);
    EXPECT_FALSE(user().webActiveFontList().contains("1001"));

    core->calls[0].success({});
    // The state changes some time after the answer is given, so the test waits. State 3 has to be
    // caught before it gives way to 1.
    ASSERT_TRUE(waitUntil([&] { return row.toggleState() == 3; }));
    EXPECT_TRUE(user().webActiveFontList().contains("1001"));
    EXPECT_TRUE(m->isActivedFont);
    EXPECT_EQ(recorder.reports, QStringList{"on:1001"});
    EXPECT_TRUE(waitUntil([&] { return row.toggleState() == 1; }));

    // In the list: the click deactivates, whatever the record's flag says; a failure restores.
    m->isActivedFont = false;
    row.activeBtnClicked();
    ASSERT_EQ(core->calls.back().what, "deactivate");
    core->calls.back().fail({});
    ASSERT_TRUE(waitUntil([&] { return row.toggleClickEnabled(); }));
    EXPECT_EQ(row.toggleState(), 1);
    // The failed answer also brings the record's flag back in line with the list, from false to
    // true.
    EXPECT_TRUE(m->isActivedFont);
    EXPECT_TRUE(user().webActiveFontList().contains("1001"));

    row.activeBtnClicked();
    core->calls.back().success({});
    ASSERT_TRUE(waitUntil([&] { return row.toggleState() == 0; }));
    EXPECT_FALSE(user().webActiveFontList().contains("1001"));
    EXPECT_EQ(recorder.reports.last(), "off:1001");

    // A refused activation leaves the list alone.
    row.activeBtnClicked();
    // Even with an error code in the answer the toggle becomes clickable again and returns to 0,
    // so the user can retry.
    core->calls.back().fail({{"errcode", 1}});
    ASSERT_TRUE(waitUntil([&] { return row.toggleClickEnabled(); }));
    EXPECT_EQ(row.toggleState(), 0);
    EXPECT_FALSE(user().webActiveFontList().contains("1001"));
}

TEST_F(MyFontsRow, RowClickRoads) {
    // "told" says whether the delegate hears of the click. It does even when no request is sent,
    // as for an active or local font. The exception is the members' font without membership: the
    // gate takes over the click and the delegate hears nothing.
    const struct {
        const char* name;
        bool signedIn;
        int fontid;
        bool active;
        const char* catalogueMarketing;
        bool purchased;
        const char* call;  // "" none
        bool told;
    } cases[] = {
        {"ordinary font", true, 1001, false, "", false, "activate", true},
        {"already active", true, 1001, true, "", false, "", true},
        {"found on this machine", true, 2000001, false, "", false, "", true},
        {"signed out", false, 1001, false, "", false, "", true},
        {"members' font without membership", true, 1004, false, ",vip,", false, "gate", false},
        {"members' font bought by the company", true, 1004, false, "vip", true, "activate", true},
    };
    for (const auto& c : cases) {
        // The core and recorder serve each case in turn, so their lists are emptied; otherwise
        // calls[0] would be the first case's request.
        core->calls.clear();
        recorder.clicks.clear();
        signIn(c.signedIn);
        user().setWebActiveFontList(c.active ? QStringList{QString::number(c.fontid)} : QStringList{});
        // Company purchases are listed by font id as text under "evipFonts". An empty map takes
        // away the purchase of a previous case.
        user().setEvipInfo(c.purchased ? QVariantMap{{"evipFonts", QVariantList{QString::number(c.fontid)}}}
                                       : QVariantMap{});
        // The members' mark is put in the core's catalogue, while the record made below has an
        // empty marketing text. The gate therefore has to go by the catalogue.
        core->marketing.insert(c.fontid, QString::fromUtf8(c.catalogueMarketing));
        KXMyFontslistCell fresh;
        fresh.setDelegate(&recorder);
        fresh.setModel(record(c.fontid));
        fresh.coverBtnClick();
        EXPECT_EQ(core->calls.empty() ? QString() : core->calls[0].what, QString::fromUtf8(c.call)) << c.name;
        EXPECT_EQ(recorder.clicks.size(), c.told ? 1 : 0) << c.name;
        // The request must also carry whether the font was bought, so the ordinary font sends
        // false and the company's font true.
        if (!core->calls.empty() && core->calls[0].what == "activate")
            EXPECT_EQ(core->calls[0].isPurchased, c.purchased) << c.name;
    }
    user().setEvipInfo({});

    signIn(false);
    row.setModel(record(1001));
    row.activeBtnClicked();
    row.KXRightMenuAlertViewActiveFont();
    row.KXRightMenuAlertViewCancelActiveFont();
    // One login prompt each for the toggle and the two menu entries. The counter was not reset
    // after the loop, so 3 also proves that the signed-out row click above asked for no login.
    EXPECT_EQ(recorder.logins, 3);
}

// The same address rule as the catalogue rows: the theme flag names the day look,
// which shows `image`; the night look shows `night_image`.
TEST_F(MyFontsRow, PreviewAddressFollowsTheLookAsInTheCatalogue) {
    auto m = record(1002);
    m->image = QStringLiteral("http://127.0.0.1:9/day.png");
    m->night_image = QStringLiteral("http://127.0.0.1:9/night.png");
    for (const bool dayLook : {true, false}) {
        KXThemeManager::themeManager().setIsNight(dayLook);
        // The address is chosen when the record is set, so the same record is set again after each
        // theme switch.
        row.setModel(m);
        EXPECT_EQ(row.urlString(), dayLook ? m->image : m->night_image) << dayLook;
    }
    KXThemeManager::themeManager().setIsNight(true);
}

TEST_F(MyFontsRow, NameLabelTitleFontPlacementAndHover) {
    auto m = record(2000005);
    // With both picture addresses empty the row has to fall back to its text label.
    m->image.clear();
    m->night_image.clear();
    m->fontname = "本机字体";
    m->ps_name = "STIXGeneral-Regular";
    row.setModel(m);
    EXPECT_TRUE(row.centerLabel()->isVisibleTo(&row));
    EXPECT_EQ(row.centerLabel()->text(), "本机字体");
    EXPECT_EQ(row.coverBtn()->toolTip(), "本机字体");
    // Label placement depends on the PostScript name: this one puts the label at the bottom, and
    // the other name used below does not.
    EXPECT_TRUE(row.labelOnBottom());
    m->ps_name = "Other-Regular";
    m->localTitle = "预览文字";
    m->isOtherPcFont = true;
    row.setModel(m);
    EXPECT_FALSE(row.labelOnBottom());
    // localTitle takes precedence over fontname once it is filled in.
    EXPECT_EQ(row.centerLabel()->text(), "预览文字");
    EXPECT_EQ(row.centerLabel()->colour(), KXThemeManager::themeManager().myFontListCellNodataColor());
    m->isOtherPcFont = false;
    KXThemeManager::themeManager().setIsNight(false);  // the night look
    row.setModel(m);
    EXPECT_EQ(row.centerLabel()->colour(), QColor(Qt::white));
    KXThemeManager::themeManager().setIsNight(true);
    // Back to a font missing from this computer, which is the state the hover checks below depend
    // on.
    m->isOtherPcFont = true;
    row.setModel(m);

    // A font this computer lacks: no hover shading, but the edit button still shows.
    const QColor before = row.layerBackgroundColor();
    row.mouseEntered();
    EXPECT_TRUE(row.editTagBtn()->isVisibleTo(&row));
    EXPECT_EQ(row.layerBackgroundColor(), before);
    row.mouseExited();
    EXPECT_FALSE(row.editTagBtn()->isVisibleTo(&row));

    // A row of a font being fetched spins; after the transfer the row hovers as before.
    KXFontTransfers::shared().startDownload(m->fontid);
    EXPECT_TRUE(row.isSpinning());
    row.mouseEntered();
    // While the row spins, entering it with the mouse must not bring up the edit button.
    EXPECT_FALSE(row.editTagBtn()->isVisibleTo(&row));
    // Ends the transfer, which also keeps the shared object from carrying it into later tests.
    KXFontTransfers::shared().abandon(m->fontid);
    EXPECT_FALSE(row.isSpinning());
    row.mouseEntered();
    EXPECT_TRUE(row.editTagBtn()->isVisibleTo(&row));
}

TEST(MyFontsTips, ShowOnlyInTheirBuildUntilDismissed) {
    UserDefaults& d = UserDefaults::standard();
    // Either condition is enough to hide a tip: another version, or a stored key. The second case
    // stores "0", which shows that the key's presence counts and not its value.
    const struct {
        const char* version;
        bool keySet;
        bool shows;
    } cases[] = {{"0.9.9.16_beta", false, true}, {"0.9.9.16_beta", true, false}, {"1.0.0", false, false}};
    for (const auto& c : cases) {
        d.setValue(KXDefaultsKey::appVersion, QString::fromUtf8(c.version));
        // An empty QVariant stands for a key that is not set. Each tip has a key of its own, so
        // dismissing one leaves the other due.
        d.setValue(KXDefaultsKey::newMyfontSet, c.keySet ? QVariant("0") : QVariant());
        d.setValue(KXDefaultsKey::newMyfontEditSet, c.keySet ? QVariant("0") : QVariant());
        EXPECT_EQ(KXMyFontsFirstTipView::shouldShow(), c.shows) << c.version << c.keySet;
        EXPECT_EQ(KXMyFontsEitdTipView::shouldShow(), c.shows) << c.version << c.keySet;
    }

    d.setValue(KXDefaultsKey::appVersion, QStringLiteral("0.9.9.16_beta"));
    d.setValue(KXDefaultsKey::newMyfontSet, QVariant());
    d.setValue(KXDefaultsKey::newMyfontEditSet, QVariant());
    QWidget page;
    page.resize(700, 500);
    // QPointer turns null if the tip deletes itself on dismissal. The check further down accepts
    // either a deleted or a hidden tip, so both ways of closing pass.
    QPointer<KXMyFontsEitdTipView> tip = KXMyFontsEitdTipView::showOver(&page);
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->geometry(), page.rect());
    tip->coverButton()->click();  // the veil, not only the button
    EXPECT_EQ(d.string(KXDefaultsKey::newMyfontEditSet), "1");
    EXPECT_TRUE(tip.isNull() || tip->isHidden());
    // The key written by the click now blocks the tip, so showOver() creates nothing and returns
    // null.
    EXPECT_EQ(KXMyFontsEitdTipView::showOver(&page), nullptr);

    // Built directly and not through a showing function, so this part tests just the dismissal:
    // the button stores "1" under this tip's own key.
    QPointer<KXMyFontsFirstTipView> first = new KXMyFontsFirstTipView(&page);
    first->entryButton()->click();
    EXPECT_EQ(d.string(KXDefaultsKey::newMyfontSet), "1");
    EXPECT_TRUE(first.isNull() || first->isHidden());
}
