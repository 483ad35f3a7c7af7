/*
 * Holds the one shared set of hooks, built at the first call of shared(), and gives the
 * catalogue-list operations and the address opener working defaults.
 */
#include "Home/HomeWindow/KXHomeWindowHooks.h"

#include "Home/HomeListView/KXHomeListView.h"
#include "Platform/Workspace/Workspace.h"

KXHomeWindowHooks& KXHomeWindowHooks::shared() {
    static KXHomeWindowHooks hooks;
    return hooks;
}

// Hooks not assigned here start empty, and calling an empty std::function throws, so they must be
// tested first. The list defaults ignore a null list.
KXHomeWindowHooks::KXHomeWindowHooks() {
    setFilterDataDic = [](KXHomeListView* list, const QVariantMap& vocabulary) {
        if (list) list->setFilterDataDic(vocabulary);
    };
    refreshHomeListData = [](KXHomeListView* list) {
        if (list) list->refreshHomeListData();
    };
    haveNewRecommentData = [](KXHomeListView* list) {
        if (list) list->haveNewRecommentData();
    };
    refreshLatestWordView = [](KXHomeListView* list) {
        if (list) list->refreshLatestWordView();
    };
    refreshMemberUIData = [](KXHomeListView* list) {
        if (list) list->refreshMemberUIData();
    };
    openURL = &KXHomeWindowHooks::openInDesktopBrowser;
}

bool KXHomeWindowHooks::openInDesktopBrowser(const QUrl& url) {
    return Workspace::openURL(url);
}
