/*
 * Pins down who hears a notification, on which thread, and when an observer goes. Each test builds
 * a centre of its own, so observers of the default centre play no part. An owner can be any
 * address; a QObject owner also takes its observers along when it is destroyed.
 */
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QThread>

TEST(NotificationCenter, DeliversSynchronouslyOnThePostingThreadWithThePayload) {
    KXNotificationCenter center;
    int owner = 0;
    QThread* deliveredOn = nullptr;
    QVariantMap payload;
    center.addObserver("homeNotificationCenter", &owner, [&](const KXNotification& n) {
        deliveredOn = QThread::currentThread();
        payload = n.userInfo;
    });
    Dispatch::SerialQueue queue("test.poster");
    QThread* posterThread = nullptr;
    // sync returns after the block has run, so the variables written on the queue's thread can be
    // read below without a lock.
    queue.sync([&] {
        posterThread = QThread::currentThread();
        center.post("homeNotificationCenter", QVariantMap{{"loginOut", QVariantMap{{"logint", "YES"}}}});
    });
    EXPECT_EQ(deliveredOn, posterThread);
    EXPECT_EQ(payload.value("loginOut").toMap().value("logint").toString(), "YES");
}

TEST(NotificationCenter, FiltersBySenderAndName) {
    KXNotificationCenter center;
    int owner = 0, senderA = 0, senderB = 0;
    int fromA = 0, any = 0;
    // This observer asks for one sender, the next for none. The post from senderA reaches both,
    // the one from senderB only the second, and "other" neither: 1 and 2.
    center.addObserver(
        "n", &owner, [&](const KXNotification&) { ++fromA; }, &senderA);
    center.addObserver("n", &owner, [&](const KXNotification&) { ++any; });
    center.post("n", &senderA);
    center.post("n", &senderB);
    center.post("other", &senderA);
    EXPECT_EQ(fromA, 1);
    EXPECT_EQ(any, 2);
}

TEST(NotificationCenter, ObserverGoesWithItsOwnerAndMayLeaveDuringDelivery) {
    KXNotificationCenter center;
    int calls = 0;
    auto* owner = new QObject;
    center.addObserver("n", owner, [&](const KXNotification&) { ++calls; });
    center.addObserver("n", owner, [&](const KXNotification&) { ++calls; });
    delete owner;
    center.post("n");
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(center.observerCount("n"), 0);

    // The first observer removes the second while the notification is under way.
    int first = 0, second = 0;
    int ownerA = 0, ownerB = 0;
    // Observers are called in the order they were added, so ownerB's is still waiting when it is
    // removed, and must then be skipped.
    center.addObserver("m", &ownerA, [&](const KXNotification&) {
        ++first;
        center.removeObserver(&ownerB);
    });
    center.addObserver("m", &ownerB, [&](const KXNotification&) { ++second; });
    center.post("m");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
}

TEST(NotificationCenter, AConstOwnerGoesTooAndACentreMayEndBeforeItsOwners) {
    auto center = std::make_unique<KXNotificationCenter>();
    int calls = 0;
    auto page = std::make_unique<QObject>();
    const QObject* constPage = page.get();  // as a const member function passes `this`
    center->addObserver("n", constPage, [&](const KXNotification&) { ++calls; });
    page.reset();
    center->post("n");
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(center->observerCount("n"), 0);

    auto lasting = std::make_unique<QObject>();
    center->addObserver("n", lasting.get(), [&](const KXNotification&) { ++calls; });
    // The reverse order: the centre ends first, so the owner's later destruction must find no link
    // back to it.
    center.reset();
    lasting.reset();  // must not reach the centre that is gone
    EXPECT_EQ(calls, 0);
}
