// Going to the orders from the cart, the cart dot, and the unpaid-orders badge
// with its countdown.

#include "Home/HomeBackground/KXUnpaidOrders.h"
#include "HomeBackgroundTestSupport.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Keychain/Keychain.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "standin/StandinServer.h"
#include "support/LaterMarkers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QLabel>

namespace {

using Page = KXHomeTopPage;

void post(const QString& object) {
    KXNotificationCenter::defaultCenter().post(
        KXUnpaidOrders::kGoToOrderNotification,
        object.isEmpty() ? QVariantMap() : QVariantMap{{KXUnpaidOrders::kObjectKey, object}});
}

QString orderClick() {
    return UserDefaults::standard().string(KXDefaultsKey::my_orderClick);
}

}  // namespace

TEST(KXUnpaidOrders, CartGivesWayToThePersonalCentre) {
    startAsTheProgramStarts();
    FakeBackgroundScheduler scheduler;
    TestHost host;
    KXUnpaidOrders orders(host);
    orders.observeNotifications();

    // After a submitted order: the cart stays five seconds, then the personal centre.
    host.pages = {Page::Other, Page::Cart, Page::Cart};
    post(KXUnpaidOrders::kOrderSubmitted);
    scheduler.advance(4999);
    EXPECT_EQ(host.pages, (std::vector<Page>{Page::Other, Page::Cart, Page::Cart}));
    scheduler.advance(1);
    EXPECT_EQ(host.pages, (std::vector<Page>{Page::Other, Page::PersonalCenter}));

    // Without an object at once; twice in a row leaves exactly one personal centre.
    host.pages = {Page::Other, Page::Cart};
    post({});
    EXPECT_EQ(host.pages, (std::vector<Page>{Page::Other, Page::PersonalCenter}));
    post({});
    scheduler.advance(5000);
    EXPECT_EQ(host.pages, (std::vector<Page>{Page::Other, Page::PersonalCenter}));

    // Another page on top: nothing, then or later.
    host.calls.clear();
    host.pages = {Page::Cart, Page::Settings};
    post({});
    post(KXUnpaidOrders::kOrderSubmitted);
    scheduler.advance(10000);
    EXPECT_EQ(host.pages, (std::vector<Page>{Page::Cart, Page::Settings}));
    EXPECT_TRUE(host.calls.isEmpty());
}

TEST(KXUnpaidOrders, CartClickFliesADotOrAsksForALogin) {
    startAsTheProgramStarts();
    FakeBackgroundScheduler scheduler;
    TestHost host;
    KXUnpaidOrders orders(host);
    orders.observeNotifications();

    KXNotificationCenter::defaultCenter().post(KXUnpaidOrders::kCartClickNotification);
    EXPECT_EQ(host.calls, QStringList{"loginClick"});
    EXPECT_FALSE(orders.roView());

    ASSERT_TRUE(Keychain::shared().setValue(KXKeychainItem::token, QStringLiteral("token-1")));
    host.view.show();
    orders.cellBuyCartsClick();
    ASSERT_TRUE(orders.roView());
    EXPECT_EQ(orders.roView()->size(), QSize(15, 15));
    EXPECT_EQ(orders.roView()->grab().toImage().pixelColor(7, 7), QColor(238, 84, 84));
    // A second click replaces the dot.
    QPointer<QWidget> first = orders.roView();
    orders.cellBuyCartsClick();
    EXPECT_FALSE(first);
    scheduler.advance(500);
    EXPECT_FALSE(orders.roView());
}

TEST(KXUnpaidOrders, BadgePollsWhileTheCountdownLastsAndStopsAtZeroOrBelow) {
    startAsTheProgramStarts();
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    FakeBackgroundScheduler scheduler;
    TestHost host;
    KXUnpaidOrders orders(host);
    auto polls = [&] { return standin->requests("getUnpaid").size(); };
    auto settle = [&](int expected) { ASSERT_TRUE(waitUntil([&] { return polls() == expected; })); };

    // Two steps: three answers, then the marker is cleared.
    UserDefaults::standard().setValue(KXDefaultsKey::my_orderClick, "1");
    KXUnpaidOrders::setOrderCountdown(2);
    orders.askMyOrderState();
    settle(1);
    ASSERT_TRUE(waitUntil([&] { return scheduler.pendingDelays() == 1; }));
    EXPECT_EQ(orders.orderNumLabel()->text(), "2");
    EXPECT_FALSE(orders.orderNumLabel()->isHidden());
    scheduler.advance(299 * 1000);
    EXPECT_EQ(polls(), 1);
    scheduler.advance(1000);
    settle(2);
    ASSERT_TRUE(waitUntil([&] { return scheduler.pendingDelays() == 1; }));
    scheduler.advance(300 * 1000);
    settle(3);
    ASSERT_TRUE(waitUntil([&] { return orderClick().isEmpty(); }));
    EXPECT_EQ(scheduler.pendingDelays(), 0u);
    EXPECT_EQ(KXUnpaidOrders::orderCountdown(), 0);

    // A failed poll at the last step takes the countdown below zero: polling still ends.
    standin->scriptAnswer("getUnpaid", StandinReply::reset(), StandinServer::Times::Always);
    UserDefaults::standard().setValue(KXDefaultsKey::my_orderClick, "1");
    KXUnpaidOrders::setOrderCountdown(1);
    orders.checkMyOrderState();
    EXPECT_EQ(KXUnpaidOrders::orderCountdown(), 0);
    scheduler.advance(300 * 1000);
    settle(4);
    ASSERT_TRUE(waitUntil([&] { return orderClick().isEmpty(); }));
    EXPECT_EQ(scheduler.pendingDelays(), 0u);
    EXPECT_EQ(KXUnpaidOrders::orderCountdown(), 0);
    KXUnpaidOrders::setOrderCountdown(-3);
    orders.checkMyOrderState();
    EXPECT_EQ(scheduler.pendingDelays(), 0u);
    standin->clearScripts();

    // 0 unpaid hides the badge; 9999 shows an empty one, refreshes the open personal centre's badge and ends
    // polling.
    const struct {
        int num;
        bool shown;
        QString text;
        int countdownAfter;
    } answers[] = {{0, false, "0", 4}, {9999, true, "", 0}};
    host.pages = {Page::PersonalCenter};
    for (const auto& a : answers) {
        SCOPED_TRACE(a.num);
        host.calls.clear();
        UserDefaults::standard().setValue(KXDefaultsKey::my_orderClick, "1");
        KXUnpaidOrders::setOrderCountdown(5);
        standin->scriptAnswer("getUnpaid", StandinReply{.data = QVariantMap{{"num", a.num}}});
        const int before = polls();
        orders.askMyOrderState();
        settle(before + 1);
        ASSERT_TRUE(waitUntil([&] { return KXUnpaidOrders::orderCountdown() == a.countdownAfter; }));
        EXPECT_EQ(!orders.orderNumLabel()->isHidden(), a.shown);
        EXPECT_EQ(orders.orderNumLabel()->text(), a.text);
        EXPECT_EQ(host.calls.contains("refreshPersonalCenterBadge"), a.shown);
    }
    EXPECT_TRUE(orderClick().isEmpty());

    // Without the marker nothing is asked and the badge hides.
    const int before = polls();
    KXUnpaidOrders::setOrderCountdown(3);
    orders.askMyOrderState();
    EXPECT_EQ(KXUnpaidOrders::orderCountdown(), 0);
    EXPECT_TRUE(orders.orderNumLabel()->isHidden());
    testing_support::requestsSentSoFarAnswered();  // a poll sent would have reached the service
    EXPECT_EQ(polls(), before);
}
