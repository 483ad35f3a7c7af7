#pragma once
// The recommended collections: the search header of the font lists, a link to
// the user's own collections on the service's website, and one card per
// collection in the service's order. A click on a card opens the collection's
// detail page over this page. The list is fetched once per page; for a
// signed-in user the followed collections and the folders are fetched too, so
// the detail pages know the followed state and the collected fonts.
// Main thread only; every answer is bound to the page.

#include "Home/Collections/KXHomeRecomDetailView.h"
#include "Platform/UI/TableView/TableView.h"
#include "Widgets/Base/KXBaseView.h"
#include "Widgets/Base/KXWeakDelegate.h"

#include <QVariantList>

class KXBaseButton;
class KXHomeListTopView;

// The owner (the main window's controller).
class KXHomeRecommendViewDelegate {
  public:
    virtual ~KXHomeRecommendViewDelegate() = default;
    virtual void loginClick() {}
    // The membership flow asked for by a font row of an open detail page.
    virtual void KXMemberListViewOpenMemberClick() {}
};

class KXHomeRecommendView : public KXBaseView,
                            public TableViewDataSource,
                            public TableViewDelegate,
                            public KXHomeRecomDetailViewDelegate {
    Q_OBJECT
  public:
    // The frame the main window gives the page.
    static constexpr int kWidth = 310;
    static constexpr int kHeight = 680;

    explicit KXHomeRecommendView(QWidget* parent = nullptr);
    ~KXHomeRecommendView() override;

    KXHomeRecommendViewDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(KXHomeRecommendViewDelegate* delegate) { m_delegate = delegate; }

    const QVariantList& groupDataA() const { return m_groupDataA; }
    void setUPData();

    void searchingClick();
    void upLoadBtnClick();
    void tablecellClick(TableView* table);

    KXHomeListTopView* topView() const { return m_topView; }
    QWidget* topview() const { return m_topview; }
    KXBaseButton* uploadBtn() const { return m_uploadBtn; }
    TableView* tableview() const { return m_tableview; }

    // TableViewDataSource / TableViewDelegate
    int numberOfRowsInTableView(TableView* tableView) override;
    double heightOfRow(TableView* tableView, int row) override;
    QWidget* viewForRow(TableView* tableView, int row) override;
    void rowClicked(TableView* tableView, int row) override;

    // KXHomeRecomDetailViewDelegate
    void memberButtonClicked() override;

  private:
    void setUPUI();

    KXWeakDelegate<KXHomeRecommendViewDelegate> m_delegate;
    QVariantList m_groupDataA;
    KXHomeListTopView* m_topView = nullptr;
    QWidget* m_topview = nullptr;
    KXBaseButton* m_uploadBtn = nullptr;
    TableView* m_tableview = nullptr;
};
