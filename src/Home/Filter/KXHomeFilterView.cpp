/*
 * Runs the font-finder page as the data source of its own table. setupData() takes the groups of
 * one language into m_cellA and m_headerA, and the row methods work from those lists and the
 * folded rows in m_collapseA. Clicks in the cells come back through the delegate methods, change
 * m_tagsDD and are handed to the owner. Switching the language or resetting empties the selection,
 * tells the owner and then reloads the table. The owner may destroy the page while it answers, so
 * code that goes on afterwards checks a QPointer first.
 */
#include "Home/Filter/KXHomeFilterView.h"

#include "Home/Filter/KXFilterLayout.h"
#include "Platform/Json/Json.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXImages.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMouseEvent>

namespace {

constexpr int kPanelWidth = 200;
const QString kFilterCollectID = QStringLiteral("collectCellID");

KXBaseButton* tabButton(const QString& title, QWidget* parent, std::function<void()> action) {
    KXBaseButton* b = KXBaseButton::buttonWithTitle(title, parent, std::move(action));
    b->setParent(parent);
    b->setNormalFont(systemFontOfSize(12));
    b->setNormalColor(theme().filterViewTabNor());
    b->setSelectedColor(theme().filterViewTabSele());
    b->setLayerCornerRadius(1);
    return b;
}

}  // namespace

KXHomeFilterView::KXHomeFilterView(const QRect& frame, QWidget* parent) : KXBaseView(parent) {
    setGeometry(frame);
    setupData();
    setupUI();
}

KXHomeFilterView::~KXHomeFilterView() {
    // The table is a child widget, deleted only in the QWidget destructor. By then the data source
    // part of this object is gone, so the table must let go of it first.
    m_listTableView->setDataSource(nullptr);
}

void KXHomeFilterView::setDataArray(const QVariantList& data) {
    m_dataArray = data;
    setupData();
}

void KXHomeFilterView::setupData() {
    // The language flag overrides m_defaultLanguage, so code that wants the Chinese groups has to
    // switch the flag off before it calls this.
    if (global().isEnLanguage()) m_defaultLanguage = 0;
    m_cellA = m_dataArray.value(m_defaultLanguage).toList();
    m_headerA.clear();
    for (const QVariant& g : m_cellA) {
        const QVariantMap group = g.toMap();
        // An empty group still adds an empty title, which keeps m_headerA and m_cellA in step by
        // index.
        m_headerA << (group.isEmpty() ? QString() : group.firstKey());
    }
    // The constructor calls this before setupUI() has made the table.
    if (m_listTableView) m_listTableView->reloadData();
}

void KXHomeFilterView::setupUI() {
    // Clear: the list shows beside the panel.
    global().setCurrentModule(QStringLiteral("字体查找"));
    global().setError_tag(QStringLiteral("筛选页面字体显示"));

    m_bgView = new KXBaseView(this);
    m_bgView->setLayerBackgroundColor(theme().RightBGC());
    auto* shadow = new QGraphicsDropShadowEffect(m_bgView);
    shadow->setColor(Qt::black);
    shadow->setOffset(-0.1, 0);
    shadow->setBlurRadius(10);
    m_bgView->setGraphicsEffect(shadow);
    Layout::anchor(m_bgView).top(0).bottom(0).right(0).width(kPanelWidth);

    auto* icon = new KXLabel(m_bgView);
    icon->setPixmap(KXImages::pixmap(QStringLiteral("filter-normal"), QSize(20, 20)));
    Layout::anchor(icon).top(10).left(10).size(20, 20);

    auto* title = new KXLabel(QStringLiteral("字体筛选"), m_bgView);
    title->setFont(systemFontOfSize(12));
    QPalette pal = title->palette();
    pal.setColor(QPalette::WindowText, theme().sortingViewSelected());
    title->setPalette(pal);
    title->adjustSize();
    // Centres the label on the icon, which is 20 high and starts at 10: a label 16 high gets top
    // 12.
    Layout::anchor(title).left(40).top(10 + (20 - title->height()) / 2);

    m_closeBtn =
        KXBaseButton::buttonWithImage(KXImages::pixmap(QStringLiteral("icon_close_active"), QSize(20, 20)),
                                      this, [this] { cancelClick(); });
    m_closeBtn->setParent(m_bgView);
    Layout::anchor(m_closeBtn).top(10).right(10).size(20, 20);

    auto* strip = new KXBaseView(m_bgView);
    strip->setLayerBackgroundColor(theme().filterViewCellBGC());
    Layout::anchor(strip).top(40).left(0).right(0).height(32);

    // The lambda reads m_cnBtn when the click comes, by which time the assignment is done.
    m_cnBtn = tabButton(QStringLiteral("中文"), strip, [this] { cnClick(m_cnBtn); });
    Layout::anchor(m_cnBtn).left(10).centerY().size(34, 16);
    m_enBtn = tabButton(QStringLiteral("外文"), strip, [this] { enClick(m_enBtn); });
    Layout::anchor(m_enBtn).left(44).centerY().size(100, 50);
    m_resetBtn = KXBaseButton::buttonWithTitle(QStringLiteral("重置"), this, [this] { resetClick(); });
    m_resetBtn->setParent(strip);
    m_resetBtn->setNormalColor(theme().filterViewReset());
    m_resetBtn->resize(m_resetBtn->sizeHint());
    Layout::anchor(m_resetBtn).right(0).centerY();
    showChosen(m_cnBtn, m_enBtn);

    m_listTableView = new TableView(m_bgView);
    m_listTableView->setDataSource(this);
    m_listTableView->setBackgroundColor(theme().RightBGC());
    m_listTableView->setSelectionHighlight(false);
    m_listTableView->setFrameShape(QFrame::NoFrame);
    // The strip ends at 40 + 32 = 72, so one pixel stays free above the table.
    Layout::anchor(m_listTableView).top(73).left(0).right(0).bottom(0);

    m_listTableView->reloadData();
    if (global().isEnLanguage()) {
        m_defaultLanguage = 0;
        showChosen(m_enBtn, m_cnBtn);
        global().setEnLanguage(true);
    }
}

void KXHomeFilterView::showChosen(KXBaseButton* chosen, KXBaseButton* other) {
    if (other) {
        other->setSelected(false);
        other->setLayerBackgroundColor(theme().RightBGC());
    }
    if (chosen) {
        chosen->setSelected(true);
        chosen->setLayerBackgroundColor(theme().filterViewTabSeleBG());
    }
    m_selectedBtn = chosen;
}

int KXHomeFilterView::numberOfRowsInTableView(TableView*) {
    // Row 0 is the topic row; group g has its header at row 2g + 1 and its tags at row 2g + 2.
    // Three groups make 7 rows, and rows 3 and 4 belong to group 1.
    return int(m_cellA.size()) * 2 + 1;
}

double KXHomeFilterView::heightOfRow(TableView*, int row) {
    if (row == 0) return 46;
    if (row % 2 == 1) return 40;
    // Folds are kept under the header's row, one above the tag row: row 4 looks for "3". A folded
    // row stays in the count and only shrinks, so row numbers do not shift.
    if (m_collapseA.contains(QString::number(row - 1))) return 0.01;
    const QVariantMap group = m_cellA.value((row - 2) / 2).toMap();
    const int n = group.isEmpty() ? 0 : int(group.first().toList().size());
    return KXFilterLayout::finderOpenHeight(n);
}

QWidget* KXHomeFilterView::viewForRow(TableView* tableView, int row) {
    if (row == 0) {
        auto* topic = new KXHomeFilterViewTopicCell;
        topic->setDelegate(this);
        return topic;
    }
    if (row % 2 == 1) {
        return KXHomeFilterViewHeaderCell::dequeue(tableView, this, m_headerA.value((row - 1) / 2), row,
                                                   m_collapseA.contains(QString::number(row)));
    }
    // A reused cell still holds the group it showed before, so delegate, title and tags are set on
    // each request.
    auto* cell = qobject_cast<KXHomeFilterViewListCell*>(tableView->makeViewWithIdentifier(kFilterCollectID));
    if (!cell) {
        cell = new KXHomeFilterViewListCell;
        TableView::setViewIdentifier(cell, kFilterCollectID);
    }
    cell->setDelegate(this);
    const int g = (row - 2) / 2;
    const QVariantMap group = m_cellA.value(g).toMap();
    cell->setClassStr(m_headerA.value(g));
    cell->setDataA(group.isEmpty() ? QVariantList() : group.first().toList());
    return cell;
}

void KXHomeFilterView::filterViewCellTagClick(const QVariantMap& event) {
    // The event is one {group: tag} pair. An empty one toggles nothing but is still stored and
    // passed on, which dropChosenTags() relies on.
    if (!event.isEmpty()) m_tagsDD.toggle(event.firstKey(), Json::toText(event.first()));
    m_tagsDD.store();
    KXHomeFilterViewDelegate* owner = m_delegate.get();
    if (!owner) return;
    m_tagsDD.tellOwner(m_tagsStr, [owner](const QVariantMap& tags) { owner->filterViewTagsClick(tags); });
}

void KXHomeFilterView::filterViewTopicCellClick(const QVariantMap& event) {
    if (event.isEmpty()) return;
    QPointer<KXHomeFilterView> self(this);
    filterViewCellTagClick({{KXFilterVocabulary::kTopicGroup, event.first()}});
    if (!self) return;
    if (!m_httpR) m_httpR = std::make_unique<KXHTTPBUSINESS>(this);
    KXFilterVocabulary::sendFilterReport(*m_httpR, event.firstKey(), event.first());
}

void KXHomeFilterView::headArrorClick(int row) {
    KXHomeFilterViewHeaderCell::toggleFold(m_collapseA, row, m_listTableView);
}

void KXHomeFilterView::languageClick(KXBaseButton* button, int language) {
    // A click on the tab already chosen must not wipe the selection.
    if (!button || button == m_selectedBtn) return;
    // Folds are row numbers, and in the other language the same row is another group.
    m_collapseA.clear();
    m_defaultLanguage = language;
    showChosen(button, button == m_cnBtn ? m_enBtn : m_cnBtn);
    m_tagsDD.reset();
    // The flag has to change before dropChosenTags(), which ends in setupData(): with the flag
    // still on, going to Chinese would load the foreign groups again.
    global().setEnLanguage(language == 0);
    if (!dropChosenTags()) return;
}

bool KXHomeFilterView::dropChosenTags() {
    QPointer<KXHomeFilterView> self(this);
    // Both callers have reset m_tagsDD, so the empty event passes on an empty selection.
    filterViewCellTagClick({});
    if (!self) return false;
    m_tagsStr.clear();
    global().setFilterD({});
    m_tagsDD.reset();
    setupData();
    return true;
}

void KXHomeFilterView::cnClick(KXBaseButton* button) {
    languageClick(button, 1);
}

void KXHomeFilterView::enClick(KXBaseButton* button) {
    languageClick(button, 0);
}

void KXHomeFilterView::resetClick() {
    m_defaultLanguage = 1;
    global().setEnLanguage(false);
    m_tagsDD.reset();
    // False means the page was destroyed during the owner's answer; no member may be touched after
    // that.
    if (!dropChosenTags()) return;
    m_collapseA.clear();
    m_defaultLanguage = 1;
    showChosen(m_cnBtn, m_enBtn);
}

void KXHomeFilterView::close() {
    if (!m_tagsDD.isEmpty()) m_tagsDD.store();
    hide();
    setParent(nullptr);
    // The call can come from the close button's click or this view's own mouse event, so deletion
    // waits for the event loop.
    deleteLater();
}

void KXHomeFilterView::cancelClick() {
    close();
}

void KXHomeFilterView::mousePressEvent(QMouseEvent* event) {
    // A press left of the panel closes the page: at width 900 that is x below 700. A page just 200
    // wide has no such area.
    if (event->position().x() < width() - kPanelWidth)
        close();
    else
        KXBaseView::mousePressEvent(event);
}

void KXHomeFilterView::setupState() {
    // The constructor already picks "外文" when the flag is on, and enClick() ignores the chosen
    // tab, so this acts only if the flag was set later.
    if (global().isEnLanguage()) enClick(m_enBtn);
}

void KXHomeFilterView::sortingClick() {
    auto* second = new KXHomeFilterView(QRect(width() - kPanelWidth, 0, kPanelWidth, height()), this);
    Layout::anchor(second).right(0).top(0).bottom(0).width(kPanelWidth);
    second->show();
}
