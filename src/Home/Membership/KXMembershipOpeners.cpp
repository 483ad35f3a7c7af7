/*
 * Finds the main window's controller and opens the membership pages from it. homeController()
 * gives the place to put a page, and topmostChild() tells what is in front there. Each opener
 * first checks whether its page is already open or in front, so repeated calls do not stack up
 * copies.
 */
#include "Home/Membership/KXMembershipOpeners.h"

#include "Home/HomeWindow/KXHomePageRegistry.h"
#include "Home/HomeWindow/KXHomeViewController.h"
#include "Home/HomeWindow/KXHomeWindow.h"
#include "Home/Membership/KXBuyMemberWindowController.h"
#include "Home/Membership/KXVipAlertView.h"
#include "Platform/UI/Layout/Layout.h"
#include "Platform/UI/Windows/KXMainWindowRegistry.h"
#include "ServiceCore/FontsCore/KXMemberFontTaskMap.h"
#include "UserCenter/KXSignedInSite.h"
#include "Widgets/Base/KXLayerMaskView.h"

#include <QApplication>

namespace KXMembershipOpeners {

// A registered KXHomeWindow settles the result, even when its controller is null. Otherwise the
// first top-level widget that is such a controller, or has one as a direct child, supplies it.
KXHomeViewController* homeController() {
    if (auto* window = qobject_cast<KXHomeWindow*>(KXMainWindowRegistry::mainWindow()))
        return window->contentViewController();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* home = qobject_cast<KXHomeViewController*>(widget)) return home;
        if (auto* home = widget->findChild<KXHomeViewController*>(QString(), Qt::FindDirectChildrenOnly))
            return home;
    }
    return nullptr;
}

// Qt keeps child widgets in stacking order with the topmost last, so the search runs backwards.
// Dialogs and other windows are skipped. isHidden() instead of isVisible() lets a child count
// while its parent is not shown yet.
QWidget* topmostChild(QWidget* view) {
    if (!view) return nullptr;
    const QObjectList& children = view->children();
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        auto* widget = qobject_cast<QWidget*>(*it);
        if (widget && !widget->isWindow() && !widget->isHidden()) return widget;
    }
    return nullptr;
}

bool openPurchaseWindow(const QString& urlString, OpeningLog log) {
    // Checked before the report and the cover, so a refused call leaves neither behind.
    if (KXBuyMemberWindowController::openWindow()) return false;
    if (log == OpeningLog::Report) {
        auto& gate = KXMemberFontTaskMap::sharedKXMemberFontTaskMap();
        gate.setOpenMemberNum(QStringLiteral("6"));
        gate.uploadOpenMemberLog();
    }
    KXLayerMaskView* mask = nullptr;
    if (QWidget* home = homeController()) {
        mask = new KXLayerMaskView(home);
        mask->setObjectName(QStringLiteral("KXLayerMaskView"));
        Layout::pinEdges(mask);
        mask->setGeometry(home->rect());
        mask->show();
        mask->raise();
    }
    // The window frees itself on closing and its content removes the cover; mask is null when
    // there is no main window.
    auto* window = new KXBuyMemberWindowController(urlString, mask);
    window->showCentered();
    return true;
}

QString teamPurchaseAddress(int type) {
    return KXSignedInSite::address(type);
}

KXVipAlertView* showVipCard(QWidget* page, quint32 userType, const QString& info) {
    if (!page || qobject_cast<KXVipAlertView*>(topmostChild(page))) return nullptr;
    auto* card = new KXVipAlertView(page);
    card->showViewWithUserType(userType, info);
    Layout::pinEdges(card);
    card->setGeometry(page->rect());
    card->show();
    card->raise();
    return card;
}

bool openPersonalCenter() {
    KXHomeViewController* home = homeController();
    if (!home) return false;
    // Being in front already counts as success, and no second page is added.
    if (KXHomePageRegistry::identifierOf(home->topmostView()) == KXHomePageIdentifier::personalCenter)
        return true;
    return home->addPage(KXHomePageIdentifier::personalCenter, true) != nullptr;
}

}  // namespace KXMembershipOpeners
