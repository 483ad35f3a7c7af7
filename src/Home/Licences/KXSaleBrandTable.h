#pragma once
// The kinds of authorisation with their brand buttons, as the kind chooser and
// the order's re-selection sheet show them: loading the kinds, the brand
// index, the page's own selection and the price pop-up. Each page adds its
// buttons and what confirming does.

#include "Home/Licences/KXSaleBrandViews.h"
#include "Platform/UI/TableView/TableView.h"
#include "Widgets/Base/KXBaseView.h"

class KXSaleBrandTable : public KXBaseView,
                         public TableViewDataSource,
                         public KXFontSaleAuthorizeCellDelegate {
    Q_OBJECT
  public:
    const QVariantList& dataA() const { return m_dataA; }
    const KXSelectedAuthorisations::List& selectedA() const { return m_selectedA; }
    // The page's selection, a new list with these brands.
    void setSelectedA(const KXBrandList& brands) { m_selectedA = std::make_shared<KXBrandList>(brands); }
    const KXBrandIndex& brandsDic() const { return m_hover->index(); }
    TableView* listTableview() const { return m_table; }
    KXFontsSaleAlertView* alertView() { return m_hover->alertView(); }

    // Asks the service for the kinds.
    void setUPData();

    int numberOfRowsInTableView(TableView* tableView) override;
    double heightOfRow(TableView* tableView, int row) override;
    QWidget* viewForRow(TableView* tableView, int row) override;

    void KXFontSaleAuthorizeCellButtonClick(const QVariantMap& brand) override;
    void KXFontSaleAuthorizeCellButtonMouseEntered(KXBaseButton* button) override;
    void KXFontSaleAuthorizeCellButtonMouseExited(KXBaseButton* button) override;

  protected:
    // storeSellInfo: the chooser keeps the sale announcement, the sheet does not.
    KXSaleBrandTable(QWidget* parent, KXSaleBrandHover::Style style, bool storeSellInfo);

    KXSelectedAuthorisations::List m_selectedA;
    TableView* m_table;

  private:
    QVariantList m_dataA;
    KXSaleBrandHover* m_hover;
    bool m_storeSellInfo;
};
