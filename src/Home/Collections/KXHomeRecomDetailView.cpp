/*
 * Runs one collection's page as a table that a shared list controller fills and draws. Setting a
 * record switches the theme flag, asks the service for the collection's font ids, looks those up
 * in the catalogue on a background queue and then gives the rows to the controller on the way
 * back. Table callbacks and cell clicks are handed on to the controller, the collection services
 * or the page's delegate. The theme flag is put back by the two closing methods and not by the
 * destructor, so a page has to be closed through one of them.
 */
#include "Home/Collections/KXHomeRecomDetailView.h"

#include "Home/Collections/KXCollectionServices.h"
#include "Home/Collections/KXCollectionsTopBar.h"
#include "Home/Collections/KXHomeRecomDetailTopCell.h"
#include "Home/HomeData/KXFilterData.h"
#include "Home/HomeData/KXRecentFonts.h"
#include "Home/HomeGuide/KXHomeOverlay.h"
#include "Home/HomeListView/KXHomeListPanels.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Json/Json.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "ServiceCore/FontsCore/KXFontsCore.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Images/KXImages.h"

KXHomeRecomDetailView::KXHomeRecomDetailView(QWidget* parent) : KXBaseView(parent), m_list(this) {
    resize(310, 680);
    setUPUI();
}

// The table is a child widget, so Qt deletes it in the base class destructor, after m_list and the
// data source part of this object are gone. It is detached here, while both still exist, so that
// it cannot call back into them.
KXHomeRecomDetailView::~KXHomeRecomDetailView() {
    KXNotificationCenter::defaultCenter().removeObserver(this);
    m_table->setDataSource(nullptr);
    m_table->setDelegate(nullptr);
}

void KXHomeRecomDetailView::setUPUI() {
    setObjectName(QStringLiteral("KXHomeRecomDetailView"));
    setLayerBackgroundColor(QColor(245, 245, 245));
    KXGlobalDataBase& global = KXGlobalDataBase::sharedKXGlobalDataBase();
    global.setCurrentModule(QStringLiteral("合集字体显示错误"));
    global.setError_tag(QStringLiteral("合集字体显示"));
    // The catalogue lookups below give plain records, one per font.
    global.setFamilyFontState(false);

    const KXCollectionsTopBar top = KXCollectionsTopBar::build(this, [this] { backBtnClick(); });
    KXBaseView* bar = top.bar;
    m_backBtn = top.backBtn;

    m_shareBtn = new KXBaseButton(bar);
    m_shareBtn->setObjectName(QStringLiteral("shareBtn"));
    m_shareBtn->setImage(KXImages::pixmap(QStringLiteral("recomDetailShare"), QSize(18, 18)));
    m_shareBtn->setToolTip(QStringLiteral("分享"));
    connect(m_shareBtn, &QAbstractButton::clicked, this, [this] { shareBtnClick(); });
    Layout::anchor(m_shareBtn).right(12).centerY().size(26, 26);

    m_table = new TableView(this);
    m_table->setDataSource(this);
    m_table->setDelegate(this);
    m_table->setSelectionHighlight(false);
    m_table->setBackgroundColor(QColor(245, 245, 245));
    m_table->setIntercellSpacing(5);
    Layout::anchor(m_table).top(40).left(0).right(0).bottom(0);

    m_list.setTable(m_table);
    m_list.setPolicy(KXFontListPolicy::collectionDetailPage());
    // Clicks inside the font cells come back to this page through the cell delegate methods
    // further down.
    m_list.setRowDelegate(this);
    m_list.setCellIdentifier(QString::fromLatin1(kCellIdentifier));
    m_list.setFamilyRows(false);
    m_list.setTabTypeNum(4);
    // This fixed height is for the font rows. The header row's height is computed from the record
    // by the callback given to setHeaderRows below.
    m_list.setRowHeightSource([] { return kFontRowHeight; });
    m_list.setOwner({.loginClick = [this] { loginClick(); },
                     .openMember =
                         [this] {
                             // The delegate is looked up at the time of the click, so one set
                             // after construction, or replaced later, is the one that is told.
                             if (KXHomeRecomDetailViewDelegate* d = delegate()) d->memberButtonClicked();
                         }});
    // Table row 0 is the collection's header, above the list's fonts.
    m_list.setHeaderRows([this](int) { return KXHomeRecomDetailTopCell::heightForRecord(m_infoDic); },
                         [this](int) -> QWidget* { return headerView(); });

    KXNotificationCenter& center = KXNotificationCenter::defaultCenter();
    auto remove = Dispatch::bound(this, [this] { removeFromSuperviewWithoutNeedingDisplay(); });
    center.addObserver(QStringLiteral("removeRecomDetail"), this,
                       [remove](const KXNotification&) { remove(); });
    auto refresh = Dispatch::bound(this, [this](const QVariantMap& info) { refresHomefontViewCell(info); });
    center.addObserver(QStringLiteral("refresHomefontViewCell"), this,
                       [refresh](const KXNotification& n) { refresh(n.userInfo); });
}

// The flag is false for the stored text "1" and true for any other text, an empty one included.
bool KXHomeRecomDetailView::themeFlagFromDefaults() {
    return UserDefaults::standard().string(KXDefaultsKey::the) != QLatin1String("1");
}

// The current flag is saved before it is overwritten, because
// removeFromSuperviewWithoutNeedingDisplay puts the saved value back while the page goes. An empty
// record still switches the theme but starts no request. The table is not reloaded here; that
// happens once the fonts have arrived.
void KXHomeRecomDetailView::setInfoDic(const QVariantMap& record) {
    m_infoDic = record;
    KXThemeManager& theme = KXThemeManager::themeManager();
    m_oriState = theme.isNight();
    theme.setIsNight(true);
    if (!record.isEmpty()) load(false);
}

// Works like setInfoDic, but also fills m_userinfoDic, which must happen before the reload because
// headerView tests it. The reload at the end shows the header straight away, before the service
// has answered, and an empty record is loaded too.
void KXHomeRecomDetailView::setUserinfoDic(const QVariantMap& record) {
    m_userinfoDic = record;
    m_infoDic = record;
    KXThemeManager& theme = KXThemeManager::themeManager();
    m_oriState = theme.isNight();
    theme.setIsNight(true);
    load(true);
    m_table->reloadData();
}

// Two steps follow one another: the service gives the ids of the fonts, then the catalogue gives
// their entries. Each step compares its request number with the newest one before it changes
// anything.
void KXHomeRecomDetailView::load(bool) {
    // If collection A is set as request 1 and B as request 2, a late answer for A finds 1 against
    // 2 and is dropped, so A's fonts cannot appear under B's header.
    const int request = ++m_loadRequest;
    KXHTTPBUSINESS(this).getRecommendDataByID(
        Json::toText(m_infoDic.value(QStringLiteral("id"))), QStringLiteral("0"),
        [this, request](const QVariantMap& answer) {
            // The code must be present and 0. Any other answer returns here and leaves the rows
            // already shown in place.
            if (request != m_loadRequest || !answer.contains(QStringLiteral("errcode")) ||
                Json::toInt(answer.value(QStringLiteral("errcode")), -1) != 0)
                return;
            const QString ids = Json::toText(
                answer.value(QStringLiteral("quorvel_data")).toMap().value(QStringLiteral("font_ids")));
            // The catalogue read blocks: off the main thread, back to this page.
            auto apply = Dispatch::bound(this, [this, request](std::shared_ptr<KXFontEntryList> fonts) {
                if (request != m_loadRequest) return;  // a newer collection was set meanwhile
                // The entries travel between the threads in a shared pointer, so passing them on
                // copies the pointer and not the list. They are moved out here because nothing
                // reads them afterwards.
                m_list.setRows(std::move(*fonts));
                m_table->reloadData();
            });
            // The worker gets its own copies of the ids and the callback and touches no member of
            // the page, which may be closed or given another collection during the read.
            Dispatch::async(Dispatch::Priority::Default, [ids, apply] {
                apply(std::make_shared<KXFontEntryList>(KXFilterData().recentDataWithIDs(ids)));
            });
        },
        {});
}

// Takes the first font of each entry and skips entries without fonts, so a position in the result
// can be lower than the row in m_list: with the second of three entries empty, the third entry's
// font is at index 1.
std::vector<KXFontBaseModelPtr> KXHomeRecomDetailView::groupDataA() const {
    std::vector<KXFontBaseModelPtr> out;
    for (const KXFontEntry& e : m_list.rows())
        if (!e.fonts.empty()) out.push_back(e.first());
    return out;
}

void KXHomeRecomDetailView::refreshListData() {
    m_table->reloadData();
}

// Takes the page off without touching the theme flag; each caller sets that itself.
void KXHomeRecomDetailView::leave() {
    KXHomeOverlay::removeFromSuperview(this);
}

// The delegate hears of the closing before the page is taken away. The theme flag then follows the
// stored setting and not m_oriState, so a choice changed while the page was open counts.
void KXHomeRecomDetailView::backBtnClick() {
    if (KXHomeRecomDetailViewDelegate* d = delegate()) d->recomDetailViewclosed();
    KXThemeManager::themeManager().setIsNight(themeFlagFromDefaults());
    leave();
}

// The flag saved on opening holds during the removal, and the stored setting decides the final
// value. The delegate is not told on this path. After leave() no member of the page is read: theme
// is a local reference and themeFlagFromDefaults is static.
void KXHomeRecomDetailView::removeFromSuperviewWithoutNeedingDisplay() {
    KXThemeManager& theme = KXThemeManager::themeManager();
    theme.setIsNight(m_oriState);
    leave();
    theme.setIsNight(themeFlagFromDefaults());
}

void KXHomeRecomDetailView::shareBtnClick() {
    // Laid over the window's whole content, not only this page.
    QWidget* host = window();
    KXCollectionServices::current().showShareCollection(host ? host : this,
                                                        m_infoDic.value(QStringLiteral("id")));
}

void KXHomeRecomDetailView::loginClick() {
    KXCollectionServices::current().showLoginWindow();
}

// rowNum counts fonts and not table rows, so with three fonts 0 to 2 are accepted and other values
// ignored. The key is tested first because a missing value would convert to 0 and reload the first
// font.
void KXHomeRecomDetailView::refresHomefontViewCell(const QVariantMap& userInfo) {
    if (!userInfo.contains(QStringLiteral("rowNum"))) return;
    const int row = userInfo.value(QStringLiteral("rowNum")).toInt();
    if (row >= 0 && row < m_list.count()) m_list.reloadRow(row);
}

// Gives null when row 0 has no view at the moment, so callers have to test the result.
KXHomeRecomDetailTopCell* KXHomeRecomDetailView::topCell() const {
    return qobject_cast<KXHomeRecomDetailTopCell*>(m_table->viewAtRow(0));
}

int KXHomeRecomDetailView::numberOfRowsInTableView(TableView*) {
    return m_list.numberOfRows();
}

double KXHomeRecomDetailView::heightOfRow(TableView*, int row) {
    return m_list.heightOfRow(row);
}

QWidget* KXHomeRecomDetailView::headerView() {
    auto* header = m_table->makeViewWithIdentifier<KXHomeRecomDetailTopCell>(
        QString::fromLatin1(KXHomeRecomDetailTopCell::kIdentifier));
    // The optional itself is tested and not the map in it, so a user's collection with an empty
    // record still counts as one.
    if (m_userinfoDic) header->setFrom(QStringLiteral("user"));
    header->setDataDic(m_infoDic);
    return header;
}

QWidget* KXHomeRecomDetailView::viewForRow(TableView*, int row) {
    // Header rows are returned as they are: they are not font cells, and the cast below would be
    // wrong for them.
    if (row < m_list.policy().tableRowOffset) return m_list.viewForRow(row);
    auto* cell = static_cast<KXHomeListTableCellView*>(m_list.viewForRow(row));
    // A cell that already has kind 2 is left alone, which spares it a second drawing of the same
    // model.
    if (cell && cell->cellType() != 2) {
        // This page's rows draw as rows of a collection; drawn again in that kind.
        cell->setCellType(2);
        cell->setModel(cell->model());
    }
    return cell;
}

void KXHomeRecomDetailView::downloadTTFPath(const QString& path) {
    KXFontsCore::sharedKXFontsCore().activeFontsBypath(path, {}, {});
}

void KXHomeRecomDetailView::collectionBtnClick(const KXFontBaseModelPtr& model) {
    if (!model || !KXUserCenterConfig::sharedKXUserCenterConfig().islogin()) return loginClick();
    // The panel can answer after this page has been closed, so its callback holds a guarded
    // pointer. It also checks the row again, since the list may have become shorter in the
    // meantime.
    QPointer<KXHomeRecomDetailView> page(this);
    KXCollectionServices::current().showFontGroupAdd(this, model->fontid, int(model->rowNum),
                                                     [page](int row) {
                                                         if (page && row >= 0 && row < page->m_list.count())
                                                             page->m_list.reloadRow(row);
                                                     });
}

void KXHomeRecomDetailView::cellMouseDown(const KXFontBaseModelPtr& model) {
    m_list.tableViewAction(model);
}

void KXHomeRecomDetailView::fontTitleClick(const KXFontBaseModelPtr& model) {
    if (model) KXCollectionServices::current().showFontDetail(this, model);
}

void KXHomeRecomDetailView::cellMemberBtnClick() {
    m_list.cellMemberBtnClick();
}

void KXHomeRecomDetailView::KXMemberJoinAlertViewJoinBtnClick() {
    if (!KXUserCenterConfig::sharedKXUserCenterConfig().islogin()) return loginClick();
    KXHomeListPanels::openPurchasePage(KXHomeListPanels::PurchaseOpening::Plain);
}

void KXHomeRecomDetailView::addRecentUsed(const QString& fontid) {
    KXRecentFonts::toggleActiveUsed(fontid);
}
