#pragma once
// One collection: its header (row 0) and its fonts as ordinary font rows
// (rows 1 and on), run by the shared list controller. A back and a share
// button sit above the list. While a detail page is open the program uses the
// theme set of the flag true; closing puts back the user's choice ("the").
// Every open detail page closes on "removeRecomDetail" (a page switch).
// Main thread only; every answer and observer is bound to the page.

#include "Home/HomeListView/KXFontListController.h"
#include "Home/HomeListView/KXHomeListTableCellView.h"
#include "Home/MemberFonts/KXMemberJoinAlertView.h"
#include "Platform/UI/TableView/TableView.h"
#include "Widgets/Base/KXBaseView.h"
#include "Widgets/Base/KXWeakDelegate.h"

#include <QVariantMap>
#include <optional>

class KXBaseButton;
class KXHomeRecomDetailTopCell;

class KXHomeRecomDetailViewDelegate {
  public:
    virtual ~KXHomeRecomDetailViewDelegate() = default;
    virtual void loginClick() {}
    virtual void recomDetailViewclosed() {}
    virtual void memberButtonClicked() {}
};

class KXHomeRecomDetailView : public KXBaseView,
                              public TableViewDataSource,
                              public TableViewDelegate,
                              public KXHomeListTableCellViewDeleagte,
                              public KXMemberJoinAlertViewDelegate {
    Q_OBJECT
  public:
    static constexpr const char* kCellIdentifier = "KXHomeRecomDetailCellID";
    static constexpr double kFontRowHeight = 100;

    explicit KXHomeRecomDetailView(QWidget* parent = nullptr);
    ~KXHomeRecomDetailView() override;

    KXHomeRecomDetailViewDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(KXHomeRecomDetailViewDelegate* delegate) { m_delegate = delegate; }

    const QVariantMap& infoDic() const { return m_infoDic; }
    void setInfoDic(const QVariantMap& record);
    // A collection of the user's own lists: no follow button; the header shows at once.
    void setUserinfoDic(const QVariantMap& record);
    const std::optional<QVariantMap>& userinfoDic() const { return m_userinfoDic; }
    // The collection's fonts in its order.
    std::vector<KXFontBaseModelPtr> groupDataA() const;
    bool oriState() const { return m_oriState; }
    int selectedRow() const { return m_list.selectedRow(); }

    void refreshListData();
    void backBtnClick();
    void removeFromSuperviewWithoutNeedingDisplay();
    void shareBtnClick();
    void loginClick();
    // The join prompt's button: signed out, the login; signed in, the purchase window.
    void KXMemberJoinAlertViewJoinBtnClick() override;
    // Toggles the font in the "activeUsed" archive.
    void addRecentUsed(const QString& fontid);
    void refresHomefontViewCell(const QVariantMap& userInfo);

    TableView* detailTableView() const { return m_table; }
    KXBaseButton* backBtn() const { return m_backBtn; }
    KXBaseButton* shareBtn() const { return m_shareBtn; }
    // The header row when it is on screen.
    KXHomeRecomDetailTopCell* topCell() const;
    KXFontListController& list() { return m_list; }

    // TableViewDataSource / TableViewDelegate
    int numberOfRowsInTableView(TableView* tableView) override;
    double heightOfRow(TableView* tableView, int row) override;
    QWidget* viewForRow(TableView* tableView, int row) override;

    // KXHomeListTableCellViewDeleagte
    void downloadTTFPath(const QString& path) override;
    void collectionBtnClick(const KXFontBaseModelPtr& model) override;
    void cellMouseDown(const KXFontBaseModelPtr& model) override;
    void fontTitleClick(const KXFontBaseModelPtr& model) override;
    void familyExpandBtnClick(KXBaseButton* button) override { Q_UNUSED(button); }
    void seeFontDemoClick(const KXFontBaseModelPtr& model) override { fontTitleClick(model); }
    void cellMemberBtnClick() override;

  private:
    // The collection's header cell, table row 0.
    QWidget* headerView();
    void setUPUI();
    void load(bool always);
    void leave();
    static bool themeFlagFromDefaults();

    KXWeakDelegate<KXHomeRecomDetailViewDelegate> m_delegate;
    KXFontListController m_list;
    QVariantMap m_infoDic;
    std::optional<QVariantMap> m_userinfoDic;
    bool m_oriState = false;
    int m_loadRequest = 0;
    TableView* m_table = nullptr;
    KXBaseButton* m_backBtn = nullptr;
    KXBaseButton* m_shareBtn = nullptr;
};
