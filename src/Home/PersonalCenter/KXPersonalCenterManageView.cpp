/*
 * Builds the personal centre page, fills it from the user's record and routes its buttons.
 * setUPUI() creates the widgets, setUPData() starts the requests, and their answers come back
 * through setUPDataWithDic() and the counter and collection callbacks. A record is applied in
 * layers: resetLook() restores the plain look, the user type then changes parts of it, and
 * relayout() places everything from the stored offsets and widths. Code that changes one of those
 * values has to call relayout() afterwards. Button titles carry meaning too, since click and hover
 * handlers compare them to choose what to do.
 */
#include "Home/PersonalCenter/KXPersonalCenterManageView.h"

#include "Home/HomeGuide/KXHomeOverlay.h"
#include "Home/HomeWindow/KXHomeViewController.h"
#include "Home/Membership/KXMembershipOpeners.h"
#include "Home/Membership/KXVipAlertView.h"
#include "Home/PersonalCenter/KXCompanyBadge.h"
#include "Home/PersonalCenter/KXPersonalAccountActions.h"
#include "Home/PersonalCenter/KXPersonalCenterCollectionCell.h"
#include "Home/PersonalCenter/KXPersonalCenterManageCell.h"
#include "Home/PersonalCenter/KXPersonalCenterMyView.h"
#include "Home/PersonalCenter/KXPersonalServiceList.h"
#include "Home/PersonalCenter/KXPublishedCollection.h"
#include "Home/PersonalCenter/KXPublishedCollectionsView.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Json/Json.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/ImageLoader/ImageLoader.h"
#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "UPDateAPP/KXOutlineButton.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXImages.h"
#include "Widgets/Images/KXShownPicture.h"

#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QRegion>
#include <QResizeEvent>
#include <QScrollArea>
#include <cmath>

namespace {

KXUserCenterConfig& manageViewUser() {
    return KXUserCenterConfig::sharedKXUserCenterConfig();
}

UserDefaults& manageViewDefaults() {
    return UserDefaults::standard();
}

// A missing errcode becomes -1, so callers that test for 0 treat an incomplete answer as a
// failure.
int manageViewErrcode(const QVariantMap& answer) {
    return Json::toInt(answer.value(QStringLiteral("errcode")), -1);
}

// Only WindowText is replaced in a copy of the label's own palette, so its other colours stay as
// they were.
void manageViewTextColour(QLabel* label, const QColor& colour) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
}

// The name is stored as a property because a pixmap cannot tell where it came from; imageNameOf()
// reads it back. An empty name clears the picture.
void manageViewPicture(QLabel* label, const QString& name, const QSize& size) {
    label->setProperty("imageName", name);
    label->setPixmap(name.isEmpty() ? QPixmap() : KXImages::pixmap(name, size));
}

// A button's picture and, when given, the one it shows while hovered ("state on").
void manageViewPicture(KXBaseButton* button, const QString& name, const QString& alternate,
                       const QSize& size) {
    // Without an alternate the hover picture is set to a null pixmap, which is what
    // kxbasebuttonMouseEntered() tests before switching a button to its hover state.
    button->setProperty("imageName", name);
    button->setProperty("alternateName", alternate);
    button->setImage(KXImages::pixmap(name, size));
    button->setAlternateImage(alternate.isEmpty() ? QPixmap() : KXImages::pixmap(alternate, size));
}

QLabel* manageViewLabel(QWidget* parent, const char* name, qreal points, const QColor& colour,
                        bool manageBold = false) {
    auto* label = new KXLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(manageBold ? boldSystemFontOfSize(points) : systemFontOfSize(points));
    manageViewTextColour(label, colour);
    return label;
}

const QColor kManageViewGold(167, 142, 118);
const QColor kManageViewLightGold(255, 209, 151);
constexpr int kManageViewSide = 16;
constexpr int kManageViewHeader = 44;
constexpr int kManageViewProfileHeight = 150;
constexpr int kManageViewPanelHeight = 100;
constexpr int kManageViewPromotionHeight = 60;

}  // namespace

KXPersonalCenterManageView::KXPersonalCenterManageView(QWidget* parent) : KXBaseView(parent) {
    setObjectName(QStringLiteral("KXPersonalCenterManageView"));
    // Qt holds back the resize event of a widget that is not yet shown, so relayout() does not run
    // here, before setUPUI() has created the widgets it places.
    resize(KXHomeViewController::kWidth, KXHomeViewController::kHeight);
    setUPUI();
    // Comes after setUPUI() because the data steps write straight into the labels and panels built
    // there.
    setUPData();
}

KXPersonalCenterManageView::~KXPersonalCenterManageView() {
    // The observer's callback captures this page, so it must be gone before the page is.
    KXNotificationCenter::defaultCenter().removeObserver(this);
}

// Created on the first request and reused afterwards, so the page's calls go through one object.
KXHTTPBUSINESS& KXPersonalCenterManageView::business() {
    if (!m_business) m_business = std::make_unique<KXHTTPBUSINESS>(this);
    return *m_business;
}

quint32 KXPersonalCenterManageView::usertype() const {
    return manageViewUser().userType();
}

quint32 KXPersonalCenterManageView::subUsetype() const {
    return manageViewUser().secondary_vip_type();
}

// Gives an empty string for a null view as well as for one that never had a picture name set.
QString KXPersonalCenterManageView::imageNameOf(const QWidget* view) {
    return view ? view->property("imageName").toString() : QString();
}

// ------------------------------------------------------------------ building

void KXPersonalCenterManageView::setUPUI() {
    setLayerBackgroundColor(QColor(246, 246, 250));

    m_backHomeBtn = new KXBaseButton(this);
    m_backHomeBtn->setObjectName(QStringLiteral("backHomeBtn"));
    m_backHomeBtn->setAccessibleName(QStringLiteral("返回"));
    manageViewPicture(m_backHomeBtn, QStringLiteral("FamilyFontBackButton"),
                      QStringLiteral("FamilyFontBackButtonHover"), {24, 24});
    m_backHomeBtn->setDelegate(this);
    connect(m_backHomeBtn, &QAbstractButton::clicked, this, [this] { closeBtnClick(); });
    m_titleLabel = manageViewLabel(this, "titleLabel", 16, QColor(63, 62, 60), true);
    m_titleLabel->setText(QStringLiteral("个人中心"));
    m_titleLabel->setAlignment(Qt::AlignCenter);

    // Everything under the title scrolls: the page is taller than the window.
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // relayout() sizes the content itself; a resizable scroll area would force its own size on it.
    m_scroll->setWidgetResizable(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // Created without a parent because setWidget() below hands ownership to the scroll area.
    m_content = new QWidget();
    m_content->setObjectName(QStringLiteral("content"));
    m_content->setAutoFillBackground(true);
    QPalette ground = m_content->palette();
    ground.setColor(QPalette::Window, QColor(246, 246, 250));
    m_content->setPalette(ground);
    m_scroll->setWidget(m_content);

    // Profile.
    m_firstBgview = new KXBaseView(m_content);
    m_firstBgview->setObjectName(QStringLiteral("firstBgview"));
    m_firstBgview->setLayerBackgroundColor(QColor(246, 246, 246));
    m_firstBgview->setLayerCornerRadius(5);
    auto* shadow = new QGraphicsDropShadowEffect(m_firstBgview);
    shadow->setColor(QColor(0, 0, 0, 13));
    shadow->setOffset(0, 5);
    shadow->setBlurRadius(4);
    m_firstBgview->setGraphicsEffect(shadow);
    m_avastBgImgV = new KXLabel(m_firstBgview);
    m_avastBgImgV->setObjectName(QStringLiteral("avastBgImgV"));
    m_avastBgImgV->setScaledContents(true);
    m_avastBgImgV->setGeometry(14, 14, 72, 72);
    m_avatarImg = new KXLabel(m_firstBgview);
    m_avatarImg->setObjectName(QStringLiteral("avatarImg"));
    m_avatarImg->setScaledContents(true);
    m_avatarImg->setGeometry(20, 20, 60, 60);
    // The mask does not scale with the label, so its 60 by 60 circle has to match the geometry set
    // above.
    m_avatarImg->setMask(QRegion(0, 0, 60, 60, QRegion::Ellipse));  // corner radius half the height
    manageViewPicture(m_avatarImg, QStringLiteral("avatarLight"), {60, 60});
    manageViewPicture(m_avastBgImgV, QStringLiteral("personalNoMemberAvastBg"), {72, 72});
    m_nickName = manageViewLabel(m_firstBgview, "nickName", 16, QColor(51, 51, 51), true);
    m_vipButton = new KXBaseButton(m_firstBgview);
    m_vipButton->setObjectName(QStringLiteral("vipButton"));
    connect(m_vipButton, &QAbstractButton::clicked, this, [this] { vipBtnClick(); });
    m_editBtn = new KXBaseButton(m_firstBgview);
    m_editBtn->setObjectName(QStringLiteral("editBtn"));
    connect(m_editBtn, &QAbstractButton::clicked, this, [this] { editBtnClick(); });
    m_userTypeNameLabel = manageViewLabel(m_firstBgview, "userTypeNameLabel", 12, QColor(139, 138, 136));
    m_companyManarBtn = new KXOutlineButton(m_firstBgview);
    m_companyManarBtn->setObjectName(QStringLiteral("companyManarBtn"));
    connect(m_companyManarBtn, &QAbstractButton::clicked, this, [this] { companyBtnClick(); });
    m_companyBgView = new KXCompanyBadge(0, m_firstBgview);
    connect(m_companyBgView, &KXCompanyBadge::clicked, this, [this] { companyNamebuttonClick(); });

    // Each entry holds the address of a member pointer, so the loop can create the label and store
    // it in the right member. The order has to agree with the two name arrays below and with the
    // list of values in relayout(), which pairs values and titles by index.
    const QList<QPair<QLabel**, QString>> counters = {{&m_useDNum, QStringLiteral("下载")},
                                                      {&m_groupsNum, QStringLiteral("收藏夹")},
                                                      {&m_collectedNum, QStringLiteral("被收藏")},
                                                      {&m_praiseNum, QStringLiteral("获赞")}};
    const char* counterNames[] = {"useDNum", "groupsNum", "collectedNum", "praiseNum"};
    const char* titleNames[] = {"usedTitleLabel", "groupsTitleLabel", "collectitleLabel", "priseTitleLabel"};
    for (int i = 0; i < counters.size(); ++i) {
        QLabel* value = manageViewLabel(m_firstBgview, counterNames[i], 15, QColor(68, 68, 68), true);
        value->setText(QStringLiteral("0"));
        value->setAlignment(Qt::AlignCenter);
        *counters.at(i).first = value;
        QLabel* title = manageViewLabel(m_firstBgview, titleNames[i], 12, QColor(139, 138, 136));
        title->setText(counters.at(i).second);
        title->setAlignment(Qt::AlignCenter);
        m_counterTitles << title;
    }

    // Membership promotion and panel.
    m_openMemberBgview = new KXBaseView(m_content);
    m_openMemberBgview->setObjectName(QStringLiteral("openMemberBgview"));
    m_openMemberBgview->setLayerCornerRadius(5);
    m_openMemberBgview->setDelegate(this);
    // The effect is kept in a member so the hover handlers can change the banner's opacity later;
    // setGraphicsEffect() gives the ownership to the banner.
    m_promotionOpacity = new QGraphicsOpacityEffect(m_openMemberBgview);
    m_promotionOpacity->setOpacity(1.0);
    m_openMemberBgview->setGraphicsEffect(m_promotionOpacity);
    m_memberImgView = new KXLabel(m_openMemberBgview);
    m_memberImgView->setObjectName(QStringLiteral("memberImgView"));
    m_memberImgView->setScaledContents(true);
    manageViewPicture(m_memberImgView, QStringLiteral("personalOpenMemberPromotion"),
                      {KXHomeViewController::kWidth - 2 * kManageViewSide, kManageViewPromotionHeight});
    Layout::pinEdges(m_memberImgView);
    // Created after the picture and pinned to the same edges, so this button lies on top and
    // receives clicks anywhere on the banner.
    auto* promotionButton = new KXBaseButton(m_openMemberBgview);
    promotionButton->setObjectName(QStringLiteral("openMemberBtn"));
    connect(promotionButton, &QAbstractButton::clicked, this, [this] { openMemberBtnClick(); });
    Layout::pinEdges(promotionButton);

    m_secBgview = new KXBaseView(m_content);
    m_secBgview->setObjectName(QStringLiteral("secBgview"));
    m_secBgview->setLayerBackgroundColor(Qt::white);
    m_secBgview->setLayerCornerRadius(5);
    m_secBgview->setDelegate(this);
    m_secBgImgeView = new KXLabel(m_secBgview);
    m_secBgImgeView->setObjectName(QStringLiteral("secBgImgeView"));
    m_secBgImgeView->setScaledContents(true);
    Layout::anchor(m_secBgImgeView).left(0).right(0).top(0).height(44);
    // The connection captures the button, not an action. What a click does is looked up in
    // panelButtonClicked() at that moment, so setPanelButton() can give a button a new role
    // without reconnecting it.
    auto makePanelButton = [this](const char* name) {
        auto* button = new KXBaseButton(m_secBgview);
        button->setObjectName(QString::fromLatin1(name));
        connect(button, &QAbstractButton::clicked, this, [this, button] { panelButtonClicked(button); });
        return button;
    };
    m_orderOrDesignBtn = makePanelButton("orderOrDesignBtn");
    m_myfontBtn = makePanelButton("myfontBtn");
    m_focusBtn = makePanelButton("focusBtn");
    m_orderNumLabel = manageViewLabel(m_secBgview, "orderNumLabel", 9, Qt::white);
    m_orderNumLabel->setAlignment(Qt::AlignCenter);
    // Stays hidden here; setUPData() passes the label to loadUnpaidBadge().
    m_orderNumLabel->hide();

    // Certificate row of personal members.
    m_thrBgview = new KXBaseView(m_content);
    m_thrBgview->setObjectName(QStringLiteral("thrBgview"));
    m_thrBgview->setLayerBackgroundColor(Qt::white);
    m_thrBgview->setLayerCornerRadius(5);
    m_thrBgview->hide();

    m_fourBgView = new KXPersonalServiceList(this, 14, m_content);
    m_fourBgView->setObjectName(QStringLiteral("fourBgView"));
    m_fourBgView->setLayerCornerRadius(5);
    // Connected before the first rebuild() below, so a height reported during it is not lost. The
    // list decides its own height, and whatever lies beneath it has to move when that changes.
    connect(m_fourBgView, &KXPersonalServiceList::rebuilt, this, [this](int height) {
        m_fourBgViewHeight = height;
        relayout();
    });

    m_collections = new KXPublishedCollectionsView(this, m_content);

    m_logoutBgImg = new KXLabel(m_content);
    m_logoutBgImg->setObjectName(QStringLiteral("logoutBgImg"));
    m_logoutBgImg->setScaledContents(true);
    // Created after the background picture and given the same rectangle in relayout(), so the
    // picture shows through once the button's own colours are transparent.
    m_logoutBtn = new KXBaseButton(m_content);
    m_logoutBtn->setObjectName(QStringLiteral("logoutBtn"));
    m_logoutBtn->setTitle(QStringLiteral("退出登录"));
    m_logoutBtn->setLayerCornerRadius(5);
    m_logoutBtn->setDelegate(this);
    connect(m_logoutBtn, &QAbstractButton::clicked, this, [this] { logOutBtnClick(); });

    m_versionLabel = manageViewLabel(m_content, "versionLabel", 11, QColor(170, 170, 170));
    m_versionLabel->setAlignment(Qt::AlignCenter);
    m_versionLabel->setText(
        QStringLiteral("版本V%1").arg(manageViewDefaults().string(KXDefaultsKey::appVersion)));

    // Must come before the rebuild and the layout: it sets the panel offsets and the label width
    // that relayout() reads, and a rebuild can itself lead to a relayout().
    resetLook();
    m_fourBgView->rebuild();
    relayout();
}

// Places everything by hand from the current width and the stored offsets. It changes no look and
// can be run repeatedly; the panels are placed with a running y, so a taller one pushes down all
// that follows.
void KXPersonalCenterManageView::relayout() {
    const int w = width();
    const int inner = w - 2 * kManageViewSide;
    m_backHomeBtn->setGeometry(14, 10, 24, 24);
    m_titleLabel->setGeometry(60, 10, w - 120, 24);
    m_scroll->setGeometry(0, kManageViewHeader, w, height() - kManageViewHeader);

    // Profile.
    m_firstBgview->setGeometry(kManageViewSide, 6, inner, kManageViewProfileHeight);
    const QFontMetrics nameMetrics(m_nickName->font());
    // The width follows the text up to a cap, so the icon sits close behind a short name. With w =
    // 400, inner is 368 and the cap 228; a text 80 wide gives 82 and puts the icon at 98 + 82 + 6
    // = 186.
    const int nameWidth = std::min(inner - 140, nameMetrics.horizontalAdvance(m_nickName->text()) + 2);
    m_nickName->setGeometry(98, 20, nameWidth, 22);
    m_vipButton->setGeometry(98 + nameWidth + 6, 21, 20, 20);
    m_editBtn->setGeometry(inner - 36, 16, 22, 22);
    // The button follows the label's stored width: the plain 147 puts it at 98 + 147 + 6 = 251,
    // and a narrower company name pulls it to the left.
    m_userTypeNameLabel->setGeometry(98, 48, m_userTypeNameLabelWidth, 18);
    m_companyManarBtn->setGeometry(98 + m_userTypeNameLabelWidth + 6, 47, m_companyManarBtnWidth, 20);
    m_companyBgView->move(98, 72);
    // Four equal columns by whole-number division: an inner width of 368 gives 92 each, with the
    // last one starting at 276.
    const int column = inner / 4;
    const QList<QLabel*> values{m_useDNum, m_groupsNum, m_collectedNum, m_praiseNum};
    for (int i = 0; i < values.size(); ++i) {
        values.at(i)->setGeometry(i * column, 100, column, 20);
        m_counterTitles.at(i)->setGeometry(i * column, 122, column, 16);
    }

    // Panels, top to bottom.
    int y = 6 + kManageViewProfileHeight;
    // Here y is 156, the lower edge of the profile. The banner spans 171 to 231, and an offset of
    // 85 puts the panel at 241. When the banner is hidden the offset is 15, so the panel moves up
    // to 171 and takes its place.
    m_openMemberBgview->setGeometry(kManageViewSide, y + 15, inner, kManageViewPromotionHeight);
    y += m_secBgviewTop;
    m_secBgview->setGeometry(kManageViewSide, y, inner, kManageViewPanelHeight);
    const int third = inner / 3;
    const QList<KXBaseButton*> buttons{m_orderOrDesignBtn, m_myfontBtn, m_focusBtn};
    for (int i = 0; i < buttons.size(); ++i) buttons.at(i)->setGeometry(i * third, 50, third, 44);
    // The orders title can move to another button for company accounts, so the badge looks for it
    // by title. The first button is the fallback when none carries it.
    KXBaseButton* orders = m_orderOrDesignBtn;
    for (KXBaseButton* button : buttons)
        if (button->title() == QStringLiteral("我的订单")) orders = button;
    // The badge is placed 28 right of the button's centre, beside its picture and title, and
    // raised so that no button covers it.
    m_orderNumLabel->setGeometry(orders->geometry().center().x() + 28, 54, 24, 14);
    m_orderNumLabel->raise();
    y += kManageViewPanelHeight;
    // Placed even while hidden, since y does not move for it. The room it needs is contained in
    // m_fourBgviewTop, which therefore has to be changed together with its visibility.
    m_thrBgview->setGeometry(kManageViewSide, y + 15, inner, KXPersonalCenterManageCell::kHeight);
    y += m_fourBgviewTop;
    m_fourBgView->setGeometry(kManageViewSide, y, inner, m_fourBgViewHeight);
    y += m_fourBgViewHeight + 20;
    // Without the strip of cards the view takes 90; with it, 30 for the heading area plus a card's
    // 210 makes 240. isHidden() is used because it does not depend on the page being on screen.
    const int collectionsHeight =
        m_collections->collectionScorllView()->isHidden() ? 90 : 30 + KXPersonalCenterCollectionCell::kHeight;
    m_collections->setGeometry(kManageViewSide, y, inner, collectionsHeight);
    y += collectionsHeight + 20;
    m_logoutBgImg->setGeometry(kManageViewSide, y, inner, 40);
    m_logoutBtn->setGeometry(kManageViewSide, y, inner, 40);
    y += 50;
    m_versionLabel->setGeometry(kManageViewSide, y, inner, 16);
    y += 30;
    // The final y becomes the content's height, and from it the scroll area works out its range.
    m_content->resize(w, y);
}

void KXPersonalCenterManageView::resizeEvent(QResizeEvent* event) {
    KXBaseView::resizeEvent(event);
    relayout();
}

// ------------------------------------------------------------------ data

void KXPersonalCenterManageView::setUPData() {
    // Once per page; the destructor removes it.
    KXNotificationCenter::defaultCenter().addObserver(
        QStringLiteral("homeOlduserBindPhone"), this,
        [this](const KXNotification& n) { refreshMemberUIViewWithData(n.userInfo); });

    // Called before the login check, so it also runs for a user who is not logged in.
    KXPersonalAccountActions::loadUnpaidBadge(business(), m_orderNumLabel);
    if (manageViewUser().islogin()) {
        KXPersonalAccountActions::refreshWithToken(
            business(), [this](const QVariantMap& record) { setUPDataWithDic(record); });
        business().getMyPublishCollectSuceess(
            [this](const QVariantMap& answer) {
                // On an error code the view keeps what it shows already.
                if (manageViewErrcode(answer) != 0) return;
                // A missing level converts to an empty map or list, so an answer without
                // collections arrives as an empty list instead of failing.
                publishCollectionDataWithOriginData(answer.value(QStringLiteral("quorvel_data"))
                                                        .toMap()
                                                        .value(QStringLiteral("collection"))
                                                        .toList());
            },
            [](const KXHTTPError&) {});
        business().GetUserDataSuceess(
            [this](const QVariantMap& answer) {
                // Leaves the counters as they are; they were built showing 0.
                if (manageViewErrcode(answer) != 0) return;
                const QVariantMap data = answer.value(QStringLiteral("quorvel_data")).toMap();
                m_useDNum->setText(KXPersonalCenterMyView::transfromNumStr(
                    QStringLiteral("%1").arg(data.value(QStringLiteral("dowload_num")).toString())));
                m_groupsNum->setText(
                    KXPersonalCenterMyView::transfromNumStr(data.value(QStringLiteral("group_num"))));
                m_collectedNum->setText(
                    KXPersonalCenterMyView::transfromNumStr(data.value(QStringLiteral("collection_num"))));
                m_praiseNum->setText(
                    KXPersonalCenterMyView::transfromNumStr(data.value(QStringLiteral("praise_num"))));
            },
            [](const KXHTTPError&) {});
    }
    // Runs with or without a login and goes by the user type held in the shared user config, not
    // by the requests started above.
    checkMemberAuthorizationView();
    checkOpenMemerView();
}

// The order matters: applying a record resets the certificate panel and its offset, and the check
// afterwards builds the row again and sets the final offset. With an empty record the first step
// returns early, but the check still runs.
void KXPersonalCenterManageView::refreshMemberUIViewWithData(const QVariantMap& dic) {
    setUPDataWithDic(dic);
    checkMemberAuthorizationView();
    checkOpenMemerView();
}

// This page has no membership offer of its own to show or hide.
void KXPersonalCenterManageView::checkOpenMemerView() {}

// The list reports its new height through the rebuilt signal connected in setUPUI(), which then
// lays the page out again.
void KXPersonalCenterManageView::checkBusinessView() {
    m_fourBgView->rebuild();
}

// Changes looks, titles, visibility and offsets but places nothing, so the caller has to finish
// with relayout(). Setters used for one user type need a counterpart here, or their effect would
// survive into the next record.
void KXPersonalCenterManageView::resetLook() {
    // Every record starts from the plain look, so nothing of an earlier user type stays.
    manageViewPicture(m_editBtn, QStringLiteral("personeditNormal"), QStringLiteral("personeditNormalH"),
                      {22, 22});
    m_editBtn->setDelegate(this);
    manageViewPicture(m_vipButton, QStringLiteral("member_notOpen"), QString(), {20, 20});
    m_vipButton->setDelegate(this);
    setMarkTip(QStringLiteral("开通会员"));
    manageViewTextColour(m_nickName, QColor(51, 51, 51));
    m_userTypeNameLabelWidth = 147;
    m_userTypeNameLabel->setText(QStringLiteral("未开通会员"));
    manageViewTextColour(m_userTypeNameLabel, QColor(139, 138, 136));
    m_companyManarBtn->hide();
    m_companyManarBtn->setTitle(QString());
    m_companyBgView->hide();
    manageViewPicture(m_secBgImgeView, QStringLiteral("personalNoMemberSecBg"),
                      {KXHomeViewController::kWidth - 2 * kManageViewSide, 44});
    m_openMemberBgview->show();
    // 15 above the banner, its own 60 and 10 below it make 85.
    m_secBgviewTop = 15 + kManageViewPromotionHeight + 10;
    m_thrBgview->hide();
    // With the certificate row hidden, only a gap of 15 is left above the service list.
    m_fourBgviewTop = 15;
    for (QLabel* value : {m_useDNum, m_groupsNum, m_collectedNum, m_praiseNum})
        manageViewTextColour(value, QColor(68, 68, 68));
    for (QLabel* title : m_counterTitles) manageViewTextColour(title, QColor(139, 138, 136));

    setPanelButton(m_orderOrDesignBtn, QStringLiteral("我的订单"), QStringLiteral("personalMyOrder"),
                   PanelAction::Orders);
    setPanelButton(m_myfontBtn, QStringLiteral("我的字库"), QStringLiteral("personalMyfont"),
                   PanelAction::MyFonts);
    setPanelButton(m_focusBtn, QStringLiteral("关注合集"), QStringLiteral("personalMyFocus"),
                   PanelAction::Focus);

    // The picture belongs to the company look. Its hidden flag also tells the hover handlers
    // whether the logout button has a picture to switch.
    m_logoutBgImg->hide();
    m_logoutBgImg->setProperty("imageName", QString());
    m_logoutBtn->setNormalColor(Qt::white);
    m_logoutBtn->setNormalFont(systemFontOfSize(14));
    m_logoutBtn->setSelectedBgColor(QColor(224, 72, 72));
    m_logoutBtn->setNormalBgColor(QColor(238, 84, 84));
    m_logoutBtn->setTitleColor(Qt::white, 14);
}

// Gives a button its whole role in one step. Inserting replaces the button's earlier action, and
// the title has to suit the action because myOriderClick() and myfocusBtnClick() branch on it.
void KXPersonalCenterManageView::setPanelButton(KXBaseButton* button, const QString& title,
                                                const QString& picture, PanelAction action) {
    button->setTitle(title);
    button->setProperty("imageName", picture);
    button->setImage(KXImages::pixmap(picture, {20, 20}));
    button->setImageSpace(6);
    button->setNormalFont(systemFontOfSize(14));
    button->setNormalColor(QColor(101, 99, 103));
    button->setTitleColor(QColor(101, 99, 103), 14);
    button->setKXBaseButtonAlignment(Qt::AlignCenter);
    m_panelActions.insert(button, action);
}

void KXPersonalCenterManageView::panelButtonClicked(KXBaseButton* button) {
    // A button without an entry falls back to Orders.
    switch (m_panelActions.value(button, PanelAction::Orders)) {
        case PanelAction::Orders:
            return myOriderClick(button);
        case PanelAction::MyFonts:
            return fontManagerClick();
        case PanelAction::Focus:
            return myfocusBtnClick(button);
    }
}

// The icon and the avatar carry the same tip, so they are changed together.
void KXPersonalCenterManageView::setMarkTip(const QString& tip) {
    m_vipButton->setToolTip(tip);
    m_avatarImg->setToolTip(tip);
}

void KXPersonalCenterManageView::applyRenewalButton() {
    // The title is also a key: companyBtnClick() compares it to open the purchase page instead of
    // the management page.
    m_companyManarBtn->setTitle(QStringLiteral("立即续费"));
    m_companyManarBtnWidth = 56;
    m_companyManarBtn->setLayerCornerRadius(10);
    m_companyManarBtn->setBorder(Qt::transparent, 0);
    m_companyManarBtn->setNormalFont(systemFontOfSize(11));
    m_companyManarBtn->setNormalColor(QColor(69, 128, 255));
    m_companyManarBtn->setTitleColor(QColor(69, 128, 255), 11);
    m_companyManarBtn->setSelectedBgColor(Qt::white);
    // kxbasebuttonMouseExited() restores this same translucent white, so the two values have to be
    // changed together.
    m_companyManarBtn->setNormalBgColor(QColor(255, 255, 255, 217));
    m_companyManarBtn->setKXBaseButtonAlignment(Qt::AlignCenter);
    m_companyManarBtn->setDelegate(this);
    m_companyManarBtn->show();
}

// Stores what the record brings, then rebuilds the look for the user type. The steps build on each
// other: stored values first, then the service list, the plain look, the changes for the type, and
// the layout last.
void KXPersonalCenterManageView::setUPDataWithDic(const QVariantMap& dic) {
    auto& shared = KXGlobalDataBase::sharedKXGlobalDataBase();
    shared.setCurrentModule(QStringLiteral("添加/取消收藏错误"));
    shared.setError_tag(QStringLiteral("收藏操作"));
    // Kept for later clicks, as myOriderClick() reads the my_order address from it. An empty
    // record replaces the earlier one too.
    m_dic = dic;
    if (!dic.isEmpty()) {
        const QVariant phone = dic.value(QStringLiteral("telephone"));
        // A missing or null number removes the stored one, so the number of an earlier account
        // does not remain.
        if (phone.isValid() && !phone.isNull())
            manageViewDefaults().setValue(KXDefaultsKey::telephone, phone);
        else
            manageViewDefaults().remove(KXDefaultsKey::telephone);
        manageViewDefaults().synchronize();
    }
    checkBusinessView();
    // An empty record still rebuilds the service list above but leaves the name, avatar and look
    // untouched.
    if (dic.isEmpty()) return;

    // The name comes from the shared user config, not from the record passed in.
    const QString name = manageViewUser().userName();
    m_nickName->setText(name);
    m_nickName->setToolTip(name);

    const QVariant head = dic.value(QStringLiteral("head"));
    // Without a head entry the avatar shown before stays, and so does the stored address.
    if (head.isValid() && !head.isNull()) {
        manageViewDefaults().setValue(KXDefaultsKey::head, head);
        manageViewDefaults().synchronize();
        KXShownPicture::load(m_avatarImg, QUrl(head.toString()), QSize(60, 60),
                             KXShownPicture::Shape::Stretch,
                             KXImages::pixmap(QStringLiteral("avatarLight"), {60, 60}));
        // Starts from the plain frame; the branches for members and companies below replace it.
        manageViewPicture(m_avastBgImgV, QStringLiteral("personalNoMemberAvastBg"), {72, 72});
    }

    // Has to precede the branches below, since it would undo their changes.
    resetLook();
    const quint32 type = usertype(), secondary = subUsetype();
    // Each missing level converts to an empty map or string, so a user without a trial activity
    // ends up with an empty address.
    const QString promotion = manageViewUser()
                                  .userTrialActivityInfo()
                                  .value(QStringLiteral("open_member"))
                                  .toMap()
                                  .value(QStringLiteral("user_center_url"))
                                  .toString();
    // An empty address keeps the picture the banner already has. Type 4 is left out because its
    // banner is hidden further down.
    if (type != 4 && secondary != 4 && !promotion.isEmpty())
        KXShownPicture::load(
            m_memberImgView, QUrl(promotion),
            QSize(KXHomeViewController::kWidth - 2 * kManageViewSide, kManageViewPromotionHeight));

    const QString expire =
        QStringLiteral("会员有效期至%1").arg(dic.value(QStringLiteral("user_expire")).toString());
    // Types 4 and 8 share the member look, and only 4 adds the certificate row. Type 2 keeps the
    // plain look, and any other value is treated as a company account.
    if (type == 4 || type == 8) {
        manageViewPicture(m_vipButton, QStringLiteral("member_hasOpen"), QString(), {20, 20});
        setMarkTip(QStringLiteral("续费会员"));
        manageViewPicture(m_avastBgImgV, QStringLiteral("personalMemberavastBg"), {72, 72});
        manageViewPicture(m_secBgImgeView, QStringLiteral("personalMemberSecBg"),
                          {KXHomeViewController::kWidth - 2 * kManageViewSide, 44});
        m_userTypeNameLabel->setText(expire);
        applyRenewalButton();
        m_openMemberBgview->hide();
        // With the banner gone the panel needs just the gap of 15 below the profile.
        m_secBgviewTop = 15;
        if (type == 4) {
            m_thrBgview->show();
            // 15 above the certificate row, its height of 46 and 15 below it make 76.
            m_fourBgviewTop = 76;
        }
    } else if (type != 2) {
        applyCompanyState();
    }
    // Needed in every branch, because resetLook() has already changed the offsets.
    relayout();
}

// Builds on the plain look, so resetLook() must have run before it. It leaves the layout to its
// caller, although it changes widths and offsets.
void KXPersonalCenterManageView::applyCompanyState() {
    const quint32 type = usertype(), secondary = subUsetype();
    // The button opens this stored address, so without one it is neither styled nor shown.
    const bool manage = !manageViewDefaults().string(KXDefaultsKey::vip_manage_url).isEmpty();
    if (manage) {
        m_companyManarBtn->setTitle(QStringLiteral("管理"));
        // Narrower than the 56 of the renewal button, which has the longer title.
        m_companyManarBtnWidth = 40;
        m_companyManarBtn->setBorder(QColor(135, 116, 92), 1.2);
        m_companyManarBtn->setLayerCornerRadius(10);
        m_companyManarBtn->setNormalBgColor(Qt::transparent);
        m_companyManarBtn->setNormalFont(systemFontOfSize(11));
        m_companyManarBtn->setNormalColor(kManageViewGold);
        m_companyManarBtn->setTitleColor(kManageViewGold, 11);
        m_companyManarBtn->setKXBaseButtonAlignment(Qt::AlignCenter);
        m_companyManarBtn->setDelegate(this);
    }
    m_companyManarBtn->setVisible(manage);

    manageViewPicture(m_editBtn, QStringLiteral("personeditEvip"), QStringLiteral("personeditEvipH"),
                      {22, 22});
    m_logoutBgImg->show();
    manageViewPicture(m_logoutBgImg, QStringLiteral("userCenterLogoutEvip"),
                      {KXHomeViewController::kWidth - 2 * kManageViewSide, 40});
    // Both colours are transparent so that the picture behind the button stays visible, also while
    // the button is selected on hover.
    m_logoutBtn->setNormalBgColor(Qt::transparent);
    m_logoutBtn->setSelectedBgColor(Qt::transparent);
    m_logoutBtn->setNormalColor(QColor(166, 166, 174));
    m_logoutBtn->setTitleColor(QColor(166, 166, 174), 14);
    setMarkTip(QStringLiteral("企业级账号"));

    const QString company = manageViewDefaults().string(KXDefaultsKey::vip_company);
    const QString shown = KXPublishedCollection::companyNameText(company);
    // The label shows the text made by companyNameText(), while the tool tip carries the name as
    // stored.
    m_userTypeNameLabel->setText(shown);
    m_userTypeNameLabel->setToolTip(company);
    manageViewTextColour(m_userTypeNameLabel, kManageViewGold);
    // Measured with the same 12 point font the label uses and rounded up so the last character is
    // not cut. A text 83.4 wide gives 84 and puts the button at 98 + 84 + 6 = 188; longer ones
    // stop at 145.
    m_userTypeNameLabelWidth =
        std::min(145, int(std::ceil(QFontMetricsF(systemFontOfSize(12)).horizontalAdvance(shown))));

    manageViewTextColour(m_nickName, kManageViewLightGold);
    manageViewPicture(m_secBgImgeView, QStringLiteral("personalEVipSecBg"),
                      {KXHomeViewController::kWidth - 2 * kManageViewSide, 44});

    // These accounts get a different first button. It keeps the Orders action, but myOriderClick()
    // sees that the title is not 我的订单 and opens the vqk_auth address instead.
    if (type != 16) {
        setPanelButton(m_orderOrDesignBtn, QStringLiteral("报备设计案"), QStringLiteral("updesignDemo"),
                       PanelAction::Orders);
        setMarkTip(QStringLiteral("晴岚模式广告公司专属账号"));
        // With a management address, orders move to the second button and fonts to the third. The
        // third keeps the Focus action, and myfocusBtnClick() recognises the fonts by the title.
        if (manage) {
            setPanelButton(m_myfontBtn, QStringLiteral("我的订单"), QStringLiteral("personalMyOrder"),
                           PanelAction::Orders);
            setPanelButton(m_focusBtn, QStringLiteral("我的字库"), QStringLiteral("personalMyfont"),
                           PanelAction::Focus);
        }
    }
    // A secondary type of 4 already includes a membership, so the banner goes and the panel moves
    // up by 70, from 85 to 15.
    if (secondary == 4) {
        m_openMemberBgview->hide();
        m_secBgviewTop = 15;
    } else {
        m_openMemberBgview->show();
    }
    manageViewPicture(m_vipButton, QStringLiteral("avatarCompanyLogo"), QString(), {20, 20});
    manageViewPicture(m_avastBgImgV, QStringLiteral("personalEvipavastBg"), {72, 72});
    m_companyBgView->setCompanyName(company);
    m_companyBgView->show();
    for (QLabel* value : {m_praiseNum, m_useDNum, m_collectedNum})
        manageViewTextColour(value, kManageViewLightGold);
    manageViewTextColour(m_groupsNum, kManageViewLightGold);
    for (QLabel* title : m_counterTitles) manageViewTextColour(title, kManageViewGold);
    // The certificate row also depends on the secondary type here; 76 is again 15 + 46 + 15.
    if (secondary == 4) {
        m_thrBgview->show();
        m_fourBgviewTop = 76;
    }
}

// Rows marked as removed are skipped: deleteLater() leaves them among the children until control
// returns to the event loop, and they would otherwise be found again.
QList<KXPersonalCenterManageCell*> KXPersonalCenterManageView::certificateRows() const {
    QList<KXPersonalCenterManageCell*> rows;
    for (QObject* child : m_thrBgview->children())
        if (auto* row = qobject_cast<KXPersonalCenterManageCell*>(child))
            if (!row->property("removed").toBool()) rows << row;
    return rows;
}

void KXPersonalCenterManageView::checkMemberAuthorizationView() {
    for (KXPersonalCenterManageCell* row : certificateRows()) {
        // The mark takes effect at once, while the deletion waits. Hiding the row keeps the old
        // one from showing beneath the new one in the meantime.
        row->setProperty("removed", true);
        row->hide();
        row->deleteLater();
    }
    // Either type being 4 is enough, so a company account with that secondary type gets the row as
    // well.
    if (usertype() == 4 || subUsetype() == 4) {
        m_thrBgview->show();
        // 15 above the row, its height of 46 and 6 below it make 67. This replaces the 76 set
        // while applying a record, as this check runs after it.
        m_fourBgviewTop = 67;
        auto* row = new KXPersonalCenterManageCell(
            QStringLiteral("获取会员授权书"), QString(), QStringLiteral("personmemberAuth"),
            [this] { memberAuthorizationViewClick(); }, m_thrBgview);
        Layout::pinEdges(row);
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        row->show();
    } else {
        m_thrBgview->hide();
        // Closes the room of the row, which relayout() would otherwise leave empty.
        m_fourBgviewTop = 15;
    }
    relayout();
}

void KXPersonalCenterManageView::publishCollectionDataWithOriginData(const QVariantList& records) {
    m_collections->publishCollectionDataWithOriginData(records);
    // The new list can show or hide the strip of cards, which switches the view's height between
    // 90 and 240.
    relayout();
}

// ------------------------------------------------------------------ actions

void KXPersonalCenterManageView::closeBtnClick() {
    KXHomeOverlay::removeFromSuperview(this);
}

void KXPersonalCenterManageView::logOutBtnClick() {
    KXPersonalAccountActions::confirmLogout(this);
}

// Reads the address from the cached user record at the moment of the click, so it does not depend
// on m_dic having been filled.
void KXPersonalCenterManageView::editBtnClick() {
    KXPersonalCenterMyView::openInBrowser(
        KXPersonalAccountActions::cachedUserRecord().value(QStringLiteral("myinfo_url")).toString());
}

void KXPersonalCenterManageView::companyBtnClick() {
    // One button serves both looks, and the title tells them apart: 立即续费 leads to the purchase
    // window, anything else to the management page.
    if (m_companyManarBtn->title() == QStringLiteral("立即续费")) return openMemberBtnClick();
    companyNamebuttonClick();
}

void KXPersonalCenterManageView::companyNamebuttonClick() {
    KXPersonalCenterMyView::openInBrowser(manageViewDefaults().string(KXDefaultsKey::vip_manage_url));
}

void KXPersonalCenterManageView::vipBtnClick() {
    const quint32 type = usertype();
    // Personal accounts, with or without a membership, go to the purchase window; the remaining
    // types get an alert instead.
    if (type == 2 || type == 4 || type == 8) return openMemberBtnClick();
    // Laid over the parent when there is one, so the alert is not confined to this page.
    QWidget* host = parentWidget() ? parentWidget() : this;
    KXHomeOverlay::layOver(host, new KXVipAlertView());
}

void KXPersonalCenterManageView::openMemberBtnClick() {
    KXMembershipOpeners::openPurchaseWindow(manageViewDefaults().string(KXDefaultsKey::vqk_user_buy));
}

// Serves two buttons. The title 我的订单 opens the orders and hands over the badge label; another
// title, or a null sender, opens the vqk_auth address.
void KXPersonalCenterManageView::myOriderClick(KXBaseButton* sender) {
    if (sender && sender->title() == QStringLiteral("我的订单"))
        return KXPersonalAccountActions::openOrders(business(), m_orderNumLabel,
                                                    m_dic.value(QStringLiteral("my_order")).toString());
    KXPersonalCenterMyView::openInBrowser(manageViewDefaults().string(KXDefaultsKey::vqk_auth));
}

void KXPersonalCenterManageView::myfocusBtnClick(KXBaseButton* sender) {
    // For company accounts this button can carry the fonts title, and it then posts the same
    // notification as fontManagerClick().
    const bool myFonts = sender && sender->title() == QStringLiteral("我的字库");
    KXNotificationCenter::defaultCenter().post(myFonts ? QStringLiteral("myPersonalViewToMyFonts")
                                                       : QStringLiteral("myfocuslViewToMyfocus"));
}

// Only posts a notification; the page does not switch views itself.
void KXPersonalCenterManageView::fontManagerClick() {
    KXNotificationCenter::defaultCenter().post(QStringLiteral("myPersonalViewToMyFonts"));
}

void KXPersonalCenterManageView::memberAuthorizationViewClick() {
    KXPersonalCenterMyView::openInBrowser(
        KXPersonalAccountActions::cachedUserRecord().value(QStringLiteral("vqk_auth_manage")).toString());
}

// ------------------------------------------------------------------ hover

void KXPersonalCenterManageView::kxbasebuttonMouseEntered(KXBaseButton* button) {
    // "State on": a button with a hover picture shows it.
    if (!button->alternateImage().isNull()) {
        // Has to come first, because Qt ignores setChecked() on a button that is not checkable.
        // The exit handler takes both settings back.
        button->setCheckable(true);
        button->setChecked(true);
    }
    if (button == m_companyManarBtn) {
        // Seen with the management title, the button has a transparent ground, so hovering changes
        // its border and text; the renewal look changes its ground instead.
        if (button->title() == QStringLiteral("管理")) {
            m_companyManarBtn->setBorder(kManageViewLightGold, 1.2);
            m_companyManarBtn->setTitleColor(kManageViewLightGold, 11);
        } else {
            m_companyManarBtn->setNormalBgColor(Qt::white);
        }
    } else if (button->title() != QStringLiteral("管理")) {
        // Other buttons use the selected state for hovering, which is where the colour given to
        // setSelectedBgColor() comes in. The alignment is set again afterwards to keep the content
        // centred.
        button->setSelected(true);
        button->setKXBaseButtonAlignment(Qt::AlignCenter);
    }
    // The picture is shown for company accounts only, where the button's own colours are
    // transparent and could not show the hover.
    if (button == m_logoutBtn && !m_logoutBgImg->isHidden())
        manageViewPicture(m_logoutBgImg, QStringLiteral("userCenterLogoutEvipH"),
                          {KXHomeViewController::kWidth - 2 * kManageViewSide, 40});
}

void KXPersonalCenterManageView::kxbasebuttonMouseExited(KXBaseButton* button) {
    if (button->isCheckable()) {
        // Unchecked while still checkable, for the same reason as on entering. isCheckable()
        // stands for "was switched on entering".
        button->setChecked(false);
        button->setCheckable(false);
    }
    if (button == m_companyManarBtn) {
        if (button->title() == QStringLiteral("管理")) {
            // Returns to the colours applyCompanyState() gave the button, with the same border
            // width of 1.2 so that nothing shifts.
            m_companyManarBtn->setBorder(kManageViewGold, 1.2);
            m_companyManarBtn->setTitleColor(kManageViewGold, 11);
        } else {
            m_companyManarBtn->setNormalBgColor(QColor(255, 255, 255, 217));
        }
    } else if (button->title() != QStringLiteral("管理")) {
        button->setSelected(false);
        button->setKXBaseButtonAlignment(Qt::AlignCenter);
    }
    // Puts the normal picture back under the same condition the enter handler used.
    if (button == m_logoutBtn && !m_logoutBgImg->isHidden())
        manageViewPicture(m_logoutBgImg, QStringLiteral("userCenterLogoutEvip"),
                          {KXHomeViewController::kWidth - 2 * kManageViewSide, 40});
}

// The view that was entered is not looked at: each one with this page as its delegate dims the
// banner slightly, and leaving it restores full opacity.
void KXPersonalCenterManageView::KXBaseviewmouseEntered(QEvent*, KXBaseView*) {
    m_promotionOpacity->setOpacity(0.9);
}

void KXPersonalCenterManageView::KXBaseviewmouseExited(QEvent*, KXBaseView*) {
    m_promotionOpacity->setOpacity(1.0);
}
