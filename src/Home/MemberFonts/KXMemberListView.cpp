/*
 * Shows the page of member fonts: it queries the font data with a vip tag, gives the rows to a
 * list controller that feeds the table, and answers the click road's requests to find, select or
 * redraw a row. Loads and filters share the counter m_loadRequest, so an answer counts only while
 * no newer request has started. One placement routine derives the table's position from m_listArea
 * and from the banners and notices shown, so code that changes these calls it afterwards. The
 * preview text, row height and theme are passed on to an open family list as well.
 */
#include "Home/MemberFonts/KXMemberListView.h"

#include "Home/Collections/KXCollectionServices.h"
#include "Home/Filter/KXFilterView.h"
#include "Home/HomeData/KXFilterData.h"
#include "Platform/Clock/Clock.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/ImageLoader/ImageLoader.h"
#include "Platform/UI/Layout/Layout.h"
#include "Platform/Workspace/Workspace.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "ServiceCore/FontsCore/KXMemberFontTaskMap.h"
#include "ServiceCore/FontsCore/KXMemberGatePages.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "UserCenter/KXSignedInSite.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/HomeList/KXHomeListTopView.h"
#include "Widgets/Images/KXImages.h"
#include "Widgets/Images/KXShownPicture.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QUrl>
#include <QWheelEvent>
#include <algorithm>
#include <utility>

namespace {

// One value for the whole process, not one per view: each page reads and writes it, and building a
// page sets it back to the default.
double g_rowHeight = KXMemberListView::kDefaultRowHeight;

// The first banner starts at kHeaderLine. The difference between kBannerTop and kHeaderLine, 6, is
// used as the gap above the notice banner.
constexpr int kHeaderLine = 81;
constexpr int kBannerTop = 87;
constexpr int kBannerHeight = 32;
const QString kVip = QStringLiteral("vip");
const QString kLicenceGroup = QStringLiteral("授权范围");
const QColor kGrey(149, 152, 160);
const QColor kOrderBg(255, 212, 130);
const QColor kOrderHover(255, 225, 169);

// Alpha is written on QColor's scale of 0 to 255, which Qt style sheets accept: kGrey becomes
// "rgba(149, 152, 160, 255)".
QString css(const QColor& c) {
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// The parent owns the label. The transparent background lets the colour of the page or banner
// behind it show through.
QLabel* label(QWidget* parent, const QString& text, int size, const QColor& colour) {
    auto* l = new KXLabel(text, parent);
    l->setFont(systemFontOfSize(size));
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(css(colour)));
    return l;
}

bool isType(quint32 value, std::initializer_list<quint32> kinds) {
    for (quint32 k : kinds)
        if (value == k) return true;
    return false;
}

// Either of the two account types is enough, so a user whose main type is another one still counts
// as owner through the secondary type.
bool isTeamOwner() {
    return user().userType() == KXUserCenterConfig::GroupMaster ||
           user().secondary_vip_type() == KXUserCenterConfig::GroupMaster;
}

// Opens a web address of the service in the browser; anything but an
// http/https address is refused (and never logged: it may sign the user in).
void openWeb(const QString& address) {
    KXCollectionServices::current().openURL(address);
}

// The callers size this button 66 by 24, so a radius of 12 rounds its ends completely. The
// delegate is what brings hover events to the page, whose exit handler puts back the same kOrderBg
// that is set here.
KXBaseButton* orderStyleButton(QWidget* parent, const QString& title, const QObject* target,
                               std::function<void()> action, KXBaseButtonDelegate* delegate) {
    auto* b = KXBaseButton::buttonWithTitle(title, target, std::move(action));
    b->setParent(parent);
    b->setNormalBgColor(kOrderBg);
    b->setLayerCornerRadius(12);
    b->setNormalColor(QColor(94, 59, 8));
    b->setNormalFont(systemFontOfSize(11));
    b->setKXBaseButtonAlignment(Qt::AlignCenter);
    b->setDelegate(delegate);
    return b;
}

}  // namespace

double KXMemberListView::rowHeight() {
    return g_rowHeight;
}

// Stores the number without touching a table. The new height shows once a table asks its height
// source again, for example at a reload.
void KXMemberListView::setRowHeight(double height) {
    g_rowHeight = height;
}

// From 0.5 upwards the height is proportional: 0.5 gives 90 and 1 gives 180. Below that it grows
// slowly from 75: 0.2 gives 79, and a value just under 0.5 gives about 85. The lower bound keeps a
// negative value at 75.
double KXMemberListView::rowHeightForSlider(float v) {
    if (v >= 0.5f) return double(180.0f * v);
    return std::max(75.0, double(20.0f * v + 75.0f));
}

// Works on a copy and replaces whatever stands under the vip key, so a filter choice cannot take
// the member restriction out of the query.
QVariantMap KXMemberListView::memberTags(const QVariantMap& choice) {
    QVariantMap tags = choice;
    tags.insert(kVip, QStringList{kVip});
    return tags;
}

// Adds up fonts, not rows: three entries counting 4, 1 and 1 give 6. The filter notice shows this
// number.
int KXMemberListView::fontCount(const KXFontEntryList& rows) {
    int n = 0;
    for (const KXFontEntry& e : rows) n += int(e.count());
    return n;
}

KXMemberListView::KXMemberListView(QWidget* parent) : KXBaseView(parent) {
    setObjectName(QStringLiteral("KXMemberListView"));
    setAllowScroll(true);
    // The page is the road's QObject parent and also holds it by smart pointer. The pointer goes
    // first, as a member, and a deleted QObject leaves its parent's child list, so the road is
    // deleted once.
    m_road = std::make_unique<KXMemberFontsRoad>(KXMemberFontsRoadPolicy::memberList(), this, this);
    setupUI();

    KXNotificationCenter& center = KXNotificationCenter::defaultCenter();
    // The bound call runs only while the page exists, so a notification delivered late does not
    // reach a page that is gone.
    auto webList = Dispatch::bound(this, [this] { updateWebFontList(); });
    center.addObserver(QStringLiteral("UpdateWebFontListAfterSetting"), this,
                       [webList](const KXNotification&) { webList(); });
    auto themed = Dispatch::bound(this, [this] { otherviewRefreshTheme(); });
    center.addObserver(QStringLiteral("KXHomeSearchViewThemeBtnClick"), this,
                       [themed](const KXNotification&) { themed(); });
    // Comes last because the answer goes into m_list and m_table, which setupUI creates.
    setUPData();
}

KXMemberListView::~KXMemberListView() {
    // The filter is installed only while the tip card is being watched. Removing a filter that is
    // not installed does nothing, so the flag needs no check.
    qApp->removeEventFilter(this);
    KXNotificationCenter::defaultCenter().removeObserver(this);
}

// Created at the first request and then kept, so the order query and the usage report go through
// the same object.
KXHTTPBUSINESS& KXMemberListView::business() {
    if (!m_business) m_business = std::make_unique<KXHTTPBUSINESS>();
    return *m_business;
}

// ---------------------------------------------------------------- set-up

void KXMemberListView::setupUI() {
    setLayerBackgroundColor(theme().RightBGC());
    // The answer may only be handled once setupUI has made m_table, because the banner it can
    // bring is stacked under the table. applyPublicTransferCount then places banners and list
    // again by itself.
    refreshMemberPublicTransfer();
    g_rowHeight = kDefaultRowHeight;

    m_topView = new KXHomeListTopView(this);
    // The block is held by the top view; the guarded pointer turns a call after the page's end
    // into nothing.
    m_topView->searchBlock = [self = QPointer<KXMemberListView>(this)] {
        if (self) self->searchingClick();
    };
    Layout::anchor(m_topView).top(0).left(0).right(0).height(40);

    m_filterBtn = KXBaseButton::buttonWithTitle(QStringLiteral("筛选"),
                                                KXImages::pixmap(theme().fontAdvanceBtnImgStr()), this,
                                                [this] { filterBtnClick(); });
    m_filterBtn->setParent(this);
    m_filterBtn->setObjectName(QStringLiteral("filterBtn"));
    m_filterBtn->setToolTip(QStringLiteral("筛选"));
    m_filterBtn->setNormalColor(kGrey);
    m_filterBtn->setImageScaling(KXBaseButton::ImageScaling::ProportionallyDown);
    m_filterBtn->setDelegate(this);
    Layout::anchor(m_filterBtn).right(6).top(53).size(50, 20);

    m_bottomLine = new QWidget(this);
    m_bottomLine->setObjectName(QStringLiteral("bottomLine"));
    m_bottomLine->setAutoFillBackground(true);
    Layout::anchor(m_bottomLine).left(8).right(8).top(80).height(1);

    m_titleLabel = label(this, QStringLiteral("会员商用字体"), 14, theme().myFontsTagTitleColor());
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    // The measured width is more than the label's size: the member button and the tip button are
    // placed from it, here and again when the membership changes.
    m_titleLabel->adjustSize();
    Layout::anchor(m_titleLabel).top(53).left(10).size(m_titleLabel->width(), 20);

    m_table = new TableView(this);
    m_table->setObjectName(QStringLiteral("listTableView"));
    m_table->setSelectionHighlight(false);
    m_list.attachTable(m_table, QStringLiteral("KXMemberListView.collectCellID"));
    // The page is the data source instead of the controller, so viewForRow can adjust the record
    // before its cell draws it. The controller still supplies the cells.
    m_table->setDataSource(this);
    m_list.setRowDelegate(this);
    // A function and not a number: a slider change is picked up at the next reload without telling
    // the controller.
    m_list.setRowHeightSource([] { return g_rowHeight; });
    m_list.setFamilyRows(true);
    KXFontListPolicy policy;
    policy.name = QStringLiteral("member");
    m_list.setPolicy(policy);
    KXFontListController::Owner owner;
    owner.detailHost = [this]() -> QWidget* { return this; };
    m_list.setOwner(owner);

    // The banner decision.
    if (!(user().isMembership() && !user().isMemberRemindDay()) && !m_isShowPublicTransferTitleView)
        buildNoticeTitleView();
    // m_tagFilterNoticeView does not exist yet. The placement returns before it uses that view as
    // long as m_listArea is ListArea::Page, which must therefore hold here.
    placeBannersAndList();

    const int titleRight = 10 + m_titleLabel->width();
    if (!user().isMembership()) {
        m_memberBtn = KXBaseButton::buttonWithImage(KXImages::pixmap(QStringLiteral("member_notOpenList")),
                                                    this, [this] { topMemberBtnClick(); });
        m_memberBtn->setParent(this);
        m_memberBtn->setObjectName(QStringLiteral("memberBtn"));
        // The title spans 53 to 73, with its middle at 63. Starting at 56, the icon of height 15
        // has its middle at 63.5.
        Layout::anchor(m_memberBtn).left(titleRight).top(53 + 10 - 7).size(18, 15);
    }
    m_tipBtn = KXBaseButton::buttonWithImage(KXImages::pixmap(theme().memberListTipImg()), this,
                                             [this] { topTipBtnClick(); });
    m_tipBtn->setParent(this);
    m_tipBtn->setObjectName(QStringLiteral("tipBtn"));
    m_tipBtn->setImageScaling(KXBaseButton::ImageScaling::AxesIndependently);
    // With a title 84 wide, titleRight is 94: the tip button stands at 112 beside the member
    // button, or at 92 without it. refreshMemberlistNoticeTitleView uses the second place when the
    // member button goes.
    Layout::anchor(m_tipBtn).left(m_memberBtn ? titleRight + 18 : titleRight - 2).top(53).size(20, 20);
    placeManageTeamBtn();

    m_bottomView = new KXHomeListBottomView(this);
    m_bottomView->setDelegate(this);
    Layout::anchor(m_bottomView).left(0).right(0).bottom(0).height(44);

    m_filterPointView = new QWidget(this);
    m_filterPointView->setObjectName(QStringLiteral("filterPointView"));
    m_filterPointView->setStyleSheet(QStringLiteral("background: rgb(255, 216, 41); border-radius: 3px;"));
    Layout::anchor(m_filterPointView).top(53).right(38).size(6, 6);
    m_filterPointView->hide();

    m_tagFilterNoticeView = new KXBaseView(this);
    m_tagFilterNoticeView->setObjectName(QStringLiteral("tagFilterNoticeView"));
    m_tagFilterNoticeView->setLayerBackgroundColor(theme().memberlistRightBgColor());
    Layout::anchor(m_tagFilterNoticeView).top(85).left(0).right(0).height(55);
    auto* noticeImage = new KXLabel(m_tagFilterNoticeView);
    noticeImage->setScaledContents(true);
    noticeImage->setPixmap(KXImages::pixmap(QStringLiteral("noticeTitleFiltericon")));
    Layout::anchor(noticeImage).left(12).top(14).size(12, 11);
    m_tagNoticeTitleLabel = label(m_tagFilterNoticeView, QString(), 11, QColor(181, 144, 100));
    m_tagNoticeTitleLabel->setObjectName(QStringLiteral("tagNoticeTitleLabel"));
    m_tagNoticeTitleLabel->setTextFormat(Qt::RichText);  // a count the page composes
    m_tagNoticeTitleLabel->setWordWrap(true);
    m_tagNoticeTitleLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Layout::anchor(m_tagNoticeTitleLabel).left(28).right(18).top(13).height(40);
    m_tagFilterNoticeView->hide();

    // Must stay at the end: it recolours the line, the filter notice, the top view, the table, the
    // title and two buttons without asking whether they exist.
    homeListBottomViewThemeBtnClick();
}

// The table is anchored nowhere else in this code, so a change to its margins belongs in
// placeBannersAndList, which picks the three values.
void KXMemberListView::placeList(int top, int side, int bottom) {
    Layout::anchor(m_table).top(top).left(side).right(side).bottom(bottom);
}

// Gives the top that placeList asked for last, and falls back on the widget's own y when there is
// no such anchor.
int KXMemberListView::listTop() const {
    const auto anchors = Layout::anchorsOf(m_table);
    return anchors && anchors->top ? *anchors->top : m_table->y();
}

// Works from isHidden and not isVisible, so a banner counts even before the page itself is on
// screen. A new child widget is hidden until show is called on it, so banners must be shown before
// they are measured. Without banners the result is 81; the transfer banner alone gives 113, the
// notice alone 119, and both together 151.
int KXMemberListView::bannersBottom() const {
    int bottom = kHeaderLine;
    for (const QWidget* banner :
         {static_cast<QWidget*>(m_publicTransferTitleView), static_cast<QWidget*>(m_noticeTitleView)})
        if (banner && !banner->isHidden()) {
            const auto anchors = Layout::anchorsOf(const_cast<QWidget*>(banner));
            const int top = anchors && anchors->top ? *anchors->top : banner->y();
            bottom = std::max(bottom, top + kBannerHeight);
        }
    return bottom;
}

// The order inside matters: the banners get their anchors first, because bannersBottom reads those
// anchors back to find where the list may start.
void KXMemberListView::placeBannersAndList() {
    // The banners stack under the header line, the public-transfer one first.
    int top = kHeaderLine;
    if (m_publicTransferTitleView) {
        Layout::anchor(m_publicTransferTitleView).top(top).left(0).right(0).height(kBannerHeight);
        top += kBannerHeight;
    }
    if (m_noticeTitleView) {
        // Adds the gap of 6. Alone, the notice covers 87 to 119; under the transfer banner, which
        // ends at 113, it covers 119 to 151.
        top += kBannerTop - kHeaderLine;
        // The expiry banner spans the page; the promotion banner keeps 10 from each side.
        const int side = m_deadlineLabel ? 0 : 10;
        Layout::anchor(m_noticeTitleView).top(top).left(side).right(side).height(kBannerHeight);
    }
    // The list area, and what a filter shows above it, start below every banner shown.
    const int banners = bannersBottom();
    const bool anyBanner = banners > kHeaderLine;
    // The unfiltered list keeps 5 below the last banner, so a notice ending at 119 puts it at 124.
    // The 44 at the bottom is the height of the bottom view.
    if (m_listArea == ListArea::Page) return placeList(anyBanner ? banners + 5 : kHeaderLine, 0, 44);
    int listTop = anyBanner ? banners : 82;
    if (!m_tagFilterNoticeView->isHidden()) {
        // The notice stays at 85 unless a banner reaches further down. With a banner ending at 119
        // it moves to 119, and the list starts at 174.
        const int noticeTop = std::max(85, banners);
        Layout::anchor(m_tagFilterNoticeView).top(noticeTop).left(0).right(0).height(55);
        listTop = noticeTop + 55;
    }
    if (m_listArea == ListArea::Empty && m_noDataView) {
        // Without banners the message covers 110 to 260 and the list starts at 260, below it.
        const int emptyTop = std::max(110, banners);
        Layout::anchor(m_noDataView).top(emptyTop).left(0).right(0).height(150);
        listTop = emptyTop + 150;
    }
    placeList(listTop, 5, 40);
}

// Builds the button anew each time, since the account type may have changed with a sign-in. The
// old one is hidden at once because deleteLater leaves it in place until the event loop runs.
void KXMemberListView::placeManageTeamBtn() {
    if (m_manageTeamBtn) {
        m_manageTeamBtn->hide();
        m_manageTeamBtn->deleteLater();
        m_manageTeamBtn = nullptr;
    }
    if (!isTeamOwner()) return;
    m_manageTeamBtn = KXBaseButton::buttonWithTitle(QStringLiteral("团队"),
                                                    KXImages::pixmap(QStringLiteral("manageTeamBtnImage")),
                                                    this, [this] { manageTeamBtnClick(); });
    m_manageTeamBtn->setParent(this);
    m_manageTeamBtn->setObjectName(QStringLiteral("manageTeamBtn"));
    m_manageTeamBtn->setToolTip(QStringLiteral("团队"));
    m_manageTeamBtn->setNormalColor(kGrey);
    m_manageTeamBtn->setDelegate(this);
    // Stands directly left of the filter button, which is 50 wide and 6 from the right edge.
    Layout::anchor(m_manageTeamBtn).right(6 + 50).top(53).size(50, 20);
    // Needed because Qt does not show a child by itself when it is added to a page already on
    // screen.
    m_manageTeamBtn->show();
}

// Overwrites m_noticeTitleView without looking at an earlier banner, so the caller must have
// removed that one. The result is either an expiry reminder with a renew button or a promotion
// made of two pictures under a click area. The table must exist, as the banner is stacked under
// it.
void KXMemberListView::buildNoticeTitleView() {
    auto* banner = new KXBaseView(this);
    banner->setObjectName(QStringLiteral("noticeTitleView"));
    banner->setLayerBackgroundColor(QColor(255, 250, 245));
    banner->stackUnder(m_table);
    m_noticeTitleView = banner;
    const QVariantMap open = user().userTrialActivityInfo().value(QStringLiteral("open_member")).toMap();
    if (user().isMemberRemindDay()) {
        auto* horn = new KXLabel(banner);
        horn->setScaledContents(true);
        horn->setPixmap(KXImages::pixmap(QStringLiteral("littleHornImage")));
        Layout::anchor(horn).left(12).top(12).size(12, 10);
        m_deadlineLabel =
            label(banner, QStringLiteral("您的会员服务还剩%1天即将到期").arg(user().membershipRemainingDay()),
                  12, QColor(183, 125, 15));
        m_deadlineLabel->setObjectName(QStringLiteral("membershipDeadlineRemindLabel"));
        m_deadlineLabel->adjustSize();
        Layout::anchor(m_deadlineLabel).left(29).centerY().size(m_deadlineLabel->width(), 18);
        m_renewBtn = orderStyleButton(
            banner, QStringLiteral("立即续费"), this, [this] { renewBtnClick(); }, this);
        m_renewBtn->setObjectName(QStringLiteral("renewBtn"));
        Layout::anchor(m_renewBtn).top(4).right(11).size(66, 24);
    } else {
        // A null m_deadlineLabel is how placeBannersAndList recognises the promotion shape and
        // gives it side margins.
        m_deadlineLabel = nullptr;
        m_renewBtn = nullptr;
        banner->setLayerCornerRadius(4);
        m_showImageView = new KXLabel(banner);
        m_showImageView->setObjectName(QStringLiteral("showImageView"));
        m_showImageView->setScaledContents(true);
        // Wider than the page usually is: the banner clips its child, so a narrow page shows the
        // left part of the picture at its full scale.
        Layout::anchor(m_showImageView).left(0).centerY().size(1600, 32);
        const QString nav = open.value(QStringLiteral("nav_url")).toString();
        // The query number runs from 0 to 999 and varies the address, so a cache keyed by address
        // seldom answers with an older picture. Without an address the label stays blank.
        if (!nav.isEmpty())
            KXShownPicture::load(m_showImageView,
                                 QUrl(nav + u'?' + QString::number(Random::current().bounded(1000))),
                                 QSize(1600, 32));
        m_rightImageView = new KXLabel(banner);
        m_rightImageView->setObjectName(QStringLiteral("rightImageView"));
        m_rightImageView->setScaledContents(true);
        Layout::anchor(m_rightImageView).right(0).centerY().size(110, 32);
        const QString button = open.value(QStringLiteral("nav_button_url")).toString();
        if (!button.isEmpty()) KXShownPicture::load(m_rightImageView, QUrl(button), QSize(110, 32));
        // Created after the pictures and therefore above them, so a click anywhere on the banner
        // reaches this untitled button.
        auto* cover = KXBaseButton::buttonWithTitle(QString(), this, [this] { topNoticeviewClick(); });
        cover->setParent(banner);
        cover->setObjectName(QStringLiteral("noticeCover"));
        Layout::pinEdges(cover);
    }
    banner->show();
}

void KXMemberListView::buildPublicTransferTitleView() {
    // Repeated answers keep the one banner. Showing and placing it is left to
    // applyPublicTransferCount.
    if (m_publicTransferTitleView) return;
    auto* banner = new KXBaseView(this);
    banner->setObjectName(QStringLiteral("publicTransferTitleView"));
    banner->setLayerBackgroundColor(QColor(255, 250, 245));
    banner->stackUnder(m_table);
    auto* horn = new KXLabel(banner);
    horn->setScaledContents(true);
    horn->setPixmap(KXImages::pixmap(QStringLiteral("littleHornImage")));
    Layout::anchor(horn).left(12).centerY().size(12, 10);
    auto* text = label(banner, QStringLiteral("您有一笔对公转账订单暂未完成"), 12, QColor(183, 125, 15));
    text->setObjectName(QStringLiteral("publicTransferTitleLabel"));
    text->adjustSize();
    Layout::anchor(text).left(29).centerY().size(text->width(), 18);
    m_checkOrderBtn = orderStyleButton(
        banner, QStringLiteral("查看订单"), this, [this] { checkOrderBtnClick(); }, this);
    m_checkOrderBtn->setObjectName(QStringLiteral("checkOrderBtn"));
    Layout::anchor(m_checkOrderBtn).top(4).right(11).size(66, 24);
    m_publicTransferTitleView = banner;
}

// ---------------------------------------------------------------- the list

void KXMemberListView::setUPData() {
    // The number is taken before the query starts. When two loads overlap, the answer of the
    // earlier one finds a higher counter and is dropped. filterViewTagsClick draws from the same
    // counter, so a slow load cannot replace a newer filter result either.
    const int request = ++m_loadRequest;
    QVariantMap tags = memberTags();
    KXFilterData data;
    data.setChannel(QStringLiteral("memberList"));
    data.dataByTagsDictionary(tags, Dispatch::bound(this, [this, request](KXFontEntryList rows) {
                                  if (request != m_loadRequest) return;
                                  showRows(std::move(rows));
                                  // Runs after showRows, because the family is looked up among the
                                  // fresh rows. Reading the flag also clears it, so one change of
                                  // text refreshes the family list once; a dropped answer leaves
                                  // the flag for the next load.
                                  if (std::exchange(m_familyAwaitsRows, false)) refreshFamilyList();
                                  Q_EMIT loaded();
                              }));
}

void KXMemberListView::refreshListData() {
    setUPData();
}

void KXMemberListView::updateWebFontList() {
    // Set before the load starts, so that the query already runs with the flag up.
    user().setIsRefreshWebFontList(true);
    refreshListData();
}

void KXMemberListView::showRows(KXFontEntryList rows) {
    m_list.setRows(std::move(rows));
    // A row number of the earlier rows means nothing in the new ones. No record is marked as
    // selected here.
    m_selectedRow = 0;
    m_table->reloadData();
}

// Takes the controller's cell, changes the record, and hands the record to the cell last so that
// the cell sees the changes. A cell of another class yields null, and a row without a record
// returns its cell untouched.
QWidget* KXMemberListView::viewForRow(TableView*, int row) {
    auto* cell = qobject_cast<KXHomeListTableCellView*>(m_list.viewForRow(row));
    const KXFontBaseModelPtr m = m_list.recordAt(row);
    if (!cell || !m) return cell;
    // The member page's own measures: a preview of a 3.2th of the row, and
    // the kind that search and filter know this page by.
    m->cellHeight = g_rowHeight / double(3.2f);
    // A local font that is still loading keeps the cell type it had. The value is written to the
    // record itself, so it outlives this cell.
    if (m->isLocalFont && !m->isLoading) m->cellType = 12;
    cell->setModel(m);
    return cell;
}

// Compares the record objects, not the font ids: after a reload an old record gives -1 even if its
// font is listed again. Only the first font of an entry is compared, so the later fonts of a
// family give -1 too.
int KXMemberListView::rowOf(const KXFontBaseModelPtr& record) const {
    const KXFontEntryList& rows = m_list.rows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (!rows[i].fonts.empty() && rows[i].first() == record) return int(i);
    return -1;
}

void KXMemberListView::reloadRecord(const KXFontBaseModelPtr& record) {
    const int row = rowOf(record);
    if (row >= 0) m_list.reloadRow(row);
}

// The login type is not used: the page's delegate handles a member font's sign-in like any other.
void KXMemberListView::openLogin(int) {
    loginClick();
}

void KXMemberListView::selectRecord(const KXFontBaseModelPtr& record) {
    const int row = rowOf(record);
    if (row < 0) return;
    // The range check covers a stored row that lies beyond the present rows. The row left behind
    // is unmarked and redrawn here.
    if (row != m_selectedRow && m_selectedRow >= 0 && m_selectedRow < m_list.count()) {
        if (KXFontBaseModelPtr previous = m_list.recordAt(m_selectedRow)) previous->is_seleted = false;
        m_list.reloadRow(m_selectedRow);
    }
    m_selectedRow = row;
    // Only sets the mark. The row shows it when its cell is next drawn, so a caller that needs it
    // at once has to reload the record.
    record->is_seleted = true;
}

void KXMemberListView::otherviewRefreshTheme() {
    // The handler recolours the page but not the bottom bar, so the bar is refreshed separately.
    homeListBottomViewThemeBtnClick();
    m_bottomView->refreshHomeListBottomViewUI();
}

// Removes nothing; it brings the page's colours in line with the current theme.
void KXMemberListView::removeFromSuperviewWithoutNeedingDisplay() {
    homeListBottomViewThemeBtnClick();
}

// The map is ignored: the banners are built from what user() reports at this moment.
void KXMemberListView::refreshMemberNotice(const QVariantMap*) {
    refreshMemberlistNoticeTitleView();
}

// ---------------------------------------------------------------- banners and header

void KXMemberListView::refreshMemberlistNoticeTitleView() {
    // The label and the button are children of the banner and go with it. Their pointers are
    // cleared too, because the placement tests m_deadlineLabel and the hover handlers compare
    // against m_renewBtn.
    if (m_noticeTitleView) {
        m_noticeTitleView->hide();
        m_noticeTitleView->deleteLater();
        m_noticeTitleView = nullptr;
        m_deadlineLabel = nullptr;
        m_renewBtn = nullptr;
    }
    refreshMemberPublicTransfer();
    placeManageTeamBtn();
    // The notice is for users without membership and for members in their reminder days, and is
    // left out while an unfinished transfer order is flagged. An order count that arrives later
    // does not take an existing notice away, which is why the placement can stack both banners.
    if (!(user().isMembership() && !user().isMemberRemindDay()) && !m_isShowPublicTransferTitleView)
        buildNoticeTitleView();
    placeBannersAndList();
    // For a membership that began after the page was built: the tip button moves to the place it
    // has in a page without the member button, and the member button goes.
    if (user().isMembership() && m_memberBtn) {
        Layout::anchor(m_tipBtn).left(10 + m_titleLabel->width() - 2).top(53).size(20, 20);
        m_memberBtn->hide();
        m_memberBtn->deleteLater();
        m_memberBtn = nullptr;
    }
}

void KXMemberListView::refreshMemberPublicTransfer() {
    if (!user().islogin()) return;
    business().getUsderExtendInfoSuceess(
        Dispatch::bound(this,
                        [this](const QVariantMap& answer) {
                            // An error answer, like a failed request, leaves the banner as it was.
                            // An answer without the count reads as 0, which takes the banner away.
                            if (answer.value(QStringLiteral("errcode")).toInt() != 0) return;
                            applyPublicTransferCount(answer.value(QStringLiteral("quorvel_data"))
                                                         .toMap()
                                                         .value(QStringLiteral("offline_order_num"))
                                                         .toInt());
                        }),
        [](const KXHTTPError&) {});
}

void KXMemberListView::applyPublicTransferCount(int orders) {
    if (orders <= 0) {
        m_isShowPublicTransferTitleView = false;
        // The list moves only when a banner really went. A count of zero with no banner on the
        // page changes no layout.
        if (m_publicTransferTitleView) {
            m_publicTransferTitleView->hide();
            m_publicTransferTitleView->deleteLater();
            m_publicTransferTitleView = nullptr;
            placeBannersAndList();
        }
        return;
    }
    m_isShowPublicTransferTitleView = true;
    buildPublicTransferTitleView();
    // Has to come before the placement: bannersBottom skips a hidden banner, and the list would
    // then start beneath it as if it were not there.
    m_publicTransferTitleView->show();
    placeBannersAndList();
}

void KXMemberListView::openPurchase() {
    auto pages = KXMemberGatePages::current();
    // Keeps a second purchase window from opening on top of the first. The address is read from
    // the defaults at each call, so a changed setting takes effect at the next click.
    if (pages->isPurchasePageOpen()) return;
    pages->openPurchaseWindow(UserDefaults::standard().string(KXDefaultsKey::vqk_user_buy));
}

void KXMemberListView::renewBtnClick() {
    // Tested here as well as in openPurchase, so that a click while the purchase page is open does
    // not send a log entry. The number is set on the shared gate before the upload.
    if (KXMemberGatePages::current()->isPurchasePageOpen()) return;
    KXMemberFontTaskMap& gate = KXMemberFontTaskMap::sharedKXMemberFontTaskMap();
    gate.setOpenMemberNum(QStringLiteral("6"));
    gate.uploadOpenMemberLog();
    openPurchase();
}

// Without an address the click has no effect; the team button works the same way with its own page
// number.
void KXMemberListView::checkOrderBtnClick() {
    const QString address = KXSignedInSite::address(16);
    if (!address.isEmpty()) openWeb(address);
}

void KXMemberListView::manageTeamBtnClick() {
    const QString address = KXSignedInSite::address(10);
    if (!address.isEmpty()) openWeb(address);
}

void KXMemberListView::topNoticeviewClick() {
    KXMemberFontTaskMap& gate = KXMemberFontTaskMap::sharedKXMemberFontTaskMap();
    // Personal and trial members, and users whose secondary type is Member, go with "4"; others go
    // with "1". The number has to be on the shared gate first, as the call that follows takes no
    // argument.
    const bool personal =
        isType(user().userType(), {KXUserCenterConfig::Member, KXUserCenterConfig::TrialMember}) ||
        user().secondary_vip_type() == KXUserCenterConfig::Member;
    gate.setOpenMemberNum(personal ? QStringLiteral("4") : QStringLiteral("1"));
    gate.listTitleViewOpenMember();
}

void KXMemberListView::topMemberBtnClick() {
    KXMemberFontTaskMap& gate = KXMemberFontTaskMap::sharedKXMemberFontTaskMap();
    gate.setOpenMemberNum(QStringLiteral("7"));
    gate.listTitleViewOpenMember();
}

// The personal case is tested before the team case, so a team user whose secondary type is Member
// gets the personal text. The flag is optional and turns false only in the last case. The company
// name is inserted as plain text; topTipBtnClick escapes the whole result before it becomes rich
// text.
QString KXMemberListView::tipText(bool* member) {
    const quint32 type = user().userType(), second = user().secondary_vip_type();
    if (member) *member = true;
    if (second == KXUserCenterConfig::Member ||
        isType(type, {KXUserCenterConfig::Member, KXUserCenterConfig::TrialMember}))
        return QStringLiteral(
            "会员有效期内，您在设计作品时可以使用本列表中所有字体，"
            "同时使用会员商用的设计作品享在指定范围内的商业授权。");
    if (isType(second, {KXUserCenterConfig::GroupSub, KXUserCenterConfig::GroupMaster}) ||
        isType(type, {KXUserCenterConfig::GroupMaster, KXUserCenterConfig::GroupSub}))
        return QStringLiteral(
                   "尊敬的会员用户，您当前所属企业:%1，本列表中所有字体您均享有在指定范围内的商业授权服务。")
            .arg(UserDefaults::standard().string(KXDefaultsKey::member_company));
    if (member) *member = false;
    return QStringLiteral("您暂未开通会员服务");
}

// The text height decides between the two member cards. With a line spacing of 14, each line
// counts 22: three lines make 66 and give 120, four make 88 and give 140.
int KXMemberListView::tipCardHeight(bool member, double textHeight) {
    if (!member) return 70;
    return textHeight >= 88 ? 140 : 120;
}

// The label and the rights button are children of the card, so their pointers go with it. The
// event filter and m_tipReported stay as they are; callers that end the watch reset those
// themselves.
void KXMemberListView::closeTipView() {
    if (!m_tipView) return;
    m_tipView->hide();
    m_tipView->deleteLater();
    m_tipView = nullptr;
    m_tipLabel = nullptr;
    m_memberRightsBtn = nullptr;
}

void KXMemberListView::topTipBtnClick() {
    // The button is a toggle: a card that is open is closed, otherwise one is built for the
    // account as it is now.
    if (m_tipView) {
        closeTipView();
    } else {
        bool member = false;
        const QString text = tipText(&member);
        auto* card = new KXBaseView(this);
        card->setObjectName(QStringLiteral("tipView"));
        card->setLayerBackgroundColor(Qt::white);
        card->setLayerCornerRadius(4);
        auto* shadow = new QGraphicsDropShadowEffect(card);
        shadow->setColor(QColor(0, 0, 0, 51));
        shadow->setOffset(0, 3);
        shadow->setBlurRadius(12);
        card->setGraphicsEffect(shadow);
        m_tipLabel = new KXLabel(text, card);
        m_tipLabel->setObjectName(QStringLiteral("tipLabel"));
        m_tipLabel->setTextFormat(Qt::RichText);
        m_tipLabel->setWordWrap(true);
        m_tipLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_tipLabel->setFont(systemFontOfSize(12));
        m_tipLabel->setStyleSheet(QStringLiteral("color: rgb(68, 68, 68); background: transparent;"));
        // Line spacing 8: measured as the text's height at 225 wide.
        const QFontMetrics fm(m_tipLabel->font());
        // The height of 10000 leaves room for any wrapped text here. Only the number of lines is
        // taken from the result, since the metrics know nothing of the extra spacing.
        const QRect bounds = fm.boundingRect(QRect(0, 0, 225, 10000), Qt::TextWordWrap, text);
        // The bounds avoid a division by zero and a count of no lines. Four lines at a spacing of
        // 16 give 4 x 24 = 96, which selects the tall card.
        const int lines = std::max(1, bounds.height() / std::max(1, fm.lineSpacing()));
        const double textHeight = lines * (fm.lineSpacing() + 8);
        const int height = tipCardHeight(member, textHeight);
        const bool tall = member && textHeight >= 88;
        // Replaces the plain text with a block that carries the same line height as the
        // calculation above. It is escaped because the label renders rich text.
        m_tipLabel->setText(QStringLiteral("<div style='line-height: %1px'>%2</div>")
                                .arg(fm.lineSpacing() + 8)
                                .arg(text.toHtmlEscaped()));
        // In the tall card the text ends 35 above the bottom edge, clear of the button below,
        // which occupies 15 to 31.
        Layout::anchor(m_tipLabel).top(15).centerX().width(225).bottom(tall ? 35 : 15);
        const bool team =
            isType(user().secondary_vip_type(),
                   {KXUserCenterConfig::GroupMaster, KXUserCenterConfig::GroupSub}) ||
            isType(user().userType(), {KXUserCenterConfig::GroupMaster, KXUserCenterConfig::GroupSub});
        m_memberRightsBtn = KXBaseButton::buttonWithTitle(
            team ? QStringLiteral("会员相关授权可点此查看") : QStringLiteral("会员相关权益可点此查看"), this,
            [this] { memberRightsBtnClick(); });
        m_memberRightsBtn->setParent(card);
        m_memberRightsBtn->setObjectName(QStringLiteral("memberRightsBtn"));
        m_memberRightsBtn->setNormalColor(QColor(152, 95, 22));
        m_memberRightsBtn->setDelegate(this);
        // Integer division gives 12, which lines the button up with the left edge of the centred
        // text.
        Layout::anchor(m_memberRightsBtn).left((250 - 225) / 2).bottom(15).size(150, 16);
        // QRect::bottom is y + height - 1, hence the added 1: a button at 53 with height 20 has
        // its bottom at 72, and the card starts at 83. Both are children of the page, so the
        // coordinates agree.
        const QRect tip = m_tipBtn->geometry();
        Layout::anchor(card).top(tip.bottom() + 1 + 10).left(12).size(250, height);
        card->show();
        card->raise();
        m_tipView = card;
    }
    // One flag covers the report and the watch. Closing the card with the tip button leaves both
    // on, so opening it again sends no second report; a click outside or on the rights button
    // clears the flag.
    if (!m_tipReported) {
        uploadmemberlogWithType(7);
        // Clicks, drags and scrolls outside the button and the card close it.
        qApp->installEventFilter(this);
        m_tipReported = true;
    }
}

bool KXMemberListView::eventFilter(QObject* watched, QEvent* event) {
    // Installed on the application, so it sees the events of every widget. The widget test skips
    // the window objects that get the same mouse input first. A move counts only with the left
    // button held, as a drag.
    if (m_tipReported && watched->isWidgetType() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::Wheel ||
         (event->type() == QEvent::MouseMove &&
          (static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton)))) {
        // Wheel and mouse events are separate classes, so each needs its own cast. Global
        // coordinates are used because the watched widget can be any widget.
        const QPoint global = event->type() == QEvent::Wheel
                                  ? static_cast<QWheelEvent*>(event)->globalPosition().toPoint()
                                  : static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        // A missing or hidden widget counts as outside, so with the card closed only the tip
        // button is left as inside.
        const auto inside = [&global](QWidget* w) {
            return w && w->isVisible() && w->rect().contains(w->mapFromGlobal(global));
        };
        // The tip button counts as inside so that its own click does the toggling. Otherwise the
        // press would close the card and the click that follows would open it again.
        if (!inside(m_tipBtn) && !inside(m_tipView)) {
            qApp->removeEventFilter(this);
            m_tipReported = false;
            closeTipView();
        }
    }
    // The event is passed on, so the click that closes the card still reaches what was clicked.
    return KXBaseView::eventFilter(watched, event);
}

void KXMemberListView::memberRightsBtnClick() {
    // Ends the watch just as a click outside does. The card holds the button whose click is
    // running; that works because closeTipView defers the deletion.
    qApp->removeEventFilter(this);
    m_tipReported = false;
    closeTipView();
    // A member gets the help page, or nothing when no address is stored. Other users are sent to
    // the gate to join.
    if (user().isMembership()) {
        const QString help = UserDefaults::standard().string(KXDefaultsKey::help_url);
        if (!help.isEmpty()) openWeb(help);
        return;
    }
    KXMemberFontTaskMap& gate = KXMemberFontTaskMap::sharedKXMemberFontTaskMap();
    gate.setOpenMemberNum(QStringLiteral("7"));
    gate.listTitleViewOpenMember();
}

// The argument is not used: the report carries "7" whatever is passed. Its answer and its failure
// are both ignored, so the page does not depend on it.
void KXMemberListView::uploadmemberlogWithType(int) {
    business().postChangeFontTimeTotalTime(
        QString(), QString(), QVariantMap{{QStringLiteral("open_member"), QStringLiteral("7")}}, 5,
        [](const QVariantMap&) {}, [](const KXHTTPError&) {});
}

KXFilterView* KXMemberListView::filterView() {
    // Qt keeps child widgets in stacking order, so the last match of the loop is the topmost one.
    // The stored panel is reused only when it is on top; otherwise a new one is made and takes its
    // place in m_filterView.
    const QList<QWidget*> children = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    QWidget* top = nullptr;
    for (QWidget* c : children)
        if (c->isVisible() || c == m_filterView) top = c;
    if (m_filterView && top == m_filterView) return m_filterView;
    auto* panel = new KXFilterView(QRect(), this);
    Layout::anchor(panel).top(kHeaderLine).left(0).right(0).bottom(0);
    panel->show();
    panel->raise();
    m_filterView = panel;
    return panel;
}

void KXMemberListView::filterBtnClick() {
    // A second click closes the panel. It is searched for by type among the direct children,
    // independent of m_filterView, and the click ends once one is found.
    for (QWidget* c : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (auto* panel = qobject_cast<KXFilterView*>(c)) {
            panel->hide();
            panel->deleteLater();
            return;
        }
    }
    KXFilterView* panel = filterView();
    panel->setTypeNum(12);
    panel->setDelegate(this);
    // Without tag data the conversion yields an empty list, and the panel opens with no tags.
    panel->setDataArray(user().bigTagInfo().value(QStringLiteral("tags")).toList());
    panel->selectedFilterType(4);
}

void KXMemberListView::searchingClick() {
    auto* search = new KXHomeSearchView(this);
    search->setTabTypeNum(12);
    search->setDelegate(this);
    Layout::pinEdges(search);
    search->show();
    search->raise();
    // Families are left out: the search view gets its own list with just the entries that stand
    // for a single font. They come from the rows now shown, so an active filter narrows the search
    // too.
    KXFontEntryList singles;
    for (const KXFontEntry& e : m_list.rows())
        if (!e.isFamily() && !e.fonts.empty()) singles.push_back(e);
    search->setDataA(std::move(singles));
}

// ---------------------------------------------------------------- filter, text, family, row actions

QWidget* KXMemberListView::noDataView() {
    // Built at first use, reused by later filters, and deleted when the filter is cleared. It is
    // handed over hidden; the caller shows it.
    if (m_noDataView) return m_noDataView;
    auto* v = new QWidget(this);
    v->setObjectName(QStringLiteral("noDataView"));
    // At the bottom of the stacking order it cannot cover the banners, the notice or an open
    // panel.
    v->lower();
    Layout::anchor(v).top(110).left(0).right(0).height(150);
    auto* image = new KXLabel(v);
    image->setScaledContents(true);
    image->setPixmap(KXImages::pixmap(QStringLiteral("nodataCloud")));
    Layout::anchor(image).top(20).centerX().size(60, 60);
    auto* text = label(v, QStringLiteral("云字库没找到您要的字体\n我们给您找到了您可能喜欢的字体"), 12,
                       QColor(153, 153, 153));
    text->setAlignment(Qt::AlignCenter);
    Layout::anchor(text).top(90).centerX().size(220, 34);
    auto* pick = label(v, QStringLiteral("精选推荐字体"), 12, QColor(151, 125, 98));
    Layout::anchor(pick).bottom(0).left(5).right(5).height(20);
    v->hide();
    m_noDataView = v;
    return v;
}

void KXMemberListView::filterViewTagsClick(const QVariantMap& choice) {
    // An empty choice means the filter was cleared. The area is set back before the banners are
    // rebuilt, because that call also places the list.
    if (choice.isEmpty()) {
        m_filterPointView->hide();
        m_tagFilterNoticeView->hide();
        m_listArea = ListArea::Page;
        refreshMemberlistNoticeTitleView();
        if (m_noDataView) {
            m_noDataView->hide();
            m_noDataView->deleteLater();
            m_noDataView = nullptr;
            // When the empty message was up, the list ends in the filtered placement: from 82
            // without banners, with side margins of 5, and not from 81 at full width.
            m_listArea = ListArea::Filtered;
            placeBannersAndList();
        }
        if (!m_customStr.isEmpty())
            scrollViewEndScroll();
        else
            setUPData();
        // Tells that the filter is cleared. Rows that are still being read are announced later by
        // loaded().
        Q_EMIT filtered();
        return;
    }
    m_filterPointView->show();
    m_filterPointView->raise();
    // The query may fetch the web order: it runs off the main thread, and only
    // the latest request is applied.
    const int request = ++m_loadRequest;
    // The vip tag goes into the query alone. The callback keeps its own copy of the plain choice,
    // from which the licence notice is made.
    QVariantMap tags = memberTags(choice);
    KXFilterData data;
    data.setChannel(QStringLiteral("memberList"));
    data.dataByTagsDictionary(tags, Dispatch::bound(this, [this, request, choice](KXFontEntryList rows) {
                                  if (request != m_loadRequest) return;
                                  applyFilterResult(choice, std::move(rows));
                                  Q_EMIT filtered();
                              }));
}

void KXMemberListView::applyFilterResult(const QVariantMap& choice, KXFontEntryList rows) {
    // Taken first because showRows is given the rows by move, and the notice at the end still
    // needs the number.
    const int counted = fontCount(rows);
    const bool any = !rows.empty();
    if (any) {
        m_listArea = ListArea::Filtered;
        placeBannersAndList();
        showRows(std::move(rows));
        m_list.autoExpandFamilyFont();
        if (m_noDataView) m_noDataView->hide();
        // showRows loaded the table before the families were expanded, so it is loaded again here.
        m_table->reloadData();
        m_table->scrollRowToVisible(0);
        if (!m_customStr.isEmpty()) scrollViewEndScroll();
    } else {
        // This call creates the view if needed and has to precede the placement, which makes no
        // room for the message while m_noDataView is null.
        noDataView()->show();
        m_listArea = ListArea::Empty;
        placeBannersAndList();
        if (!m_customStr.isEmpty()) {
            m_table->reloadData();
            scrollViewEndScroll();
        } else {
            // Fills the space under the message with the unfiltered member fonts. m_listArea stays
            // Empty, so these rows keep their place below it.
            setUPData();
        }
    }

    const QVariantList licences = choice.value(kLicenceGroup).toList();
    if (licences.isEmpty()) return;
    // The last licence in the list names the notice. An unknown key gives an empty map, so the
    // lookup needs no check of its own.
    const QVariantMap entry = KXGlobalDataBase::sharedKXGlobalDataBase()
                                  .copyrightCountDic()
                                  .value(licences.last().toString())
                                  .toMap();
    // A class the counts table does not know shows no name and no number.
    const QString name = entry.value(QStringLiteral("name")).toString();
    const QString count =
        entry.contains(QStringLiteral("count")) ? entry.value(QStringLiteral("count")).toString() : QString();
    m_tagFilterNoticeView->show();
    m_tagFilterNoticeView->raise();
    // Name and count are escaped because the label renders rich text. The three values are filled
    // in by a single arg call, so a place marker inside the name is not replaced by a later value.
    m_tagNoticeTitleLabel->setText(
        QStringLiteral("<div style='line-height: 120%'>%1</div>")
            .arg(QString::fromUtf8(kCountFormat)
                     .arg(name.toHtmlEscaped(), count.toHtmlEscaped(), QString::number(counted))));
    // The notice was not up yet when the list was placed above. In the filtered area without
    // banners the list now moves from 82 to 85 + 55 = 140.
    placeBannersAndList();
}

// Also false while the page itself is off the screen, because isVisible takes the parents into
// account.
bool KXMemberListView::familyListShown() const {
    return m_familyListView && m_familyListView->isVisible();
}

void KXMemberListView::homeListBttomViewChangeStr(const QString& text) {
    m_customStr = text;
    // Without a text the family list gets fresh copies of its family from the
    // rows read again: the rows shown now carry the earlier text's pictures.
    m_familyAwaitsRows = text.isEmpty() && familyListShown();
    // Must follow the flag: an empty text starts a load here, and its answer reads the flag to
    // decide whether the family list is refreshed.
    changeFontImage();
    // The family list takes the text; an empty one also drops its earlier text's pictures.
    if (familyListShown()) m_familyListView->bottomViewChangeStr(text);
}

void KXMemberListView::refreshFamilyList() {
    if (!familyListShown()) return;
    const std::vector<KXFontBaseModelPtr> shown = m_familyListView->dataArray();
    if (shown.empty()) return;
    // Found by its first font: the rows read again may stand in another order.
    const KXFontEntryList& rows = m_list.rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].fonts.empty() || rows[i].first()->fontid != shown.front()->fontid) continue;
        // The index follows the family to its new row. If no row starts with that font any more,
        // the loop ends without a change and the family list keeps what it shows.
        m_familyIndex = int(i);
        m_familyListView->refreshListWithFamily(rows[i]);
        return;
    }
}

void KXMemberListView::textLabelClickWithText(const QString& text) {
    // An empty text reads the rows again and leaves m_customStr alone. The entry for the default
    // text, in contrast, clears it and lets changeFontImage drop the pictures.
    if (text.isEmpty()) {
        setUPData();
        return;
    }
    m_customStr = text == QStringLiteral("默认") ? QString() : text;
    changeFontImage();
}

void KXMemberListView::familyExpandBtnClick(KXBaseButton* button) {
    if (!button) return;
    bool ok = false;
    // The row number travels in the button's object name. A name that is not a number, or a row
    // the list does not have, makes the click do nothing.
    const int k = button->objectName().toInt(&ok);
    if (!ok || k < 0 || k >= m_list.count()) return;
    m_familyIndex = k;
    if (!m_familyListView) {
        m_familyListView = new KXFamilyFontListView(this);
        m_familyListView->setFamilyDelegate(this);
    }
    // Set before the family is handed over, so its rows are built at the height the slider chose
    // last.
    m_familyListView->setCellHeight(float(g_rowHeight));
    Layout::anchor(m_familyListView).top(40).left(0).right(0).bottom(40);
    m_familyListView->show();
    m_familyListView->raise();
    m_familyListView->refreshListWithFamily(m_list.rows()[size_t(k)]);
    if (!m_backButton) {
        m_backButton = KXBaseButton::buttonWithImage(KXImages::pixmap(QStringLiteral("FamilyFontBackButton")),
                                                     this, [this] { backButtonClick(); });
        m_backButton->setParent(this);
        m_backButton->setObjectName(QStringLiteral("backButton"));
        m_backButton->setAccessibleName(QStringLiteral("返回"));
        m_backButton->setLayerCornerRadius(4);
        m_backButton->setDelegate(this);
    }
    // The button is 24 high and starts at 8, which centres it in the top bar of height 40. It
    // overlaps the top view there, so it is raised above it.
    Layout::anchor(m_backButton).top(8).right(10).size(24, 24);
    m_backButton->show();
    m_backButton->raise();
}

// Both widgets are only hidden; the next expanded family uses them again.
void KXMemberListView::backButtonClick() {
    if (m_familyListView) m_familyListView->hide();
    if (m_backButton) m_backButton->hide();
}

void KXMemberListView::collectionBtnClick(const KXFontBaseModelPtr& model) {
    if (!model) return;
    if (!user().islogin()) return loginClick();
    // The head of a family stands inside its group: it has no row of its own to refresh.
    int row = -1;
    const KXFontEntryList& rows = m_list.rows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (!rows[i].isFamily() && !rows[i].fonts.empty() && rows[i].first() == model) row = int(i);
    // A font without a row of its own is sent with -1, which refreshowCell ignores. The guarded
    // pointer covers a page that goes while the group window is open.
    KXCollectionServices::current().showFontGroupAdd(this, model->fontid, row,
                                                     [self = QPointer<KXMemberListView>(this)](int r) {
                                                         if (self) self->refreshowCell(r);
                                                     });
}

void KXMemberListView::refreshowCell(int row) {
    // The number was taken when the window opened, and the rows may have been replaced by shorter
    // ones since.
    if (row < 0 || row >= m_list.count()) return;
    m_list.reloadRow(row);
}

void KXMemberListView::fontTitleClick(const KXFontBaseModelPtr& model) {
    m_list.fontTitleClick(model);
}

void KXMemberListView::cellMemberBtnClick() {
    // A signed-out user is handed to the delegate, which decides how to go on; a signed-in one
    // goes straight to the purchase page.
    if (!user().islogin()) {
        if (m_delegate) m_delegate->KXMemberListViewOpenMemberClick();
        return;
    }
    openPurchase();
}

void KXMemberListView::loginClick() {
    if (m_delegate) m_delegate->loginClick();
}

// ---------------------------------------------------------------- previews, slider, theme, hover

void KXMemberListView::changeFontImage() {
    // With no rows there are no pictures to change, and an empty text then starts no load either.
    if (m_list.count() == 0) return;
    if (m_customStr.isEmpty()) {
        m_list.changeFontImage(m_customStr);  // drops the pictures of the earlier text
        return setUPData();
    }
    // A text changes the pictures and not the rows, so the table is drawn again without a new
    // query.
    m_table->reloadData();
    m_list.changeFontImage(m_customStr);
}

void KXMemberListView::scrollViewEndScroll() {
    // The scroll flag is shared through the database object and is cleared before the pictures are
    // made. The filter code also calls this to put the preview text on new rows.
    KXGlobalDataBase::sharedKXGlobalDataBase().setScrollSate(false);
    if (!m_customStr.isEmpty()) changeFontImage();
}

void KXMemberListView::homeListBottomViewSliderValueChange(float value) {
    // Stored before the reload, since the table asks the height source during it: 0.6 makes rows
    // of 108. The family list is given the slider value itself, not the height.
    g_rowHeight = rowHeightForSlider(value);
    m_table->reloadData();
    if (familyListShown()) m_familyListView->bottomViewSliderValueChange(value);
}

void KXMemberListView::homeListBottomViewThemeBtnClick() {
    setLayerBackgroundColor(theme().RightBGC());
    QPalette line = m_bottomLine->palette();
    line.setColor(QPalette::Window, theme().filterViewTopline());
    m_bottomLine->setPalette(line);
    m_tagFilterNoticeView->setLayerBackgroundColor(theme().memberlistRightBgColor());
    m_topView->refreshHomeListTopViewUI();
    m_table->reloadData();
    QPalette table = m_table->palette();
    table.setColor(QPalette::Window, theme().RightBGC());
    table.setColor(QPalette::Base, theme().RightBGC());
    m_table->setPalette(table);
    // The viewport covers the inside of the table and paints its own background, so it needs the
    // palette and the fill as well; otherwise the old colour would stay behind the rows.
    m_table->viewport()->setAutoFillBackground(true);
    m_table->viewport()->setPalette(table);
    m_titleLabel->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(css(theme().myFontsTagTitleColor())));
    m_tipBtn->setImage(KXImages::pixmap(theme().memberListTipImg()));
    m_filterBtn->setImage(KXImages::pixmap(theme().fontAdvanceBtnImgStr()));
    if (familyListShown()) m_familyListView->bottomViewThemeBtnClick();
    update();
}

void KXMemberListView::kxbasebuttonMouseEntered(KXBaseButton* b) {
    // Three kinds of feedback: order buttons change their background, the two header buttons
    // change image and title colour, and others that report here, such as the back button, are
    // underlined. kxbasebuttonMouseExited tests in the same order and must undo the same property.
    if (b == m_renewBtn || b == m_checkOrderBtn) {
        b->setNormalBgColor(kOrderHover);
    } else if (b == m_filterBtn) {
        b->setImage(KXImages::pixmap(theme().fontAdvanceBtnHoverImgStr()));
        b->setNormalColor(theme().tagBtnSelectedColor());
    } else if (b == m_manageTeamBtn) {
        b->setImage(KXImages::pixmap(theme().manageTeamBtnHoverImgStr()));
        b->setNormalColor(theme().tagBtnSelectedColor());
    } else if (b) {
        // Starts from the button's present font, so size and family survive and just the underline
        // changes.
        QFont f = b->normalFont();
        f.setUnderline(true);
        b->setNormalFont(f);
    }
}

void KXMemberListView::kxbasebuttonMouseExited(KXBaseButton* b) {
    if (b == m_renewBtn || b == m_checkOrderBtn) {
        b->setNormalBgColor(kOrderBg);
    } else if (b == m_filterBtn) {
        // The image is asked from the theme again instead of being remembered, so a theme changed
        // during the hover gives the right one.
        b->setImage(KXImages::pixmap(theme().fontAdvanceBtnImgStr()));
        b->setNormalColor(kGrey);
    } else if (b == m_manageTeamBtn) {
        b->setImage(KXImages::pixmap(QStringLiteral("manageTeamBtnImage")));
        b->setNormalColor(kGrey);
    } else if (b) {
        QFont f = b->normalFont();
        f.setUnderline(false);
        b->setNormalFont(f);
    }
}
