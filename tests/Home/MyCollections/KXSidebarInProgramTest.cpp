// The sidebar's collection lists as the program composes them: the real main
// window with the program's pages installed, the followed collections fetched
// when the pointer rests on their entry.

#include "Home/Collections/KXFontManagerView.h"
#include "Home/HomeWindow/KXHomePageRegistry.h"
#include "Home/HomeWindow/KXHomeViewController.h"
#include "Home/HomeWindow/KXHomeWindow.h"
#include "Home/MyCollections/KXGroupExtendView.h"
#include "KXMyCollectionsTestSupport.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "ServiceCore/NetCore/KXHomeNotification.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "standin/StandinServer.h"
#include "support/LaterMarkers.h"
#include "support/MarkupNames.h"
#include "support/StandinAnswersHandled.h"
#include "support/TestScreenshot.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QToolTip>

namespace {

KXUserCenterConfig& me() {
    return KXUserCenterConfig::sharedKXUserCenterConfig();
}

const QVariantList kFollowed{
    QVariantMap{{"id", 502}, {"collect_name", "温柔手写"}, {"tag_name", "温柔手写"}}};

}  // namespace

TEST(SidebarInProgram, ARefusedFollowedListKeepsTheStoredOne) {
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    UserDefaults::standard().setValue(KXDefaultsKey::install, QStringLiteral("yes"));
    mycoll_test::signIn(true);
    QPointer<KXHomeWindow> window = KXHomeWindow::openMainWindow();
    ASSERT_TRUE(window);
    window->show();
    KXHomeViewController* home = window->contentViewController();
    me().setFollowsArray(kFollowed);
    standin->scriptAnswer("getMyCollect", StandinReply::error(10001, QStringLiteral("稍后再试")),
                          StandinServer::Times::Always);

    // The pointer rests on the followed collections' entry: their pop-up comes with the list as stored.
    home->KXLeftTabViewMouseEntered(KXHomePageIdentifier::myFocus);
    ASSERT_TRUE(waitUntil([&] { return window->findChild<KXGroupExtendView*>() != nullptr; }));
    EXPECT_EQ(window->findChild<KXGroupExtendView*>()->dataA(), kFollowed);
    EXPECT_EQ(me().followsArray(), kFollowed);

    // The refresh after following or unfollowing elsewhere keeps it too.
    standin->clearRequests();
    KXNotificationCenter::defaultCenter().post(QStringLiteral("KXHomeRecomAttention"));
    ASSERT_TRUE(waitUntil([&] { return !standin->requests("getMyCollect").isEmpty(); }));
    testing_support::standinAnswersHandled(standin.server(), "getMyCollect");
    EXPECT_EQ(me().followsArray(), kFollowed);

    delete window;
    for (QWidget* w : QApplication::topLevelWidgets()) w->close();
    mycoll_test::signIn(false);
}

TEST(SidebarInProgram, TheFoldersEntryComesWithTheSignInAndOpensItsPopUpAndItsPage) {
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    UserDefaults::standard().setValue(KXDefaultsKey::install, QStringLiteral("yes"));
    mycoll_test::signIn(true);
    QPointer<KXHomeWindow> window = KXHomeWindow::openMainWindow();
    ASSERT_TRUE(window);
    KXHomeViewController* home = window->contentViewController();

    // Right under the followed collections, in the column's entry form.
    QPointer<KXLeftTabView> entry = home->fontManagerBtn();
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->identifier(), "收藏的字体");
    EXPECT_EQ(entry->toolTip(), "收藏的字体");
    const QRect focus = home->entry(KXHomePageIdentifier::myFocus)->geometry();
    EXPECT_EQ(entry->geometry(), QRect(0, focus.bottom() + 1 + 5, 59, 40));

    // Resting on it: the folders' pop-up at its height, beside the column.
    home->KXLeftTabViewMouseEntered(entry->identifier());
    KXGroupExtendView* popup = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        popup = window->findChild<KXGroupExtendView*>();
        return popup && popup->from() == KXGroupExtendView::kOwnMode;
    }));
    home->KXLeftTabViewMouseExited(entry->identifier());
    EXPECT_EQ(popup->geometry().topLeft(), QPoint(56, entry->geometry().top()));
    ASSERT_EQ(popup->dataA().size(), 2);
    EXPECT_EQ(popup->dataA().first().toMap().value("tag_name"), "喜欢的字体");
    delete popup;

    // A click: the folder list over the right area, opened as the folders' entry.
    for (bool night : {false, true}) {
        SCOPED_TRACE(night ? "night" : "day");
        // The user's choice, which a page switch applies.
        UserDefaults::standard().setValue(KXDefaultsKey::the,
                                          night ? QStringLiteral("0") : QStringLiteral("1"));
        QTest::mouseClick(entry, Qt::LeftButton, {}, entry->rect().center());
        auto* page = qobject_cast<KXFontManagerView*>(home->topmostView());
        ASSERT_TRUE(page);
        EXPECT_EQ(page->from(), "收藏的字体");
        EXPECT_TRUE(page->headerView()->isHidden());
        EXPECT_EQ(page->geometry(), QRect(56, 0, 310, home->height()));
        ASSERT_TRUE(waitUntil([&] { return page->groupDataA().size() == 2; }));
        EXPECT_TRUE(entry->selected());
        EXPECT_EQ(KXThemeManager::themeManager().isNight(), night);
        testing_support::timersStartedBeforeFired(0);  // laid out
        const QImage shot =
            testing_support::screenshot(window, night ? "folders-entry-night" : "folders-entry-day");
        ASSERT_FALSE(shot.isNull());
        // The entry selected on the dark column, its icon white; the page light.
        EXPECT_EQ(shot.pixelColor(entry->geometry().topLeft() + QPoint(3, 3)), QColor(57, 57, 60));
        bool whiteIcon = false;
        for (int x = 15; x < 44 && !whiteIcon; ++x)
            for (int y = entry->geometry().top() + 8; y < entry->geometry().bottom() - 8; ++y)
                if (shot.pixelColor(x, y).lightness() > 220) whiteIcon = true;
        EXPECT_TRUE(whiteIcon);
        EXPECT_EQ(shot.pixelColor(200, home->height() - 10), QColor(245, 245, 245));
        // Hovering the entry while its page is shown opens no pop-up.
        home->KXLeftTabViewMouseEntered(entry->identifier());
        // The hover's one-second check has run, and a pop-up it asked for would have been answered.
        testing_support::timersStartedBeforeFired(1000);
        testing_support::standinAnswersHandled(standin.server());
        home->KXLeftTabViewMouseExited(entry->identifier());
        EXPECT_EQ(window->findChild<KXGroupExtendView*>(), nullptr);
    }

    // Signing out takes the entry and its page away.
    KXHomeNotification::post(KXHomeNotification::loginOutPayload());
    EXPECT_FALSE(home->fontManagerBtn());
    EXPECT_FALSE(home->entry("收藏的字体"));
    EXPECT_FALSE(window->findChild<KXFontManagerView*>());

    delete window;
    for (QWidget* w : QApplication::topLevelWidgets()) w->close();
    mycoll_test::signIn(false);
    KXThemeManager::themeManager().setIsNight(true);
}

TEST(SidebarInProgram, TheTipOfAHoverEntryLeavesItsPopUpReadable) {
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    UserDefaults::standard().setValue(KXDefaultsKey::install, QStringLiteral("yes"));
    mycoll_test::signIn(true);
    me().setFollowsArray(kFollowed);
    QPointer<KXHomeWindow> window = KXHomeWindow::openMainWindow();
    ASSERT_TRUE(window);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    KXHomeViewController* home = window->contentViewController();

    for (const QString& id : {QStringLiteral("收藏的字体"), KXHomePageIdentifier::myFocus}) {
        SCOPED_TRACE(id.toStdString());
        KXLeftTabView* entry = home->entry(id);
        ASSERT_TRUE(entry);
        // The pointer rests on the entry's right part: its pop-up opens, then its tip shows.
        home->KXLeftTabViewMouseEntered(id);
        KXGroupExtendView* popup = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (popup = window->findChild<KXGroupExtendView*>()) != nullptr; }));
        const QPoint at(entry->width() - 6, entry->height() / 2);
        QHelpEvent help(QEvent::ToolTip, at, entry->mapToGlobal(at));
        QApplication::sendEvent(entry, &help);
        QWidget* tip = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "qtooltip_label" && w->isVisible()) tip = w;
        ASSERT_TRUE(tip);
        EXPECT_EQ(testing_support::drawnText(qobject_cast<QLabel*>(tip)), id);
        const QRect shown(popup->mapToGlobal(QPoint(0, 0)), popup->size());
        EXPECT_FALSE(tip->geometry().intersects(shown))
            << "tip " << tip->geometry().top() << "+" << tip->height() << ", pop-up from " << shown.top();
        // Near the pointer still: right above the entry.
        const int entryTop = entry->mapToGlobal(QPoint(0, 0)).y();
        EXPECT_LE(tip->geometry().bottom() + 1, entryTop);
        EXPECT_GE(tip->geometry().bottom() + 1, entryTop - 6);
        home->KXLeftTabViewMouseExited(id);
        QToolTip::hideText();
        delete popup;
    }

    delete window;
    for (QWidget* w : QApplication::topLevelWidgets()) w->close();
    mycoll_test::signIn(false);
}
