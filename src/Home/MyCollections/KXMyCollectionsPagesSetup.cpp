/*
 * Connects the collection pages to the main window by handing factories and callbacks to the page
 * registry, the search view and the window hooks. Nothing is built at install time; the pages and
 * lists come into being when those callbacks run. The hooks share sidebarOf, which finds the
 * window's KXSidebarCollections among its children or creates it, so no state is kept here.
 */
#include "Home/MyCollections/KXMyCollectionsPagesSetup.h"

#include "Home/Collections/KXFontManagerView.h"
#include "Home/HomeListView/KXHomeListView.h"
#include "Home/HomeWindow/KXHomePageRegistry.h"
#include "Home/HomeWindow/KXHomeViewController.h"
#include "Home/HomeWindow/KXHomeWindowHooks.h"
#include "Home/MyCollections/KXMyfocusSetView.h"
#include "Home/MyCollections/KXSearchRecomView.h"
#include "Home/MyCollections/KXSidebarCollections.h"
#include "Home/Search/KXHomeSearchView.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "UserCenter/KXUserCenterConfig.h"

namespace {

// The window's pop-up lists: one per window, made on first use.
KXSidebarCollections* sidebarOf(KXHomeViewController* home) {
    if (!home) return nullptr;
    QWidget* focusEntry = home->entry(KXHomePageIdentifier::myFocus);
    QWidget* foldersEntry = home->entry(KXHomePageIdentifier::favouriteFolders);
    // Only direct children are searched, which matches the parent given at creation below and
    // keeps a list nested deeper in the window from being taken for this one.
    if (auto* existing = home->findChild<KXSidebarCollections*>(QString(), Qt::FindDirectChildrenOnly)) {
        // The entry widgets are looked up on each call and passed on again, so the existing object
        // does not go on using the ones from its first call.
        existing->setEntries(focusEntry, foldersEntry);
        return existing;
    }
    KXSidebarCollections::Host host;
    host.view = home;
    host.navigation = home->leftMenu();
    host.focusEntry = focusEntry;
    host.foldersEntry = foldersEntry;
    // The callbacks are stored in the host and may run when the window is already going away; the
    // QPointer turns null then, where a raw pointer would dangle.
    QPointer<KXHomeViewController> guard(home);
    host.switchTo = [guard](const QString& identifier) {
        if (guard) guard->switchTo(identifier);
    };
    host.listKind = [guard] {
        // Falls back to 1 when the window is gone or has no right-hand list.
        return guard && guard->rightListview() ? guard->rightListview()->tabTypeNum() : 1;
    };
    // With the window as parent, the object is found by the search above next time and is
    // destroyed together with the window.
    return new KXSidebarCollections(std::move(host), home);
}

}  // namespace

void KXMyCollectionsPagesSetup::install() {
    KXHomePageRegistry::registerPage(KXHomePageIdentifier::myFocus,
                                     [](const KXHomePageRequest& r) -> QWidget* {
                                         auto* page = new KXMyfocusSetView(r.parent);
                                         // A request without "from" gives an empty string here,
                                         // not an error.
                                         page->setFrom(r.info.value(QStringLiteral("from")).toString());
                                         return page;
                                     });

    // The favourites folders, from their navigation entry.
    KXHomePageRegistry::registerPage(
        KXHomePageIdentifier::favouriteFolders, [](const KXHomePageRequest& r) -> QWidget* {
            auto* page = new KXFontManagerView(r.parent);
            page->setFrom(r.info.value(QStringLiteral("from")).toString());
            // The folders as last stored, until the page's own fetch answers.
            page->setGroupDataA(KXUserCenterConfig::sharedKXUserCenterConfig().groupsInfo());
            return page;
        });

    KXHomeSearchView::setCollectionSideFactory(&KXSearchCollections::make);

    // Each hook is a single slot that is assigned, not a list that is added to, so a later
    // assignment to the same slot replaces this one.
    KXHomeWindowHooks& hooks = KXHomeWindowHooks::shared();
    hooks.MouseOnMyFocus = [](KXHomeViewController* home) {
        // sidebarOf returns null for a null window, hence the test here and in the hooks below.
        if (KXSidebarCollections* s = sidebarOf(home)) s->MouseOnMyFocus();
    };
    hooks.MouseOnMyCollection = [](KXHomeViewController* home) {
        if (KXSidebarCollections* s = sidebarOf(home)) s->MouseOnMyCollection();
    };
    hooks.addNewGroup = [](KXHomeViewController* home, const KXNotification& n) {
        if (KXSidebarCollections* s = sidebarOf(home)) s->addNewGroup(n.userInfo);
    };
    hooks.focusExpandNoti = [](KXHomeViewController* home, const KXNotification&) {
        if (KXSidebarCollections* s = sidebarOf(home)) s->focusExpandNoti();
    };
    // Asking is not a pure query: the first call for a window creates its lists. The caller gets
    // null for a null window.
    hooks.sidebarLists = [](KXHomeViewController* home) -> KXHomeSidebarLists* { return sidebarOf(home); };
}
