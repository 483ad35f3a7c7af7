// The member fonts page against a test catalogue and the stand-in: banner
// decision and list tops, origin codes and the tip card's report, filter
// results and the count line, row heights, a row click through the road, and
// the page by day and by night.

#include "Home/MemberFonts/KXMemberListView.h"

#include "Home/Collections/KXCollectionServices.h"
#include "Home/MemberFonts/KXMemberFontsPagesSetup.h"
#include "MemberFontsLeftovers.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Keychain/Keychain.h"
#include "Platform/Paths/KXPaths.h"
#include "ServiceCore/DataCore/KXCatalogueMemoryContext.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "ServiceCore/FontsCore/KXMemberFontTaskMap.h"
#include "ServiceCore/FontsCore/KXMemberFontsCore.h"
#include "ServiceCore/FontsCore/KXMemberGatePages.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "standin/StandinServer.h"
#include "support/CatalogueFixture.h"
#include "support/LaterMarkers.h"
#include "support/TestFonts.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QLabel>

using namespace testing_support;

namespace {

// Takes the place of the purchase and login windows. Calls are noted as text with their argument,
// such as login(1), so one comparison checks both the kind of call and its value.
class Pages : public KXMemberGatePages {
  public:
    bool isPurchasePageOpen() const override { return purchaseOpen; }
    void openPurchaseWindow(const QString& url) override { calls << "purchase(" + url + ")"; }
    void openLoginWindow(int type) override { calls << QStringLiteral("login(%1)").arg(type); }
    // Set by a test to answer isPurchasePageOpen; opening a purchase window does not change it.
    bool purchaseOpen = false;
    QStringList calls;
};

// Notes what the page asks of its owner. The two kinds of login request get different words, so a
// test can tell a row's plain login from the member list's own.
class ListOwner : public KXMemberListViewDelegate {
  public:
    void KXMemberListViewLoginClick() override { calls << "memberLogin"; }
    void KXMemberListViewOpenMemberClick() override { calls << "openMember"; }
    void loginClick() override { calls << "login"; }
    QStringList calls;
};

// Makes itself the current service for as long as it lives, so a test declares it as a local
// before the page opens an address, and the end of the test takes it back.
class ListUrlRecorder : public KXCollectionServices {
  public:
    ListUrlRecorder() { setCurrent(this); }
    ~ListUrlRecorder() override { setCurrent(nullptr); }
    void openURL(const QString& address) override {
        // Only addresses that pass isWebAddress are noted, so a file address leaves the list as it
        // was.
        if (isWebAddress(address)) opened << address;
    }
    QStringList opened;
};

// The standard catalogue and a family of four member fonts tagged 5.
QVariantList catalogue() {
    QVariantList rows = standardCatalogueFonts();
    // Takes the last row of the standard catalogue as the pattern; 601 has to stay last there, or
    // the family would inherit the values of another font.
    const QVariantMap base = rows.last().toMap();  // 601, a member font
    for (int i = 0; i < 4; ++i) {
        QVariantMap m = base;
        m["fontid"] = 701 + i;
        m["fontname"] = QStringLiteral("会员家族 %1").arg(i);
        // The shared sort_name is what binds the four rows into one family, and is_sort_default
        // marks the first as its default. default_sort runs 5, 4, 3, 2.
        m["sort_name"] = "huiyuanjiazu";
        m["is_sort_default"] = i == 0 ? 1 : 0;
        m["default_sort"] = 5 - i;
        // The filter test picks 5 as the font tag and 11 as the licence and expects exactly these
        // four rows, so no other row of the catalogue may match both.
        m["tags"] = ",vip,5,11,";
        rows << m;
    }
    return rows;
}

// Holds one page at a time in a narrow window. A test signs in and sets the service's answers
// first and then calls makePage, since the page reads the account and asks for the orders when it
// opens.
class MemberListViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        removeFontsOfEarlierTests();
        useTestFontconfig();
        ASSERT_TRUE(standin.isRunning());
        ASSERT_TRUE(replaceWorkingCatalogue(catalogue()));
        KXCatalogueContext::setCurrent(context);
        KXGlobalDataBase::sharedKXGlobalDataBase().setFamilyFontState(true);
        // No filter of an earlier test's page: the page would take it as its own.
        KXGlobalDataBase::sharedKXGlobalDataBase().setFilterD({});
        KXMemberGatePages::setCurrent(pages);
        // No transfer order unless a test asks for one, so the transfer banner stays away by
        // default.
        offlineOrders(0);
        // The pixel positions in the day and night test are picked for this size.
        window.resize(310, 700);
    }
    void TearDown() override {
        // The gate pages and the catalogue context are process-wide and would otherwise still be
        // in place when the next test starts.
        KXMemberGatePages::setCurrent(std::shared_ptr<KXMemberGatePages>());
        KXCatalogueContext::setCurrent(nullptr);
    }
    // type: 1 signed out; expiresInDays: none when 0.
    void signIn(quint32 type, int expiresInDays = 30) {
        // Everything but NotLoggedIn counts as signed in, while the context learns separately
        // whether the type is a membership. NoMembership is therefore signed in without being a
        // member.
        const bool in = type != KXUserCenterConfig::NotLoggedIn;
        if (in)
            Keychain::shared().setValue(KXKeychainItem::token, "tok-member");
        else
            Keychain::shared().remove(KXKeychainItem::token);
        user().setIslogin(in);
        user().setUserType(type);
        user().setSecondary_vip_type(1);
        context->setUser(in ? "u1" : "", type, KXUserCenterConfig::isMembershipType(type));
        // The expiry date is stored as text, such as 2030-01-31, and as an empty text for 0 days.
        // The remaining days on the expiry banner follow from it.
        UserDefaults::standard().setValue(
            KXDefaultsKey::user_expire,
            expiresInDays ? QDate::currentDate().addDays(expiresInDays).toString("yyyy-MM-dd") : QString());
    }
    void offlineOrders(int n) {
        standin->setDefaultAnswer("userExtend",
                                  StandinServer::envelope(QVariantMap{{"offline_order_num", n}}));
    }
    KXMemberListView* makePage() {
        // The new page is built before the assignment destroys the previous one, so for a moment
        // both hang in the window.
        page = std::make_unique<KXMemberListView>(&window);
        page->setDelegate(&owner);
        page->setGeometry(window.rect());
        window.show();
        page->show();
        // The rows arrive some time after the page is shown; without this wait a test would look
        // at an empty list.
        EXPECT_TRUE(waitUntil([&] { return page->list().count() > 0; }));
        return page.get();
    }
    void filterAndWait(const QVariantMap& choice) {
        bool done = false;
        // Connected before the choice is made, so the signal cannot slip by however soon it comes.
        auto c = QObject::connect(page.get(), &KXMemberListView::filtered, [&] { done = true; });
        page->filterViewTagsClick(choice);
        EXPECT_TRUE(waitUntil([&] { return done; }));
        // The slot writes to a local of this function through a reference. Left connected, it
        // would write to a dead variable at the next filter.
        QObject::disconnect(c);
    }
    int durationReports(const QString& code) {
        int n = 0;
        for (const StandinRequest& r : standin->requests("fontDuration")) {
            const QVariant v = r.form.value("extend_info");
            // The form value may come as a map or as JSON text; both are turned into a map before
            // open_member is compared.
            const QVariantMap info = v.typeId() == QMetaType::QVariantMap
                                         ? v.toMap()
                                         : QJsonDocument::fromJson(v.toString().toUtf8()).toVariant().toMap();
            n += info.value("open_member") == code;
        }
        return n;
    }

    ScopedStandin standin;
    std::shared_ptr<KXCatalogueMemoryContext> context = std::make_shared<KXCatalogueMemoryContext>();
    std::shared_ptr<Pages> pages = std::make_shared<Pages>();
    ListOwner owner;
    QWidget window;
    // The window is the page's Qt parent, yet the page is owned here. Being declared after the
    // window, it is destroyed first and leaves its parent, so it is not deleted twice.
    std::unique_ptr<KXMemberListView> page;
};

TEST_F(MemberListViewTest, TheBannerFollowsTheMembershipAndPlacesTheList) {
    struct Case {
        const char* what;
        quint32 type;
        int expiresInDays;
        int orders;
        int listTop;
        bool expiryBanner, promotionBanner, transferBanner, memberMark;
    };
    // The list starts at 81 without a banner. With the expiry or promotion banner it starts at 87
    // + 32 + 5 = 124, with the transfer banner at 81 + 32 + 5 = 118.
    const Case cases[] = {
        {"member", KXUserCenterConfig::Member, 30, 0, 81, false, false, false, false},
        {"member ending soon", KXUserCenterConfig::Member, 3, 0, 87 + 32 + 5, true, false, false, false},
        {"trial member ending soon", KXUserCenterConfig::TrialMember, 2, 0, 124, true, false, false, false},
        {"no membership", KXUserCenterConfig::NoMembership, 0, 0, 124, false, true, false, true},
        {"member with a transfer order", KXUserCenterConfig::Member, 30, 1, 81 + 32 + 5, false, false, true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both the account and the orders have to be in place before makePage opens the page for
        // this case.
        signIn(c.type, c.expiresInDays);
        offlineOrders(c.orders);
        makePage();
        // The transfer banner depends on an answer of the service, so it is waited for. Where none
        // is expected, the open requests are drained first, or its absence would prove nothing.
        if (c.transferBanner)
            ASSERT_TRUE(waitUntil([&] { return page->isShowPublicTransferTitleView(); }));
        else {
            requestsSentSoFarAnswered();  // the banner's answer would have come
            poolWorkDone();
        }
        EXPECT_EQ(page->listTop(), c.listTop);
        const bool banner = page->noticeTitleView() && page->noticeTitleView()->isVisible();
        // One view serves both banners, and the renew button tells them apart: present for the
        // expiry banner, absent for the promotion.
        EXPECT_EQ(banner && page->renewBtn(), c.expiryBanner);
        EXPECT_EQ(banner && !page->renewBtn(), c.promotionBanner);
        EXPECT_EQ(page->publicTransferTitleView() != nullptr, c.transferBanner);
        EXPECT_EQ(page->memberBtn() != nullptr, c.memberMark);
        if (c.expiryBanner)
            EXPECT_EQ(page->membershipDeadlineRemindLabel()->text(),
                      QStringLiteral("您的会员服务还剩%1天即将到期").arg(user().membershipRemainingDay()));
    }
    // Becoming a member takes the mark and the promotion away; no order removes the transfer banner.
    offlineOrders(0);
    signIn(KXUserCenterConfig::NoMembership);
    makePage();
    ASSERT_TRUE(page->memberBtn());
    // Signing in again does not touch the open page; the refresh that follows makes it read the
    // new type.
    signIn(KXUserCenterConfig::Member, 30);
    page->refreshMemberlistNoticeTitleView();
    EXPECT_FALSE(page->memberBtn());
    EXPECT_FALSE(page->noticeTitleView());
    EXPECT_EQ(page->listTop(), 81);
    // Gives the page the count directly, without the service: two orders move the list down by 32
    // + 5, and none moves it back to 81.
    page->applyPublicTransferCount(2);
    EXPECT_TRUE(page->publicTransferTitleView());
    EXPECT_EQ(page->listTop(), 81 + 32 + 5);
    page->applyPublicTransferCount(0);
    EXPECT_EQ(page->listTop(), 81);
    EXPECT_FALSE(page->publicTransferTitleView());
    EXPECT_FALSE(page->isShowPublicTransferTitleView());
}

TEST_F(MemberListViewTest, HeaderActionsRecordTheirOriginAndTheTipCardReportsOncePerMonitor) {
    ListUrlRecorder urls;
    // The purchase window takes its address from the first of these settings, the website buttons
    // theirs from the second.
    UserDefaults::standard().setValue(KXDefaultsKey::vqk_user_buy, "https://example.test/buy");
    UserDefaults::standard().setValue(KXDefaultsKey::vqk_login_url, "https://example.test/login?token=t");
    signIn(KXUserCenterConfig::NoMembership);
    makePage();
    KXMemberFontTaskMap& gate = KXMemberFontTaskMap::sharedKXMemberFontTaskMap();
    struct Step {
        std::function<void()> action;
        QString code;
    };
    // The codes tell which control led to the purchase. The banner's code follows the user type at
    // the moment of the click: 1 without a membership, 4 once the type says member, even while the
    // page still shows the old banner.
    const Step steps[] = {
        {[&] { page->topMemberBtnClick(); }, "7"},
        {[&] { page->topNoticeviewClick(); }, "1"},
        {[&] {
             user().setUserType(KXUserCenterConfig::Member);  // not refreshed yet
             page->topNoticeviewClick();
         },
         "4"},
        {[&] { page->renewBtnClick(); }, "6"},
    };
    for (const Step& s : steps) {
        // Set back to 0 before each action, so the code read afterwards comes from this step and
        // not from the one before.
        gate.setOpenMemberNum("0");
        pages->calls.clear();
        s.action();
        EXPECT_EQ(gate.openMemberNum(), s.code);
        EXPECT_EQ(pages->calls, QStringList{"purchase(https://example.test/buy)"}) << s.code.toStdString();
    }
    // With the purchase window open, renewing changes nothing.
    pages->purchaseOpen = true;
    pages->calls.clear();
    gate.setOpenMemberNum("0");
    page->renewBtnClick();
    EXPECT_EQ(gate.openMemberNum(), "0");
    EXPECT_TRUE(pages->calls.isEmpty());

    // Open, close with the button, open again: one report.
    requestsSentSoFarAnswered();  // the reports before are in, not counted below
    // The earlier purchases may have sent reports too. They are drained before the clearing, or
    // one still on its way would be counted with the tip card's.
    standin->clearRequests();
    page->topTipBtnClick();
    ASSERT_TRUE(page->tipView());
    page->topTipBtnClick();
    EXPECT_FALSE(page->tipView());
    page->topTipBtnClick();
    EXPECT_TRUE(waitUntil([&] { return durationReports("7") >= 1; }));
    requestsSentSoFarAnswered();  // a second report would have reached the service
    // The button closed the card but left the monitor running, so the second opening sent nothing.
    EXPECT_EQ(durationReports("7"), 1);
    // The member-rights button ends the monitor: the next opening reports again.
    page->memberRightsBtnClick();
    EXPECT_FALSE(page->tipView());
    page->topTipBtnClick();
    // The requests were not cleared in between, so the second report makes it 2.
    EXPECT_TRUE(waitUntil([&] { return durationReports("7") == 2; }));

    // The order and team buttons open the website signed in; nothing else opens.
    page->checkOrderBtnClick();
    page->manageTeamBtnClick();
    // The login address already has a query, so the type is added with &: 16 for the orders, 10
    // for the team.
    EXPECT_EQ(urls.opened, (QStringList{"https://example.test/login?token=t&type=16",
                                        "https://example.test/login?token=t&type=10"}));
    // A file address does not get through the recorder's filter, so the count stays at 2.
    UserDefaults::standard().setValue(KXDefaultsKey::vqk_login_url, "file:///etc/passwd?x=1");
    page->checkOrderBtnClick();
    EXPECT_EQ(urls.opened.size(), 2);
    // An address without a query gets the type as its query.
    UserDefaults::standard().setValue(KXDefaultsKey::vqk_login_url, "https://example.test/login");
    page->manageTeamBtnClick();
    // value(2) gives an empty text if the third address was not opened, so the check fails cleanly
    // where an index would run past the end.
    EXPECT_EQ(urls.opened.value(2), "https://example.test/login?type=10");
}

TEST_F(MemberListViewTest, TheTipCardTextAndHeightFollowTheAccount) {
    UserDefaults::standard().setValue(KXDefaultsKey::member_company, "测试公司");
    struct Case {
        quint32 type;
        const char* starts;
        bool member;
    };
    for (const Case& c : {Case{KXUserCenterConfig::Member, "会员有效期内", true},
                          Case{KXUserCenterConfig::TrialMember, "会员有效期内", true},
                          Case{KXUserCenterConfig::GroupSub, "尊敬的会员用户，您当前所属企业:测试公司", true},
                          Case{KXUserCenterConfig::NoMembership, "您暂未开通会员服务", false},
                          Case{KXUserCenterConfig::Enterprise, "您暂未开通会员服务", false}}) {
        signIn(c.type);
        // Starts as the opposite of the expected answer, so a call that left it unwritten would
        // fail the check.
        bool member = !c.member;
        EXPECT_TRUE(KXMemberListView::tipText(&member).startsWith(QString::fromUtf8(c.starts))) << c.type;
        EXPECT_EQ(member, c.member);
    }
    // Without a membership the height is 70 and the second argument does not matter here. For a
    // member it is 120 below 88 and 140 from 88 on.
    EXPECT_EQ(KXMemberListView::tipCardHeight(false, 200), 70);
    EXPECT_EQ(KXMemberListView::tipCardHeight(true, 87.9), 120);
    EXPECT_EQ(KXMemberListView::tipCardHeight(true, 88), 140);
}

TEST_F(MemberListViewTest, FilterResultsRowsCountLineAndNoDataView) {
    signIn(KXUserCenterConfig::Member);
    // The licence's name and count in the notice come from this table, the number of matches from
    // the filter. Hence the line speaks of 5 fonts of the class and 4 that fit.
    KXGlobalDataBase::sharedKXGlobalDataBase().setCopyrightCountDic(
        {{"11", QVariantMap{{"name", "商用"}, {"count", 5}}}});
    makePage();
    const int all = page->list().count();

    // One family of four: four rows, expanded, counted once each.
    filterAndWait({{"字体标签", QVariantList{"5"}}, {"授权范围", QVariantList{"11"}}});
    ASSERT_EQ(page->list().count(), 4);
    EXPECT_TRUE(page->dataArray()[0].isFamily());
    for (int r = 0; r < 4; ++r) EXPECT_EQ(page->list().recordAt(r)->is_family_Expand, 1);
    EXPECT_TRUE(page->filterPointView()->isVisible());
    EXPECT_TRUE(page->tagFilterNoticeView()->isVisible());
    EXPECT_TRUE(
        page->tagNoticeTitleLabel()->text().contains("所选筛选选项中包含商用字体5个，满足筛选条件字体4个"));
    // The notice above the rows moves the list from 81 down to 85 + 55 = 140.
    EXPECT_EQ(page->listTop(), 85 + 55);

    // No match and no custom text: the no-data view over the whole member list;
    // the count line keeps its text without a licence choice.
    bool reloaded = false;
    // Connected before the filter runs, because the reload of the whole list follows from the
    // filter finding nothing.
    auto c = QObject::connect(page.get(), &KXMemberListView::loaded, [&] { reloaded = true; });
    filterAndWait({{"字体标签", QVariantList{"999"}}});
    EXPECT_TRUE(page->noDataView()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return reloaded; }));
    // The page outlives this test body, so the slot must not keep its reference to the local.
    QObject::disconnect(c);
    EXPECT_EQ(page->list().count(), all);
    EXPECT_TRUE(page->tagNoticeTitleLabel()->text().contains("满足筛选条件字体4个"));

    // A licence class the counts table lacks shows no "(null)".
    filterAndWait({{"字体标签", QVariantList{"999"}}, {"授权范围", QVariantList{"77"}}});
    EXPECT_TRUE(
        page->tagNoticeTitleLabel()->text().contains("所选筛选选项中包含字体个，满足筛选条件字体0个"));
    EXPECT_FALSE(page->tagNoticeTitleLabel()->text().contains("null"));

    // With a custom text the rows stay what they were.
    filterAndWait({{"字体标签", QVariantList{"5"}}});
    page->homeListBttomViewChangeStr("你好");
    filterAndWait({{"字体标签", QVariantList{"999"}}});
    // The same empty result without a custom text loaded the whole list; with one the four rows
    // remain, though the no-data view shows in both cases.
    EXPECT_EQ(page->list().count(), 4);
    EXPECT_TRUE(page->noDataView()->isVisible());
    // The custom text has to be drawn by the service, so setting it leads to a request that
    // carries the text as str.
    EXPECT_TRUE(waitUntil([&] { return !standin->requests("getFontsImg").isEmpty(); }));
    EXPECT_EQ(standin->lastRequest("getFontsImg")->form.value("str"), "你好");

    // Clearing the filter hides the marks; with the custom text set the rows stay.
    filterAndWait({});
    EXPECT_FALSE(page->filterPointView()->isVisible());
    EXPECT_FALSE(page->tagFilterNoticeView()->isVisible());
    EXPECT_EQ(page->list().count(), 4);
}

TEST_F(MemberListViewTest, RowHeightsFollowTheSliderAndASetUpResetsThem) {
    struct Case {
        float value;
        double height;
    };
    // Below 0.5 the values fit 75 + 20 * value, so 0.4999 gives 84.998; from 0.5 on they fit 180 *
    // value, so 0.75 gives 135. The height jumps from about 85 to 90 at the middle.
    for (const Case& c : {Case{0, 75}, Case{0.25f, 80}, Case{0.4999f, 84.998}, Case{0.5f, 90},
                          Case{0.75f, 135}, Case{1, 180}})
        EXPECT_NEAR(KXMemberListView::rowHeightForSlider(c.value), c.height, 0.01) << c.value;

    signIn(KXUserCenterConfig::Member);
    makePage();
    page->homeListBottomViewSliderValueChange(0.75f);
    // The height is read from the class, not from a page, so it would carry over to the next page
    // if opening one did not set it back to 110.
    EXPECT_EQ(KXMemberListView::rowHeight(), 135.0);
    EXPECT_EQ(page->list().heightOfRow(0), 135.0);
    makePage();  // a new visit of the tab
    EXPECT_EQ(KXMemberListView::rowHeight(), 110.0);

    // The preview window around the first visible row.
    EXPECT_EQ(KXFontListController::previewWindow(10, 300), std::make_pair(0, 100));
    EXPECT_EQ(KXFontListController::previewWindow(250, 300), std::make_pair(210, 90));
    EXPECT_EQ(KXFontListController::previewWindow(0, 30), std::make_pair(0, 30));
}

TEST_F(MemberListViewTest, ARowClickRunsTheMemberRoadAndMovesTheSelection) {
    signIn(KXUserCenterConfig::Member);
    makePage();
    // 601's file is in the member store: activated at once by its pseudo path.
    const QString file = KXMemberFontsCore().memberFontpathWithFontid(601);
    QDir().mkpath(QFileInfo(file).path());
    ASSERT_TRUE(QFile::copy(fixture("fonts/zh-en.ttf"), file));
    // The place of 601 depends on the sorting, so it is looked up by id. The first row that is not
    // 601 serves as the other one.
    int row601 = -1, other = -1;
    for (int r = 0; r < page->list().count(); ++r) {
        if (page->list().recordAt(r)->fontid == 601)
            row601 = r;
        else if (other < 0)
            other = r;
    }
    ASSERT_GE(row601, 0);
    const KXFontBaseModelPtr font = page->list().recordAt(row601);
    // Another row is selected first, so that the click on 601 has a selection to take away.
    page->cellMouseDown(page->list().recordAt(other));
    EXPECT_TRUE(page->list().recordAt(other)->is_seleted);
    page->cellMouseDown(font);
    EXPECT_FALSE(page->list().recordAt(other)->is_seleted);
    EXPECT_TRUE(font->is_seleted);
    EXPECT_EQ(page->selectedRow(), row601);
    // Read straight after the click: with the file in the store there is no download to wait for,
    // and the activation is already under way.
    EXPECT_EQ(font->ttfPath, "KXMemberFont:601");
    EXPECT_TRUE(font->isLoading);
    EXPECT_EQ(page->road().busyPaths(), QStringList{"KXMemberFont:601"});
    ASSERT_TRUE(waitUntil([&] { return !font->isLoading; }));
    EXPECT_TRUE(page->road().busyPaths().isEmpty());

    // Signed out, a row asks the owner for a login and nothing else.
    signIn(KXUserCenterConfig::NotLoggedIn);
    page->cellMouseDown(font);
    page->collectionBtnClick(font);
    page->cellMemberBtnClick();
    // The row and the collection button both end in a login request, the member button in
    // openMember. All go through the delegate, so the gate pages opened no window.
    EXPECT_EQ(owner.calls, (QStringList{"login", "login", "openMember"}));
    EXPECT_TRUE(pages->calls.isEmpty());
}

TEST_F(MemberListViewTest, ThePageByDayAndByNight) {
    signIn(KXUserCenterConfig::NoMembership);
    for (bool day : {true, false}) {
        KXThemeManager::themeManager().setIsNight(day);  // the flag names the day look
        // The page is built anew after each change of look, so the second picture does not depend
        // on an open page following the change.
        makePage();
        spin(300);
        page->topTipBtnClick();
        const QImage shot(grabToPng(page.get(), day ? "member-list-day" : "member-list-night"));
        // Taken above the list, where the theme's own background shows. This colour is asked from
        // the theme, while the banner and the tip card are expected to be the same by day and by
        // night.
        EXPECT_EQ(shot.pixelColor(200, 66), KXThemeManager::themeManager().RightBGC());
        EXPECT_EQ(shot.pixelColor(page->width() - 12, 100), QColor(255, 250, 245));  // the banner
        EXPECT_EQ(shot.pixelColor(15, 88), QColor(Qt::white));                       // the tip card
    }
    // After install() the page can be made through the registry by its identifier. The cast shows
    // that the identifier leads to this kind of page and not just to some widget.
    KXMemberFontsPagesSetup::install();
    std::unique_ptr<QWidget> registered(
        KXHomePageRegistry::createPage(KXHomePageIdentifier::memberFonts, {.parent = &window}));
    EXPECT_TRUE(qobject_cast<KXMemberListView*>(registered.get()));
}

}  // namespace
