/*
 * Builds the account page, fills it from the signed-in user's record and carries out its clicks.
 * The constructor lays out the widgets first and then starts the requests, whose answers write
 * into those widgets. A user payload goes into the shared user state and then through
 * setUPDataWithDic; the cached record takes the same path when the refresh fails. The member mark
 * and company badge are drawn from the defaults, not from the payload, so the defaults have to be
 * current before a record is drawn. Clicks open browser addresses, lay other views on top, or hand
 * the work to shared account helpers.
 */
#include "Home/PersonalCenter/KXPersonalCenterView.h"

#include "Home/HomeGuide/KXHomeOverlay.h"
#include "Home/HomeGuide/KXRoundedImageView.h"
#include "Home/HomeWindow/KXHomePageRegistry.h"
#include "Home/Membership/KXMembershipOpeners.h"
#include "Home/Membership/KXVipAlertView.h"
#include "Home/PersonalCenter/KXCompanyBadge.h"
#include "Home/PersonalCenter/KXPersonalAccountActions.h"
#include "Home/PersonalCenter/KXPersonalCenterMyView.h"
#include "Home/PersonalCenter/KXPublishedCollectionsView.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Json/Json.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/ImageLoader/ImageLoader.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXImages.h"
#include "Widgets/Images/KXShownPicture.h"

#include <QLabel>
#include <QMouseEvent>
#include <QResizeEvent>

namespace {

int errcodeOf(const QVariantMap& answer) {
    // The -1 fallback keeps an answer without a usable errcode from passing the tests for 0, which
    // stands for success.
    return Json::toInt(answer.value(QStringLiteral("errcode")), -1);
}

// A counter shows 0 until the request in setUPData answers; a failed request leaves the text as it
// is.
QLabel* counter(QWidget* parent, const char* name) {
    auto* label = new KXLabel(QStringLiteral("0"), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(boldSystemFontOfSize(16));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: rgb(51, 51, 51);"));
    return label;
}

}  // namespace

KXPersonalCenterView::KXPersonalCenterView(QWidget* parent)
    : KXBaseView(parent), m_business(std::make_unique<KXHTTPBUSINESS>(this)) {
    setObjectName(QStringLiteral("KXPersonalCenterView"));
    resize(366, 860);
    // The widgets must exist before setUPData, which passes m_orderNumLabel on at once and whose
    // callbacks write to the labels.
    setUPUI();
    setUPData();
}

// Defined here, where KXHTTPBUSINESS is a complete type: the header only declares it, and
// unique_ptr needs the full type to delete it.
KXPersonalCenterView::~KXPersonalCenterView() = default;

int KXPersonalCenterView::companyBgWidth() const {
    return m_companyBgView->badgeWidth();
}

void KXPersonalCenterView::setUPUI() {
    setLayerBackgroundColor(Qt::white);
    m_backBtn = KXBaseButton::buttonWithTitle(QStringLiteral("返回"), this, [this] { bcakBtnClick(); });
    m_backBtn->setParent(this);
    m_backBtn->setTitleColor(QColor(102, 102, 102), 13);

    m_avatarImg = new KXRoundedImageView(this);
    m_avatarImg->setCornerRadius(30);
    m_avatarImg->setPixmap(KXImages::pixmap(QStringLiteral("avatarLight"), {60, 60}));
    m_avatarImg->setCursor(Qt::PointingHandCursor);
    // The avatar's clicks are handled in eventFilter, which depends on this registration.
    m_avatarImg->installEventFilter(this);
    m_nickName = new KXLabel(this);
    m_nickName->setObjectName(QStringLiteral("nickName"));
    m_nickName->setFont(boldSystemFontOfSize(17));
    m_nickName->setStyleSheet(QStringLiteral("color: rgb(51, 51, 51);"));
    m_vipButton = new KXBaseButton(this);
    m_vipButton->setObjectName(QStringLiteral("vipButton"));
    connect(m_vipButton, &QAbstractButton::clicked, this, [this] { vipBtnClick(); });
    m_vipButton->hide();

    m_companyBgView = new KXCompanyBadge(40, this);
    connect(m_companyBgView, &KXCompanyBadge::clicked, this, [this] { companyNamebuttonClick(); });
    m_companyManarBtn =
        KXBaseButton::buttonWithTitle(QStringLiteral("管理"), this, [this] { companyNamebuttonClick(); });
    // As a child of the badge, the button hides and shows with it, and its geometry is in the
    // badge's coordinates.
    m_companyManarBtn->setParent(m_companyBgView);
    m_companyManarBtn->setTitleColor(Qt::white, 10);
    m_companyBgView->hide();

    m_useDNum = counter(this, "useDNum");
    m_groupsNum = counter(this, "groupsNum");
    m_collectedNum = counter(this, "collectedNum");

    m_collections = new KXPublishedCollectionsView(this, this);

    // Created before the links so that it stays beneath them: later siblings are stacked on top.
    m_tagsBg = new KXBaseView(this);
    m_tagsBg->setObjectName(QStringLiteral("tagsBg"));
    m_tagsBg->setLayerBackgroundColor(QColor(230, 230, 230));
    m_tagsBg->setLayerBorder(QColor(230, 230, 230), 1);
    m_tagsBg->setLayerCornerRadius(4);

    // The order matters: relayout places the links by index and puts the unpaid badge over the
    // first one, so the orders link has to stay first. The row is also divided by four there, so
    // adding or removing an entry means changing that sum.
    const QList<QPair<QString, std::function<void()>>> links = {
        {QStringLiteral("我的订单"), [this] { myOriderClick(); }},
        {QStringLiteral("我的字库"), [this] { fontManagerClick(); }},
        {QStringLiteral("关注合集"), [this] { myfocusBtnClick(); }},
        {QStringLiteral("个人资料"), [this] { settingBtnClick(); }}};
    for (const auto& [title, action] : links) {
        auto* button = KXBaseButton::buttonWithTitle(title, this, action);
        button->setParent(this);
        button->setNormalBgColor(QColor(248, 248, 248));
        button->setLayerCornerRadius(4);
        button->setTitleColor(QColor(68, 68, 68), 13);
        m_links << button;
    }
    m_orderNumLabel = new KXLabel(this);
    m_orderNumLabel->setObjectName(QStringLiteral("orderNumLabel"));
    m_orderNumLabel->setAlignment(Qt::AlignCenter);
    m_orderNumLabel->setStyleSheet(
        QStringLiteral("background: rgb(238, 84, 84); border-radius: 7px; color: white;"));
    m_orderNumLabel->hide();

    m_logoutBtn = KXBaseButton::buttonWithTitle(QStringLiteral("退出登录"), this, [this] { offClick(); });
    m_logoutBtn->setParent(this);
    m_logoutBtn->setNormalBgColor(QColor(238, 84, 84));
    m_logoutBtn->setLayerCornerRadius(4);
    m_logoutBtn->setTitleColor(Qt::white, 14);
    m_versionLabel =
        new KXLabel(QStringLiteral("版本V%1").arg(defaults().string(KXDefaultsKey::appVersion)), this);
    m_versionLabel->setAlignment(Qt::AlignCenter);
    m_versionLabel->setStyleSheet(QStringLiteral("color: rgb(170, 170, 170);"));
    // Comes last because relayout dereferences the widgets built above.
    relayout();
}

// Vertical positions are fixed; the panels, counters and links take their widths from the page,
// while the name and badge row keeps fixed offsets. Call it again after changing the name or
// company, since both measured widths are used here.
void KXPersonalCenterView::relayout() {
    const int w = width();
    m_backBtn->setGeometry(10, 10, 50, 24);
    m_avatarImg->setGeometry(20, 44, 60, 60);
    m_nickName->setGeometry(92, 50, 200, 24);
    // The mark follows the name with a gap of 6, but the name counts for at most its label's 200
    // points. A name 80 wide puts it at 178; one of 300 puts it at 298.
    m_vipButton->setGeometry(92 + std::min(200, m_nickName->sizeHint().width()) + 6, 52, 20, 20);
    m_companyBgView->setGeometry(92, 80, m_companyBgView->badgeWidth(), KXCompanyBadge::kHeight);
    // Right-aligned in the badge with 4 points to spare: in a badge 120 wide the button runs from
    // 84 to 116.
    m_companyManarBtn->setGeometry(m_companyBgView->badgeWidth() - 36, 1, 32, 16);
    const int third = (w - 40) / 3;
    m_useDNum->setGeometry(20, 116, third, 24);
    m_groupsNum->setGeometry(20 + third, 116, third, 24);
    m_collectedNum->setGeometry(20 + 2 * third, 116, third, 24);
    m_collections->setGeometry(20, 160, w - 40, 250);
    // The links lie on the grey panel, 8 points in from its edges.
    m_tagsBg->setGeometry(20, 422, w - 40, 56);
    // Takes off both side margins, the two insets of 8 and the three gaps of 8. At the initial
    // width of 366 that leaves 286, so each link is 71 wide after integer division, and they start
    // at 28, 107, 186 and 265.
    const int quarter = (w - 40 - 2 * 8 - 3 * 8) / 4;
    for (int i = 0; i < m_links.size(); ++i)
        m_links.at(i)->setGeometry(28 + i * (quarter + 8), 430, quarter, 40);
    // Straddles the first link's top right corner: with links 71 wide it starts at 79 and ends at
    // 103, 4 points past the link's edge at 99.
    m_orderNumLabel->setGeometry(28 + quarter - 20, 424, 24, 14);
    m_orderNumLabel->raise();
    m_logoutBtn->setGeometry(20, 500, w - 40, 40);
    m_versionLabel->setGeometry(20, 550, w - 40, 16);
}

void KXPersonalCenterView::resizeEvent(QResizeEvent* event) {
    KXBaseView::resizeEvent(event);
    relayout();
}

// The badge request goes out even when nobody is signed in; the other three need a login. Those
// three are independent and may answer in any order, so no callback may count on another having
// run.
void KXPersonalCenterView::setUPData() {
    KXPersonalAccountActions::loadUnpaidBadge(*m_business, m_orderNumLabel);
    if (!user().islogin()) return;
    // Remembered so that the answer can be matched with the account that asked for it.
    const QString account = KXPersonalAccountActions::signedInAccount();
    m_business->LoginWithName(
        QString(""), QString(""),
        [this, account](const QVariantMap& answer) {
            // Tested before anything else: if the account changed while the request was running,
            // the answer must neither overwrite the shared user state nor be drawn.
            if (KXPersonalAccountActions::signedInAccount() != account) return;
            if (errcodeOf(answer) != 0) return showCached();
            const QVariantMap payload = answer.value(QStringLiteral("quorvel_data")).toMap();
            // Applied before drawing, because setUPDataWithDic reads the member type, company and
            // address from the defaults rather than from the payload.
            user().setUpUserconfigWithInfo(payload);
            setUPDataWithDic(payload);
        },
        [this](const KXHTTPError&) { showCached(); });
    m_business->getMyPublishCollectSuceess(
        [this](const QVariantMap& answer) {
            // A failed answer leaves the collections as they are; there is no cached copy to fall
            // back on here, unlike for the user record.
            if (errcodeOf(answer) != 0) return;
            publishCollectionDataWithOriginData(answer.value(QStringLiteral("quorvel_data"))
                                                    .toMap()
                                                    .value(QStringLiteral("collection"))
                                                    .toList());
        },
        [](const KXHTTPError&) {});
    m_business->GetUserDataSuceess(
        [this](const QVariantMap& answer) {
            if (errcodeOf(answer) != 0) return;
            const QVariantMap data = answer.value(QStringLiteral("quorvel_data")).toMap();
            // A field absent from the answer becomes an empty text, not 0.
            m_useDNum->setText(data.value(QStringLiteral("dowload_num")).toString());
            m_groupsNum->setText(data.value(QStringLiteral("group_num")).toString());
            m_collectedNum->setText(data.value(QStringLiteral("collection_num")).toString());
        },
        [](const KXHTTPError&) {});
}

void KXPersonalCenterView::showCached() {
    // The cached user record is the payload itself.
    const QVariantMap cached = KXPersonalAccountActions::cachedUserRecord();
    if (!cached.isEmpty()) setUPDataWithDic(cached);
}

// Draws one user record, fresh or cached. An empty record still replaces m_dic, so the addresses
// taken from it are gone, but the widgets keep what they showed.
void KXPersonalCenterView::setUPDataWithDic(const QVariantMap& dic) {
    auto& shared = KXGlobalDataBase::sharedKXGlobalDataBase();
    shared.setCurrentModule(QStringLiteral("添加/取消收藏错误"));
    shared.setError_tag(QStringLiteral("收藏操作"));
    m_dic = dic;
    if (dic.isEmpty()) return;
    m_nickName->setText(dic.value(QStringLiteral("uname")).toString());
    const QVariant head = dic.value(QStringLiteral("head"));
    // A record without a head keeps both the stored address and the picture on screen.
    if (!head.isNull() && head.isValid()) {
        defaults().setValue(KXDefaultsKey::head, head);
        defaults().synchronize();
        KXShownPicture::load(m_avatarImg, QUrl(head.toString()), QSize(60, 60), KXShownPicture::Shape::Fill,
                             KXImages::pixmap(QStringLiteral("avatarLight"), {60, 60}));
    }
    const QString vipType = defaults().string(KXDefaultsKey::vip_type);
    // Hidden first, so a badge from an earlier evip record disappears when the type has changed;
    // only the evip case shows it again.
    m_companyBgView->hide();
    if (vipType == QLatin1String("vip")) {
        m_vipButton->setImage(KXImages::pixmap(QStringLiteral("heartNickNameImg"), {20, 20}));
        m_vipButton->show();
    } else if (vipType == QLatin1String("evip")) {
        const QString company = defaults().string(KXDefaultsKey::vip_company);
        m_companyBgView->setCompanyName(company);
        m_companyBgView->show();
        m_companyManarBtn->setTitleColor(Qt::white, 10);
        m_companyManarBtn->setKXBaseButtonAlignment(Qt::AlignCenter);
        m_companyManarBtn->setLayerCornerRadius(9);
        m_companyManarBtn->setLayerBorder(QColor(255, 255, 255, 128), 1.2);
        m_vipButton->setImage(KXImages::pixmap(QStringLiteral("commercialNickNameImg"), {20, 20}));
        m_vipButton->show();
    } else {
        // For other types the mark appears only if there is a vip_url, the address vipBtnClick
        // opens when the type is empty.
        m_vipButton->setVisible(!defaults().string(KXDefaultsKey::vip_url).isEmpty());
    }
    // The new name moves the member mark, and the new company name changes the badge width and the
    // place of its button.
    relayout();
}

void KXPersonalCenterView::publishCollectionDataWithOriginData(const QVariantList& records) {
    m_collections->publishCollectionDataWithOriginData(records);
}

void KXPersonalCenterView::myOriderClick() {
    // Once the orders were looked at, the next load neither asks for nor shows the badge.
    defaults().setValue(KXDefaultsKey::my_orderClick, QString(""));
    defaults().synchronize();
    KXPersonalAccountActions::openOrders(*m_business, m_orderNumLabel,
                                         m_dic.value(QStringLiteral("my_order")).toString());
}

// Reads the address from the shared user state, whereas settingClick uses m_dic, the record last
// drawn on this page.
void KXPersonalCenterView::settingBtnClick() {
    KXPersonalCenterMyView::openInBrowser(user().userinfo().value(QStringLiteral("myinfo_url")).toString());
}

void KXPersonalCenterView::settingClick() {
    KXPersonalCenterMyView::openInBrowser(m_dic.value(QStringLiteral("myinfo_url")).toString());
}

bool KXPersonalCenterView::eventFilter(QObject* watched, QEvent* event) {
    // The avatar opens the profile of the user shown; taking the press keeps the release here.
    if (watched == m_avatarImg &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Other buttons are not consumed and go on to the avatar itself.
        if (mouse->button() != Qt::LeftButton) return false;
        // Only a release inside the avatar counts as a click. Pressing at (30, 30) and letting go
        // at (70, 30) opens nothing, though the release is still consumed.
        if (event->type() == QEvent::MouseButtonRelease &&
            m_avatarImg->rect().contains(mouse->position().toPoint()))
            settingClick();
        return true;
    }
    return KXBaseView::eventFilter(watched, event);
}

void KXPersonalCenterView::companyNamebuttonClick() {
    KXPersonalCenterMyView::openInBrowser(defaults().string(KXDefaultsKey::vip_manage_url));
}

void KXPersonalCenterView::vipBtnClick() {
    // Members of whatever type get the alert, laid over the parent so that it can cover more than
    // this page; a page without a parent hosts it itself. Without a type, the click opens vip_url.
    if (!defaults().string(KXDefaultsKey::vip_type).isEmpty()) {
        QWidget* host = parentWidget() ? parentWidget() : this;
        KXHomeOverlay::layOver(host, new KXVipAlertView());
        return;
    }
    KXPersonalCenterMyView::openInBrowser(defaults().string(KXDefaultsKey::vip_url));
}

void KXPersonalCenterView::myfocusBtnClick() {
    QWidget* page = KXHomePageRegistry::createPage(
        KXHomePageIdentifier::myFocus,
        {.owner = KXMembershipOpeners::homeController(), .parent = this, .info = {}});
    // The registry may return no page, in which case the click does nothing.
    if (page) KXHomeOverlay::layOver(this, page);
}

void KXPersonalCenterView::fontManagerClick() {
    // Only announces the wish; switching to the fonts is up to whoever observes this name.
    KXNotificationCenter::defaultCenter().post(QStringLiteral("myPersonalViewToMyFonts"));
}

void KXPersonalCenterView::offClick() {
    KXPersonalAccountActions::confirmLogout(this);
}

void KXPersonalCenterView::bcakBtnClick() {
    KXHomeOverlay::removeFromSuperview(this);
}
