#pragma once
// What the catalogue list opens over itself but does not build: the filter
// panel, the search page and the membership purchase window. The program sets
// a maker for each where it assembles its pages; without one the list opens
// nothing.
//
//   KXHomeListPanels::openPurchasePage(KXHomeListPanels::PurchaseOpening::Plain);

#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QWidget>
#include <functional>

class KXHomeListView;

// The filter panel as the list drives it. The panel reports every change of
// its choices with its whole current dictionary to
// KXHomeListView::filterViewTagsClick of the list it was made for.
class KXHomeListFilterPanel : public QWidget {
    Q_OBJECT
  public:
    using QWidget::QWidget;
    virtual void setTypeNum(int kind) = 0;
    virtual void setDataArray(const QVariantList& tagGroups) = 0;
    virtual void setListDelegate(KXHomeListView* list) = 0;
    // 4 opens the advanced page.
    virtual void selectedFilterType(int page) = 0;
};

namespace KXHomeListPanels {

using FilterPanelMaker = std::function<KXHomeListFilterPanel*(KXHomeListView* list)>;
// Makes the search page for a list and its kind; the list adds and pins it.
using SearchPageMaker = std::function<QWidget*(KXHomeListView* list, int kind)>;
// Who opened the purchase window, for the usage log.
enum class PurchaseOpening {
    Plain,    // a member button: nothing is reported
    Renewal,  // "立即续费": reported (code "6") once the window is sure to open
};
// Opens the purchase window with the purchase page's address (http(s), or
// empty for a window without a page), one window at a time.
using PurchaseWindowOpener = std::function<void(const QString& url, PurchaseOpening opening)>;

void setFilterPanelMaker(FilterPanelMaker maker);
FilterPanelMaker filterPanelMaker();
void setSearchPageMaker(SearchPageMaker maker);
SearchPageMaker searchPageMaker();
void setPurchaseWindowOpener(PurchaseWindowOpener opener);
PurchaseWindowOpener purchaseWindowOpener();
// The purchase page the service named ("vqk_user_buy") in the purchase
// window. A missing address opens the window without a page; an address that
// is not http(s) is refused (false), as is any opening without an opener.
bool openPurchasePage(PurchaseOpening opening);

}  // namespace KXHomeListPanels
