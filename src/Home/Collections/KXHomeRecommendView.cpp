/*
 * Shows the recommended collections as a table of cards and lays a detail page over itself when
 * one is clicked. The constructor builds the widgets before it starts the requests, because the
 * answer for the list reloads the table. That answer fills m_groupDataA, from which the row count,
 * the cards and the clicked record are all taken. With a stored sign-in token, two further
 * requests renew lists in the shared user configuration, which this page does not draw. The page
 * is also the delegate of the detail pages it opens.
 */
#include "Home/Collections/KXHomeRecommendView.h"

#include "Home/Collections/KXCollectionServices.h"
#include "Home/Collections/KXHomeRecommendCell.h"
#include "Home/HomeGuide/KXHomeOverlay.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Keychain/Keychain.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "Platform/Workspace/Workspace.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/HomeList/KXHomeListTopView.h"

#include <QLabel>

namespace {

// A payload or key that is missing, or is of another kind, turns into an empty list through the
// QVariant conversions, so callers need no test of their own.
QVariantList payloadList(const QVariantMap& answer, const char* key) {
    return answer.value(QStringLiteral("quorvel_data")).toMap().value(QLatin1String(key)).toList();
}

// Both tests are needed: a missing errcode converts to 0 and would otherwise pass for success, as
// with an entirely empty answer.
bool succeeded(const QVariantMap& answer) {
    return answer.value(QStringLiteral("errcode")).toInt() == 0 && answer.contains(QStringLiteral("errcode"));
}

}  // namespace

KXHomeRecommendView::KXHomeRecommendView(QWidget* parent) : KXBaseView(parent) {
    resize(kWidth, kHeight);
    setUPUI();
    setUPData();
}

KXHomeRecommendView::~KXHomeRecommendView() {
    // The table asks its data source while it goes.
    m_tableview->setDataSource(nullptr);
    m_tableview->setDelegate(nullptr);
}

void KXHomeRecommendView::setUPUI() {
    setObjectName(QStringLiteral("KXHomeRecommendView"));
    setLayerBackgroundColor(QColor(245, 245, 245));
    setLayerCornerRadius(2);

    m_topView = new KXHomeListTopView(this);
    // The block is a stored callable and not a Qt connection, so it does not end with this page by
    // itself; the guarded pointer turns a late call into nothing.
    m_topView->searchBlock = [page = QPointer<KXHomeRecommendView>(this)] {
        if (page) page->searchingClick();
    };
    Layout::anchor(m_topView).top(0).left(0).right(0).height(40);

    auto* upper = new KXBaseView(this);
    upper->setLayerBackgroundColor(Qt::white);
    m_topview = upper;
    Layout::anchor(upper).top(40).left(0).right(0).height(44);

    auto* title = new KXLabel(QStringLiteral("推荐合集"), upper);
    title->setFont(boldSystemFontOfSize(15));
    title->setStyleSheet(QStringLiteral("color: rgb(51, 51, 51);"));
    Layout::anchor(title).left(15).centerY().size(120, 22);

    m_uploadBtn = new KXBaseButton(upper);
    m_uploadBtn->setObjectName(QStringLiteral("uploadBtn"));
    m_uploadBtn->setTitle(QStringLiteral("去上传"));
    QFont link = systemFontOfSize(13);
    link.setUnderline(true);
    m_uploadBtn->setNormalFont(link);
    m_uploadBtn->setNormalColor(QColor(84, 135, 250));
    m_uploadBtn->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(m_uploadBtn, &QAbstractButton::clicked, this, [this] { upLoadBtnClick(); });
    Layout::anchor(m_uploadBtn).right(15).centerY().size(60, 22);

    m_tableview = new TableView(this);
    m_tableview->setDataSource(this);
    m_tableview->setDelegate(this);
    m_tableview->setRowHeight(KXHomeRecommendCell::kCardHeight + KXHomeRecommendCell::kRowSpacing);
    m_tableview->setBackgroundColor(QColor(245, 245, 245));
    // The table starts at 96: 40 points for the search bar, 44 for the title strip and a gap of
    // 12.
    Layout::anchor(m_tableview).top(84 + 12).left(0).right(0).bottom(0);
}

void KXHomeRecommendView::setUPData() {
    KXGlobalDataBase& global = KXGlobalDataBase::sharedKXGlobalDataBase();
    global.setCurrentModule(QStringLiteral("合集推荐列表错误"));
    global.setError_tag(QStringLiteral("推荐列表"));

    KXHTTPBUSINESS(this).getRecommendDataGroupSuceess(
        [this](const QVariantMap& answer) {
            // An unsuccessful answer leaves the present cards in place.
            if (!succeeded(answer)) return;
            m_groupDataA = payloadList(answer, "collection");
            m_tableview->reloadData();
        },
        {});

    // The two lists below belong to a signed-in user, so without a token they are not requested.
    if (Keychain::shared().string(KXKeychainItem::token).isEmpty()) return;
    KXUserCenterConfig& user = KXUserCenterConfig::sharedKXUserCenterConfig();
    // The answers write to the shared configuration and capture no page pointer. Neither request
    // waits for the other, so the two lists may arrive in either order, and an unsuccessful answer
    // keeps the earlier list.
    KXHTTPBUSINESS(this).GetFocusGroupsListSuceess(
        [&user](const QVariantMap& answer) {
            if (succeeded(answer)) user.setFollowsArray(payloadList(answer, "follow"));
        },
        {});
    KXHTTPBUSINESS(this).GetCollectGroupsListSuceess(
        [&user](const QVariantMap& answer) {
            if (succeeded(answer)) user.setGroupsInfo(payloadList(answer, "tag"));
        },
        {});
}

void KXHomeRecommendView::searchingClick() {
    KXCollectionServices::current().showSearchPage(this, 1, {});
}

// The address comes from the stored settings, so it is checked first: a web address is opened,
// anything else is only reported as refused.
void KXHomeRecommendView::upLoadBtnClick() {
    const QString address = UserDefaults::standard().string(KXDefaultsKey::my_collect);
    if (KXCollectionServices::isWebAddress(address))
        KXCollectionServices::current().openURL(address);
    else
        Workspace::reportRefused(address);
}

// Works from the table's selected row and not from the row number given to rowClicked. The range
// test covers a table without a selection and a list that has become shorter since it was drawn.
void KXHomeRecommendView::tablecellClick(TableView* table) {
    const int row = table->selectedRow();
    if (row < 0 || row >= m_groupDataA.size()) return;
    auto* detail = new KXHomeRecomDetailView;
    detail->setDelegate(this);
    KXHomeOverlay::layOver(this, detail);
    // The record goes in last because it switches the theme and starts the loading; by then the
    // page has its delegate and lies in place.
    detail->setInfoDic(m_groupDataA.at(row).toMap());
}

int KXHomeRecommendView::numberOfRowsInTableView(TableView*) {
    return int(m_groupDataA.size());
}

// Each row is 280 + 15 = 295 high, the same sum that setUPUI gives the table as its row height, so
// the two have to be changed together.
double KXHomeRecommendView::heightOfRow(TableView*, int) {
    return KXHomeRecommendCell::kCardHeight + KXHomeRecommendCell::kRowSpacing;
}

QWidget* KXHomeRecommendView::viewForRow(TableView* tableView, int row) {
    auto* card = tableView->makeViewWithIdentifier<KXHomeRecommendCell>(
        QString::fromLatin1(KXHomeRecommendCell::kIdentifier));
    // value() gives an empty record for a row outside the list, where at() would break the rule
    // for its index.
    card->setDataDic(m_groupDataA.value(row).toMap());
    return card;
}

void KXHomeRecommendView::rowClicked(TableView* tableView, int) {
    tablecellClick(tableView);
}

// Passes the detail page's member click on to this page's own delegate; without one the click has
// no effect.
void KXHomeRecommendView::memberButtonClicked() {
    // The owner decides between the trial offer and its login window.
    if (KXHomeRecommendViewDelegate* d = delegate()) d->KXMemberListViewOpenMemberClick();
}
