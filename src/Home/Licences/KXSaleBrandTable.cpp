/*
 * Loads the authorisation kinds, feeds them to a table as rows and keeps the page's brand
 * selection. The answer fills the row data first, then the table reloads, and the brand index
 * reaches the hover helper later. Cells report back here: clicks change the selection, pointer
 * moves go on to the hover helper.
 */
#include "Home/Licences/KXSaleBrandTable.h"

#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"

namespace {
constexpr int kBrandRowSpacing = 3;
}

KXSaleBrandTable::KXSaleBrandTable(QWidget* parent, KXSaleBrandHover::Style style, bool storeSellInfo)
    : KXBaseView(parent), m_selectedA(std::make_shared<KXBrandList>()), m_storeSellInfo(storeSellInfo) {
    setLayerBackgroundColor(Qt::white);
    m_table = new TableView(this);
    m_table->setDataSource(this);
    m_table->setBackgroundColor(Qt::white);
    m_hover = new KXSaleBrandHover(this, m_table, style);
}

void KXSaleBrandTable::setUPData() {
    KXHTTPBUSINESS(this).getAllBrandSuceess(
        [this](const QVariantMap& answer) {
            QVariantList kinds;
            QString info;
            if (!KXSaleAuth::readAuthAnswer(answer, &kinds, &info)) return;
            // Stored before the empty check, so an answer without kinds still updates the
            // announcement while the old rows stay.
            if (m_storeSellInfo) KXSaleAuth::setSellInfo(info);
            if (kinds.isEmpty()) return;
            m_dataA = kinds;
            m_table->reloadData();
            KXSaleAuth::buildBrandIndexAsync(this, kinds,
                                             [this](KXBrandIndex index) { m_hover->setIndex(index); });
        },
        {});
}

int KXSaleBrandTable::numberOfRowsInTableView(TableView*) {
    return int(m_dataA.size());
}

double KXSaleBrandTable::heightOfRow(TableView*, int row) {
    return KXSaleAuth::kindRowHeight(m_dataA.value(row).toMap()) + kBrandRowSpacing;
}

QWidget* KXSaleBrandTable::viewForRow(TableView* tableView, int row) {
    auto* cell = tableView->makeViewWithIdentifier<KXFontSaleAuthorizeCell>(
        QStringLiteral("KXKXFontsSaleAuthorizeCellID"));
    cell->setDelegate(this);
    cell->setDataDic(m_dataA.value(row).toMap());
    return cell;
}

// Toggles by comparing the whole record, not just the id. The list is edited in place, so other
// holders of the shared pointer see the change.
void KXSaleBrandTable::KXFontSaleAuthorizeCellButtonClick(const QVariantMap& brand) {
    if (m_selectedA->contains(brand))
        m_selectedA->removeAll(brand);
    else
        m_selectedA->append(brand);
}

void KXSaleBrandTable::KXFontSaleAuthorizeCellButtonMouseEntered(KXBaseButton* button) {
    m_hover->buttonEntered(button);
}

void KXSaleBrandTable::KXFontSaleAuthorizeCellButtonMouseExited(KXBaseButton* button) {
    m_hover->buttonExited(button);
}
