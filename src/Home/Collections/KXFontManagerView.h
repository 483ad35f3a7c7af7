#pragma once
// The user's favourites folders: one card per folder (name, font count,
// publication state) with a settings panel to open, rename or delete it, and
// a control that creates a folder. The first folder is the default one: it
// can be neither renamed nor deleted. Opening a folder lays its fonts page
// over this page; closing that page with its back button fetches the folders
// again. The service keeps the folders; the user record holds the last list
// (groupsInfo). Main thread only; every answer is bound to the page.

#include "Home/Collections/KXFontManagerCell.h"
#include "Home/Collections/KXFontManagerDetailView.h"
#include "Platform/UI/TableView/TableView.h"
#include "Widgets/Base/KXBaseView.h"

#include <QPointer>
#include <QVariantList>

class KXBaseButton;
class QLabel;

class KXFontManagerView : public KXBaseView,
                          public TableViewDataSource,
                          public TableViewDelegate,
                          public KXFontManagerCellDelegate {
    Q_OBJECT
  public:
    static constexpr double kRowHeight = 138;
    static constexpr double kRowSpacing = 10;
    static constexpr const char* kDefaultFolderRefused = "默认分组不支持修改";

    explicit KXFontManagerView(QWidget* parent = nullptr);
    ~KXFontManagerView() override;

    QString from() const { return m_from; }
    void setFrom(const QString& from);
    const QVariantList& groupDataA() const { return m_groupDataA; }
    void setGroupDataA(const QVariantList& folders);
    void setUPData();

    void backBtnClick();
    void uploadBtnClick();
    void tableviewCellClick(TableView* table);

    TableView* tableview() const { return m_tableview; }
    QWidget* headerView() const { return m_headerView; }
    QLabel* coutLabel() const { return m_coutLabel; }
    KXBaseButton* backBtn() const { return m_backBtn; }
    KXBaseButton* uploadBtn2() const { return m_uploadBtn2; }
    int headviewHeight() const { return m_headviewHeight; }
    int addgroupTop() const { return m_addgroupTop; }
    // The folder page opened from this page, while it is open.
    KXFontManagerDetailView* detailView() const { return m_detail.data(); }

    // TableViewDataSource / TableViewDelegate
    int numberOfRowsInTableView(TableView* tableView) override;
    double heightOfRow(TableView* tableView, int row) override;
    QWidget* viewForRow(TableView* tableView, int row) override;
    void rowClicked(TableView* tableView, int row) override;

    // KXFontManagerCellDelegate
    void KXFontManagerCellSettingBtnClick(const QVariantMap& info) override { Q_UNUSED(info); }
    void KXFontManagerCellFontManagerBtnClick(const QVariantMap& info) override;
    void KXFontManagerCellRenameBtnClick(const QVariantMap& info) override;
    void KXFontManagerCellDeleteBtnClick(const QVariantMap& info) override;

  private:
    void setUPUI();
    void applyHeaderLayout();
    // The index of the first equal record; -1 when none; the default folder
    // (index 0) is refused with a warning, also -1.
    int changeableIndex(const QVariantMap& info);

    QString m_from;
    QVariantList m_groupDataA;
    TableView* m_tableview = nullptr;
    KXBaseView* m_headerView = nullptr;
    QLabel* m_coutLabel = nullptr;
    KXBaseButton* m_backBtn = nullptr;
    KXBaseButton* m_uploadBtn2 = nullptr;
    QWidget* m_topBar = nullptr;
    int m_headviewHeight = 64;
    int m_addgroupTop = 20;
    QPointer<KXFontManagerDetailView> m_detail;
};
