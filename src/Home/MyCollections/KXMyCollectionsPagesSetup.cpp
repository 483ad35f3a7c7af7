#include "Home/MyCollections/KXMyCollectionsPagesSetup.h"

#include "Home/HomeListView/KXHomeListView.h"
#include "Home/HomeWindow/KXHomePageRegistry.h"
#include "Home/HomeWindow/KXHomeViewController.h"
#include "Home/HomeWindow/KXHomeWindowHooks.h"
#include "Home/MyCollections/KXCollectionDialogs.h"
#include "Home/MyCollections/KXFontGroupAddView.h"
#include "Home/MyCollections/KXMyfocusSetView.h"
#include "Home/MyCollections/KXSearchRecomView.h"
#include "Home/MyCollections/KXSidebarCollections.h"
#include "Home/Search/KXHomeSearchView.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/UI/Layout/Layout.h"
#include "UserCenter/KXUserCenterConfig.h"

namespace {

// Hands the popover's refresh to the opener's row.
class KXRowRefresher : public QObject, public KXFontGroupAddViewDelegate {
  public:
    KXRowRefresher(std::function<void(int)> refresh, QObject* parent)
        : QObject(parent), m_refresh(std::move(refresh)) {}
    void refreshowCell(int rowNum) override {
        if (m_refresh) m_refresh(rowNum);
    }

  private:
    std::function<void(int)> m_refresh;
};

void pinOver(QWidget* host, QWidget* view) {
    Layout::pinEdges(view);
    view->show();
    view->raise();
}

// The window's pop-up lists: one per window, made on first use.
KXSidebarCollections* sidebarOf(KXHomeViewController* home) {
    if (!home) return nullptr;
    if (auto* existing = home->findChild<KXSidebarCollections*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    KXSidebarCollections::Host host;
    host.view = home;
    host.navigation = home->leftMenu();
    host.focusEntry = home->entry(KXHomePageIdentifier::myFocus);
    host.foldersEntry = home->entry(QStringLiteral("收藏的字体"));
    QPointer<KXHomeViewController> guard(home);
    host.switchTo = [guard](const QString& identifier) {
        if (guard) guard->switchTo(identifier);
    };
    host.listKind = [guard] {
        return guard && guard->rightListview() ? guard->rightListview()->tabTypeNum() : 1;
    };
    return new KXSidebarCollections(std::move(host), home);
}

}  // namespace

void KXMyCollectionServices::showSearchPage(QWidget* host, int tabTypeNum, const KXFontEntryList& rows) {
    if (m_previous) m_previous->showSearchPage(host, tabTypeNum, rows);
}

void KXMyCollectionServices::showFontDetail(QWidget* host, const KXFontBaseModelPtr& model) {
    if (m_previous) m_previous->showFontDetail(host, model);
}

void KXMyCollectionServices::showLoginWindow() {
    if (m_previous)
        m_previous->showLoginWindow();
    else
        KXCollectionServices::showLoginWindow();
}

void KXMyCollectionServices::openURL(const QString& address) {
    if (m_previous)
        m_previous->openURL(address);
    else
        KXCollectionServices::openURL(address);
}

void KXMyCollectionServices::showFontGroupAdd(QWidget* anchor, int fontid, int rowNum,
                                              std::function<void(int)> refreshRow) {
    if (!anchor) return;
    if (!KXUserCenterConfig::sharedKXUserCenterConfig().islogin()) return showLoginWindow();
    // One popover per list.
    const QObjectList& children = anchor->children();
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        if (auto* w = qobject_cast<QWidget*>(*it)) {
            if (qobject_cast<KXFontGroupAddView*>(w) && !w->isHidden()) return;
            break;
        }
    auto* popover = new KXFontGroupAddView(anchor);
    popover->setFontid(QString::number(fontid));
    popover->setRowNum(rowNum);
    popover->setDelegate(new KXRowRefresher(std::move(refreshRow), anchor));
    pinOver(anchor, popover);
}

void KXMyCollectionServices::showFontGroupCreate(QWidget* host, const QString& title, const QVariant& groupid,
                                                 Completion done) {
    if (!host) return;
    auto* dialog = new KXFontGroupCreate(host);
    if (groupid.isValid() && !groupid.toString().isEmpty()) {
        dialog->setTitle(title);
        dialog->setGroupid(groupid.toString());
    }
    dialog->GroupBlock = std::move(done);
    pinOver(host, dialog);
}

void KXMyCollectionServices::showDeleteGroup(QWidget* host, const QVariant& groupID, Completion done) {
    if (!host) return;
    auto* dialog = new KXDeleteGroupView(host);
    dialog->setGroupID(groupID.toString());
    dialog->GroupBlock = std::move(done);
    pinOver(host, dialog);
}

void KXMyCollectionServices::showShareCollection(QWidget* host, const QVariant& groupID) {
    if (!host) return;
    auto* dialog = new KXShareCollectionGroupView(host);
    dialog->setGroupID(groupID.toString());
    pinOver(host, dialog);
}

void KXMyCollectionsPagesSetup::install() {
    KXHomePageRegistry::registerPage(KXHomePageIdentifier::myFocus,
                                     [](const KXHomePageRequest& r) -> QWidget* {
                                         auto* page = new KXMyfocusSetView(r.parent);
                                         page->setFrom(r.info.value(QStringLiteral("from")).toString());
                                         return page;
                                     });

    static KXMyCollectionServices* services = nullptr;
    if (!services) {
        services = new KXMyCollectionServices(&KXCollectionServices::current());
        KXCollectionServices::setCurrent(services);
    }

    KXHomeSearchView::setCollectionSideFactory(&KXSearchCollections::make);

    KXHomeWindowHooks& hooks = KXHomeWindowHooks::shared();
    hooks.MouseOnMyFocus = [](KXHomeViewController* home) {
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
}
