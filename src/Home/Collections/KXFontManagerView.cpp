/*
 * Shows the user's favourites folders as cards and keeps the list in m_groupDataA, the table drawn
 * from it and, for fetches and deletions, groupsInfo in the user record in step. Building the page
 * starts a fetch, whose answer replaces the whole list through setGroupDataA. Creating a folder or
 * coming back from an opened one fetches again, while rename and delete edit the list in place
 * once their dialog answers. Cards hand back their record, not an index, so each card action first
 * looks up the position of an equal record.
 */
#include "Home/Collections/KXFontManagerView.h"

#include "Home/Collections/KXCollectionServices.h"
#include "Home/Collections/KXCollectionsTopBar.h"
#include "Home/Collections/KXFontManagerDetailView.h"
#include "Home/HomeData/KXFilterData.h"
#include "Home/HomeGuide/KXHomeOverlay.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Json/Json.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "Platform/UI/Windows/KeyWindow.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Hud/MLHudAlert.h"
#include "Widgets/Images/KXImages.h"

#include <QLabel>

// The widgets come first, because the fetch ends in setGroupDataA, which writes to the table and
// the count label without checking them for null.
KXFontManagerView::KXFontManagerView(QWidget* parent) : KXBaseView(parent) {
    resize(310, 680);
    setUPUI();
    setUPData();
}

// The table is a child widget and is deleted only by the QWidget base destructor, when the data
// source and delegate parts of this object are already gone. Clearing both pointers here keeps the
// table from calling into them.
KXFontManagerView::~KXFontManagerView() {
    m_tableview->setDataSource(nullptr);
    m_tableview->setDelegate(nullptr);
}

void KXFontManagerView::setUPUI() {
    setObjectName(QStringLiteral("KXFontManagerView"));
    setLayerBackgroundColor(QColor(245, 245, 245));

    const KXCollectionsTopBar top = KXCollectionsTopBar::build(this, [this] { backBtnClick(); });
    KXBaseView* bar = top.bar;
    m_topBar = bar;
    m_backBtn = top.backBtn;
    auto* title = new KXLabel(QStringLiteral("收藏的字体"), bar);
    title->setFont(boldSystemFontOfSize(15));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("color: rgb(51, 51, 51);"));
    Layout::anchor(title).centerX().centerY().size(160, 22);

    m_headerView = new KXBaseView(this);
    m_headerView->setLayerBackgroundColor(Qt::white);
    m_coutLabel = new KXLabel(m_headerView);
    m_coutLabel->setTextFormat(Qt::RichText);
    m_coutLabel->setFont(systemFontOfSize(13));
    m_coutLabel->setStyleSheet(QStringLiteral("color: rgb(102, 102, 102);"));
    Layout::anchor(m_coutLabel).left(15).right(15).centerY().height(28);

    m_uploadBtn2 = new KXBaseButton(this);
    m_uploadBtn2->setObjectName(QStringLiteral("uploadBtn2"));
    m_uploadBtn2->setTitle(QStringLiteral("＋ 新建收藏夹"));
    m_uploadBtn2->setNormalFont(systemFontOfSize(14));
    m_uploadBtn2->setNormalColor(QColor(59, 118, 255));
    m_uploadBtn2->setNormalBgColor(Qt::white);
    m_uploadBtn2->setLayerCornerRadius(2);
    m_uploadBtn2->setKXBaseButtonAlignment(Qt::AlignCenter);
    connect(m_uploadBtn2, &QAbstractButton::clicked, this, [this] { uploadBtnClick(); });

    m_tableview = new TableView(this);
    m_tableview->setDataSource(this);
    m_tableview->setDelegate(this);
    m_tableview->setBackgroundColor(QColor(245, 245, 245));
    applyHeaderLayout();
    // Shows a count of zero until the fetch answers; it has to stay after the table and the label
    // are made.
    setGroupDataA({});
}

// The offsets under the header are worked out from m_headviewHeight and m_addgroupTop, so a change
// to either needs another call. With 64 and 20 the button sits at 40 + 64 + 20 - 10 = 114 and the
// table at 114 + 36 + 10 = 160; with the 10 and 14 of setFrom they move up to 54 and 100.
void KXFontManagerView::applyHeaderLayout() {
    // Below the bar: the header, the new-folder control, then the table.
    Layout::anchor(m_headerView).top(40).left(0).right(0).height(m_headviewHeight);
    const int addTop = 40 + m_headviewHeight + m_addgroupTop - 10;
    Layout::anchor(m_uploadBtn2).top(addTop).left(15).right(15).height(36);
    Layout::anchor(m_tableview).top(addTop + 36 + 10).left(0).right(0).bottom(0);
}

// Only the value compared here keeps the count header; any other, an empty one included, hides it
// and closes the gap.
void KXFontManagerView::setFrom(const QString& from) {
    m_from = from;
    if (from == QStringLiteral("个人中心")) return;
    m_headerView->hide();
    m_headviewHeight = 10;
    m_addgroupTop = 14;
    applyHeaderLayout();
}

// Replaces the list, the table rows and the count together, so they can't drift apart. The user
// record is not written here; the fetch and the delete do that themselves.
void KXFontManagerView::setGroupDataA(const QVariantList& folders) {
    m_groupDataA = folders;
    m_tableview->reloadData();
    m_coutLabel->setText(KXFontManagerCountHtml(QStringLiteral("已创建"), QString::number(folders.size()),
                                                QStringLiteral("个收藏夹")));
}

void KXFontManagerView::setUPData() {
    KXGlobalDataBase& global = KXGlobalDataBase::sharedKXGlobalDataBase();
    global.setCurrentModule(QStringLiteral("关注合集错误"));
    global.setError_tag(QStringLiteral("关注合集"));
    KXHTTPBUSINESS(this).GetCollectGroupsListSuceess(
        [this](const QVariantMap& answer) {
            // A missing key or a value of another type turns into an empty map or list, so such an
            // answer shows zero folders rather than failing.
            const QVariantList folders =
                answer.value(QStringLiteral("quorvel_data")).toMap().value(QStringLiteral("tag")).toList();
            KXUserCenterConfig::sharedKXUserCenterConfig().setGroupsInfo(folders);
            setGroupDataA(folders);
        },
        {});
}

void KXFontManagerView::backBtnClick() {
    KXHomeOverlay::removeFromSuperview(this);
}

// The empty name and id ask for a new folder; the rename passes both to the same dialog.
void KXFontManagerView::uploadBtnClick() {
    QWidget* host = parentWidget() ? parentWidget() : this;
    // The dialog is hosted by the parent when there is one and may outlive this page, hence the
    // guarded pointer.
    QPointer<KXFontManagerView> page(this);
    KXCollectionServices::current().showFontGroupCreate(
        host, QString(), QVariant(), [page](const QVariantMap&) {
            if (!page) return;
            // The answer of the new fetch brings the new folder.
            KXUserCenterConfig::sharedKXUserCenterConfig().setGroupsInfo(page->m_groupDataA);
            page->setUPData();
        });
}

void KXFontManagerView::tableviewCellClick(TableView* table) {
    // Works from the table's selection, not from a row passed in, so a caller must select first.
    // No selection or a row past the end of the list does nothing.
    const int row = table->selectedRow();
    if (row < 0 || row >= m_groupDataA.size()) return;
    QStringList ids;
    for (const QVariant& id : m_groupDataA.at(row).toMap().value(QStringLiteral("fonts")).toList())
        ids << Json::toText(id);
    // Widgets may only be made on the main thread, so the worker does not build the folder page
    // itself but hands the list to this bound call.
    auto open = Dispatch::bound(this, [this](std::shared_ptr<KXFontEntryList> fonts) {
        auto* detail = new KXFontManagerDetailView;
        KXHomeOverlay::layOver(this, detail);
        detail->setTabTypeNum(4);
        // The shared pointer only carries the list from the worker to here; nothing reads it
        // afterwards, so the rows can be moved out.
        detail->setDataArray(std::move(*fonts));
        QPointer<KXFontManagerView> page(this);
        detail->setReturnBlock([page](const QString&) {
            if (page) page->setUPData();
        });
        m_detail = detail;
        m_tableview->reloadData();
    });
    // The catalogue read blocks: off the main thread.
    const QString joined = ids.join(QLatin1Char(','));
    // Ids 12 and 7 arrive here as "12,7". A folder without fonts skips the read and still opens,
    // with an empty list.
    Dispatch::async(Dispatch::Priority::Default, [joined, open] {
        auto fonts = std::make_shared<KXFontEntryList>();
        if (!joined.isEmpty()) *fonts = KXFilterData().recentDataWithIDs(joined);
        open(fonts);
    });
}

// Rename and delete both pass through here before they open a dialog, so the default folder is
// refused before anything is asked of the user. Callers only need to test for a negative result.
int KXFontManagerView::changeableIndex(const QVariantMap& info) {
    const int index = int(m_groupDataA.indexOf(info));
    if (index == 0) {
        MLHudAlert::alertWithWindow(keyWindow(), MLHudAlert::Warning,
                                    QString::fromUtf8(kDefaultFolderRefused));
        return -1;
    }
    return index;
}

void KXFontManagerView::KXFontManagerCellFontManagerBtnClick(const QVariantMap& info) {
    const int index = int(m_groupDataA.indexOf(info));
    if (index < 0) return;
    // The row has to be selected first, because tableviewCellClick reads the selection back from
    // the table.
    m_tableview->selectRow(index);
    tableviewCellClick(m_tableview);
}

void KXFontManagerView::KXFontManagerCellDeleteBtnClick(const QVariantMap& info) {
    const int index = changeableIndex(info);
    if (index < 0) return;
    QPointer<KXFontManagerView> page(this);
    KXCollectionServices::current().showDeleteGroup(
        this, info.value(QStringLiteral("id")), [page, info](const QVariantMap&) {
            if (!page) return;
            // Removed by identity: the list may have changed while the dialog was open.
            const int at = int(page->m_groupDataA.indexOf(info));
            // Covers -1, a folder already gone, as well as 0, the default place. A folder that
            // stood at 3 when the dialog opened is removed at 2 if one before it went in the
            // meantime.
            if (at <= 0) return;
            QVariantList folders = page->m_groupDataA;
            folders.removeAt(at);
            page->setGroupDataA(folders);
            KXUserCenterConfig::sharedKXUserCenterConfig().setGroupsInfo(folders);
        });
}

void KXFontManagerView::KXFontManagerCellRenameBtnClick(const QVariantMap& info) {
    const int index = changeableIndex(info);
    if (index < 0) return;
    QWidget* host = parentWidget() ? parentWidget() : this;
    QPointer<KXFontManagerView> page(this);
    KXCollectionServices::current().showFontGroupCreate(
        host, Json::toText(info.value(QStringLiteral("tag_name"))), info.value(QStringLiteral("id")),
        [page, info](const QVariantMap& result) {
            if (!page) return;
            // Looked up with the record from before the rename, since that is what the list still
            // holds.
            const int at = int(page->m_groupDataA.indexOf(info));
            if (at < 0) return;
            // Only the name and the state change; the id, the fonts and the rest come from the old
            // record, so no new fetch is needed. A state of 2 becomes "1", while 0 or a missing
            // state stays as it is.
            QVariantMap renamed = info;
            renamed.insert(QStringLiteral("tag_name"), result.value(QStringLiteral("tag_name")));
            // A renamed folder that was public (or in any other state) is checked again.
            if (Json::toInt(info.value(QStringLiteral("is_publish")), 0) != 0)
                renamed.insert(QStringLiteral("is_publish"), QStringLiteral("1"));
            page->m_groupDataA[at] = renamed;
            page->m_tableview->reloadDataForRowIndexes({at});
        });
}

int KXFontManagerView::numberOfRowsInTableView(TableView*) {
    return int(m_groupDataA.size());
}

// The gap between cards is part of the row: 138 + 10 = 148.
double KXFontManagerView::heightOfRow(TableView*, int) {
    return kRowHeight + kRowSpacing;
}

QWidget* KXFontManagerView::viewForRow(TableView* tableView, int row) {
    auto* cell = tableView->makeViewWithIdentifier<KXFontManagerCell>(
        QString::fromLatin1(KXFontManagerCell::kIdentifier));
    // Delegate and record are set on every call, so a reused cell can't keep those of another row.
    // A row past the end yields an empty record.
    cell->setDelegate(this);
    cell->setInfo(m_groupDataA.value(row).toMap());
    return cell;
}

// The row argument is ignored, so this relies on the table having selected the clicked row before
// the call.
void KXFontManagerView::rowClicked(TableView* tableView, int) {
    tableviewCellClick(tableView);
}
