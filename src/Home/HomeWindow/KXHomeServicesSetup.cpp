#include "Home/HomeWindow/KXHomeServicesSetup.h"

#include "Home/HomeBackground/KXUnpaidOrders.h"
#include "Home/HomeWindow/KXHomeBackgroundAdapter.h"
#include "Home/HomeWindow/KXHomePageRegistry.h"
#include "Home/HomeWindow/KXHomeViewController.h"
#include "Home/HomeWindow/KXHomeWindowHooks.h"
#include "Home/Preferences/KXSettingUpadateView.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "UPDateAPP/KXUPDateCenterWC.h"

namespace {

KXHomeBackground* background(KXHomeViewController* home) {
    KXHomeBackgroundAdapter* adapter = KXHomeBackgroundAdapter::of(home);
    return adapter ? &adapter->background() : nullptr;
}

void installBackgroundHooks(KXHomeWindowHooks& hooks) {
    hooks.webBrowserhandel = [](KXHomeViewController* home) {
        if (auto* b = background(home)) b->handover().webBrowserhandel();
    };
    hooks.downloadWebFontsList = [](KXHomeViewController* home) {
        if (auto* b = background(home)) b->handover().downloadWebFontsList();
    };
    // Runs as the view loads: the services are made here.
    hooks.checkIfNeedUpdateVersionEveryHour = [](KXHomeViewController* home) {
        if (auto* adapter = KXHomeBackgroundAdapter::of(home)) adapter->startUpdateCheck();
    };
    hooks.showUpdateAlertView = [](KXHomeViewController* home) {
        if (auto* b = background(home)) b->updateCheck().showUpdateAlertView();
    };
    hooks.checkStartRefreshTime = [](KXHomeViewController* home) {
        if (auto* b = background(home)) b->refresh().checkStartRefreshTime();
    };
    hooks.upDateCloudFontA = [](KXHomeViewController* home) {
        if (auto* b = background(home)) b->refresh().upDateCloudFontA();
    };
    hooks.upDateBuyCartState = [](KXHomeViewController* home) {
        if (auto* b = background(home)) b->orders().upDateBuyCartState();
    };
    // The controller observes these two names; the services never observe them
    // themselves, so each notification acts once.
    hooks.cellBuyCartsClick = [](KXHomeViewController* home, const KXNotification&) {
        if (auto* b = background(home)) b->orders().cellBuyCartsClick();
    };
    hooks.buyCartsGoToOrder = [](KXHomeViewController* home, const KXNotification& notification) {
        if (auto* b = background(home)) b->orders().buyCartsGoToOrder(KXUnpaidOrders::objectOf(notification));
    };
}

void installUpdateHooks(KXHomeWindowHooks& hooks) {
    hooks.upDateAppNoti = [](KXHomeViewController*, const KXNotification& notification) {
        KXUPDateCenterWC::showShared(nullptr, notification.userInfo);
    };
    // The main window gives way to the update window and comes back when the
    // update ends without a relaunch.
    hooks.showAppUpdateWindow = [](KXHomeViewController* home) {
        KXUPDateCenterWC::showShared(home ? home->window() : nullptr);
    };
}

}  // namespace

void installHomeWindowServices() {
    KXHomeWindowHooks& hooks = KXHomeWindowHooks::shared();
    installBackgroundHooks(hooks);
    installUpdateHooks(hooks);
    // The "偏好设置" entry and "addAppSettingView" both open it over the whole view.
    KXHomePageRegistry::registerPage(KXHomePageIdentifier::settings, [](const KXHomePageRequest& request) {
        return new KXSettingUpadateView(request.parent);
    });
}
