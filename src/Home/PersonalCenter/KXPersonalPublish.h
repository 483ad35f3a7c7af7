#pragma once
// The full list of the user's published collections, laid over the account
// page: every record as a card; a card opens its collection's detail page
// (with the user's name and avatar added to a copy of the record) whatever its
// state. The back control removes the list.

#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXBaseView.h"

#include <QVariantList>

class KXPersonalPublicCell;
class QScrollArea;

class KXPersonalPublish : public KXBaseView {
    Q_OBJECT
  public:
    explicit KXPersonalPublish(QWidget* parent = nullptr);
    void setGroupDataA(const QVariantList& records);
    QVariantList groupDataA() const { return m_groupDataA; }
    QList<KXPersonalPublicCell*> cells() const { return m_cells; }
    void backBtnClick();
    void uploadBtnClick() {}
    // Opens the collection of row, with user_name and user_head added.
    void tableviewcellclick(int row);

  private:
    QVariantList m_groupDataA;
    QList<KXPersonalPublicCell*> m_cells;
    KXBaseView* m_headerView = nullptr;
    QScrollArea* m_tableview = nullptr;
    QWidget* m_content = nullptr;
};
