#pragma once
// The column's older form of the folder and followed-collection lists: two
// one-column tables of 25-point rows (KXHomeGroupCell), a click on a row
// showing that list's fonts in the catalogue list, their context menus
// (delete or rename a folder; unfollow or open a followed collection), a new
// folder made from the column, the expand action and the closing of the help
// overlay.
//
// The main window's controller owns one and makes the tables while a user is
// signed in (the lists are the user's); it does not show them: the column is a
// strip of icons with no room for them. Every operation therefore also runs
// with the tables gone and then does nothing harmful. The lists themselves and
// the folder dialogs are the collection area's (KXHomeSidebarLists, through
// KXHomeWindowHooks::sidebarLists), the same ones the entries' pop-ups use.
// Each table is its own scroll view. Delays run on the window's delay
// runner. Main thread only.

#include "Platform/UI/TableView/TableView.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <optional>

class KXHomeSidebarLists;
class KXHomeViewController;
class QAction;
class QMenu;

class KXHomeSidebarTables : public QObject, public TableViewDataSource, public TableViewDelegate {
    Q_OBJECT
  public:
    static constexpr int kRowHeight = 25;
    // The followed table carries this tag; it tells the two tables apart.
    static constexpr int kFollowTableTag = 2222;
    static constexpr int kFollowedRowsShownWhole = 7;  // from 7 rows on the table scrolls
    static constexpr int kFollowedScrollHeight = 150;
    static constexpr int kShowDefaultFolderDelayMs = 500;
    static constexpr int kCloseExtendViewDelayMs = 1000;
    inline static const QString kFollowCellIdentifier = QStringLiteral("followcellID");
    inline static const QString kGroupCellIdentifier = QStringLiteral("groupcellID");

    explicit KXHomeSidebarTables(KXHomeViewController* home);
    ~KXHomeSidebarTables() override;

    // Makes or drops the two tables (the column's, not shown).
    void setTablesPresent(bool present);
    TableView* collectionTableview() const { return m_collectionTableview; }
    TableView* followTableview() const { return m_followTableview; }
    bool isFollowTable(const TableView* table) const;

    // The last clicked row and whether it lies in the followed table: kept for
    // the whole process, they decide which row is drawn highlighted.
    static int lastClickedRow();
    static bool lastClickedInFollowTable();

    // The window's lists as last fetched (empty without the collection area).
    QVariantList groupArray() const;
    QVariantList followArray() const;

    // --- the tables' click and menus ---
    void tableViewCellClick(TableView* table);
    // The table's menu for a right click on a row (-1: on no row); the menu's
    // items act on that row. Made once per table.
    QMenu* menuForRow(TableView* table, int row);
    // The row the last click or right click of a table was on, or -1.
    int clickedRow(const TableView* table) const;
    void deleteGroupAction(QAction* item);
    void renameGroupAction(QAction* item);
    void canceFollowAction(QAction* item);
    void detailFollowAction(QAction* item);
    // Renames the clicked folder (title given, folders present), else makes a new folder.
    void addNewGroupByTitle(const QString& title);
    // A new folder; the login window first when nobody is signed in.
    void newgroupClick();
    // Checks for changed followed collections, then folds or unfolds the tables.
    void focusExpandAction();
    // The help overlay of the column, closed one second after extendViewClicks.
    QWidget* extendView() const { return m_extendView; }
    void setExtendView(QWidget* view) { m_extendView = view; }
    void extendViewClicks();
    // The followed collection's page the followed table's menu opens; kept.
    QWidget* recomDetailView() const { return m_recomDetailView; }

    // TableViewDataSource / TableViewDelegate
    int numberOfRowsInTableView(TableView* tableView) override;
    double heightOfRow(TableView* tableView, int row) override;
    double heightOfEveryRow(TableView* tableView) override;
    QWidget* viewForRow(TableView* tableView, int row) override;
    void rowClicked(TableView* tableView, int row) override;

  private:
    TableView* makeTable(bool followed);
    KXHomeSidebarLists* lists() const;
    QVariantList arrayOf(const TableView* table) const;
    // The record of the clicked row of a table, if there is one.
    std::optional<QVariantMap> clickedRecord(const TableView* table) const;
    void removeTopmostPages();
    void reloadRow(TableView* table, int row);

    QPointer<KXHomeViewController> m_home;
    QPointer<TableView> m_collectionTableview;
    QPointer<TableView> m_followTableview;
    QPointer<QMenu> m_collectionMenu;
    QPointer<QMenu> m_followMenu;
    int m_collectionClickedRow = -1;
    int m_followClickedRow = -1;
    QPointer<QWidget> m_extendView;
    QPointer<QWidget> m_recomDetailView;
    int m_fontsRequest = 0;
};
