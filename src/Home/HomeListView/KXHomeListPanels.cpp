#include "Home/HomeListView/KXHomeListPanels.h"

namespace KXHomeListPanels {

namespace {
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

}  // namespace KXHomeListPanels
