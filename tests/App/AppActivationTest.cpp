// Activation and reopening: the window that stands for the program comes to
// the front, except that the keyboard stays in another window of the program
// the user just clicked (the login window).

#include "App/AppDelegate.h"
#include "Login/KXLoginWindowController.h"
#include "standin/StandinServer.h"
#include "support/LaterMarkers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QWindow>

TEST(AppActivation, ActivationKeepsTheKeyboardInTheClickedLoginWindowAndReopenBringsTheMainWindowBack) {
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    AppDelegate delegate;
    QWidget main;
    main.resize(400, 300);
    delegate.setShowWindow(&main);
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));

    // The user clicks into the login window: activation leaves the keyboard there.
    QPointer<KXLoginWindowController> login = KXLoginWindowController::showLoginWindow(0);
    ASSERT_TRUE(QTest::qWaitForWindowActive(login));
    delegate.applicationDidBecomeActive();
    testing_support::timersStartedBeforeFired(100);  // a deferred activation would have been handled
    EXPECT_EQ(QGuiApplication::focusWindow(), login->windowHandle());
    EXPECT_EQ(QApplication::activeWindow(), login.data());

    // A second start (reopen) brings a minimised main window back to the front.
    main.showMinimized();
    EXPECT_TRUE(delegate.applicationShouldHandleReopen(true));
    EXPECT_TRUE(waitUntil([&] { return !main.isMinimized() && QApplication::activeWindow() == &main; }));
    delete login;
}
