#pragma once
// The page of the collections the user follows: a count header and one card
// per followed collection; a card opens the collection's page; the top bar
// opens the search page; with nothing followed, an invitation to discover
// collections ("myFocusToFoundMore"). Main thread only; answers are bound to
// the page.

#include "Home/Collections/KXHomeRecomDetailView.h"
#include "Home/HomeWindow/KXHomePageRegistry.h"
#include "Platform/UI/TableView/TableView.h"
#include "Widgets/Base/KXBaseView.h"

#include <QPointer>
#include <QVariantList>

class KXBaseButton;
class KXHomeListTopView;
class QLabel;

class KXMyfocusSetView : public KXBaseView,
                         public KXHomePage,
                         public TableViewDataSource,
                         public TableViewDelegate,
                         public KXHomeRecomDetailViewDelegate {
    Q_OBJECT
  public:
    static constexpr int kListTop = 96;
    static constexpr int kEmptyListTop = 504;

    explicit KXMyfocusSetView(QWidget* parent = nullptr);
    ~KXMyfocusSetView() override;

    QString from() const { return m_from; }
    void setFrom(const QString& from) { m_from = from; }
    const QVariantList& groupDataA() const { return m_groupDataA; }

    KXHomeListTopView* topView() const { return m_topView; }
    QWidget* headView() const { return m_headView; }
    QLabel* titleLabel() const { return m_titleLabel; }
    TableView* tableview() const { return m_tableview; }
    QWidget* discoverView() const { return m_discoverView; }
    KXBaseButton* toFoundBtn() const { return m_toFoundBtn; }
    KXBaseButton* toFoundBtn2() const { return m_toFoundBtn2; }
    KXBaseButton* backBtn() const { return m_backBtn; }
    // The constant of the list's top.
    int scrollViewTop() const { return m_scrollViewTop; }

    void setUPData();
    void tablecellClick(int row);
    // A collection's page over this page.
    KXHomeRecomDetailView* openDetail(const QVariantMap& record);
    void searchingClick();
    void toFoundBtnClick();
    void backBtnClick();

    // KXHomePage
    void refreshListData() override { setUPData(); }
    bool showsCollectionDetail() const override;
    void updateRecommendDetailList() override;
    // KXHomeRecomDetailViewDelegate
    void recomDetailViewclosed() override;
    // TableViewDataSource / TableViewDelegate
    int numberOfRowsInTableView(TableView* tableView) override;
    double heightOfRow(TableView* tableView, int row) override;
    QWidget* viewForRow(TableView* tableView, int row) override;
    void rowClicked(TableView* tableView, int row) override;

  private:
    void setUPUI();
    void placeList(int top);

    QString m_from;
    QVariantList m_groupDataA;
    int m_scrollViewTop = kListTop;
    KXHomeListTopView* m_topView = nullptr;
    KXBaseView* m_headView = nullptr;
    QLabel* m_titleLabel = nullptr;
    TableView* m_tableview = nullptr;
    QWidget* m_discoverView = nullptr;
    KXBaseButton* m_toFoundBtn = nullptr;
    KXBaseButton* m_toFoundBtn2 = nullptr;
    KXBaseButton* m_backBtn = nullptr;
    QPointer<KXHomeRecomDetailView> m_detail;
};
