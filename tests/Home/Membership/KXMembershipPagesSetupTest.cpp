// install(): the pages it registers and the gate's pages it puts in place.

#include "Home/HomeWindow/KXHomePageRegistry.h"
#include "Home/Membership/KXMembershipAgreementView.h"
#include "Home/Membership/KXMembershipGatePages.h"
#include "Home/Membership/KXMembershipPagesSetup.h"
#include "Home/Membership/KXVipAlertView.h"
#include "Home/PersonalCenter/KXOpenTeamAndPersonalMemberAlert.h"
#include "Login/KXNoPassAlertView.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

namespace {

// Calls install() and then uses what it put in place: the page registry must know four pages and
// build the card, and the current gate must be the membership one. The gate is then driven through
// a join offer and a refusal, with topmostDialog() checked along the way.
TEST(MembershipPagesSetup, RegistersThePagesAndInstallsTheGatePages) {
    KXMembershipPagesSetup::install();
    namespace Id = KXHomePageIdentifier;
    for (const QString& id : {Id::personalCenter, Id::feedback, Id::vipCard, Id::agreement})
        EXPECT_TRUE(KXHomePageRegistry::hasPage(id)) << id.toStdString();
    ASSERT_NE(dynamic_cast<KXMembershipGatePages*>(KXMemberGatePages::current().get()), nullptr);

    QWidget parent;
    // The parent is handed over with the page's data; userType 8 must select the personal member
    // background checked below.
    QWidget* card = KXHomePageRegistry::createPage(
        Id::vipCard, {.parent = &parent, .info = {{"userType", 8}, {"content", "规则"}}});
    ASSERT_NE(qobject_cast<KXVipAlertView*>(card), nullptr);
    EXPECT_EQ(static_cast<KXVipAlertView*>(card)->bgImageName(), "personalMemberInfoBg");

    // Without a main window the gate's dialogs go over the key window's content.
    QWidget window;
    window.resize(366, 860);
    window.show();
    QApplication::setActiveWindow(&window);
    auto gate = KXMemberGatePages::current();
    EXPECT_EQ(gate->topmostDialog(), KXMemberGatePages::Dialog::None);
    int joins = 0;
    // The callback counts the joins; it must not run before the offer's first button is clicked.
    gate->showJoinOffer([&] { ++joins; });
    EXPECT_EQ(gate->topmostDialog(), KXMemberGatePages::Dialog::JoinOffer);
    auto* offer = window.findChild<KXOpenTeamAndPersonalMemberAlert*>();
    ASSERT_NE(offer, nullptr);
    offer->btn1Click();
    // Checked with no event loop in between, so the click has to run the callback directly.
    EXPECT_EQ(joins, 1);
    QCoreApplication::processEvents();
    gate->showRefusal("活动已结束");
    auto* refusal = window.findChild<KXNoPassAlertView*>();
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(refusal->titleLabel()->text(), "活动已结束");
    // A refusal has no kind of its own here and is reported as Other, unlike the join offer.
    EXPECT_EQ(gate->topmostDialog(), KXMemberGatePages::Dialog::Other);
    EXPECT_FALSE(gate->isPurchasePageOpen());
}

}  // namespace
