// The personal centre's rules as tables: counts, widths, the badges, cards and
// panel by user type, the action grid, the trial banner and the version check.

#include "Home/PersonalCenter/KXPersonalAboutUS.h"
#include "Home/PersonalCenter/KXPersonalCenterMyView.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Keychain/Keychain.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "UserCenter/KXUserCenterConfig.h"

#include <gtest/gtest.h>

#include <QHash>

namespace {

using View = KXPersonalCenterMyView;

TEST(PersonalCenterRules, CountsAndWidths) {
    // Counts below 10000 are shown as they are; from 10000 up they are given in units of ten
    // thousand with one decimal, so 12345 is 1.2345 units and reads "1.2W". The value is a
    // QVariant, so a count held as text, like "12", must give the same kind of result as a number.
    const QList<QPair<QVariant, QString>> counts = {{9999, "9999"},  {10000, "1.0W"},       {12345, "1.2W"},
                                                    {15000, "1.5W"}, {QString("12"), "12"}, {0, "0"}};
    for (const auto& [value, text] : counts)
        EXPECT_EQ(View::transfromNumStr(value), text) << value.toString().toStdString();

    // Up to 146 the name keeps its width; wider names get 130.
    EXPECT_EQ(View::nickNameWidthFor(146), 146);
    // A fraction counts as the next whole number: 145.2 gives 146 and still fits, while 146.4 is
    // already over the limit and gives 130.
    EXPECT_EQ(View::nickNameWidthFor(145.2), 146);
    EXPECT_EQ(View::nickNameWidthFor(146.4), 130);
    EXPECT_EQ(View::nickNameWidthFor(147), 130);
    // 130 is the width for names that are too wide, not a cap on all names: 131 fits under 146, so
    // it stays 131.
    EXPECT_EQ(View::nickNameWidthFor(131), 131);
    // The company name has a plain ceiling instead: 249.5 comes out as 250, and 400 is held at
    // 250.
    EXPECT_EQ(View::companyNameWidthFor(249.5), 250);
    EXPECT_EQ(View::companyNameWidthFor(400), 250);
}

TEST(PersonalCenterRules, BadgesCardsAndPanelFollowTheUserType) {
    using C = View::Card;
    using P = View::Panel;
    // One user and the look expected for it. left and right count only where panel is None; in the
    // other rows they are fillers that the loop doesn't compare.
    struct Row {
        quint32 type, secondary;
        bool manageUrl;
        QString kind, sign1, tip1, sign2;
        C left, right;
        P panel;
        bool ring;
    };
    // The secondary type can decide the cards: 16 with 4 gets the same pair as 8 alone, and 32
    // with 128 the same pair as 128 alone. It can decide the panel too: 256 as the secondary of 64
    // brings the Company panel, but as the main type the Member panel.
    const QList<Row> rows = {
        {2, 4, false, "", "member_notOpen", "开通会员", "", C::OpenPersonal, C::OpenTeam, P::None, false},
        {16, 4, true, "companyMainType", "companySighType", "企业级账号", "personalMemberSighType",
         C::RenewPersonal, C::UpgradeTeam, P::None, true},
        {32, 128, false, "companyMemberType", "companySighType", "晴岚模式广告公司专属账号",
         "teamMemberSignType", C::RenewTeam, C::Seats, P::None, true},
        {64, 256, false, "companyMemberType", "companySighType", "晴岚模式广告公司专属账号",
         "teamMemberSignType", C::OpenPersonal, C::OpenTeam, P::Company, true},
        {16, 0, false, "companyMemberType", "companySighType", "企业级账号", "member_notOpen",
         C::OpenPersonal, C::OpenTeam, P::None, true},
        {8, 0, false, "", "personalMemberSighType", "个人会员", "", C::RenewPersonal, C::UpgradeTeam, P::None,
         true},
        {128, 0, false, "teamMainType", "teamMemberSignType", "团队会员", "", C::RenewTeam, C::Seats, P::None,
         true},
        {256, 0, false, "teamMemberType", "teamMemberSignType", "团队会员", "", C::OpenPersonal, C::OpenTeam,
         P::Member, true},
        {1, 0, false, "", "", "", "", C::OpenPersonal, C::OpenTeam, P::None, true},
    };
    for (const Row& r : rows) {
        // EXPECT failures don't stop the loop, so the trace names the row that each one belongs
        // to.
        SCOPED_TRACE(testing::Message() << "type " << r.type << " secondary " << r.secondary);
        const View::Look look = View::lookFor(r.type, r.secondary, r.manageUrl);
        EXPECT_EQ(look.kindBadge, r.kind);
        EXPECT_EQ(look.sign1, r.sign1);
        EXPECT_EQ(look.sign1Tip, r.tip1);
        EXPECT_EQ(look.sign2, r.sign2);
        EXPECT_EQ(look.panel, r.panel);
        EXPECT_EQ(look.ring, r.ring);
        if (r.panel == P::None) {
            EXPECT_EQ(look.left, r.left);
            EXPECT_EQ(look.right, r.right);
        }
    }

    // firstLen is the number of characters before the line break, which is 7 for this title and 6
    // for the seats title below. A card without a second line to style, such as OpenPersonal,
    // reports 0.
    const View::CardText renew = View::cardText(C::RenewTeam, "2027-03-01", "5");
    EXPECT_EQ(renew.text, "续费团队版会员\n2027-03-01到期");
    EXPECT_EQ(renew.firstLen, 7);
    EXPECT_EQ(renew.colour, QColor(255, 202, 147));
    const View::CardText seats = View::cardText(C::Seats, "", "5");
    EXPECT_EQ(seats.text, "升级团队人数\n已购人数5人");
    EXPECT_EQ(seats.firstLen, 6);
    EXPECT_EQ(View::cardText(C::OpenPersonal, "", "").firstLen, 0);
    // The length splits the text into two sizes: the first 7 characters get 12px, the line break
    // becomes a br element, and the rest gets 10px. A length that doesn't match the title would
    // move the split into the wrong line.
    const QString styled = View::getMemberIndateAttributedString("续费个人版会员\n2027到期", 7);
    EXPECT_TRUE(styled.contains(
        "font-size:12px;\">续费个人版会员</span><br><span style=\"font-size:10px;\">2027到期"));
}

TEST(PersonalCenterRules, GridTitlesFollowEitherTypeAndEachClickItsTitle) {
    const QStringList advertTitles{"报备设计案", "获取授权书", "团队管理",
                                   "我的订单",   "开具发票",   "我的字库"};
    const QStringList standardTitles{"获取授权书", "我的订单", "开具发票",
                                     "团队管理",   "我的字库", "关注合集"};
    // Titles are gathered in grid order, so the comparisons below check the position of each
    // button as well as its presence.
    auto titles = [](quint32 t, quint32 s) {
        QStringList out;
        for (const auto& item : View::gridItems(t, s)) out << item.title;
        return out;
    };
    // The advert grid needs only one of the two types to ask for it: here the secondary 32 does,
    // in the next line the main type 64.
    EXPECT_EQ(titles(16, 32), advertTitles);
    EXPECT_EQ(titles(64, 0), advertTitles);
    EXPECT_EQ(titles(4, 0), standardTitles);
    // The team button sits at index 2 in the advert grid and at index 3 in the standard one. Its
    // picture is the active one when the secondary type is 128, and the "No" one when neither type
    // is a team type.
    EXPECT_EQ(View::gridItems(32, 128).at(2).image, "teamManage");
    EXPECT_EQ(View::gridItems(32, 0).at(2).image, "teamManageNo");
    EXPECT_EQ(View::gridItems(4, 128).at(3).image, "teamManage");
    EXPECT_EQ(View::gridItems(2, 0).at(3).image, "teamManageNo");

    // Whatever the types, a button does what its title says.
    using A = View::GridAction;
    // Keyed by title because the same title has different positions in the two grids. QHash::value
    // returns a default action for a title it doesn't hold, so a new button needs its entry here
    // too.
    const QHash<QString, A> actionOf{{"报备设计案", A::OpenAuthorisationPage},
                                     {"获取授权书", A::ObtainAuthorization},
                                     {"团队管理", A::TeamManagement},
                                     {"我的订单", A::MyOrder},
                                     {"开具发票", A::Invoice},
                                     {"我的字库", A::MyFonts},
                                     {"关注合集", A::MyFocus}};
    for (const auto& [t, s] :
         {std::pair<quint32, quint32>{16, 32}, {16, 4}, {32, 0}, {64, 128}, {4, 0}, {2, 128}})
        for (const auto& item : View::gridItems(t, s))
            EXPECT_EQ(item.action, actionOf.value(item.title))
                << t << "/" << s << " " << item.title.toStdString();
}

TEST(PersonalCenterRules, TheTrialBannerIsDueOnlyWhenEveryConditionHolds) {
    auto& user = KXUserCenterConfig::sharedKXUserCenterConfig();
    struct Row {
        bool signedIn;
        quint32 type;
        int trialType, day;
        bool due;
    };
    // The first row is due, and the next four each change one value of it: trial types 5 and 9,
    // day 0 and user type 16 each hold the banner back. Trial types 0, 1 and 2 all let it show.
    const QList<Row> rows = {{true, 4, 1, 3, true},   {true, 4, 5, 3, false},  {true, 4, 9, 3, false},
                             {true, 4, 1, 0, false},  {true, 16, 1, 3, false}, {false, 2, 1, 3, false},
                             {true, 256, 0, 7, true}, {true, 1, 2, 1, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "type " << r.type << " trial " << r.trialType << " day " << r.day);
        // Being signed in is expressed by the token in the keychain alone. The keychain, the
        // defaults and the user object are shared by the whole process, so each row sets all of
        // its inputs again.
        if (r.signedIn)
            Keychain::shared().setValue(KXKeychainItem::token, QStringLiteral("token-1"));
        else
            Keychain::shared().remove(KXKeychainItem::token);
        user.setUserType(r.type);
        user.setUserTrialActivityInfo({{"new_user", QVariantMap{{"day", r.day}}}});
        UserDefaults::standard().setValue(KXDefaultsKey::trial_type, r.trialType);
        // Cleared first, so that a true read back after the call can only have been stored by the
        // call itself. That is why the flag is checked after the result.
        user.setIsShowReceiveMember(false);
        EXPECT_EQ(View::isShowReciveMemberView(), r.due);
        EXPECT_EQ(user.isShowReceiveMember(), r.due);
    }
    // The last row leaves a signed-in user for whom the banner was due, so emptying the trial
    // information is the only change that can turn the answer to false.
    user.setUserTrialActivityInfo({});
    EXPECT_FALSE(View::isShowReciveMemberView());
}

TEST(PersonalCenterRules, AboutComparesVersionsWithoutBeta) {
    struct Row {
        const char *service, *local;
        bool newer;
    };
    // The beta suffix is ignored on either side, so 3.2.0_beta and 3.2.0 are equal and neither is
    // newer. Parts compare as numbers: 1.10 is newer than 1.9 because 10 is above 9, although
    // plain text order would put it first.
    const Row rows[] = {{"3.2.0_beta", "3.2.0", false}, {"3.2.0", "3.2.0_beta", false},
                        {"3.2.1", "3.2.0_beta", true},  {"3.2.1_beta", "3.2.0", true},
                        {"1.10", "1.9", true},          {"1.9", "1.10", false}};
    for (const Row& r : rows)
        EXPECT_EQ(KXPersonalAboutUS::isServiceVersionNewer(r.service, r.local), r.newer)
            << r.service << " " << r.local;
}

}  // namespace
