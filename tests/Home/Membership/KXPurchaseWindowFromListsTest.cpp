// The purchase window opened from the catalogue list as the program composes
// it: the membership bar's "立即续费" and the member button of the search pages
// over the catalogue and over My fonts, against a page the stand-in serves.

#include "Home/Collections/KXHomeRecomDetailView.h"
#include "Home/Collections/KXHomeRecommendView.h"
#include "Home/HomeWindow/HomeWindowTestSupport.h"
#include "Home/HomeWindow/KXHomeWindow.h"
#include "Home/Membership/KXBuyMemberWindowController.h"
#include "Home/MyFonts/KXMyFontsView.h"
#include "Home/Search/KXHomeSearchView.h"
#include "Login/KXLoginWindowController.h"
#include "MembershipTestSupport.h"
#include "Platform/Json/Json.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "PurchaseWindowOverMainWindow.h"
#include "support/LaterMarkers.h"

#include <QDate>
#include <QTest>

namespace Id = KXHomePageIdentifier;

namespace {

class PurchaseWindowFromListsTest : public PurchaseWindowOverMainWindowTest {
  protected:
    QString pageUrl() { return standin->downloadUrl(QStringLiteral("buymember.html")); }

    KXHomeListView* openWindow() {
        openMainWindow();
        KXHomeListView* list = home->rightListview();
        EXPECT_TRUE(
            waitUntil([list] { return !list->dataArray().empty() && list->otherTagBtnA().size() == 5; }));
        return list;
    }
    QWidget* cover() const { return home->findChild<QWidget*>(QStringLiteral("KXLayerMaskView")); }
    // The opening reports of the membership offer ("open_member") the service received.
    QStringList openingReports() {
        QStringList codes;
        for (const StandinRequest& r : standin->requests("fontDuration")) {
            const QVariantMap info = Json::parse(r.form.value("extend_info").toString().toUtf8()).toMap();
            if (r.form.value("type").toInt() == 5 && info.contains("open_member"))
                codes << info.value("open_member").toString();
        }
        return codes;
    }
};

TEST_F(PurchaseWindowFromListsTest, RenewingOpensOnePurchaseWindowAndReportsItOnce) {
    UserDefaults::standard().setValue(KXDefaultsKey::user_expire,
                                      QDate::currentDate().addDays(2).toString("yyyy-MM-dd"));
    signIn(KXUserCenterConfig::Member);
    KXHomeListView* list = openWindow();
    QTest::mouseClick(tagButton(list, "会员商用"), Qt::LeftButton);
    ASSERT_TRUE(list->renewBtn() && list->renewBtn()->isVisible());
    standin->clearRequests();

    QTest::mouseClick(list->renewBtn(), Qt::LeftButton);
    ASSERT_EQ(purchaseWindows().size(), 1);
    EXPECT_EQ(purchaseWindows().first()->urlString(), pageUrl());
    ASSERT_TRUE(cover());
    EXPECT_TRUE(cover()->isVisible());
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return openingReports() == QStringList{"6"}; }));

    // A second click while it is open: no second window, no second report.
    QTest::mouseClick(list->renewBtn(), Qt::LeftButton);
    testing_support::timersStartedBeforeFired(500);
    testing_support::requestsSentSoFarAnswered();  // a second window or report would have come
    EXPECT_EQ(purchaseWindows().size(), 1);
    EXPECT_EQ(openingReports(), QStringList{"6"});
    closePurchaseWindows();

    const struct {
        const char* name;
        QString address;
        bool opens;
    } cases[] = {
        {.name = "no address: the window without a page", .address = QString(), .opens = true},
        {.name = "not a web address", .address = QStringLiteral("ftp://127.0.0.1/buy"), .opens = false},
        {.name = "a script", .address = QStringLiteral("javascript:alert(1)"), .opens = false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UserDefaults::standard().setValue(KXDefaultsKey::vqk_user_buy, c.address);
        standin->clearRequests();
        QTest::mouseClick(list->renewBtn(), Qt::LeftButton);
        ASSERT_EQ(purchaseWindows().size(), c.opens ? 1 : 0);
        if (c.opens) {
            EXPECT_EQ(purchaseWindows().first()->urlString(), QString());
            EXPECT_TRUE(waitUntil([&] { return openingReports() == QStringList{"6"}; }));
        } else {
            testing_support::requestsSentSoFarAnswered();  // a report sent would have reached the service
            EXPECT_TRUE(openingReports().isEmpty());
            EXPECT_FALSE(cover());
        }
        EXPECT_TRUE(opened.isEmpty());
        closePurchaseWindows();
    }
}

TEST_F(PurchaseWindowFromListsTest, TheSearchPagesMemberButtonOpensThePurchaseWindowForASignedInUser) {
    signIn(KXUserCenterConfig::NoMembership);
    KXHomeListView* list = openWindow();
    standin->clearRequests();

    // The search page over the catalogue.
    list->searchingClick();
    QPointer<KXHomeSearchView> search = list->findChild<KXHomeSearchView*>();
    ASSERT_TRUE(search);
    search->cellMemberBtnClick();
    ASSERT_EQ(purchaseWindows().size(), 1);
    EXPECT_EQ(purchaseWindows().first()->urlString(), pageUrl());
    ASSERT_TRUE(cover());
    search->cellMemberBtnClick();
    EXPECT_EQ(purchaseWindows().size(), 1);
    closePurchaseWindows();
    search->cancelBtnClick();

    // The search page over My fonts.
    home->tabViewTouched(home->entry(Id::myFonts));
    auto* myFonts = qobject_cast<KXMyFontsView*>(home->topmostView());
    ASSERT_TRUE(myFonts);
    QTest::mouseClick(myFonts->searchBtn(), Qt::LeftButton);
    search = myFonts->findChild<KXHomeSearchView*>();
    ASSERT_TRUE(search);
    search->cellMemberBtnClick();
    ASSERT_EQ(purchaseWindows().size(), 1);
    EXPECT_EQ(purchaseWindows().first()->urlString(), pageUrl());
    closePurchaseWindows();
    testing_support::requestsSentSoFarAnswered();  // a report sent would have reached the service
    // A member button opens the window without an opening report.
    EXPECT_TRUE(openingReports().isEmpty());

    // Signed out: the membership offer asks for a login instead.
    signOut();
    // Signing out may take My fonts, and its search page, away: the catalogue's serves then.
    if (!search) {
        list->searchingClick();
        search = list->findChild<KXHomeSearchView*>();
    }
    ASSERT_TRUE(search);
    search->cellMemberBtnClick();
    EXPECT_TRUE(purchaseWindows().isEmpty());
    ASSERT_TRUE(home->loginWindow());
    EXPECT_TRUE(home->loginWindow()->isVisible());
}

TEST_F(PurchaseWindowFromListsTest, TheJoinPromptsOfTheSearchPageOpenOnePurchaseWindowOrAskForMembership) {
    signIn(KXUserCenterConfig::NoMembership);
    KXHomeListView* list = openWindow();
    list->searchingClick();
    QPointer<KXHomeSearchView> search = list->findChild<KXHomeSearchView*>();
    ASSERT_TRUE(search);

    search->KXMemberJoinAlertViewJoinBtnClick();
    ASSERT_EQ(purchaseWindows().size(), 1);
    EXPECT_EQ(purchaseWindows().first()->urlString(), pageUrl());
    search->KXMemberJoinAlertViewJoinBtnClick();
    EXPECT_EQ(purchaseWindows().size(), 1);
    closePurchaseWindows();

    // Signed out: the window's membership flow is asked, no purchase window opens.
    signOut();
    int asked = 0;
    QObject observer;
    KXNotificationCenter::defaultCenter().addObserver(QStringLiteral("kxrecomDailviewOpenMember"), &observer,
                                                      [&](const KXNotification&) { ++asked; });
    if (!search) {
        list->searchingClick();
        search = list->findChild<KXHomeSearchView*>();
    }
    ASSERT_TRUE(search);
    search->KXMemberJoinAlertViewJoinBtnClick();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(purchaseWindows().isEmpty());
    KXNotificationCenter::defaultCenter().removeObserver(&observer);
}

TEST_F(PurchaseWindowFromListsTest, TheMemberButtonsOfACollectionPageOpenOnePurchaseWindowForASignedInUser) {
    signIn(KXUserCenterConfig::NoMembership);
    openWindow();
    home->switchTo(Id::recommend);
    auto* recommend = home->findChild<KXHomeRecommendView*>();
    ASSERT_TRUE(recommend);
    ASSERT_TRUE(waitUntil([&] { return !recommend->groupDataA().isEmpty(); }));
    recommend->tableview()->selectRow(0);
    recommend->tablecellClick(recommend->tableview());
    QPointer<KXHomeRecomDetailView> detail = recommend->findChild<KXHomeRecomDetailView*>();
    ASSERT_TRUE(detail);

    // The row's member button, then the join prompt's: one window at a time.
    detail->cellMemberBtnClick();
    ASSERT_EQ(purchaseWindows().size(), 1);
    EXPECT_EQ(purchaseWindows().first()->urlString(), pageUrl());
    ASSERT_TRUE(cover());
    detail->KXMemberJoinAlertViewJoinBtnClick();
    EXPECT_EQ(purchaseWindows().size(), 1);
    closePurchaseWindows();
    detail->KXMemberJoinAlertViewJoinBtnClick();
    EXPECT_EQ(purchaseWindows().size(), 1);
    closePurchaseWindows();

    // Signed out: both ask for a login, nothing is bought.
    signOut();
    ASSERT_TRUE(detail);
    detail->KXMemberJoinAlertViewJoinBtnClick();
    EXPECT_TRUE(purchaseWindows().isEmpty());
    ASSERT_TRUE(KXLoginWindowController::openLoginWindow());
    EXPECT_TRUE(KXLoginWindowController::openLoginWindow()->isVisible());
    delete KXLoginWindowController::openLoginWindow();
    detail->cellMemberBtnClick();
    EXPECT_TRUE(purchaseWindows().isEmpty());
    ASSERT_TRUE(home->loginWindow() || KXLoginWindowController::openLoginWindow());
}

}  // namespace
