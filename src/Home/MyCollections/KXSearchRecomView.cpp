/*
 * Fills the search page's collections side with cards and decides between matches and
 * recommendations. A text goes through showCollectionsForText, which sends a request, joins the
 * one in flight or shows what was kept; settle then places the list and the no-result parts. The
 * list keeps what it was handed in m_dataA and what its rows show in m_groupA, and the two differ
 * while recommendations are shown. Late search answers are sorted out by text and page generation,
 * late recommendations by the list's own counter.
 */
#include "Home/MyCollections/KXSearchRecomView.h"

#include "Home/Collections/KXHomeRecomDetailView.h"
#include "Home/Collections/KXHomeRecommendCell.h"
#include "Home/HomeGuide/KXHomeOverlay.h"
#include "Home/Search/KXHomeSearchView.h"
#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "Widgets/Loading/KXScreenLoadingView.h"
#include "Widgets/Loading/KXSpinningImageView.h"

#include <QLabel>

namespace {

// The spacing is part of the row height, so the table needs no gap of its own between cards.
constexpr int kSearchCardRow = KXHomeRecommendCell::kCardHeight + KXHomeRecommendCell::kRowSpacing;
constexpr int kFoundTop = 110;

}  // namespace

// ---------------------------------------------------------------- the list

KXSearchRecomView::KXSearchRecomView(QWidget* parent) : KXBaseView(parent) {
    setObjectName(QStringLiteral("KXSearchRecomView"));
    setAllowScroll(true);
    m_table = new TableView(this);
    m_table->setDataSource(this);
    m_table->setDelegate(this);
    m_table->setRowHeight(kSearchCardRow);
    Layout::anchor(m_table).top(0).bottom(0).left(10).right(10);
    applyTheme();
    // The old state must be read before the next line turns the display on; otherwise the value
    // put back later would always be true.
    m_isShowFamily = global().familyFontState();
    global().setFamilyFontState(true);
}

// The table is a child widget and outlives this destructor's body, so it must stop calling back
// into this object first.
KXSearchRecomView::~KXSearchRecomView() {
    m_table->setDataSource(nullptr);
    m_table->setDelegate(nullptr);
    removeFromSuperviewWithoutNeedingDisplay();
}

// Takes effect once. After an explicit call, the destructor's second call leaves alone whatever
// family display has been set in the meantime.
void KXSearchRecomView::removeFromSuperviewWithoutNeedingDisplay() {
    if (m_restored) return;
    m_restored = true;
    global().setFamilyFontState(m_isShowFamily);
}

void KXSearchRecomView::applyTheme() {
    const QColor background = KXThemeManager::themeManager().RightBGC();
    setLayerBackgroundColor(background);
    m_table->setBackgroundColor(background);
    update();
}

// With an empty list m_dataA stays empty even after recommendations arrive, which is how showKept
// later knows that nothing matched. The old rows remain visible until the answer comes. If request
// 4 is on its way and found collections raise the counter to 5, answer 4 is dropped.
void KXSearchRecomView::setDataA(const QVariantList& rows) {
    m_dataA = rows;
    // Collections found since make a recommendation still on its way stale.
    const int request = ++m_request;
    if (!rows.isEmpty()) {
        m_groupA = rows;
        m_table->reloadData();
        return;
    }
    KXHTTPBUSINESS(this).getRecommendDataGroupSuceess(
        [this, request](const QVariantMap& answer) {
            // The key must be present as well as zero, because toInt on a missing value also gives
            // 0.
            if (request != m_request || !answer.contains(QStringLiteral("errcode")) ||
                answer.value(QStringLiteral("errcode")).toInt() != 0)
                return;
            m_groupA = answer.value(QStringLiteral("quorvel_data"))
                           .toMap()
                           .value(QStringLiteral("collection"))
                           .toList();
            m_table->reloadData();
        },
        {});
}

int KXSearchRecomView::numberOfRowsInTableView(TableView*) {
    return int(m_groupA.size());
}

double KXSearchRecomView::heightOfRow(TableView*, int) {
    return kSearchCardRow;
}

QWidget* KXSearchRecomView::viewForRow(TableView* tableView, int row) {
    auto* card = tableView->makeViewWithIdentifier<KXHomeRecommendCell>(
        QString::fromLatin1(KXHomeRecommendCell::kIdentifier));
    // value() gives an empty record for a row out of range, where at() would assert.
    card->setDataDic(m_groupA.value(row).toMap());
    return card;
}

void KXSearchRecomView::rowClicked(TableView* tableView, int) {
    tablecellClick(tableView->selectedRow());
}

void KXSearchRecomView::tablecellClick(int row) {
    // The detail page is laid over the list's parent, so a list without one opens nothing. The
    // range check also covers a table with no valid selection, as rowClicked passes on
    // selectedRow.
    if (row < 0 || row >= m_groupA.size() || !parentWidget()) return;
    auto* detail = new KXHomeRecomDetailView;
    KXHomeOverlay::layOver(parentWidget(), detail);
    detail->setInfoDic(m_groupA.at(row).toMap());
}

// ---------------------------------------------------------------- the side

KXSearchCollections::KXSearchCollections(KXHomeSearchView* page) : m_page(page) {
    // The page is the list's parent and may destroy it first, hence the guarded pointer and the
    // null checks on it.
    m_view = new KXSearchRecomView(page);
}

KXSearchCollections::~KXSearchCollections() {
    KXScreenLoadingView::dissmissLoading();
    // The list goes with its side, before the page puts its own family display back.
    delete m_view.data();
}

std::unique_ptr<KXSearchCollectionSide> KXSearchCollections::make(KXHomeSearchView* page) {
    return std::make_unique<KXSearchCollections>(page);
}

QWidget* KXSearchCollections::view() {
    return m_view;
}

void KXSearchCollections::showRecommendedCollections() {
    if (m_view) m_view->setDataA({});
}

void KXSearchCollections::themeChanged() {
    if (m_view) m_view->applyTheme();
}

// The page's collectionTitle is the text last asked for, and only a failed request clears it. An
// unchanged text is therefore not searched again, even when it had found nothing.
void KXSearchCollections::showCollectionsForText(const QString& text, const QString& scopeWord) {
    if (m_page->collectionTitle() == text) {
        if (m_inFlight && m_requestText == text) {
            // The request for this text is still on its way: it now serves this action.
            m_requestGeneration = m_page->generations().issue();
            KXScreenLoadingView::showLoadingWithView(m_page);
            return;
        }
        showKept();
        return;
    }
    send(text, scopeWord);
}

void KXSearchCollections::showKept() {
    // The count comes from dataA because the rows on show may be recommendations, which are not
    // matches.
    const int count = m_view ? int(m_view->dataA().size()) : 0;
    if (KXSearchResultTopView* top = m_page->searchResultTopView()) top->setShowNum(count);
    settle(count > 0, 270, false);
}

// Places the list for both outcomes. When nothing was found, an answer puts the label at 120 + 150
// + 3 = 273 and the list at 290; a kept result puts them at 270 - 15 = 255 and 270. Only the kept
// case asks for recommendations here, since the answer's handler has already passed the empty list
// to setDataA and would otherwise send a second request.
void KXSearchCollections::settle(bool found, int listTopWhenNone, bool fromAnswer) {
    QWidget* list = m_view;
    if (!list) return;
    if (found) {
        m_page->setNoResultShown(false);
        Layout::anchor(list).top(kFoundTop).left(0).right(0).bottom(0);
        return;
    }
    m_page->setNoResultShown(true);
    // Nothing found: the no-result view, then the recommended collections under "推荐合集".
    Layout::anchor(m_page->noDataView()).top(120).left(0).right(0).height(150);
    if (KXSearchResultTopView* top = m_page->searchResultTopView()) top->setShowNum(0);
    m_page->topicLabel()->setText(QStringLiteral("推荐合集"));
    m_page->topicLabel()->show();
    // At 255 the label overlaps the no-result view, which reaches from 120 to 270, so it has to be
    // raised above it.
    m_page->topicLabel()->raise();
    m_page->placeTopicLabel(fromAnswer ? 120 + 150 + 3 : listTopWhenNone - 15);
    if (!fromAnswer) m_view->setDataA({});
    Layout::anchor(list).top(listTopWhenNone).left(0).right(0).bottom(0);
}

void KXSearchCollections::send(const QString& text, const QString& scopeWord) {
    // Title, text and flag are set before the request goes out, so a second switch to this text
    // joins it.
    m_page->setCollectionTitle(text);
    m_requestText = text;
    m_requestGeneration = m_page->generations().issue();
    m_inFlight = true;
    KXScreenLoadingView::showLoadingWithView(m_page);
    QPointer<KXSearchRecomView> view = m_view;
    KXHTTPBUSINESS(m_view).getSearchCollectionWithKeyStr(
        text, scopeWord,
        [this, text](const QVariantMap& answer) {
            // Leaving before the flag is cleared matters: if "a" is followed by "ab", the answer
            // for "a" must not mark "ab" as finished.
            if (text != m_requestText) return;  // a request for an older text
            m_inFlight = false;
            const bool current = m_page->generations().isCurrent(m_requestGeneration) &&
                                 KXHomeSearchView::shared().isShowCollection;
            KXScreenLoadingView::dissmissLoading();
            if (answer.value(QStringLiteral("errorcode")).toInt() != 0) return;
            const QVariant data = answer.value(QStringLiteral("quorvel_data"));
            // The data may be something other than a map; that counts as nothing found.
            const QVariantList found = data.typeId() == QMetaType::QVariantMap
                                           ? data.toMap().value(QStringLiteral("collection")).toList()
                                           : QVariantList();
            if (!current) {
                // Kept for the next switch to this text; nothing is shown on the other side.
                if (!found.isEmpty()) m_view->setDataA(found);
                return;
            }
            m_view->setDataA(found);
            m_view->listTableView()->setContentOffset(0);
            if (KXSearchResultTopView* top = m_page->searchResultTopView())
                top->setShowNum(int(found.size()));
            settle(!found.isEmpty(), 290, true);
        },
        [this, text](const KXHTTPError&) {
            if (text != m_requestText) return;
            m_inFlight = false;
            m_page->setCollectionTitle(QString());  // a retry asks again
            KXScreenLoadingView::dissmissLoading();
            if (!m_page->generations().isCurrent(m_requestGeneration) ||
                !KXHomeSearchView::shared().isShowCollection)
                return;
            // Repeated failures keep the one error view that is already showing.
            if (m_netErrorView && m_netErrorView->parentWidget() == m_page && m_netErrorView->isVisible())
                return;
            auto* error = new KXNetErrorView;
            error->setObjectName(QStringLiteral("KXNetErrorView"));
            error->setDelegate(this);
            KXHomeOverlay::layOver(m_page, error);
            m_netErrorView = error;
        });
}

// An error view that was taken off the page but not yet destroyed counts as absent.
KXNetErrorView* KXSearchCollections::netErrorView() const {
    return m_netErrorView && m_netErrorView->parentWidget() == m_page ? m_netErrorView.data() : nullptr;
}

// Retrying goes through the page's own switch. The failure cleared the page's title, so a
// non-empty text no longer matches it and is sent again.
void KXSearchCollections::KXNetErrorViewRetryBtnClick() {
    if (m_netErrorView) KXHomeOverlay::removeFromSuperview(m_netErrorView);
    m_page->KXSearchResultTopViewFontsBtnClick(false);
}
