/*
 * Shows the followed collections as a list of cards, with a discover area for when there are none.
 * The constructor builds the widgets and then sends two requests; a good answer replaces
 * m_groupDataA, is stored through user() and reloads the table. The table reads its rows back from
 * this page, and its request for the row count also switches the header and background. A click on
 * a card lays a detail view over the page, and recomDetailViewclosed fetches the followed list
 * again.
 */
#include "Home/MyCollections/KXMyfocusSetView.h"

#include "Home/Collections/KXCollectionServices.h"
#include "Home/Collections/KXHomeRecommendCell.h"
#include "Home/HomeGuide/KXHomeOverlay.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/HomeList/KXHomeListTopView.h"
#include "Widgets/Images/KXImages.h"

#include <QLabel>

namespace {

// A missing or mistyped level gives an empty map or list, so the result alone cannot tell a bad
// answer from an empty one. Callers check succeeded first.
QVariantList listOf(const QVariantMap& answer, const char* key) {
    return answer.value(QStringLiteral("quorvel_data")).toMap().value(QLatin1String(key)).toList();
}

bool succeeded(const QVariantMap& answer) {
    // The contains test matters: a missing errcode would convert to 0 and pass for success.
    return answer.contains(QStringLiteral("errcode")) && answer.value(QStringLiteral("errcode")).toInt() == 0;
}

const QColor kDiscoverLink(84, 135, 250);

// The gap between cards is part of the row height, so the table needs no spacing of its own.
constexpr int kCardRow = KXHomeRecommendCell::kCardHeight + KXHomeRecommendCell::kRowSpacing;

}  // namespace

KXMyfocusSetView::KXMyfocusSetView(QWidget* parent) : KXBaseView(parent) {
    resize(310, 680);
    // The widgets must exist before the requests go out, since the answers use m_tableview.
    setUPUI();
    setUPData();
}

KXMyfocusSetView::~KXMyfocusSetView() {
    // The table is a child and is only destroyed by the QWidget base, after this class's own part
    // is gone. Detaching it here keeps it from calling back into a half-destroyed page.
    m_tableview->setDataSource(nullptr);
    m_tableview->setDelegate(nullptr);
}

void KXMyfocusSetView::setUPUI() {
    setObjectName(QStringLiteral("KXMyfocusSetView"));
    setLayerBackgroundColor(QColor(245, 245, 245));
    setLayerCornerRadius(2);

    // The discover area lies under the list; an empty list uncovers it.
    m_discoverView = new QWidget(this);
    m_discoverView->setObjectName(QStringLiteral("discoverView"));
    Layout::anchor(m_discoverView).top(100).left(0).right(0).height(380);
    auto* picture = new KXLabel(m_discoverView);
    picture->setPixmap(KXImages::pixmap(QStringLiteral("nodataCloud"), QSize(90, 90)));
    picture->setAlignment(Qt::AlignCenter);
    Layout::anchor(picture).top(70).centerX().size(90, 90);
    auto* text =
        new KXLabel(QStringLiteral("你还没有关注任何合集\n去发现更多好看的字体合集吧"), m_discoverView);
    text->setFont(systemFontOfSize(13));
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(QStringLiteral("color: rgb(153, 153, 153); background: transparent;"));
    Layout::anchor(text).top(175).left(20).right(20).height(44);
    m_toFoundBtn = new KXBaseButton(m_discoverView);
    m_toFoundBtn->setObjectName(QStringLiteral("toFoundBtn"));
    m_toFoundBtn->setTitle(QStringLiteral("去发现"));
    // A link: underlined words, no fill.
    QFont link = systemFontOfSize(13);
    link.setUnderline(true);
    m_toFoundBtn->setNormalFont(link);
    m_toFoundBtn->setNormalColor(kDiscoverLink);
    m_toFoundBtn->setKXBaseButtonAlignment(Qt::AlignCenter);
    connect(m_toFoundBtn, &QAbstractButton::clicked, this, [this] { toFoundBtnClick(); });
    Layout::anchor(m_toFoundBtn).top(230).centerX().size(60, 22);

    m_topView = new KXHomeListTopView(this);
    // The block holds a QPointer, not a bare this, so a call after the page is gone does nothing.
    m_topView->searchBlock = [page = QPointer<KXMyfocusSetView>(this)] {
        if (page) page->searchingClick();
    };
    Layout::anchor(m_topView).top(0).left(0).right(0).height(40);

    m_headView = new KXBaseView(this);
    m_headView->setObjectName(QStringLiteral("headView"));
    m_headView->setLayerBackgroundColor(Qt::white);
    Layout::anchor(m_headView).top(40).left(0).right(0).height(44);
    m_titleLabel = new KXLabel(m_headView);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setFont(boldSystemFontOfSize(15));
    m_titleLabel->setStyleSheet(QStringLiteral("color: rgb(51, 51, 51); background: transparent;"));
    Layout::anchor(m_titleLabel).left(15).centerY().size(180, 22);
    m_toFoundBtn2 = new KXBaseButton(m_headView);
    m_toFoundBtn2->setObjectName(QStringLiteral("toFoundBtn2"));
    m_toFoundBtn2->setTitle(QStringLiteral("发现更多"));
    m_toFoundBtn2->setNormalFont(systemFontOfSize(12));
    m_toFoundBtn2->setNormalColor(QColor(59, 118, 255));
    connect(m_toFoundBtn2, &QAbstractButton::clicked, this, [this] { toFoundBtnClick(); });
    Layout::anchor(m_toFoundBtn2).right(15).centerY().size(60, 22);

    m_backBtn = new KXBaseButton(m_headView);
    m_backBtn->setObjectName(QStringLiteral("backBtn"));
    m_backBtn->hide();  // the main window closes the page by switching
    connect(m_backBtn, &QAbstractButton::clicked, this, [this] { backBtnClick(); });

    m_tableview = new TableView(this);
    m_tableview->setObjectName(QStringLiteral("tableview"));
    m_tableview->setDataSource(this);
    m_tableview->setDelegate(this);
    m_tableview->setRowHeight(kCardRow);
    m_tableview->setBackgroundColor(QColor(245, 245, 245));
    // Last, because placeList anchors m_tableview and needs it to exist.
    placeList(kListTop);
}

void KXMyfocusSetView::placeList(int top) {
    // The top is remembered as well as applied; the other three edges stay pinned to the page, so
    // only the list's height changes with it.
    m_scrollViewTop = top;
    Layout::anchor(m_tableview).top(top).left(0).right(0).bottom(0);
}

// Sends two independent requests, whose answers may come in either order. A failed answer leaves
// the page and the stored lists as they were.
void KXMyfocusSetView::setUPData() {
    KXGlobalDataBase& global = KXGlobalDataBase::sharedKXGlobalDataBase();
    global.setCurrentModule(QStringLiteral("合集推荐列表错误"));
    global.setError_tag(QStringLiteral("获取合集数据"));
    KXHTTPBUSINESS(this).GetFocusGroupsListSuceess(
        [this](const QVariantMap& answer) {
            if (!succeeded(answer)) return;
            m_groupDataA = listOf(answer, "follow");
            user().setFollowsArray(m_groupDataA);
            // Hiding the empty list is what uncovers the discover area and its link.
            m_tableview->setVisible(!m_groupDataA.isEmpty());
            m_tableview->reloadData();
        },
        {});
    KXHTTPBUSINESS(this).GetCollectGroupsListSuceess(
        [](const QVariantMap& answer) {
            // This answer only updates the stored folders; the page shows nothing of them, so the
            // lambda captures nothing.
            if (succeeded(answer)) user().setGroupsInfo(listOf(answer, "tag"));
        },
        {});
}

void KXMyfocusSetView::recomDetailViewclosed() {
    KXHTTPBUSINESS(this).GetFocusGroupsListSuceess(
        [this](const QVariantMap& answer) {
            if (!succeeded(answer)) return;
            m_groupDataA = listOf(answer, "follow");
            user().setFollowsArray(m_groupDataA);
            // An empty list is moved to kEmptyListTop here, where setUPData hides it.
            if (m_groupDataA.isEmpty()) placeList(kEmptyListTop);
            m_tableview->reloadData();
        },
        {});
}

// More than a getter: whenever the table asks for its count, the header, title and background are
// brought in line with it. Changes to m_groupDataA therefore need a reloadData to show. Asking
// repeatedly gives the same result.
int KXMyfocusSetView::numberOfRowsInTableView(TableView*) {
    const int count = int(m_groupDataA.size());
    m_headView->setVisible(count > 0);
    if (count > 0) {
        m_titleLabel->setText(QStringLiteral("您已关注%1个合集").arg(count));
        setLayerBackgroundColor(QColor(245, 245, 245));
    } else {
        setLayerBackgroundColor(Qt::white);
    }
    update();
    return count;
}

double KXMyfocusSetView::heightOfRow(TableView*, int) {
    return kCardRow;
}

QWidget* KXMyfocusSetView::viewForRow(TableView* tableView, int row) {
    auto* card = tableView->makeViewWithIdentifier<KXHomeRecommendCell>(
        QString::fromLatin1(KXHomeRecommendCell::kIdentifier));
    // The record is set on every call, so a card the table hands out again does not keep old
    // contents. value() gives an empty map for a row past the end.
    card->setDataDic(m_groupDataA.value(row).toMap());
    return card;
}

void KXMyfocusSetView::rowClicked(TableView* tableView, int) {
    // Goes by the table's selection, not the row passed in; tablecellClick drops it if it lies
    // outside the list.
    tablecellClick(tableView->selectedRow());
}

void KXMyfocusSetView::tablecellClick(int row) {
    // Needed because at() below must not be given an index out of range, for example after the
    // list has shrunk.
    if (row < 0 || row >= m_groupDataA.size()) return;
    openDetail(m_groupDataA.at(row).toMap());
}

// The view is created without a parent and laid over the page before it gets its record. m_detail
// then refers to the newest one, which updateRecommendDetailList and showsCollectionDetail work
// on.
KXHomeRecomDetailView* KXMyfocusSetView::openDetail(const QVariantMap& record) {
    auto* detail = new KXHomeRecomDetailView;
    detail->setDelegate(this);
    KXHomeOverlay::layOver(this, detail);
    detail->setInfoDic(record);
    m_detail = detail;
    return detail;
}

bool KXMyfocusSetView::showsCollectionDetail() const {
    // Existing is not enough: the detail must still sit on this page and be visible, so one that
    // was moved away or hidden does not count.
    return m_detail && m_detail->parentWidget() == this && m_detail->isVisible();
}

void KXMyfocusSetView::updateRecommendDetailList() {
    // Does nothing while no detail is open.
    if (m_detail) m_detail->refreshListData();
}

void KXMyfocusSetView::searchingClick() {
    KXCollectionServices::current().showSearchPage(this, 1, {});
}

void KXMyfocusSetView::toFoundBtnClick() {
    // Both discover buttons end here. The page only posts the notification and leaves the change
    // of page to whoever listens.
    KXNotificationCenter::defaultCenter().post(QStringLiteral("myFocusToFoundMore"));
}

void KXMyfocusSetView::backBtnClick() {
    KXHomeOverlay::removeFromSuperview(this);
}
