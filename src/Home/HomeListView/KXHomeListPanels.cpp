/*
 * Keeps three replaceable callbacks through which the list reaches panels it does not build, and
 * checks the purchase address before passing it on. Each callback lives in a function-local static
 * that its setter and getter share. Setters must run before the list asks; until then the getters
 * return an empty function.
 */
#include "Home/HomeListView/KXHomeListPanels.h"

#include "Platform/Defaults/UserDefaults.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXMLog.h"

#include <QUrl>

namespace KXHomeListPanels {

namespace {
// Built on first use, so a setter may be called during static initialisation too.
FilterPanelMaker& filterMaker() {
    static FilterPanelMaker m;
    return m;
}
SearchPageMaker& searchMaker() {
    static SearchPageMaker m;
    return m;
}
PurchaseWindowOpener& purchaseOpener() {
    static PurchaseWindowOpener m;
    return m;
}
}  // namespace

void setFilterPanelMaker(FilterPanelMaker maker) {
    filterMaker() = std::move(maker);
}
FilterPanelMaker filterPanelMaker() {
    return filterMaker();
}
void setSearchPageMaker(SearchPageMaker maker) {
    searchMaker() = std::move(maker);
}
SearchPageMaker searchPageMaker() {
    return searchMaker();
}
void setPurchaseWindowOpener(PurchaseWindowOpener opener) {
    purchaseOpener() = std::move(opener);
}
PurchaseWindowOpener purchaseWindowOpener() {
    return purchaseOpener();
}

bool openPurchasePage(PurchaseOpening opening) {
    const QString address = UserDefaults::standard().string(KXDefaultsKey::vqk_user_buy);
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    // The purchase page is a service address: nothing but http(s) is handed on.
    if (!address.isEmpty() &&
        (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))) {
        KXLogWarn(QStringLiteral("purchase page address refused: not http(s)"));
        return false;
    }
    const PurchaseWindowOpener& open = purchaseOpener();
    if (!open) return false;
    open(address, opening);
    return true;
}

}  // namespace KXHomeListPanels
