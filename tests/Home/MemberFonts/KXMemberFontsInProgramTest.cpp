// The member fonts page and the trial offer as the program composes them: the
// real main window with the program's pages installed, the page opened from its
// navigation entry, and the member gate's offers over the window.

#include "Home/HomeWindow/KXHomePageRegistry.h"
#include "Home/HomeWindow/KXHomeViewController.h"
#include "Home/HomeWindow/KXHomeWindow.h"
#include "Home/MemberFonts/KXMemberListView.h"
#include "Home/MemberFonts/KXSelectMemberAlertView.h"
#include "Home/Membership/KXMembershipOpeners.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Keychain/Keychain.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/FontsCore/KXMemberGatePages.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "standin/StandinServer.h"
#include "support/CatalogueFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>

namespace {

KXUserCenterConfig& member() {
    return KXUserCenterConfig::sharedKXUserCenterConfig();
}

class MemberFontsInProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(standin.isRunning());
        ASSERT_FALSE(testing_support::installStandardCatalogue().isEmpty());
        UserDefaults::standard().setValue(KXDefaultsKey::install, QStringLiteral("yes"));
        UserDefaults::standard().setValue(KXDefaultsKey::vqk_user_buy,
                                          QStringLiteral("https://example.test/buy"));
        // Signed in without membership.
        Keychain::shared().setValue(KXKeychainItem::token, "tok-member-page");
        member().setIslogin(true);
        member().setUserType(KXUserCenterConfig::NoMembership);
        member().setSecondary_vip_type(1);
        KXMembershipOpeners::setPurchaseWindowFactory([this](const QString& url) { purchases << url; });
        window = KXHomeWindow::openMainWindow();
        ASSERT_TRUE(window);
        window->show();
    }
    void TearDown() override {
        delete window;
        for (QWidget* w : QApplication::topLevelWidgets()) w->close();
        KXMembershipOpeners::setPurchaseWindowFactory({});
        member().setIslogin(false);
        member().setUserType(KXUserCenterConfig::NotLoggedIn);
        Keychain::shared().remove(KXKeychainItem::token);
        testing_support::spin(50);
    }
    KXHomeViewController* home() const { return window->contentViewController(); }

    ScopedStandin standin;
    QPointer<KXHomeWindow> window;
    QStringList purchases;
};

}  // namespace

TEST_F(MemberFontsInProgram, TheTransferOrderBannerAndThePromotionStackAboveTheList) {
    standin->setDefaultAnswer("userExtend", StandinServer::envelope(QVariantMap{{"offline_order_num", 1}}));
    home()->tabViewTouched(home()->entry(KXHomePageIdentifier::memberFonts));
    auto* page = qobject_cast<KXMemberListView*>(home()->topmostView());
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitUntil([&] { return page->publicTransferTitleView() != nullptr; }));
    testing_support::spin(50);
    QWidget* transfer = page->publicTransferTitleView();
    QWidget* promotion = page->noticeTitleView();
    ASSERT_TRUE(promotion);
    EXPECT_TRUE(transfer->isVisible() && promotion->isVisible());
    EXPECT_FALSE(transfer->geometry().intersects(promotion->geometry()));
    EXPECT_EQ(transfer->y(), 81);
    EXPECT_EQ(promotion->y(), 81 + 32 + 6);
    EXPECT_EQ(page->listTop(), promotion->geometry().bottom() + 1 + 5);

    // Without the order the promotion goes back up, and the list with it.
    page->applyPublicTransferCount(0);
    testing_support::spin(50);
    EXPECT_EQ(promotion->y(), 87);
    EXPECT_EQ(page->listTop(), 87 + 32 + 5);
}

TEST_F(MemberFontsInProgram, TheTrialOffersOpenMembershipButtonOpensThePurchaseWindow) {
    int accepted = 0;
    KXMemberGatePages::current()->showTrialOffer({{"alertImg", ""}, {"title", ""}}, [&] { ++accepted; });
    QPointer<KXSelectMemberAlertView> offer = window->findChild<KXSelectMemberAlertView*>();
    ASSERT_TRUE(offer);
    offer->OpenMemberBtn()->click();
    EXPECT_EQ(purchases, QStringList{"https://example.test/buy"});
    EXPECT_EQ(accepted, 0);  // not the trial
    EXPECT_TRUE(waitUntil([&] { return !offer || !offer->isVisible(); }));
}
