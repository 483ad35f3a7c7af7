#pragma once
// The fonts of one favourites folder as ordinary font rows (the shared list
// controller and row view), with a back button, a search entry that opens the
// search page over it, and a strip for the user's own preview text and the
// preset texts. An empty folder shows a short invitation instead of the table.
// Main thread only; every answer and observer is bound to the page.

#include "Home/HomeListView/KXFontListController.h"
#include "Home/HomeListView/KXHomeListTableCellView.h"
#include "Platform/UI/TableView/TableView.h"
#include "Widgets/Base/KXBaseView.h"
#include "Widgets/HomeList/KXHomePreImageView.h"

#include <QPointer>
#include <functional>

class KXBaseButton;
class KXHTTPBUSINESS;
class QLabel;
class THSearchField;

class KXFontManagerDetailView : public KXBaseView,
                                public TableViewDataSource,
                                public TableViewDelegate,
                                public KXHomeListTableCellViewDeleagte,
                                public KXHomePreImageViewDelegate {
    Q_OBJECT
  public:
    static constexpr const char* kCellIdentifier = "collectCellID";
    static constexpr double kRowHeight = 90;
    static constexpr int kMaxPreviewUnits = 12;
    static constexpr const char* kNoDataText = "还未收藏字体，赶紧去收藏吧";

    explicit KXFontManagerDetailView(QWidget* parent = nullptr);
    ~KXFontManagerDetailView() override;

    // Set before the rows: the rows read it. 4 (and 3) show the no-data view
    // for an empty list; 2 draws every row as a row of a collection.
    int tabTypeNum() const { return m_list.tabTypeNum(); }
    void setTabTypeNum(int kind) { m_list.setTabTypeNum(kind); }
    const KXFontEntryList& dataArray() const { return m_list.rows(); }
    void setDataArray(KXFontEntryList rows);
    void setReturnBlock(std::function<void(const QString&)> block) { m_returnBlock = std::move(block); }
    QString customStr() const { return m_customStr; }
    int selectedRow() const { return m_list.selectedRow(); }
    // Set whenever a folder page's preview text changes; process-wide.
    static bool previewTextChanged();
    static void setPreviewTextChanged(bool changed);

    void backBtnClick();
    void searchBtnClick();
    void preImgBtnClick();
    // Enter in the preview field: the text cut to 12 UTF-16 units on a
    // character boundary becomes the preview text.
    void customStrEntered();
    void changeFontImage();
    void refreshowCell(int row);
    // Toggles the font in the "activeUsed" archive.
    void addRecentUsed(const QString& fontid);

    TableView* listTableView() const { return m_table; }
    KXBaseButton* backBtn() const { return m_backBtn; }
    KXBaseView* subTitleView() const { return m_subTitleView; }
    KXBaseButton* searchEntry() const { return m_searchEntry; }
    THSearchField* customStrTF() const { return m_customStrTF; }
    KXBaseButton* preImgBtn() const { return m_preImgBtn; }
    QWidget* groupNoDataView() const { return m_groupNoDataView; }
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
    void familyExpandBtnClick(KXBaseButton* button) override { m_list.familyExpandBtnClick(button); }
    void seeFontDemoClick(const KXFontBaseModelPtr& model) override { fontTitleClick(model); }
    void cellMemberBtnClick() override {}

    // KXHomePreImageViewDelegate
    void textLabelClickWithText(const QString& text) override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void setUPUI();
    void makeSubTitleView();
    void themeClick();
    QWidget* noDataView();

    KXFontListController m_list;
    std::function<void(const QString&)> m_returnBlock;
    QString m_customStr;
    TableView* m_table = nullptr;
    KXBaseButton* m_backBtn = nullptr;
    KXBaseView* m_subTitleView = nullptr;
    KXBaseButton* m_searchEntry = nullptr;
    QWidget* m_searchLine = nullptr;
    KXBaseView* m_previewStrip = nullptr;
    THSearchField* m_customStrTF = nullptr;
    KXBaseButton* m_preImgBtn = nullptr;
    QWidget* m_groupNoDataView = nullptr;
};
