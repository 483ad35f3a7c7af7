#pragma once
// The catalogue list: the base view of the main window's right area. Its kind
// (tabTypeNum) says what it lists: 0 the recommended collections are open over
// it, 1 the catalogue narrowed by a tag, 3 recently used fonts, 4 one
// collection, 10 the enterprise fonts. The rows, the click road of a font and
// the end of the busy state are the list controller's; this view holds the
// kind's rules, the family list it opens and the single-row refresh.
//
// Queries run on their queues; the list applies the answer of its latest
// request only. Main thread only.

#include "Home/HomeListView/KXFamilyFontListView.h"
#include "Home/HomeListView/KXFontListController.h"
#include "Home/HomeListView/KXHomeListTableCellView.h"
#include "Platform/UI/TableView/TableView.h"
#include "Widgets/Base/KXWeakDelegate.h"
#include "Widgets/HomeList/KXHomeListBottomView.h"

#include <QPointer>
#include <QWidget>

class KXHomeListTopView;
class KXHTTPBUSINESS;

class KXHomeListView : public QWidget, public TableViewDelegate, public KXHomeListBottomViewDelegate {
    Q_OBJECT
  public:
    static constexpr const char* kCellIdentifier = "KXHomeListView.collectCellID";
    static constexpr const char* kNewFontsTitle = "新字";

    // The row height of the catalogue list and its family list, process-wide.
    static double homeListRowHeight();
    static void setHomeListRowHeight(double height);
    // The row height for a preview-size slider value from 0 to 1.
    static double rowHeightForSliderValue(double x);

    explicit KXHomeListView(QWidget* parent = nullptr);
    ~KXHomeListView() override;

    KXHomeListViewDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(KXHomeListViewDelegate* delegate) { m_delegate = delegate; }

    int tabTypeNum() const { return m_list.tabTypeNum(); }
    void setTabTypeNum(int kind);
    const KXFontEntryList& dataArray() const { return m_list.rows(); }
    void setDataArray(KXFontEntryList rows);
    QString groupID() const { return m_groupID; }
    void setGroupID(const QString& id) { m_groupID = id; }
    // The title of the tag selected in the tag row (the new-fonts tag adds a row).
    QString selectedTagTitle() const { return m_selectedTagTitle; }
    void setSelectedTagTitle(const QString& title) { m_selectedTagTitle = title; }
    QString customStr() const { return m_customStr; }
    int familyIndex() const { return m_familyIndex; }
    int selectedRow() const { return m_list.selectedRow(); }
    // The collection's empty state of kinds 3 and 4 (drawn by the notice views).
    bool isCollectionEmpty() const { return m_collectionEmpty; }

    // Kind 1: the whole catalogue in its default order, queried off the main thread.
    void setData();
    // Kind 1: the catalogue narrowed by tag choices ("字体标签" → [tag id]), off the main thread.
    void filterWithTags(const QVariantMap& tags);
    // Reloads the whole table.
    void refresHomefontView();
    // Brings one row up to date after a collection change.
    void refreshowCell(int row);
    void refresHomefontViewCell(const QVariantMap& userInfo);

    KXFontListController& list() { return m_list; }
    TableView* listTableView() const { return m_table; }
    KXFamilyFontListView* familyListView();
    bool isFamilyListShown() const {
        return m_familyListView && m_familyListView->parentWidget() == this && m_familyListView->isVisible();
    }
    KXBaseButton* backButton();
    void backButtonClick();
    KXHomeListBottomView* bottomView() const { return m_bottomView; }

    // TableViewDelegate (the rows and their buttons are the list controller's)
    void willStartLiveScroll(TableView* tableView) override;
    void didEndLiveScroll(TableView* tableView) override;

    // A row's family button: the family list opens over this list.
    void familyExpandBtnClick(KXBaseButton* button);

    // KXHomeListBottomViewDelegate
    void homeListBottomViewSliderValueChange(float value) override;
    void homeListBottomViewThemeBtnClick() override;

  private:
    void setUpUI();
    void applyTheme();
    int trailingRows() const;
    void showEntries(int request, KXFontEntryList rows);

    KXWeakDelegate<KXHomeListViewDelegate> m_delegate;
    KXFontListController m_list;
    QString m_groupID;
    QString m_selectedTagTitle;
    QString m_customStr;
    int m_familyIndex = 0;
    bool m_collectionEmpty = false;
    int m_request = 0;  // the latest query; older answers are dropped

    TableView* m_table = nullptr;
    KXHomeListTopView* m_topView = nullptr;
    KXHomeListBottomView* m_bottomView = nullptr;
    QWidget* m_bottomTopLine = nullptr;
    KXBaseButton* m_advancedBtn = nullptr;
    QPointer<KXFamilyFontListView> m_familyListView;
    QPointer<KXBaseButton> m_backButton;
    std::unique_ptr<KXHTTPBUSINESS> m_business;
};
