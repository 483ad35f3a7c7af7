/*
 * Shows tag groups in a table and turns clicks into changes of one working selection. setDataArray
 * filters the groups and rebuilds the table, where group g takes row 2g for its header and row 2g
 * + 1 for its tags. Tag, weight and topic clicks all end in filterViewCellTagClick, which toggles
 * an id in m_tagsDD, tells the owner and then stores the selection. The owner may destroy the
 * sheet while it is being told, so code that continues afterwards checks a QPointer to itself
 * first. setTypeNum belongs before setDataArray, because the type number helps decide which groups
 * are offered.
 */
#include "Home/Filter/KXAdvancedFilterView.h"

#include "Home/Filter/KXFilterLayout.h"
#include "Platform/Json/Json.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Base/KXBaseButton.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kColumnWidth = 250;
constexpr int kBarHeight = 43;
const QString kCollectID = QStringLiteral("collectCellID");

// The bottom bar: white with a soft shadow above it.
class BottomBar : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.fillRect(QRect(0, 0, width(), 1), QColor(0, 0, 0, 30));
    }
};

KXBaseButton* barButton(const QString& title, const QColor& background, QWidget* parent,
                        std::function<void()> action) {
    KXBaseButton* b = KXBaseButton::buttonWithTitle(title, parent, std::move(action));
    b->setParent(parent);
    b->setNormalFont(systemFontOfSize(14));
    b->setNormalColor(QColor(49, 49, 49));
    b->setLayerBackgroundColor(background);
    b->setKXBaseButtonAlignment(Qt::AlignCenter);
    return b;
}

}  // namespace

KXAdvancedFilterView::KXAdvancedFilterView(QWidget* parent) : QWidget(parent) {
    global().setCurrentModule(QStringLiteral("字体筛选"));
    global().setError_tag(QStringLiteral("筛选字体"));

    m_listTableView = new TableView(this);
    m_listTableView->setDataSource(this);
    m_listTableView->setBackgroundColor(Qt::white);
    m_listTableView->setSelectionHighlight(false);
    m_listTableView->setFrameShape(QFrame::NoFrame);
    // The table ends where the bottom bar begins, so its last row can scroll fully into view above
    // the buttons.
    Layout::anchor(m_listTableView).top(0).right(0).width(kColumnWidth).bottom(kBarHeight);

    m_bottomBar = new BottomBar(this);
    Layout::anchor(m_bottomBar).right(0).bottom(0).size(kColumnWidth, kBarHeight);
    m_resetBtn = barButton(QStringLiteral("重置"), Qt::white, m_bottomBar, [this] { resetBtnClicks(); });
    Layout::anchor(m_resetBtn).left(0).bottom(0).size(kColumnWidth / 2, kBarHeight);
    m_sureBtn =
        barButton(QStringLiteral("确认"), QColor(255, 224, 43), m_bottomBar, [this] { sureBtnClicks(); });
    // Takes what the integer halving leaves over, so the two buttons fill the bar even if the
    // column width becomes odd.
    Layout::anchor(m_sureBtn).right(0).bottom(0).size(kColumnWidth - kColumnWidth / 2, kBarHeight);
}

KXAdvancedFilterView::~KXAdvancedFilterView() {
    // The table's views call back into this sheet; stop them first.
    m_listTableView->setDataSource(nullptr);
}

void KXAdvancedFilterView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Dimmed over the list once shown in a window; white before that.
    p.fillRect(rect(), window() != this ? QColor(0, 0, 0, 51) : QColor(Qt::white));
}

void KXAdvancedFilterView::setDataArray(const QVariantList& groups) {
    m_dataArray = KXFilterVocabulary::offeredGroups(
        groups, KXUserCenterConfig::sharedKXUserCenterConfig().userType(), m_typeNum);
    setupTable();
}

void KXAdvancedFilterView::setupTable() {
    m_headerA.clear();
    for (const QVariant& g : m_dataArray)
        m_headerA << g.toMap().value(QStringLiteral("classname")).toString();
    // Entry g belongs to group g; a rebuild extends the list from the start of the groups anew.
    m_cellHeightA.clear();
    for (const QVariant& g : m_dataArray)
        m_cellHeightA << QString::number(
            KXFilterLayout::sheetRowEstimate(KXFilterLayout::titleWidths(g.toMap().value("data").toList())));
    // Comes last because the reloaded table reads m_headerA and m_cellHeightA by group index; both
    // must already match m_dataArray.
    m_listTableView->reloadData();
}

int KXAdvancedFilterView::numberOfRowsInTableView(TableView*) {
    return int(m_dataArray.size()) * 2;
}

// Headers are 40 high; a tag row depends on its group's kind and fold state. With 7 tags and a
// line value of 1, the folded row is 42 high, and the personal group unfolded is 106.
double KXAdvancedFilterView::heightOfRow(TableView*, int row) {
    if (row % 2 == 0) return 40;
    const QVariantMap g = group(row / 2);
    const int n = int(g.value(QStringLiteral("data")).toList().size());
    const int line = int(Json::toInt(g.value(QStringLiteral("line"))));
    const QString kind = Json::toText(g.value(QStringLiteral("classkey")));
    // Tested before the fold state, so the weight row keeps its height whether or not its header
    // is unfolded.
    if (kind == KXFilterVocabulary::kWeightKind) return 55;
    // m_collapseA holds header rows as text, and the header sits one row above its tags: for row 5
    // the entry looked up is "4", while the height comes from group 2.
    if (m_collapseA.contains(QString::number(row - 1))) {
        if (kind == KXFilterVocabulary::kPersonalGroup) return KXFilterLayout::personalUnfoldedHeight(n);
        return m_cellHeightA.value(row / 2).toInt();
    }
    return KXFilterLayout::sheetFoldedHeight(n, line);
}

// Header and list cells are recycled through the table, so everything that depends on the group is
// set again on each call. The weight row is built anew each time and carries no reuse identifier.
QWidget* KXAdvancedFilterView::viewForRow(TableView* tableView, int row) {
    const int g = row / 2;
    const QVariantMap grp = group(g);
    if (row % 2 == 0) {
        auto* header = KXHomeFilterViewHeaderCell::dequeue(tableView, this, m_headerA.value(g), row,
                                                           m_collapseA.contains(QString::number(row)));
        const int n = int(grp.value(QStringLiteral("data")).toList().size());
        header->setHasclikBtn(KXFilterLayout::sheetHeaderHasArrow(n, int(Json::toInt(grp.value("line")))));
        return header;
    }
    if (m_headerA.value(g) == KXFilterVocabulary::kWeightGroup) {
        auto* weight = new KXFilterFontWeighCell;
        weight->setDelegate(this);
        // The name must be set before the tags, because the weight cell's setDataA looks up the
        // chosen ids under it.
        weight->setClassStr(m_headerA.value(g));
        weight->setClassKey(Json::toText(grp.value(QStringLiteral("classkey"))));
        weight->setDataA(grp.value(QStringLiteral("data")).toList());
        return weight;
    }
    auto* cell = qobject_cast<KXHomeFilterViewListCell*>(tableView->makeViewWithIdentifier(kCollectID));
    if (!cell) {
        cell = new KXHomeFilterViewListCell;
        // Set only when the cell is created; a recycled cell keeps its delegate and type number.
        cell->setDelegate(this);
        TableView::setViewIdentifier(cell, kCollectID);
        cell->setTypeNum(m_typeNum);
    }
    cell->setClassStr(m_headerA.value(g));
    cell->setClassKey(Json::toText(grp.value(QStringLiteral("classkey"))));
    cell->setDataA(grp.value(QStringLiteral("data")).toList());
    return cell;
}

void KXAdvancedFilterView::headArrorClick(int groupID) {
    KXHomeFilterViewHeaderCell::toggleFold(m_collapseA, groupID, m_listTableView);
}

void KXAdvancedFilterView::tellDelegate() {
    KXAdvancedFilterViewDelegate* d = m_delegate.get();
    if (!d) return;
    m_tagsDD.tellOwner(m_tagsStr, [d](const QVariantMap& tags) { d->filterViewTagsClick(tags); });
}

// Takes {group name: tag id} and uses only the first entry. An empty map changes nothing in the
// selection but still tells the owner and stores, which dropChosenTags relies on.
void KXAdvancedFilterView::filterViewCellTagClick(const QVariantMap& event) {
    if (!event.isEmpty()) {
        const QString name = event.firstKey();
        const QString id = Json::toText(event.first());
        bool single = false;
        for (const QVariant& g : m_dataArray) {
            const QVariantMap grp = g.toMap();
            if (grp.value(QStringLiteral("classname")).toString() == name)
                single =
                    Json::toText(grp.value(QStringLiteral("classkey"))) == KXFilterVocabulary::kCopyrightKind;
        }
        m_tagsDD.toggle(name, id, single);
    }
    QPointer<KXAdvancedFilterView> self(this);
    tellDelegate();
    // m_tagsDD belongs to this view, so storing it after the owner has destroyed the sheet would
    // touch freed memory.
    if (!self) return;
    m_tagsDD.store();
}

void KXAdvancedFilterView::report(const QString& name, const QVariant& key) {
    // Created at the first report and reused for later ones.
    if (!m_httpR) m_httpR = std::make_unique<KXHTTPBUSINESS>(this);
    KXFilterVocabulary::sendFilterReport(*m_httpR, name, key);
}

// The selection changes first; the report follows only if the sheet survived the owner's answer
// and the weight has a name.
void KXAdvancedFilterView::KXFilterFontWeighCellBtnClick(const KXFilterWeightEvent& event) {
    QPointer<KXAdvancedFilterView> self(this);
    filterViewCellTagClick({{event.group, event.weightId}});
    if (self && !event.weightName.isEmpty()) report(event.weightName, event.weightId);
}

// The event is keyed by the topic's title, but the selection is keyed by group, so the id is
// passed on under the topic group's name. The title is still used for the report.
void KXAdvancedFilterView::filterViewTopicCellClick(const QVariantMap& event) {
    if (event.isEmpty()) return;
    QPointer<KXAdvancedFilterView> self(this);
    filterViewCellTagClick({{KXFilterVocabulary::kTopicGroup, event.first()}});
    if (self) report(event.firstKey(), event.first());
}

void KXAdvancedFilterView::resetBtnClicks() {
    // Cleared before the reload, because rebuilt weight cells take their checked state from this
    // process-wide selection. It is cleared directly here, as sureBtnClicks does not store an
    // empty selection.
    global().setFilterD({});
    m_tagsDD.reset();
    m_listTableView->reloadData();
    // Left to the end: the owner may destroy the sheet, and no member is used after this call.
    tellDelegate();
}

// Closes the parent panel, and the sheet goes with it as its child. Without a parent, only the
// storing takes place.
void KXAdvancedFilterView::sureBtnClicks() {
    if (!m_tagsDD.isEmpty()) m_tagsDD.store();
    QWidget* panel = parentWidget();
    if (!panel) return;
    panel->hide();
    panel->setParent(nullptr);
    // Deletion waits for the event loop, since this can run inside a click handler of a button
    // that the panel itself contains.
    panel->deleteLater();
}

// In a sheet 800 wide the column starts at x = 550, so a press at 549 closes the panel and one at
// 550 is just swallowed.
void KXAdvancedFilterView::mousePressEvent(QMouseEvent* event) {
    // Only the dimmed area left of the column; the column's controls take their own clicks.
    if (event->position().x() < width() - kColumnWidth)
        sureBtnClicks();
    else
        event->accept();
}

void KXAdvancedFilterView::languageClick(KXBaseButton* button, bool foreign) {
    if (!button || button == m_selectedBtn) return;
    // Emptied before dropChosenTags rebuilds the table, so the groups come back folded.
    m_collapseA.clear();
    KXThemeManager& theme = KXThemeManager::themeManager();
    if (m_selectedBtn) {
        m_selectedBtn->setChecked(false);
        m_selectedBtn->setLayerBackgroundColor(theme.RightBGC());
    }
    button->setChecked(true);
    button->setLayerBackgroundColor(theme.filterViewTabSeleBG());
    m_selectedBtn = button;
    m_tagsDD.reset();
    // The language is switched before the owner is told, so an owner that reads it while answering
    // gets the new one.
    global().setEnLanguage(foreign);
    if (!dropChosenTags()) return;
}

// Callers reset m_tagsDD first, so the empty event reports an empty selection. The stored
// selection is cleared again before setupTable, so the rebuilt cells find no chosen ids.
bool KXAdvancedFilterView::dropChosenTags() {
    QPointer<KXAdvancedFilterView> self(this);
    filterViewCellTagClick({});
    if (!self) return false;
    m_tagsStr.clear();
    global().setFilterD({});
    m_tagsDD.reset();
    setupTable();
    return true;
}

void KXAdvancedFilterView::cnClick(KXBaseButton* button) {
    languageClick(button, false);
}

void KXAdvancedFilterView::enClick(KXBaseButton* button) {
    languageClick(button, true);
}

void KXAdvancedFilterView::resetClick() {
    global().setEnLanguage(false);
    m_tagsDD.reset();
    // When this is false the view is gone, so the button and fold state below must not be touched.
    if (!dropChosenTags()) return;
    m_collapseA.clear();
    KXThemeManager& theme = KXThemeManager::themeManager();
    if (m_selectedBtn) m_selectedBtn->setChecked(false);
    if (m_enBtn) {
        m_enBtn->setChecked(false);
        m_enBtn->setLayerBackgroundColor(theme.RightBGC());
    }
    if (m_cnBtn) {
        m_cnBtn->setChecked(true);
        m_cnBtn->setLayerBackgroundColor(theme.filterViewTabSeleBG());
    }
    m_selectedBtn = m_cnBtn;
}

// Removes just this view and leaves its parent in place, unlike sureBtnClicks, which closes the
// whole panel.
void KXAdvancedFilterView::cancelClick() {
    if (!m_tagsDD.isEmpty()) m_tagsDD.store();
    hide();
    setParent(nullptr);
    deleteLater();
}
