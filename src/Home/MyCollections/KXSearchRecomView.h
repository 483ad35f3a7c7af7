#pragma once
// The collections side of the search page's result switch: the collections
// that match the search text as collection cards, or the recommended ones
// when none match. One request per text: the collections found are kept, and
// a request still on its way serves a second switch to the same text. An
// answer lands only while the request's generation is the page's current one
// (switching sides or typing starts a new action), so a late answer never
// lands on the fonts side. A failure lays the network-error view with its
// retry button over the page. Main thread only.

#include "Home/Search/KXSearchCollectionSide.h"
#include "Platform/UI/TableView/TableView.h"
#include "Widgets/Base/KXBaseView.h"
#include "Widgets/Loading/KXNetErrorView.h"

#include <QPointer>
#include <QVariantList>

class KXHomeSearchView;

class KXSearchRecomView : public KXBaseView, public TableViewDataSource, public TableViewDelegate {
    Q_OBJECT
  public:
    explicit KXSearchRecomView(QWidget* parent = nullptr);
    ~KXSearchRecomView() override;

    const QVariantList& dataA() const { return m_dataA; }
    // Cards for the records; an empty list loads the recommended collections.
    void setDataA(const QVariantList& rows);
    const QVariantList& groupA() const { return m_groupA; }
    TableView* listTableView() const { return m_table; }
    void applyTheme();
    void tablecellClick(int row);
    // The family display as it was when the list was made.
    bool isShowFamily() const { return m_isShowFamily; }
    // The list goes: the family display it found comes back.
    void removeFromSuperviewWithoutNeedingDisplay();

    int numberOfRowsInTableView(TableView* tableView) override;
    double heightOfRow(TableView* tableView, int row) override;
    QWidget* viewForRow(TableView* tableView, int row) override;
    void rowClicked(TableView* tableView, int row) override;

  private:
    QVariantList m_dataA;
    QVariantList m_groupA;
    int m_request = 0;  // the latest setDataA; a recommendation answer for an older one is dropped
    TableView* m_table = nullptr;
    bool m_isShowFamily = false;
    bool m_restored = false;
};

class KXSearchCollections : public KXSearchCollectionSide, public KXNetErrorViewDelegate {
  public:
    explicit KXSearchCollections(KXHomeSearchView* page);
    ~KXSearchCollections() override;

    // The factory the search page is given.
    static std::unique_ptr<KXSearchCollectionSide> make(KXHomeSearchView* page);

    QWidget* view() override;
    void showCollectionsForText(const QString& text, const QString& scopeWord) override;
    void showRecommendedCollections() override;
    void themeChanged() override;
    void KXNetErrorViewRetryBtnClick() override;

    KXSearchRecomView* recomview() const { return m_view; }
    // The network-error view while it lies over the page.
    KXNetErrorView* netErrorView() const;

  private:
    void send(const QString& text, const QString& scopeWord);
    void showKept();
    void settle(bool found, int listTopWhenNone, bool fromAnswer);

    KXHomeSearchView* m_page;
    QPointer<KXSearchRecomView> m_view;
    QPointer<KXNetErrorView> m_netErrorView;
    QString m_requestText;
    quint64 m_requestGeneration = 0;
    bool m_inFlight = false;
};
