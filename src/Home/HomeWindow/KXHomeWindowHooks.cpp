#include "Home/HomeWindow/KXHomeWindowHooks.h"

#include "Home/HomeListView/KXHomeListView.h"
#include "Platform/Workspace/Workspace.h"

KXHomeWindowHooks& KXHomeWindowHooks::shared() {
    static KXHomeWindowHooks hooks;
    return hooks;
}

KXHomeWindowHooks::KXHomeWindowHooks() {
    setFilterDataDic = [](KXHomeListView* list, const QVariantMap& vocabulary) {
        if (list) list->setFilterDataDic(vocabulary);
    };
    refreshHomeListData = [](KXHomeListView* list) {
        if (!list) return;
        if (list->tabTypeNum() == 1)
            list->setData();
        else
            list->refresHomefontView();
    };
    haveNewRecommentData = [](KXHomeListView* list) {
        if (list) list->haveNewRecommentData();
    };
    refreshMemberUIData = [](KXHomeListView* list) {
        if (!list) return;
        list->refreshMemberlistNoticeTitleView();
        list->refresHomefontView();
    };
    openURL = [](const QUrl& url) { return Workspace::openURL(url); };
}
