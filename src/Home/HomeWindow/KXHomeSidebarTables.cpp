/*
 * Drives two tables in the navigation column, one of folders and one of followed collections, as
 * data source and delegate of both; a table's tag decides which list, menu and clicked row a call
 * works on. Rows are read from the window's shared lists through a hook. A row click takes
 * covering pages off the window, moves the highlight and fills the catalogue list, for folders
 * after a background read. A right click records its row, and the menu actions look the record up
 * by it afterwards. Tables come and go with setTablesPresent, so the operations check for what
 * they need first.
 */
#include "Home/HomeWindow/KXHomeSidebarTables.h"

#include "Home/Collections/KXHomeRecomDetailView.h"
#include "Home/HomeData/KXFilterData.h"
#include "Home/HomeListView/KXHomeListView.h"
#include "Home/HomeWindow/KXHomeGroupCell.h"
#include "Home/HomeWindow/KXHomePageRegistry.h"
#include "Home/HomeWindow/KXHomeSidebarLists.h"
#include "Home/HomeWindow/KXHomeViewController.h"
#include "Home/HomeWindow/KXHomeWindowHooks.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Dispatch/ViewDelay.h"
#include "Platform/Json/Json.h"
#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "UserCenter/KXUserCenterConfig.h"

#include <QAction>
#include <QMenu>

namespace {

namespace Id = KXHomePageIdentifier;

// Which row of which table was clicked last: one for the whole process.
int s_lastRow = -2;
// Read together with s_lastRow: row 2 of the folders and row 2 of the followed collections share a
// number, and this flag tells viewForRow which of them is highlighted.
bool s_lastRowInFollowTable = false;

// The pages a click on a table row takes off the top, one after the other:
// by the identifier they were opened under, or by their class.
const QList<std::pair<QString, const char*>>& pagesLeftForATable() {
    // The order counts: removeTopmostPages walks this list once, from top to bottom.
    static const QList<std::pair<QString, const char*>> pages = {
        {Id::personalCenter, "KXPersonalCenterMyView"},
        {Id::feedback, "KXPersonalFeedBack"},
        {Id::recommend, "KXHomeRecommendView"},
        {QStringLiteral("KXHomeRecomDetailView"), "KXHomeRecomDetailView"},
        {QStringLiteral("KXFontsSaleList"), "KXFontsSaleList"},
    };
    return pages;
}

// An answer without an errcode reads as -1 and so counts as failed.
bool tableAnswerSucceeded(const QVariantMap& answer) {
    return Json::toInt(answer.value(QStringLiteral("errcode")), -1) == 0;
}

// QRect::bottom() is top + height - 1, so 1 is added: a view at top 100 with height 40 gives 140,
// the first free line below it. No view gives 0.
int bottomInColumn(const QWidget* view) {
    return view ? view->geometry().bottom() + 1 : 0;
}

// The list may be gone by the time a background read answers, hence the null check. The fonts are
// taken by value and moved on.
void showTableFonts(KXHomeListView* list, const QString& groupID, KXFontEntryList fonts) {
    if (!list) return;
    list->setGroupID(groupID);
    list->setTabTypeNum(4);
    list->setDataArray(std::move(fonts));
}

}  // namespace

KXHomeSidebarTables::KXHomeSidebarTables(KXHomeViewController* home) : QObject(home), m_home(home) {}

// The column can be destroyed before this object and take its tables with it; the guarded pointers
// are null then and the loop skips them. Tables still alive would keep this object as data source
// and delegate, so they go here.
KXHomeSidebarTables::~KXHomeSidebarTables() {
    setTablesPresent(false);
}

int KXHomeSidebarTables::lastClickedRow() {
    return s_lastRow;
}

bool KXHomeSidebarTables::lastClickedInFollowTable() {
    return s_lastRowInFollowTable;
}

// Looked up at each call and not kept, so a provider installed or replaced later is used. Null
// without a window or a provider; callers have to check.
KXHomeSidebarLists* KXHomeSidebarTables::lists() const {
    const auto& provider = KXHomeWindowHooks::shared().sidebarLists;
    return m_home && provider ? provider(m_home) : nullptr;
}

QVariantList KXHomeSidebarTables::groupArray() const {
    KXHomeSidebarLists* l = lists();
    return l ? l->groupArray() : QVariantList();
}

QVariantList KXHomeSidebarTables::followArray() const {
    KXHomeSidebarLists* l = lists();
    return l ? l->followArray() : QVariantList();
}

// The folder table has no tag, which reads as 0. A null table also gives false, so
// arrayOf(nullptr) returns the folders.
bool KXHomeSidebarTables::isFollowTable(const TableView* table) const {
    return table && table->property("tag").toInt() == kFollowTableTag;
}

QVariantList KXHomeSidebarTables::arrayOf(const TableView* table) const {
    return isFollowTable(table) ? followArray() : groupArray();
}

// ---------------------------------------------------------------- the tables

void KXHomeSidebarTables::setTablesPresent(bool present) {
    // Without the column nothing is made. A repeated true with tables in place falls through to
    // the return below and keeps them.
    if (present && !m_collectionTableview && m_home && m_home->leftMenu()) {
        m_collectionTableview = makeTable(false);
        m_followTableview = makeTable(true);
        return;
    }
    if (present) return;
    for (TableView* table : {m_collectionTableview.data(), m_followTableview.data()}) {
        if (!table) continue;
        // Detached first, so that no callback reaches this object while the table is being
        // destroyed. The table's menu is its child and goes with it.
        table->setDataSource(nullptr);
        table->setDelegate(nullptr);
        delete table;
    }
    m_collectionClickedRow = m_followClickedRow = -1;
}

TableView* KXHomeSidebarTables::makeTable(bool followed) {
    auto* table = new TableView(m_home->leftMenu());
    table->hide();  // the column has no room for it
    table->setObjectName(followed ? QStringLiteral("followTableview")
                                  : QStringLiteral("collectionTableview"));
    // Set before the data source is attached and reloadData runs: the callbacks tell the tables
    // apart by it and would otherwise read the folders for both.
    if (followed) table->setProperty("tag", kFollowTableTag);
    table->setRowHeight(kRowHeight);
    table->setDataSource(this);
    table->setDelegate(this);
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    // The raw table pointer is good here because the table itself is the sender: the connection
    // ends with it.
    connect(table, &QWidget::customContextMenuRequested, this, [this, table](const QPoint& pos) {
        if (QMenu* menu = menuForRow(table, table->rowAtPoint(pos)))
            menu->popup(table->viewport()->mapToGlobal(pos));
    });
    // Folded under the followed collections' entry until expanded.
    Layout::anchor(table).left(0).right(0).top(bottomInColumn(m_home->entry(Id::myFocus))).height(0);
    table->reloadData();
    return table;
}

int KXHomeSidebarTables::numberOfRowsInTableView(TableView* tableView) {
    return int(arrayOf(tableView).size());
}

double KXHomeSidebarTables::heightOfRow(TableView*, int) {
    return kRowHeight;
}

double KXHomeSidebarTables::heightOfEveryRow(TableView*) {
    return kRowHeight;
}

QWidget* KXHomeSidebarTables::viewForRow(TableView* tableView, int row) {
    const bool followed = isFollowTable(tableView);
    auto* cell = tableView->makeViewWithIdentifier<KXHomeGroupCell>(followed ? kFollowCellIdentifier
                                                                             : kGroupCellIdentifier);
    const QVariantList rows = arrayOf(tableView);
    // The shared list can shrink after the table counted its rows; a row past its end gets no new
    // title.
    if (row >= 0 && row < rows.size())
        cell->setTitle(rows.at(row).toMap().value(QStringLiteral("tag_name")).toString());
    // Both tables keep a selected row of their own, so that alone is not enough: the row must also
    // lie in the table clicked last, and no navigation entry may be selected.
    cell->setSelected(row == tableView->selectedRow() && !(m_home && m_home->selectedTabView()) &&
                      s_lastRowInFollowTable == followed);
    return cell;
}

// Keeps the row for the menu actions, then enters the shared click path, which goes by the table's
// selectedRow and not by this argument.
void KXHomeSidebarTables::rowClicked(TableView* tableView, int row) {
    (isFollowTable(tableView) ? m_followClickedRow : m_collectionClickedRow) = row;
    tableViewCellClick(tableView);
}

void KXHomeSidebarTables::reloadRow(TableView* table, int row) {
    if (table) table->reloadDataForRowIndexes({row});
}

// Needs m_home; the caller checks it. Each kind is tested once against the view then on top.
// Feedback over the personal centre: the personal centre's turn has passed when feedback goes, so
// it stays. The other way round both go.
void KXHomeSidebarTables::removeTopmostPages() {
    for (const auto& [identifier, className] : pagesLeftForATable()) {
        QWidget* top = m_home->topmostView();
        if (!top || (KXHomePageRegistry::identifierOf(top) != identifier && !top->inherits(className)))
            continue;
        // Detaching makes topmostView() see the next page at once, while the deletion waits for
        // the event loop. A view without a parent is a window, so it is hidden first.
        top->hide();
        top->setParent(nullptr);
        top->deleteLater();
    }
}

void KXHomeSidebarTables::tableViewCellClick(TableView* table) {
    if (!m_home) return;
    removeTopmostPages();
    if (!table || table->selectedRow() < 0) return;
    // Must come before the rows are drawn again: viewForRow highlights no row while an entry is
    // selected.
    m_home->deselectTabView();

    // The highlight moves: the former row is drawn again in both tables, then the new one.
    const bool followed = isFollowTable(table);
    // Changed before the former row is redrawn, so that a former row in the other table loses its
    // highlight.
    s_lastRowInFollowTable = followed;
    if (s_lastRow >= 0) {
        reloadRow(m_collectionTableview, s_lastRow);
        reloadRow(m_followTableview, s_lastRow);
    }
    s_lastRow = table->selectedRow();
    reloadRow(table, s_lastRow);

    KXHomeSidebarLists* l = lists();
    if (!l) return;
    if (followed)
        l->setFollowArray(user().followsArray());
    else
        l->setGroupArray(user().groupsInfo());
    const QVariantList rows = arrayOf(table);
    if (s_lastRow >= rows.size()) return;  // the stored list has fewer entries now
    const QVariantMap record = rows.at(s_lastRow).toMap();
    const QString groupID = record.value(QStringLiteral("id")).toString();
    const QVariantList fonts = record.value(QStringLiteral("fonts")).toList();
    // Counted for followed collections too: a folder click takes 1, a followed click 2, and the
    // folder's late fonts with number 1 are dropped.
    const int request = ++m_fontsRequest;
    QPointer<KXHomeListView> list = m_home->rightListview();

    if (followed) {
        // The collection's fonts come with it.
        KXFontEntryList entries;
        for (KXFontBaseModelPtr& font : KXFontBaseModel::modelsWithList(fonts))
            entries.emplace_back(std::move(font));
        showTableFonts(list, groupID, std::move(entries));
        return;
    }
    QStringList ids;
    for (const QVariant& id : fonts) ids << id.toString();
    const QString joined = ids.join(QLatin1Char(','));
    QPointer<KXHomeSidebarTables> self(this);
    // The shared pointer carries the list from the worker to the main thread, where the entries
    // are moved out and not copied.
    auto show =
        Dispatch::bound(this, [self, list, groupID, request](std::shared_ptr<KXFontEntryList> entries) {
            // Only the latest click shows its fonts.
            if (self && request == self->m_fontsRequest) showTableFonts(list, groupID, std::move(*entries));
        });
    // The catalogue read blocks: off the main thread.
    Dispatch::async(Dispatch::Priority::Default, [joined, show] {
        auto entries = std::make_shared<KXFontEntryList>();
        // An empty folder skips the query but still answers, so the former folder's fonts are
        // replaced by an empty list.
        if (!joined.isEmpty()) *entries = KXFilterData().recentDataWithIDs(joined);
        show(entries);
    });
}

// ---------------------------------------------------------------- menus

QMenu* KXHomeSidebarTables::menuForRow(TableView* table, int row) {
    if (!table) return nullptr;
    const bool followed = isFollowTable(table);
    (followed ? m_followClickedRow : m_collectionClickedRow) = row;
    // A reference to the member, so the menu made below is kept there. Later calls return that
    // menu and change just the stored row; on row -1 its actions find no record and do nothing.
    QPointer<QMenu>& menu = followed ? m_followMenu : m_collectionMenu;
    if (menu) return menu;
    menu = new QMenu(table);
    auto add = [this, &menu](const QString& title, void (KXHomeSidebarTables::*operation)(QAction*)) {
        QAction* item = menu->addAction(title);
        connect(item, &QAction::triggered, this, [this, item, operation] { (this->*operation)(item); });
    };
    if (followed) {
        add(QStringLiteral("取消关注"), &KXHomeSidebarTables::canceFollowAction);
        add(QStringLiteral("查看详情"), &KXHomeSidebarTables::detailFollowAction);
    } else {
        add(QStringLiteral("删除分组"), &KXHomeSidebarTables::deleteGroupAction);
        add(QStringLiteral("分组重命名"), &KXHomeSidebarTables::renameGroupAction);
    }
    return menu;
}

int KXHomeSidebarTables::clickedRow(const TableView* table) const {
    if (!table) return -1;
    return isFollowTable(table) ? m_followClickedRow : m_collectionClickedRow;
}

// Looks the row up in the list as it is now, not as it was at the click; a row the list no longer
// has gives no record.
std::optional<QVariantMap> KXHomeSidebarTables::clickedRecord(const TableView* table) const {
    const int row = clickedRow(table);
    const QVariantList rows = arrayOf(table);
    if (row < 0 || row >= rows.size()) return std::nullopt;
    return rows.at(row).toMap();
}

void KXHomeSidebarTables::deleteGroupAction(QAction*) {
    const std::optional<QVariantMap> folder = clickedRecord(m_collectionTableview);
    KXHomeSidebarLists* l = lists();
    if (!folder || !l) return;
    // Row 0 is the default folder.
    if (clickedRow(m_collectionTableview) == 0) return l->refuseDefaultFolder();
    QPointer<KXHomeSidebarTables> self(this);
    l->openDeleteDialog(*folder, [self] {
        if (!self || !self->m_home) return;
        // The default folder is shown in place of the deleted one.
        Dispatch::afterViewDelay(self->m_home, kShowDefaultFolderDelayMs, [self] {
            if (!self || !self->m_collectionTableview) return;
            // tableViewCellClick goes by the selection, so row 0 is selected first.
            self->m_collectionTableview->selectRow(0);
            self->tableViewCellClick(self->m_collectionTableview);
        });
    });
}

void KXHomeSidebarTables::renameGroupAction(QAction* item) {
    KXHomeSidebarLists* l = lists();
    if (!item || !l || !clickedRecord(m_collectionTableview)) return;
    if (clickedRow(m_collectionTableview) == 0) return l->refuseDefaultFolder();
    // The item's title is not empty, which leads addNewGroupByTitle to its rename branch.
    addNewGroupByTitle(item->text());
}

void KXHomeSidebarTables::addNewGroupByTitle(const QString& title) {
    KXHomeSidebarLists* l = lists();
    if (!l) return;
    if (!title.isEmpty() && !l->groupArray().isEmpty()) {
        // A rename of the clicked folder; without one there is nothing to rename.
        if (const std::optional<QVariantMap> folder = clickedRecord(m_collectionTableview))
            l->openRenameDialog(*folder);
        return;
    }
    l->addNewGroup({});
}

void KXHomeSidebarTables::canceFollowAction(QAction*) {
    const std::optional<QVariantMap> collection = clickedRecord(m_followTableview);
    if (!collection) return;
    global().setCurrentModule(QStringLiteral("添加/取消收藏错误"));
    QPointer<KXHomeSidebarTables> self(this);
    KXHTTPBUSINESS(this).isAttentionGroup(collection->value(QStringLiteral("id")).toString(), false,
                                          [self](const QVariantMap& answer) {
                                              if (!self || !tableAnswerSucceeded(answer)) return;
                                              // Refreshes the user's stored list; the table gets
                                              // it at the next followed row click, when
                                              // tableViewCellClick copies it over.
                                              if (KXHomeSidebarLists* l = self->lists()) l->focusExpandNoti();
                                          },
                                          {});
}

void KXHomeSidebarTables::detailFollowAction(QAction*) {
    const std::optional<QVariantMap> collection = clickedRecord(m_followTableview);
    if (!collection || !m_home) return;
    // The page is reused while it lives. A click on a table row may have deleted it, and the
    // guarded pointer is null then.
    auto* page = qobject_cast<KXHomeRecomDetailView*>(m_recomDetailView.data());
    if (!page) {
        page = new KXHomeRecomDetailView(m_home);
        m_recomDetailView = page;
    }
    page->setUserinfoDic(*collection);
    if (page->parentWidget() != m_home) page->setParent(m_home);
    m_followTableview->selectRow(clickedRow(m_followTableview));
    Layout::anchor(page)
        .top(0)
        .bottom(0)
        .left(KXHomeViewController::kColumnWidth)
        .width(KXHomeViewController::kPageWidth);
    page->show();
    page->raise();
}

// ---------------------------------------------------------------- column actions

void KXHomeSidebarTables::newgroupClick() {
    if (!m_home) return;
    if (!user().islogin()) return m_home->showLoginWindow();
    if (KXHomeSidebarLists* l = lists()) l->addNewGroup({});
}

void KXHomeSidebarTables::focusExpandAction() {
    if (!m_home) return;
    if (user().islogin()) {
        global().setCurrentModule(QStringLiteral("合集检测更新错误"));
        global().setError_tag(QStringLiteral("合集字体更新"));
        QPointer<KXHomeSidebarTables> self(this);
        KXHTTPBUSINESS(this).isUpdateGroupDataByCollectversion(
            defaults().value(KXDefaultsKey::collect_version),
            [self](const QVariantMap& answer) {
                const QVariantMap data = answer.value(QStringLiteral("quorvel_data")).toMap();
                // The answer arrives on its own time, whether the tables were folded or unfolded
                // meanwhile.
                if (!self || Json::toInt(data.value(QStringLiteral("is_new"))) != 1) return;
                if (KXHomeSidebarLists* l = self->lists()) l->MouseOnMyFocus();
            },
            {});
    }
    if (!m_followTableview || !m_collectionTableview) return;
    const int focusBottom = bottomInColumn(m_home->entry(Id::myFocus));
    // The current height is the fold state: not 0 means unfolded, and this call folds it.
    if (m_followTableview->height() != 0) {
        Layout::anchor(m_followTableview).left(0).right(0).top(focusBottom).height(0);
        return;
    }
    // The folders' entry stays where the column places it: laid 15 below the
    // separator it would cover the followed collections' entry.
    const QWidget* foldersEntry = m_home->fontManagerBtn();
    Layout::anchor(m_collectionTableview)
        .left(0)
        .right(0)
        .top(foldersEntry ? bottomInColumn(foldersEntry) : focusBottom)
        .height(0);
    // 3 rows give 75 and 6 give 150; from 7 on the height stays at 150, so it never jumps between
    // the two rules.
    const int followed = int(followArray().size());
    Layout::anchor(m_followTableview)
        .left(0)
        .right(0)
        .top(focusBottom)
        .height(followed < kFollowedRowsShownWhole ? kRowHeight * followed : kFollowedScrollHeight);
    m_collectionTableview->reloadData();
    m_followTableview->reloadData();
}

void KXHomeSidebarTables::extendViewClicks() {
    // Taken now: an overlay set during the delay is not the one that gets closed.
    QPointer<QWidget> overlay = m_extendView;
    const QObject* context = m_home ? static_cast<QObject*>(m_home) : this;
    Dispatch::afterViewDelay(context, kCloseExtendViewDelayMs, [overlay] {
        if (!overlay) return;
        overlay->hide();
        overlay->setParent(nullptr);
        overlay->deleteLater();
    });
}
