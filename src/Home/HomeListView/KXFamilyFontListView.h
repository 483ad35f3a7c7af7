#pragma once
// The fonts of one family, laid by a list over its own rows: the family name
// and the number of fonts above a table of plain font rows. It runs the same
// list controller as the catalogue list on its own records, which the owner
// hands in as copies, so nothing written here reaches the owner's rows.
// Main thread only.

#include "Home/HomeListView/KXFontListController.h"
#include "Home/HomeListView/KXHomeListTableCellView.h"
#include "Platform/UI/TableView/TableView.h"
#include "Widgets/Base/KXBaseView.h"
#include "Widgets/Base/KXWeakDelegate.h"

#include <vector>

class QLabel;

// The owner of the catalogue list and of the family list.
class KXHomeListViewDelegate {
  public:
    virtual ~KXHomeListViewDelegate() = default;
    virtual void loginClick() {}
    virtual void backToCloudBtn() {}
    virtual void refreshCollection(int tabTypeNum) { Q_UNUSED(tabTypeNum); }
    virtual void KXMemberListViewOpenMemberClick() {}
};
using KXFamilyFontListViewDelegate = KXHomeListViewDelegate;

class KXFamilyFontListView : public KXBaseView {
    Q_OBJECT
  public:
    // The list actions that go to the owner of the catalogue or family list.
    static KXFontListController::Owner ownerActions(std::function<KXHomeListViewDelegate*()> owner);
    // The add-to-collections pop-over of a row of list, laid over anchor; the row is redrawn after an add.
    static std::function<void(const KXFontBaseModelPtr&)> collectAction(QWidget* anchor,
                                                                        KXFontListController* list);
    // The same pop-over; after an add refreshRow gets the row's number (while anchor lives).
    static std::function<void(const KXFontBaseModelPtr&)> collectAction(QWidget* anchor,
                                                                        std::function<void(int)> refreshRow);

    static constexpr const char* kCellIdentifier = "KXFamilyFontListView.collectCellID";
    explicit KXFamilyFontListView(QWidget* parent = nullptr);
    ~KXFamilyFontListView() override;

    KXFamilyFontListViewDelegate* familyDelegate() const { return m_delegate.get(); }
    void setFamilyDelegate(KXFamilyFontListViewDelegate* delegate) { m_delegate = delegate; }
    double cellHeight() const { return m_cellHeight; }
    void setCellHeight(double height) { m_cellHeight = height; }
    QString customStr() const { return m_customStr; }
    int tabTypeNum() const { return m_list.tabTypeNum(); }

    // Shows a family (copies of the owner's records, in the family's order).
    void refreshListWithData(const std::vector<KXFontBaseModelPtr>& fonts);
    // Shows fresh copies of the records of an owner's family entry: the family
    // list's progress and flags stay its own, and the fonts' own images come back.
    void refreshListWithFamily(const KXFontEntry& family);
    std::vector<KXFontBaseModelPtr> dataArray() const;
    int selectedRow() const { return m_list.selectedRow(); }
    KXFontListController& list() { return m_list; }

    // The owner's bottom bar while the family list is open.
    void bottomViewSliderValueChange(double value);
    void bottomViewChangeStr(const QString& text);
    void bottomViewThemeBtnClick() { themeClick(); }
    // Preview images of the custom text for the rows around the visible ones.
    void changeFontImage() { m_list.changeFontImage(m_customStr); }

    void refreshowCell(int row);
    void themeClick();

    QLabel* titleNameLabel() const { return m_titleNameLabel; }
    QLabel* titleNumLabel() const { return m_titleNumLabel; }
    QWidget* bottomLine() const { return m_bottomLine; }
    TableView* listTableView() const { return m_table; }

  private:
    void setupUI();

    KXWeakDelegate<KXFamilyFontListViewDelegate> m_delegate;
    KXFontListController m_list;
    double m_cellHeight = 110;
    QString m_customStr;
    QLabel* m_titleNameLabel = nullptr;
    QLabel* m_titleNumLabel = nullptr;
    QWidget* m_bottomLine = nullptr;
    TableView* m_table = nullptr;
};
