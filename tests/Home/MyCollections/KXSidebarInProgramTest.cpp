// The sidebar's collection lists as the program composes them: the real main
// window with the program's pages installed, the followed collections fetched
// when the pointer rests on their entry.

#include "Home/HomeWindow/KXHomePageRegistry.h"
#include "Home/HomeWindow/KXHomeViewController.h"
#include "Home/HomeWindow/KXHomeWindow.h"
#include "Home/MyCollections/KXGroupExtendView.h"
#include "KXMyCollectionsTestSupport.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "standin/StandinServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>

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
    ASSERT_TRUE(waitUntil([&] { return window->findChild<KXGroupExtendView*>() != nullptr; }, 5000));
    EXPECT_EQ(window->findChild<KXGroupExtendView*>()->dataA(), kFollowed);
    EXPECT_EQ(me().followsArray(), kFollowed);

    // The refresh after following or unfollowing elsewhere keeps it too.
    standin->clearRequests();
    KXNotificationCenter::defaultCenter().post(QStringLiteral("KXHomeRecomAttention"));
    ASSERT_TRUE(waitUntil([&] { return !standin->requests("getMyCollect").isEmpty(); }));
    testing_support::spin(200);
    EXPECT_EQ(me().followsArray(), kFollowed);

    delete window;
    for (QWidget* w : QApplication::topLevelWidgets()) w->close();
    mycoll_test::signIn(false);
}
