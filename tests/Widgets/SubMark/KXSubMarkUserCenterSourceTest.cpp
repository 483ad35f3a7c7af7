/*
 * Runs the banner with the real user record and a local server in place of the service. The server
 * and the registered main window have to be there before the banner is asked for. The record's
 * kind is changed between the two halves: 3 to check the coupon banner's size and count, 2 to
 * check the request a click sends.
 */
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QTest>

#include "Platform/Keychain/Keychain.h"
#include "Platform/UI/Windows/KXMainWindowRegistry.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/SubMark/KXSubMarkViews.h"
#include "standin/StandinServer.h"
#include "support/TestSupport.h"

namespace {

// The banner as the program runs it: the user record decides its kind, and a
// click of a signed-in user on the activity tells the service.
TEST(SubMarkUserCenterSourceTest, ReadsTheUserRecordAndSendsTheOrderNotice) {
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    QMainWindow window;
    window.setCentralWidget(new QWidget);
    window.resize(800, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    KXMainWindowRegistry::setMainWindow(&window);

    KXUserCenterConfig& user = KXUserCenterConfig::sharedKXUserCenterConfig();
    user.setSubMarkViewType(3);
    user.setCoupon_num(4);
    KXSubMarkViews* marks = KXSubMarkViews::sharedKXSubMarkViews();
    // The callback runs before getNewWordActivtyView returns, so banner can be read right after
    // the call.
    KXBaseView* banner = nullptr;
    marks->getNewWordActivtyView([&](KXBaseView* v) { banner = v; });
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->size(), KXSubMarkViews::kCouponSize);
    EXPECT_EQ(marks->coupon_num(), 4);

    user.setSubMarkViewType(2);
    // The token has to be stored before the click: a user who is not signed in would be asked to
    // log in and no notice would go out.
    ASSERT_TRUE(Keychain::shared().setValue(KXKeychainItem::token, QStringLiteral("token-1")));
    marks->latestWordActivityViewClick();
    // The request leaves asynchronously, so its form is read only after the server has recorded
    // it.
    ASSERT_TRUE(waitUntil([&] { return standin->lastRequest(QStringLiteral("clickOrder")).has_value(); }));
    EXPECT_EQ(
        standin->lastRequest(QStringLiteral("clickOrder"))->form.value(QStringLiteral("type")).toString(),
        QStringLiteral("13"));
}

}  // namespace
