#include "Home/HomeWindow/KXHomeWindowHooks.h"

#include "Home/HomeListView/KXHomeListView.h"
#include "Platform/Workspace/Workspace.h"

KXHomeWindowHooks& KXHomeWindowHooks::shared() {
    static KXHomeWindowHooks hooks;
    return hooks;
}

KXHomeWindowHooks::KXHomeWindowHooks() {
    setFilterDataDic = [](KXHomeListView* list, const QVariantMap& vocabulary) {
        // Kept with the list until the list takes the vocabulary itself.
        if (list) list->setProperty("filterDataDic", vocabulary);
    };
    refreshHomeListData = [](KXHomeListView* list) {
        if (!list) return;
        if (list->tabTypeNum() == 1)
            list->setData();
        else
            list->refresHomefontView();
    };
    refreshMemberUIData = [](KXHomeListView* list) {
        if (list) list->refresHomefontView();
    };
    openURL = [](const QUrl& url) { return Workspace::openURL(url); };
}
