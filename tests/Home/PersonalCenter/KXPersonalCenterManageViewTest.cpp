// The alternative account page: its look by user kind, the company name and
// badge, what it asks the stand-in for and shows, its actions and hover, and
// how it looks.

#include "Home/Membership/KXVipAlertView.h"
#include "Home/PersonalCenter/KXCompanyBadge.h"
#include "Home/PersonalCenter/KXPersonalCenterManageCell.h"
#include "Home/PersonalCenter/KXPersonalCenterManageView.h"
#include "Home/PersonalCenter/KXPersonalServiceList.h"
#include "Home/PersonalCenter/KXPublishedCollectionsView.h"
#include "PersonalCenterTestSupport.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "UPDateAPP/KXOutlineButton.h"
#include "Widgets/Alerts/KXBaseAlertChooseView.h"
#include "support/TestScreenshot.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPointer>
#include <cmath>

namespace {

using ManageView = KXPersonalCenterManageView;

// The page over a host the size of the main window.
struct ManageViewPage {
    ManageViewPage() {
        // The size comes first because the page takes its geometry from host.rect() below.
        host.resize(366, 860);
        // A child's isVisible() is true only when its parents are shown too, and the service test
        // waits for the order label to become visible.
        host.show();
        // The host owns the page and deletes it in its own destructor; the QPointer only watches
        // it and turns null by itself.
        page = new ManageView(&host);
        page->setGeometry(host.rect());
        // A child added to a parent that is already on screen stays hidden until it is shown
        // itself.
        page->show();
    }
    QWidget host;
    QPointer<ManageView> page;
};

// The login record as the tests feed it by hand. user_expire ends up in the line 会员有效期至2027-03-01,
// and my_order is the address that the order button opens. It holds no company name; that comes
// from the user defaults.
QVariantMap manageViewRecord() {
    return {{"telephone", "13800138000"},
            {"head", QVariant()},
            {"user_expire", "2027-03-01"},
            {"my_order", "https://www.velvo.app/order"}};
}

// Takes away only the token; values that a test puts in the user defaults are untouched. The
// service test leaves this call out, as it needs the page to load by itself.
void manageViewSignedOut() {
    Keychain::shared().remove(KXKeychainItem::token);
}

// Each row sets the user kind and the manage address, redraws one shared page and compares
// everything that depends on them. After the table, the certificate row is checked on the same
// page.
TEST_F(PersonalCenterTest, ManageViewLooksByUserKind) {
    manageViewSignedOut();
    auto& d = UserDefaults::standard();
    d.setValue(KXDefaultsKey::vip_company, "星河设计有限公司");
    struct Row {
        quint32 type, secondary;
        // An input, not an expectation: whether a manage address is stored. Type 4 has none and
        // still shows its button, titled 立即续费.
        bool manage;
        QString line, mark, tip, manageTitle;  // manageTitle empty: hidden
        bool promotion, certificate, badge;
        QStringList buttons;
        // Both tops follow from the panels above them: secTop is 85 with the promotion and 15
        // without it, fourTop is 76 with the certificate panel and 15 without it.
        int secTop, fourTop;
    };
    // The titles for the kinds that have no 报备设计案. Types 32, 64 and 128 put that title first,
    // which pushes one of these three out.
    const QStringList plain{"我的订单", "我的字库", "关注合集"};
    const QList<Row> rows = {
        {2, 1, true, "未开通会员", "member_notOpen", "开通会员", "", true, false, false, plain, 85, 15},
        {4, 1, false, "会员有效期至2027-03-01", "member_hasOpen", "续费会员", "立即续费", false, true, false,
         plain, 15, 76},
        {8, 1, false, "会员有效期至2027-03-01", "member_hasOpen", "续费会员", "立即续费", false, false, false,
         plain, 15, 15},
        {16, 1, true, "星河设计有限公司", "avatarCompanyLogo", "企业级账号", "管理", true, false, true, plain,
         85, 15},
        {16, 4, false, "星河设计有限公司", "avatarCompanyLogo", "企业级账号", "", false, true, true, plain,
         15, 76},
        {32,
         1,
         true,
         "星河设计有限公司",
         "avatarCompanyLogo",
         "晴岚模式广告公司专属账号",
         "管理",
         true,
         false,
         true,
         {"报备设计案", "我的订单", "我的字库"},
         85,
         15},
        {64,
         1,
         false,
         "星河设计有限公司",
         "avatarCompanyLogo",
         "晴岚模式广告公司专属账号",
         "",
         true,
         false,
         true,
         {"报备设计案", "我的字库", "关注合集"},
         85,
         15},
        {128,
         2,
         false,
         "星河设计有限公司",
         "avatarCompanyLogo",
         "晴岚模式广告公司专属账号",
         "",
         true,
         false,
         true,
         {"报备设计案", "我的字库", "关注合集"},
         85,
         15},
    };
    // One page serves all rows, so what one kind shows must be taken back for the next: type 8
    // follows type 4 and has to hide the certificate panel again.
    ManageViewPage p;
    for (const Row& r : rows) {
        // Names the row in a failure message, since all rows share the same checks.
        SCOPED_TRACE(testing::Message() << "type " << r.type << "/" << r.secondary);
        // An empty address is written as well, so that the one from the row before does not
        // linger.
        d.setValue(KXDefaultsKey::vip_manage_url, r.manage ? "https://www.velvo.app/manage" : "");
        actAs(r.type, r.secondary);
        // Shown over whatever the page showed before.
        p.page->setUPDataWithDic(manageViewRecord());
        EXPECT_EQ(p.page->userTypeNameLabel()->text(), r.line);
        EXPECT_EQ(ManageView::imageNameOf(p.page->vipButton()), r.mark);
        EXPECT_EQ(p.page->vipButton()->toolTip(), r.tip);
        EXPECT_EQ(p.page->avatarImg()->toolTip(), r.tip);
        // isHidden() tells the widget's own state, whatever its parents do, so the check does not
        // depend on what is on screen.
        EXPECT_EQ(!p.page->companyManarBtn()->isHidden(), !r.manageTitle.isEmpty());
        // The title is compared only where the button shows; what a hidden button keeps as its
        // text does not matter.
        if (!r.manageTitle.isEmpty()) EXPECT_EQ(p.page->companyManarBtn()->title(), r.manageTitle);
        EXPECT_EQ(!p.page->openMemberBgview()->isHidden(), r.promotion);
        EXPECT_EQ(!p.page->thrBgview()->isHidden(), r.certificate);
        EXPECT_EQ(!p.page->companyBgView()->isHidden(), r.badge);
        EXPECT_EQ((QStringList{p.page->orderOrDesignBtn()->title(), p.page->myfontBtn()->title(),
                               p.page->focusBtn()->title()}),
                  r.buttons);
        EXPECT_EQ(p.page->secBgviewTop(), r.secTop);
        EXPECT_EQ(p.page->fourBgviewTop(), r.fourTop);
        // Ties the reported top to the real position. With secTop 85 the panel lies 70 below the
        // promotion's top edge; with 15 it takes the promotion's place.
        EXPECT_EQ(p.page->secBgview()->y(), p.page->openMemberBgview()->y() - 15 + r.secTop);
    }

    // The certificate row: personal members only; without an address it opens nothing.
    actAs(4, 1);
    // This user info has a collection address but none for the certificate, which is why the click
    // below must leave the browser list empty.
    KXUserCenterConfig::sharedKXUserCenterConfig().setUserinfo({{"my_collect", "https://www.velvo.app/c"}});
    p.page->checkMemberAuthorizationView();
    // Stops here if the row is not there, because first() on an empty list is not allowed.
    ASSERT_EQ(p.page->certificateRows().size(), 1);
    EXPECT_EQ(p.page->certificateRows().first()->titleLabel()->text(), "获取会员授权书");
    // 67 after this check, against the 76 that the table expects for type 4 straight after
    // setUPDataWithDic: building the row moves the services panel.
    EXPECT_EQ(p.page->fourBgviewTop(), 67);
    p.page->checkMemberAuthorizationView();
    EXPECT_EQ(p.page->certificateRows().size(), 1) << "rebuilt, not added";
    p.page->certificateRows().first()->arrowBtnClick();
    EXPECT_TRUE(browser.isEmpty());
    // A change to type 8 must remove the row itself, not just hide its panel, and let the services
    // panel move back up to 15.
    actAs(8, 1);
    p.page->checkMemberAuthorizationView();
    EXPECT_TRUE(p.page->thrBgview()->isHidden());
    EXPECT_TRUE(p.page->certificateRows().isEmpty());
    EXPECT_EQ(p.page->fourBgviewTop(), 15);
}

TEST_F(PersonalCenterTest, ManageViewCutsTheCompanyNameAndSizesTheBadge) {
    manageViewSignedOut();
    actAs(16, 1);
    // Widths are measured with the fonts at run time, so the expected numbers hold whatever font
    // the machine supplies.
    const QFontMetricsF line(systemFontOfSize(12)), badge(systemFontOfSize(10));
    struct Row {
        QString company, shown;
    };
    // Up to 12 characters stay whole; from 13 on, the first 11 are kept and three dots added. The
    // third name has 13 characters that take two QChar units each, so it checks that characters
    // are counted, not units, and that no pair is split.
    const QList<Row> rows = {
        {"一二三四五六七八九十甲乙", "一二三四五六七八九十甲乙"},     // 12: whole
        {"一二三四五六七八九十甲乙丙", "一二三四五六七八九十甲..."},  // 13: cut
        {QString::fromUcs4(U"𠀀𠀁𠀂𠀃𠀄𠀅𠀆𠀇𠀈𠀉𠀊𠀋𠀌"),
         QString::fromUcs4(U"𠀀𠀁𠀂𠀃𠀄𠀅𠀆𠀇𠀈𠀉𠀊") + "..."},
        {"星河", "星河"},
    };
    ManageViewPage p;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.company.toStdString());
        UserDefaults::standard().setValue(KXDefaultsKey::vip_company, r.company);
        p.page->setUPDataWithDic(manageViewRecord());
        EXPECT_EQ(p.page->userTypeNameLabel()->text(), r.shown);
        // The text width is rounded up and capped: 100.2 gives 101, while 160 gives 145.
        EXPECT_EQ(p.page->userTypeNameLabelWidth(),
                  std::min(145, int(std::ceil(line.horizontalAdvance(r.shown)))));
        // The badge shows the whole name.
        EXPECT_EQ(p.page->companyBgView()->nameLabel()->text(), r.company);
    }
    // The badge follows the name below 230 and keeps its width from there on.
    UserDefaults::standard().setValue(KXDefaultsKey::vip_company, "星河");
    // Brings the badge to a known small width first; the check at 230 or more needs an earlier
    // width to compare with.
    p.page->setUPDataWithDic(manageViewRecord());
    const int small = p.page->companyBgView()->badgeWidth();
    // The badge is the rounded-up text width plus 68, so a name 20.3 wide would give 21 + 68 = 89.
    EXPECT_EQ(small, int(std::ceil(badge.horizontalAdvance("星河"))) + 68);
    // Grown one character at a time until the text reaches 162, as 162 + 68 = 230. This is the
    // shortest such name, so taking one character off lands just below the limit.
    QString wide = "星河";
    while (std::ceil(badge.horizontalAdvance(wide)) + 68 < 230) wide += "设";
    UserDefaults::standard().setValue(KXDefaultsKey::vip_company, wide);
    p.page->setUPDataWithDic(manageViewRecord());
    EXPECT_EQ(p.page->companyBgView()->badgeWidth(), small) << "at 230 or more the width stays";
    EXPECT_EQ(p.page->companyBgView()->width(), small);
    // The other side of the limit: one character less and the width follows the name again, so the
    // badge is not stuck at its small size.
    wide.chop(1);
    UserDefaults::standard().setValue(KXDefaultsKey::vip_company, wide);
    p.page->setUPDataWithDic(manageViewRecord());
    EXPECT_EQ(p.page->companyBgView()->badgeWidth(), int(std::ceil(badge.horizontalAdvance(wide))) + 68);
    EXPECT_LT(p.page->companyBgView()->badgeWidth(), 230);
}

TEST_F(PersonalCenterTest, ManageViewLoadsFromTheServiceAndFollowsTheBindNotice) {
    auto& center = KXNotificationCenter::defaultCenter();
    // The notification centre is shared, so other observers may be registered already; the checks
    // compare with this count and not with zero.
    const int before = center.observerCount("homeOlduserBindPhone");
    UserDefaults::standard().setValue(KXDefaultsKey::my_orderClick, "1");
    // Answers are scripted before the page exists, because the page sends its requests without any
    // further call from the test.
    standin->scriptAnswer("getUnpaid", {.data = QVariantMap{{"num", 9999}}});
    // Covers both sides of the short form and both number types: 9999, given as a string, stays as
    // it is, 10000 becomes 1.0W, and 12345 becomes 1.2W with one decimal.
    standin->scriptAnswer(
        "getUserData",
        {.data = QVariantMap{
             {"collection_num", 12345}, {"praise_num", "9999"}, {"dowload_num", 10000}, {"group_num", 2}}});
    {
        ManageViewPage p;
        // Only the first count needs a wait; the other three come in the same answer.
        ASSERT_TRUE(waitUntil([&] { return p.page->collectedNum()->text() == "1.2W"; }));
        EXPECT_EQ(p.page->praiseNum()->text(), "9999");
        EXPECT_EQ(p.page->useDNum()->text(), "1.0W");
        EXPECT_EQ(p.page->groupsNum()->text(), "2");
        ASSERT_TRUE(waitUntil([&] { return p.page->collections()->collectionArray().size() == 2; }));
        EXPECT_EQ(p.page->collections()->collectionNumLabel()->text(), "发布了2个收藏");
        // The login record must be in before the notices are posted below, or a late answer could
        // replace the record they bring.
        ASSERT_TRUE(waitUntil([&] { return !p.page->dic().isEmpty(); }));
        ASSERT_TRUE(waitUntil([&] { return p.page->orderNumLabel()->isVisible(); }));
        // The label shows but carries no text, although the scripted num is 9999.
        EXPECT_EQ(p.page->orderNumLabel()->text(), "");
        EXPECT_EQ(center.observerCount("homeOlduserBindPhone"), before + 1);

        // The bind notice shows its record; one without a record clears the kept one.
        actAs(2, 1);
        QVariantMap noPhone = manageViewRecord();
        noPhone.remove("telephone");
        // The checks follow without a wait, so the page must handle the notice within post()
        // itself.
        center.post("homeOlduserBindPhone", nullptr, noPhone);
        EXPECT_EQ(p.page->dic(), noPhone);
        EXPECT_TRUE(UserDefaults::standard().string(KXDefaultsKey::telephone).isEmpty());
        // Without a telephone the services list has five rows; the cached record further down has
        // one and gives four.
        EXPECT_EQ(p.page->fourBgView()->rows().size(), 5);
        EXPECT_EQ(p.page->fourBgViewHeight(), 230);
        center.post("homeOlduserBindPhone");
        EXPECT_TRUE(p.page->dic().isEmpty());
        EXPECT_EQ(p.page->fourBgView()->rows().size(), 5);
        EXPECT_EQ(center.observerCount("homeOlduserBindPhone"), before + 1) << "registered once";

        // An empty published list invites to publish.
        p.page->publishCollectionDataWithOriginData({});
        EXPECT_TRUE(p.page->collections()->collectionScorllView()->isHidden());
        EXPECT_TRUE(p.page->collections()->moreBtn()->isHidden());
        EXPECT_FALSE(p.page->collections()->pushCollectionLabel()->isHidden());
    }
    // The page died with the block above and must have unregistered itself, or the centre would go
    // on calling a deleted object.
    EXPECT_EQ(center.observerCount("homeOlduserBindPhone"), before);

    // A refused or failed login shows the cached user record itself.
    const QVariantMap cached{{"telephone", "13800000000"}, {"user_expire", "2026-01-01"}};
    // Two ways to fail, an answer with an error code and a reset, must end the same way.
    for (const StandinReply& reply : {StandinReply::error(1001, "失败"), StandinReply::reset()}) {
        // Set anew in each round and before the page is built, so the second round does not rest
        // on what the first left behind.
        KXUserCenterConfig::sharedKXUserCenterConfig().setUserinfo(cached);
        standin->scriptAnswer("login", reply);
        ManageViewPage p;
        ASSERT_TRUE(waitUntil([&] { return p.page->dic() == cached; }));
        EXPECT_EQ(p.page->fourBgView()->rows().size(), 4);
    }
}

TEST_F(PersonalCenterTest, ManageViewActionsFollowTheTitles) {
    manageViewSignedOut();
    auto& d = UserDefaults::standard();
    d.setValue(KXDefaultsKey::vqk_auth, "https://www.velvo.app/auth");
    d.setValue(KXDefaultsKey::vip_manage_url, "https://www.velvo.app/manage");
    d.setValue(KXDefaultsKey::my_orderClick, "");
    ManageViewPage p;
    // For type 32 the three buttons read 报备设计案, 我的订单 and 我的字库, so myfontBtn opens the orders and
    // focusBtn the fonts. An action goes with the title, not with the button's name.
    actAs(32, 1);
    p.page->setUPDataWithDic(manageViewRecord());

    // 报备设计案 opens the authorisations page; 我的订单 the orders; 我的字库 posts My fonts.
    p.page->orderOrDesignBtn()->click();
    EXPECT_EQ(browser, QStringList{"https://www.velvo.app/auth"});
    p.page->myfontBtn()->click();
    // The whole list is compared, which also proves that the first click posted nothing.
    EXPECT_EQ(posts, QStringList{"buyCartsGoToOrder"});
    // The order page opens some time after the notice is posted, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return browser.size() == 2; }));
    EXPECT_EQ(browser.last(), "https://www.velvo.app/order");
    p.page->focusBtn()->click();
    EXPECT_EQ(posts.last(), "myPersonalViewToMyFonts");
    p.page->companyManarBtn()->click();  // 管理
    EXPECT_EQ(browser.last(), "https://www.velvo.app/manage");
    p.page->vipButton()->click();  // company: the card over the host
    // The card is looked for among the host's children, not the page's.
    EXPECT_NE(qobject_cast<KXVipAlertView*>(KXMembershipOpeners::topmostChild(&p.host)), nullptr);
    EXPECT_TRUE(purchaseWindows().isEmpty());

    // The same buttons under type 4: focusBtn now reads 关注合集 and myfontBtn 我的字库, so both must lead
    // elsewhere than before.
    actAs(4, 1);
    p.page->setUPDataWithDic(manageViewRecord());
    p.page->focusBtn()->click();  // 关注合集
    EXPECT_EQ(posts.last(), "myfocuslViewToMyfocus");
    p.page->myfontBtn()->click();
    EXPECT_EQ(posts.last(), "myPersonalViewToMyFonts");
    p.page->companyManarBtn()->click();  // 立即续费
    QStringList purchases = takePurchaseWindows();
    p.page->vipButton()->click();
    purchases += takePurchaseWindows();
    // For type 4 the renew button and the membership mark both lead to the buying page; the two
    // clicks together must give exactly two windows.
    EXPECT_EQ(purchases, QStringList({buyPage, buyPage}));

    p.page->logOutBtnClick();
    // Logging out first raises a card over the host; the home message is checked after its confirm
    // button is clicked and must have come once. If another widget is on top, the cast gives null
    // and the test stops.
    auto* alert = qobject_cast<KXBaseAlertChooseView*>(KXMembershipOpeners::topmostChild(&p.host));
    ASSERT_NE(alert, nullptr);
    alert->sureBtnClick();
    ASSERT_EQ(home.size(), 1);
    EXPECT_EQ(home.first(), QVariantMap({{"loginOut", QVariantMap{{"logint", "YES"}}}}));
}

TEST_F(PersonalCenterTest, ManageViewHover) {
    manageViewSignedOut();
    UserDefaults::standard().setValue(KXDefaultsKey::vip_manage_url, "https://www.velvo.app/manage");
    ManageViewPage p;
    actAs(16, 1);
    p.page->setUPDataWithDic(manageViewRecord());
    // The pointer is used again after the next setUPDataWithDic, so the page must restyle this
    // button and not replace it.
    KXOutlineButton* manage = p.page->companyManarBtn();
    // The hover handlers are called directly, so the test does not depend on where the real
    // pointer is.
    manage->mouseEntered();
    EXPECT_EQ(manage->borderColor(), QColor(255, 209, 151));
    EXPECT_EQ(manage->titleColor(), QColor(255, 209, 151));
    manage->mouseExited();
    EXPECT_EQ(manage->borderColor(), QColor(167, 142, 118));
    EXPECT_EQ(manage->titleColor(), QColor(167, 142, 118));

    p.page->editBtn()->mouseEntered();
    // The button's checked state serves as its hover state, with alternateName naming the picture
    // for it.
    EXPECT_TRUE(p.page->editBtn()->isChecked()) << "the hover picture";
    EXPECT_EQ(p.page->editBtn()->property("alternateName").toString(), "personeditEvipH");
    p.page->editBtn()->mouseExited();
    EXPECT_FALSE(p.page->editBtn()->isChecked());

    // Under type 4 hovering changes the fill instead of the border: solid white, then back to
    // white at 217 of 255, about 85 percent.
    actAs(4, 1);
    p.page->setUPDataWithDic(manageViewRecord());
    manage->mouseEntered();
    EXPECT_EQ(manage->normalBgColor(), QColor(Qt::white));
    manage->mouseExited();
    EXPECT_EQ(manage->normalBgColor(), QColor(255, 255, 255, 217));

    // Entering on one panel and leaving on the other act on the same opacity effect, so the
    // promotion dims to 0.9 and recovers whichever of the two reports the hover.
    p.page->KXBaseviewmouseEntered(nullptr, p.page->secBgview());
    EXPECT_DOUBLE_EQ(p.page->promotionOpacity()->opacity(), 0.9);
    p.page->KXBaseviewmouseExited(nullptr, p.page->openMemberBgview());
    EXPECT_DOUBLE_EQ(p.page->promotionOpacity()->opacity(), 1.0);
}

TEST_F(PersonalCenterTest, ManageViewScreenshots) {
    manageViewSignedOut();
    auto& d = UserDefaults::standard();
    d.setValue(KXDefaultsKey::vip_company, "星河设计有限公司");
    d.setValue(KXDefaultsKey::vip_manage_url, "https://www.velvo.app/manage");
    KXUserCenterConfig::sharedKXUserCenterConfig().setUserName("墨白");
    // The entries differ in is_publish, and two of them lack fonts and visits, so the list is also
    // drawn from incomplete records.
    const QVariantList published{QVariantMap{{"id", 601},
                                             {"collect_name", "我的标题字"},
                                             {"is_publish", 2},
                                             {"fonts", QVariantList{1, 2}},
                                             {"visits", 42}},
                                 QVariantMap{{"id", 602}, {"collect_name", "草稿"}, {"is_publish", 0}},
                                 QVariantMap{{"id", 603}, {"collect_name", "海报"}, {"is_publish", 1}}};
    // One personal and one company kind, each in both looks, with a new page every time so that
    // nothing carries over.
    for (quint32 type : {4u, 32u}) {
        for (bool day : {true, false}) {
            KXThemeManager::themeManager().setIsNight(day);  // true: the day look
            actAs(type, 1);
            ManageViewPage p;
            p.page->setUPDataWithDic(manageViewRecord());
            p.page->checkMemberAuthorizationView();
            // Type 4 gets the filled list and type 32 an empty one, so the pictures cover both
            // states.
            p.page->publishCollectionDataWithOriginData(type == 4 ? published : QVariantList{});
            // Lets pending layout and paint events run before the pictures are taken.
            QCoreApplication::processEvents();
            // Gives names such as manage-view-4-day; the window picture adds its own ending, so
            // the two do not overwrite each other.
            const QString name = QStringLiteral("manage-view-%1-%2").arg(type).arg(day ? "day" : "night");
            // The page as the window shows it, and its whole scrolling content.
            const QImage window = testing_support::screenshot(p.page, name + "-window");
            ASSERT_FALSE(window.isNull());
            EXPECT_TRUE(pixelIs(window, {200, 4}, QColor(246, 246, 250)));  // the title bar's ground
            const QImage shot = testing_support::screenshot(p.page->content(), name);
            ASSERT_FALSE(shot.isNull());
            QWidget* content = p.page->content();
            // The second picture is of the content widget, so points inside a panel are turned
            // into content coordinates: offset (10, 80) in a panel at (20, 300) becomes (30, 380).
            auto at = [content](QWidget* view, int dx, int dy) {
                return view->mapTo(content, QPoint(dx, dy));
            };
            // The expected colours are the same for day and night; only the user kind changes what
            // is checked.
            EXPECT_TRUE(pixelIs(shot, {4, 300}, QColor(246, 246, 250)));               // ground
            EXPECT_TRUE(pixelIs(shot, at(p.page->fourBgView(), 200, 20), Qt::white));  // services
            EXPECT_TRUE(pixelIs(shot, at(p.page->secBgview(), 10, 80), Qt::white));    // membership panel
            // Each kind is probed only on panels it shows: the certificate panel for type 4, the
            // badge and the promotion for type 32.
            if (type == 4) {
                EXPECT_TRUE(pixelIs(shot, at(p.page->logoutBtn(), 10, 20), QColor(238, 84, 84)));
                EXPECT_TRUE(pixelIs(shot, at(p.page->thrBgview(), 200, 10), Qt::white));
            } else {
                EXPECT_TRUE(pixelIs(shot, at(p.page->logoutBtn(), 10, 20), QColor(58, 55, 51), 20));
                // The badge's gradient, dark from end to end.
                EXPECT_TRUE(pixelIs(shot, at(p.page->companyBgView(), 6, 9), QColor(58, 55, 51), 20));
                EXPECT_TRUE(
                    pixelIs(shot, at(p.page->openMemberBgview(), 100, 55), QColor(255, 205, 140), 40));
            }
        }
    }
    // The theme manager is shared by the whole program, so the day look is put back for whatever
    // runs next.
    KXThemeManager::themeManager().setIsNight(true);
}

}  // namespace
