// The membership card by the type passed and the signed-in user's type, its
// rule text, and the opener that never stacks two cards.

#include "Home/Membership/KXMembershipOpeners.h"
#include "Home/Membership/KXVipAlertView.h"
#include "Platform/Defaults/UserDefaults.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "support/TestScreenshot.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QLabel>

namespace {

// Fills a fresh card for each row of a table and compares picture, title, subtitle, colour and
// positions with that row. The two names go into the defaults first, because the title expected of
// a company or team card is the stored name. After the table come two cards for the edge cases: a
// type that fills nothing, and an empty rule text.
TEST(VipAlertView, EachTypePicksItsDesign) {
    auto& d = UserDefaults::standard();
    d.setValue(KXDefaultsKey::vip_company, "星河设计有限公司");
    d.setValue(KXDefaultsKey::member_company, "远山团队");
    struct Row {
        quint32 passed, signedIn;
        // An empty string is not the same as "-": the label must then be shown, with no text in
        // it.
        QString picture, title, subTitle;  // "-" hidden
        QColor info;
        int titleTop, infoTop;
    };
    // The design follows the passed type: 4 passed while 16 is signed in gives the personal card.
    // The signed-in type changes only the subtitle, as the three rows passing 16 show with 16, 64
    // and 4 signed in.
    const QList<Row> rows = {
        {16, 16, "adMemberInfoBg", "星河设计有限公司", "— 企业级账号 —", {255, 214, 188}, 110, 185},
        {32, 16, "adMemberInfoBg", "星河设计有限公司", "— 企业级账号 —", {255, 214, 188}, 110, 185},
        {16,
         64,
         "adMemberInfoBg",
         "星河设计有限公司",
         "— 晴岚模式广告公司专属账号 —",
         {255, 214, 188},
         110,
         185},
        {16, 4, "adMemberInfoBg", "星河设计有限公司", "", {255, 214, 188}, 110, 185},  // the line as it was
        {8, 8, "personalMemberInfoBg", "-", "-", {135, 77, 0}, 110, 140},
        {4, 16, "personalMemberInfoBg", "-", "-", {135, 77, 0}, 110, 140},
        {256, 256, "teamMemberInfoBg", "远山团队", "-", {143, 57, 10}, 135, 160},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.passed << " as " << r.signedIn);
        // Set before the card is filled, since the subtitle depends on it. The config is shared,
        // so the last row's 256 stays in force after the loop.
        KXUserCenterConfig::sharedKXUserCenterConfig().setUserType(r.signedIn);
        QWidget host;
        host.resize(366, 860);
        auto* card = new KXVipAlertView(&host);
        card->showViewWithUserType(r.passed, "规则");
        EXPECT_EQ(card->bgImageName(), r.picture);
        // The host is never shown, so isVisible() would be false for every label; isHidden() tells
        // whether the label itself was hidden.
        EXPECT_EQ(card->titleLabel()->isHidden(), r.title == "-");
        if (r.title != "-") EXPECT_EQ(card->titleLabel()->text(), r.title);
        EXPECT_EQ(card->subTitleLabel()->isHidden(), r.subTitle == "-");
        if (r.subTitle != "-") EXPECT_EQ(card->subTitleLabel()->text(), r.subTitle);
        EXPECT_EQ(card->infoColor(), r.info);
        EXPECT_EQ(card->titleLabelTop(), r.titleTop);
        EXPECT_EQ(card->infoTextTop(), r.infoTop);
        EXPECT_TRUE(card->infoIsAttributed());
    }

    // No membership fills nothing; an empty rule text is set plain and empty.
    QWidget host;
    auto* none = new KXVipAlertView(&host);
    const QString before = none->bgImageName();
    none->showViewWithUserType(2, "规则");
    EXPECT_EQ(none->bgImageName(), before);
    EXPECT_TRUE(none->infoPlainText().isEmpty());
    auto* empty = new KXVipAlertView(&host);
    // Type 4 does fill a card, as the table shows, so the plain, empty text here comes from the
    // rule text and not from a skipped type.
    empty->showViewWithUserType(4, "");
    EXPECT_FALSE(empty->infoIsAttributed());
    EXPECT_EQ(empty->infoText()->text(), "");
}

TEST(VipAlertView, RuleTextLineBreaksAndOneCardAtATime) {
    // The doubled backslashes stand for typed characters, not line breaks. Only the double
    // sequence turns into real breaks here; real breaks pass unchanged, and a single typed \r\n
    // stays as typed.
    EXPECT_EQ(KXVipAlertView::unescapedRuleText("一\\r\\n\\r\\n二"), "一\r\n\r\n二");
    EXPECT_EQ(KXVipAlertView::unescapedRuleText("一\r\n二"), "一\r\n二");
    EXPECT_EQ(KXVipAlertView::unescapedRuleText("一\\r\\n二"), "一\\r\\n二");

    KXUserCenterConfig::sharedKXUserCenterConfig().setUserType(128);
    QWidget page;
    page.resize(366, 860);
    // The cover is translucent, so the pixel checked below depends on a white page: 255 × 0.4 =
    // 102.
    page.setAutoFillBackground(true);
    page.setPalette(QPalette(Qt::white));
    page.show();
    KXVipAlertView* card =
        KXMembershipOpeners::showVipCard(&page, 128, "团队会员可共享会员字体\\r\\n\\r\\n成员数以购买为准");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(KXMembershipOpeners::showVipCard(&page, 128, "x"), nullptr);
    EXPECT_EQ(page.findChildren<KXVipAlertView*>().size(), 1);
    // The typed double break becomes two real ones, and each ends up as one <br>.
    EXPECT_EQ(card->infoText()->text().count("<br>"), 2);

    for (bool day : {true, false}) {
        KXThemeManager::themeManager().setIsNight(day);  // true: the day look
        const QImage shot =
            testing_support::screenshot(&page, day ? "vip-card-team-day" : "vip-card-team-night");
        ASSERT_FALSE(shot.isNull());
        EXPECT_TRUE(pixelIs(shot, {4, 4}, QColor(102, 102, 102)));  // the cover: black at 60 % over white
        const QPoint inCard = card->card()->geometry().topLeft() + QPoint(60, 300);
        const QColor drawn = shot.pixelColor(inCard);
        EXPECT_GT(drawn.red(), 200) << "the team card is light orange";
    }
    // The loop ends in the night look; the theme manager is shared, so the day look is set again.
    KXThemeManager::themeManager().setIsNight(true);
    card->cancelBtnClick();
    QCoreApplication::processEvents();
    EXPECT_TRUE(page.findChildren<KXVipAlertView*>().isEmpty());
}

}  // namespace
