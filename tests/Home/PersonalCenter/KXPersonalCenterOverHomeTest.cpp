// The personal centre pages in the main window as the program composes it:
// the unpaid-orders poll has the open personal centre refresh its badge in
// place, and the forgotten-password event opens the change-password page.

#include "Home/HomeWindow/HomeWindowTestSupport.h"
#include "Home/HomeWindow/KXHomeBackgroundAdapter.h"
#include "Home/HomeWindow/KXHomePagesSetup.h"
#include "Home/PersonalCenter/KXOpenTeamAndPersonalMemberAlert.h"
#include "Home/PersonalCenter/KXPersonalCenterMyView.h"
#include "Home/PersonalCenter/KXPersonalChangePwd.h"
#include "ServiceCore/NetCore/KXHomeNotification.h"
#include "Widgets/Loading/KXScreenLoadingView.h"
#include "Widgets/Loading/KXSpinningImageView.h"

#include <QLabel>

namespace Id = KXHomePageIdentifier;

namespace {

class PersonalCenterOverHomeTest : public HomeWindowTest {
  protected:
    void SetUp() override {
        HomeWindowTest::SetUp();
        KXHomePagesSetup::install();
    }
    void TearDown() override {
        UserDefaults::standard().setValue(KXDefaultsKey::my_orderClick, QString());
        HomeWindowTest::TearDown();
    }
};

TEST_F(PersonalCenterOverHomeTest, TheUnpaidOrdersBadgeIsRefreshedInPlace) {
    // The types of the stand-in's user, so that the page's refresh announces no change.
    signIn(KXUserCenterConfig::Member);
    homeUser().setSecondary_vip_type(KXUserCenterConfig::NoMembership);
    makeHome();
    home->avatarClick();
    QPointer<KXPersonalCenterMyView> page = qobject_cast<KXPersonalCenterMyView*>(home->topmostView());
    ASSERT_TRUE(page);
    KXScreenLoadingView& loading = KXScreenLoadingView::sharedLoading();
    ASSERT_TRUE(waitUntil([&] { return !page->dic().isEmpty() && !loading.parentWidget(); }));
    // The user has a dialog open on the page.
    page->teamManagement();
    QPointer<KXOpenTeamAndPersonalMemberAlert> dialog = page->findChild<KXOpenTeamAndPersonalMemberAlert*>();
    ASSERT_TRUE(dialog);
    standin->clearRequests();

    // An order may be unpaid and the poll has heard of some: it has the open page refresh its badge.
    UserDefaults::standard().setValue(KXDefaultsKey::my_orderClick, QStringLiteral("1"));
    KXHomeBackgroundAdapter::of(home)->refreshPersonalCenterBadge();
    ASSERT_TRUE(waitUntil([&] { return page && page->orderNumLabel()->text() == "2"; }));
    EXPECT_EQ(standin->requests("getUnpaid").size(), 1);

    // The same page, its dialog still open, no loading cover and no new refresh of the user.
    EXPECT_EQ(home->topmostView(), page.data());
    EXPECT_TRUE(page->orderNumLabel()->isVisible());
    EXPECT_TRUE(dialog && dialog->isVisible());
    EXPECT_FALSE(loading.parentWidget());
    EXPECT_TRUE(standin->requests("login").isEmpty());
}

TEST_F(PersonalCenterOverHomeTest, TheForgottenPasswordEventOpensTheChangePasswordPage) {
    makeHome();
    KXHomeNotification::post({{KXHomeNotification::eveTypeKey, KXHomeNotification::forgetPwdType}});
    auto* page = qobject_cast<KXPersonalChangePwd*>(home->topmostView());
    ASSERT_TRUE(page);
    EXPECT_EQ(topIdentifier(), Id::changePassword);
    // Over the page column, beside the navigation.
    EXPECT_EQ(page->geometry(),
              QRect(KXHomeViewController::kColumnWidth, 0, KXHomeViewController::kPageWidth, home->height()));
    EXPECT_TRUE(page->isVisible());
}

}  // namespace
