/*
 * Builds the account page in code, fills it from the shared user, the stored defaults and the last
 * record in m_dic, and answers its clicks. The constructor creates the widgets, then adds the
 * observers, then requests data. A new record goes through setUPDataWithDic, which turns the user
 * type and the secondary type into header, badges, cards and grid. The apply functions set
 * contents, visibility and layout numbers, and relayout() turns those numbers into geometry, so it
 * has to run after them. Purchases, orders and logout are handed to helper classes, while browser
 * links pass through openInBrowser.
 */
#include "Home/PersonalCenter/KXPersonalCenterMyView.h"

#include "Home/HomeGuide/KXHomeOverlay.h"
#include "Home/HomeGuide/KXRoundedImageView.h"
#include "Home/HomeWindow/KXHomeViewController.h"
#include "Home/HomeWindow/KXHomeWindowHooks.h"
#include "Home/Membership/KXMembershipAgreementView.h"
#include "Home/Membership/KXMembershipOpeners.h"
#include "Home/Membership/KXVipAlertView.h"
#include "Home/PersonalCenter/KXOpenTeamAndPersonalMemberAlert.h"
#include "Home/PersonalCenter/KXPersonalAccountActions.h"
#include "Home/PersonalCenter/KXPersonalCenterManageCell.h"
#include "Home/PersonalCenter/KXPersonalServiceList.h"
#include "Home/PersonalCenter/KXTeamMemberCannotManageAlert.h"
#include "Login/KXBlindPhoneView.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Json/Json.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/ImageLoader/ImageLoader.h"
#include "Platform/UI/Layout/Layout.h"
#include "Platform/Workspace/Workspace.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "ServiceCore/NetCore/KXHomeNotification.h"
#include "UPDateAPP/KXOutlineButton.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXImages.h"
#include "Widgets/Images/KXShownPicture.h"
#include "Widgets/Loading/KXScreenLoadingView.h"
#include "Widgets/Loading/KXSpinningImageView.h"
#include "Widgets/Toast/KXToast.h"

#include <QLabel>
#include <QPointer>
#include <QResizeEvent>
#include <cmath>

namespace {

// The ring in relayout() depends on this value: it is 66 wide, which leaves 3 pixels around a 60
// pixel avatar, and its 33 pixel radius is half of that. Change them together.
constexpr int kAvatarSide = 60;

// An answer without an errcode yields -1. Callers accept only 0, so a malformed answer is treated
// like a refused one.
int myViewErrcode(const QVariantMap& answer) {
    return Json::toInt(answer.value(QStringLiteral("errcode")), -1);
}

// A missing or non-map entry becomes an empty map, so callers can look up keys in the result
// without checking it first.
QVariantMap dataOf(const QVariantMap& answer) {
    return answer.value(QStringLiteral("quorvel_data")).toMap();
}

// Works on a copy of the label's palette and replaces one role, so the other colours stay.
// WindowText is the role a QLabel normally draws its text with.
void setTextColor(QLabel* label, const QColor& colour) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
}

// The name is stored on the widget beside the pixmap, because a pixmap cannot tell which picture
// it came from; imageNameOf() reads it back. An empty name clears both, so a hidden badge does not
// keep its earlier picture.
void showImage(QLabel* label, const QString& name, const QSize& size) {
    label->setProperty("imageName", name);
    label->setPixmap(name.isEmpty() ? QPixmap() : KXImages::pixmap(name, size));
}

void showImage(KXBaseButton* button, const QString& name, const QSize& size) {
    button->setProperty("imageName", name);
    button->setImage(name.isEmpty() ? QPixmap() : KXImages::pixmap(name, size));
}

QLabel* makeLabel(QWidget* parent, const char* name, qreal points, const QColor& colour, bool bold = false) {
    auto* label = new KXLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(bold ? boldSystemFontOfSize(points) : systemFontOfSize(points));
    setTextColor(label, colour);
    return label;
}

// One object name per grid slot, in slot order. The names stay with the slot while its title and
// action change with the account type, so they do not tell what a button currently does. setUPUI
// indexes this list from 0 to 5, so it needs six entries.
const QStringList kGridNames{
    QStringLiteral("authorizationAndDesignBtn"), QStringLiteral("orderAndAuthorizationBtn"),
    QStringLiteral("invoiceAndManageBtn"),       QStringLiteral("manageAndOrderBtn"),
    QStringLiteral("libraryAndInvoiceBtn"),      QStringLiteral("focusAndMyLibraryBtn")};

constexpr int kSide = 16;
// Room for the two grid rows placed by relayout(): 6 above, then 2 * 70, makes 146 and leaves 4
// below.
constexpr int kGridHeight = 150;

}  // namespace

// ------------------------------------------------------------------ rules

QString KXPersonalCenterMyView::transfromNumStr(const QVariant& value) {
    // Below 10000 the original text is returned, not the parsed number, so text that is no number
    // passes through unchanged. From 10000 on the value is shown in units of ten thousand with one
    // decimal: 12345 gives "1.2W", and 99999 rounds up to "10.0W".
    const qint64 number = Json::toInt(value, 0);
    if (number < 10000) return value.toString();
    return QString::asprintf("%.1fW", double(float(number) / 10000.0f));
}

// For these types the secondary type decides which membership the page offers. lookFor() and both
// card clicks rely on this same test, so a new company type belongs here rather than in one of
// them.
bool KXPersonalCenterMyView::isCompanyAccount(quint32 userType) {
    return userType == 16 || userType == 32 || userType == 64;
}

// Maps the account to what the page shows without touching a widget; applyLook() does the drawing.
// Fields that a branch leaves alone keep Look's own defaults, which is also the whole result for a
// type no branch knows. Example: type 16 with secondary 128 and a manage address gives the
// companyMainType badge, a company mark, a team mark, and the RenewTeam and Seats cards.
KXPersonalCenterMyView::Look KXPersonalCenterMyView::lookFor(quint32 userType, quint32 secondary,
                                                             bool hasManageUrl) {
    Look look;
    const QString team = QStringLiteral("teamMemberSignType"), teamTip = QStringLiteral("团队会员");
    const QString personal = QStringLiteral("personalMemberSighType"),
                  personalTip = QStringLiteral("个人会员");
    const QString notOpen = QStringLiteral("member_notOpen"), notOpenTip = QStringLiteral("开通会员");
    if (userType == 2) {
        look.ring = false;
        look.sign1 = notOpen;
        look.sign1Tip = notOpenTip;
    } else if (isCompanyAccount(userType)) {
        look.kindBadge =
            hasManageUrl ? QStringLiteral("companyMainType") : QStringLiteral("companyMemberType");
        look.sign1 = QStringLiteral("companySighType");
        look.sign1Tip =
            userType == 16 ? QStringLiteral("企业级账号") : QStringLiteral("晴岚模式广告公司专属账号");
        // A company account carries two marks: the first tells the company kind, the second the
        // membership held beside it. The cards follow the second, in the same pairs that the plain
        // types 4, 8 and 128 get below.
        if (secondary == 4 || secondary == 8) {
            look.sign2 = personal;
            look.sign2Tip = personalTip;
            look.left = Card::RenewPersonal;
            look.right = Card::UpgradeTeam;
        } else if (secondary == 128) {
            look.sign2 = team;
            look.sign2Tip = teamTip;
            look.left = Card::RenewTeam;
            look.right = Card::Seats;
        } else if (secondary == 256) {
            // Secondary 256 gets the panel in place of the two cards, so left and right are not
            // set: applyLook() does not read them when a panel is chosen.
            look.sign2 = team;
            look.sign2Tip = teamTip;
            look.panel = Panel::Company;
        } else {
            look.sign2 = notOpen;
            look.sign2Tip = notOpenTip;
        }
    } else if (userType == 4 || userType == 8) {
        look.sign1 = personal;
        look.sign1Tip = personalTip;
        look.left = Card::RenewPersonal;
        look.right = Card::UpgradeTeam;
    } else if (userType == 128) {
        look.kindBadge = QStringLiteral("teamMainType");
        look.sign1 = team;
        look.sign1Tip = teamTip;
        look.left = Card::RenewTeam;
        look.right = Card::Seats;
    } else if (userType == 256) {
        look.kindBadge = QStringLiteral("teamMemberType");
        look.sign1 = team;
        look.sign1Tip = teamTip;
        look.panel = Panel::Member;
    }
    return look;
}

// The number in each result is the length of the first line, without its line break. It must match
// the caption: "续费团队版会员" has 7 characters and "升级团队人数" has 6, and
// getMemberIndateAttributedString() cuts at exactly that place. Zero means that the text is shown
// plain, in a single size.
KXPersonalCenterMyView::CardText KXPersonalCenterMyView::cardText(Card card, const QString& expire,
                                                                  const QString& memberNum) {
    const QColor a(120, 57, 0), b(255, 202, 147);
    switch (card) {
        case Card::OpenPersonal:
            return {QStringLiteral("commonPersonalVipBg"), QStringLiteral("开通个人版会员\n享字体商用授权"),
                    0, a};
        case Card::OpenTeam:
            return {QStringLiteral("commonTeamVipBg"), QStringLiteral("开通团队版会员\n企业商用无顾虑"), 0,
                    b};
        case Card::RenewPersonal:
            return {QStringLiteral("commonPersonalVipBg"),
                    QStringLiteral("续费个人版会员\n%1到期").arg(expire), 7, a};
        case Card::UpgradeTeam:
            return {QStringLiteral("upgradeTeamMemberBg"), QStringLiteral("升级团队版会员\n多账号共享字体"),
                    0, b};
        case Card::RenewTeam:
            return {QStringLiteral("commonTeamVipBg"), QStringLiteral("续费团队版会员\n%1到期").arg(expire),
                    7, b};
        case Card::Seats:
            return {QStringLiteral("upgradeTeamMemberNumBg"),
                    QStringLiteral("升级团队人数\n已购人数%1人").arg(memberNum), 6, QColor(132, 70, 0)};
    }
    return {};
}

// The order is the contract between three places: applyGrid() fills button i from entry i,
// gridButtonClicked() runs the action of entry i, and relayout() looks for the orders entry by its
// title. Both lists have six entries to match the six buttons.
QList<KXPersonalCenterMyView::GridItem> KXPersonalCenterMyView::gridItems(quint32 userType,
                                                                          quint32 secondary) {
    using A = GridAction;
    // Either type is enough to choose the advertising list, so an account whose secondary type is
    // 32 or 64 gets it too.
    const bool advertising = userType == 32 || userType == 64 || secondary == 32 || secondary == 64;
    if (advertising) {
        const bool teamOwner = secondary == 128;
        return {
            {QStringLiteral("报备设计案"), QStringLiteral("DesignImage"), A::OpenAuthorisationPage},
            {QStringLiteral("获取授权书"), QStringLiteral("authorization"), A::ObtainAuthorization},
            {QStringLiteral("团队管理"),
             teamOwner ? QStringLiteral("teamManage") : QStringLiteral("teamManageNo"), A::TeamManagement},
            {QStringLiteral("我的订单"), QStringLiteral("myOrder"), A::MyOrder},
            {QStringLiteral("开具发票"), QStringLiteral("Invoice"), A::Invoice},
            {QStringLiteral("我的字库"), QStringLiteral("MyLibrary"), A::MyFonts}};
    }
    // Ownership changes only the picture of the team entry. The action stays the same, and
    // teamManagement() checks the types again when the button is clicked.
    const bool teamOwner = userType == 128 || secondary == 128;
    return {{QStringLiteral("获取授权书"), QStringLiteral("authorization"), A::ObtainAuthorization},
            {QStringLiteral("我的订单"), QStringLiteral("myOrder"), A::MyOrder},
            {QStringLiteral("开具发票"), QStringLiteral("Invoice"), A::Invoice},
            {QStringLiteral("团队管理"),
             teamOwner ? QStringLiteral("teamManage") : QStringLiteral("teamManageNo"), A::TeamManagement},
            {QStringLiteral("我的字库"), QStringLiteral("MyLibrary"), A::MyFonts},
            {QStringLiteral("关注合集"), QStringLiteral("focus"), A::MyFocus}};
}

// Rounds up so that a fraction of a pixel does not cause the name to be cut. Up to 146 the name
// gets its full width; beyond that the width falls back to 130 and the caller elides the text. So
// 140.3 gives 141, while 146.2 rounds to 147 and gives 130.
int KXPersonalCenterMyView::nickNameWidthFor(qreal textWidth) {
    const int width = int(std::ceil(textWidth));
    return width > 146 ? 130 : width;
}

// The same rounding up, with a plain cap: 180.4 gives 181, and 300 gives 250, where the caller
// shortens the text and keeps the full line in the tooltip.
int KXPersonalCenterMyView::companyNameWidthFor(qreal textWidth) {
    return std::min(int(std::ceil(textWidth)), 250);
}

// Puts the first firstLen characters at 12 pixels and the rest at 10. The character at firstLen is
// skipped, since it is the line break that <br> replaces: for "升级团队人数\n已购人数5人" and 6, left(6) is
// the caption and mid(7) starts behind the break. The parts are escaped before they enter the
// markup, so a stored value with < or & is shown as text.
QString KXPersonalCenterMyView::getMemberIndateAttributedString(const QString& text, int firstLen) {
    QString html;
    if (firstLen < text.size()) {
        // Pixel sizes, as every system font of the program (points would draw them a third larger).
        html = QStringLiteral(
                   "<span style=\"font-size:12px;\">%1</span><br><span style=\"font-size:10px;\">%2</span>")
                   .arg(text.left(firstLen).toHtmlEscaped(), text.mid(firstLen + 1).toHtmlEscaped());
    } else {
        // No second line to split off: the whole text is shown in the label's own size. Using
        // mid() here would only add an empty line.
        html = text.toHtmlEscaped();
    }
    return QStringLiteral("<div style=\"line-height:120%;\">%1</div>").arg(html);
}

// Tells whether the trial banner may show; every test has to pass. This is not a plain query: a
// yes also sets the receive flag on the shared user, while a no leaves that flag as it was.
bool KXPersonalCenterMyView::isShowReciveMemberView() {
    const QVariantMap trial = user().userTrialActivityInfo();
    if (trial.isEmpty()) return false;
    const quint32 type = user().userType();
    // Company accounts 16, 32 and 64 are not in this list, so they do not get the banner.
    // applyTrialBanner() relies on that when it uses one fixed position for it.
    if (type != 1 && type != 2 && type != 4 && type != 8 && type != 128 && type != 256) return false;
    if (!user().islogin()) return false;
    const qint64 trialType = defaults().integer(KXDefaultsKey::trial_type);
    if (trialType == 3 || trialType == 4 || trialType == 5 || trialType == 9) return false;
    const int day =
        Json::toInt(trial.value(QStringLiteral("new_user")).toMap().value(QStringLiteral("day")), 0);
    // A missing new_user entry or a missing day also reads as 0, so incomplete trial data hides
    // the offer.
    if (day == 0) return false;
    user().setIsShowReceiveMember(true);
    return true;
}

QString KXPersonalCenterMyView::imageNameOf(const QWidget* view) {
    return view ? view->property("imageName").toString() : QString();
}

// The page's browser links go through this check, because the addresses come from server records
// and stored defaults. It returns true only when the address was accepted, a hook is installed and
// the hook reports success.
bool KXPersonalCenterMyView::openInBrowser(const QString& address) {
    const QUrl url(address);
    if (!Workspace::isOpenableURL(url)) {
        // An empty address is not logged, as it just means that the account has no such link, but
        // it is still reported as refused below.
        if (!address.isEmpty()) KXLogWarn(QStringLiteral("personal centre link refused: not http or https"));
        Workspace::reportRefused(address);
        return false;
    }
    auto& hooks = KXHomeWindowHooks::shared();
    // The hook is tested before the call, since calling an empty function object would throw.
    return hooks.openURL && hooks.openURL(url);
}

// ------------------------------------------------------------------ building

KXPersonalCenterMyView::KXPersonalCenterMyView(QWidget* parent) : KXBaseView(parent) {
    setObjectName(QStringLiteral("KXPersonalCenterMyView"));
    resize(KXHomeViewController::kWidth, KXHomeViewController::kHeight);
    setUPUI();
    registerObservers();
    setUPData();
}

// The observer callbacks capture this page's address, so one left behind in the notification
// centre would be called on a destroyed object.
KXPersonalCenterMyView::~KXPersonalCenterMyView() {
    KXNotificationCenter::defaultCenter().removeObserver(this);
}

// Created on first use and then kept, so the page's requests share one service object. It is
// constructed with the page and destroyed with it.
KXHTTPBUSINESS& KXPersonalCenterMyView::business() {
    if (!m_business) m_business = std::make_unique<KXHTTPBUSINESS>(this);
    return *m_business;
}

void KXPersonalCenterMyView::setUPUI() {
    setLayerBackgroundColor(QColor(246, 246, 250));

    m_topBgImgView = new KXLabel(this);
    m_topBgImgView->setObjectName(QStringLiteral("topBgImgView"));
    m_topBgImgView->setScaledContents(true);

    m_backHomeBtn = new KXBaseButton(this);
    m_backHomeBtn->setObjectName(QStringLiteral("backHomeBtn"));
    m_backHomeBtn->setAccessibleName(QStringLiteral("返回"));
    showImage(m_backHomeBtn, QStringLiteral("FamilyFontBackButton"), {24, 24});
    m_backHomeBtn->setDelegate(this);
    connect(m_backHomeBtn, &QAbstractButton::clicked, this, [this] { closeBtnClick(); });

    m_titleLabel = makeLabel(this, "titleLabel", 16, QColor(63, 62, 60), true);
    m_titleLabel->setText(QStringLiteral("个人中心"));
    m_titleLabel->setAlignment(Qt::AlignCenter);

    // The ring is created before the avatar, and the type badge after it. Later siblings are drawn
    // on top, so the badge overlaps the avatar's lower right corner.
    m_avatarBgCircleImg = new KXLabel(this);
    m_avatarBgCircleImg->setObjectName(QStringLiteral("avatarBgCircleImg"));
    m_avatarBgCircleImg->setStyleSheet(QStringLiteral(
        "border: 2px solid rgb(255, 206, 150); border-radius: 33px; background: transparent;"));
    // Round inside the ring: the corner radius is half the avatar's height.
    auto* avatar = new KXRoundedImageView(this);
    avatar->setCornerRadius(kAvatarSide / 2.0);
    m_avatarImg = avatar;
    m_avatarImg->setObjectName(QStringLiteral("avatarImg"));
    showImage(m_avatarImg, QStringLiteral("avatarLight"), {kAvatarSide, kAvatarSide});
    m_avatarTypeImg = new KXLabel(this);
    m_avatarTypeImg->setObjectName(QStringLiteral("avatarTypeImg"));
    m_avatarTypeImg->setScaledContents(true);

    m_nickName = makeLabel(this, "nickName", 18, QColor(51, 51, 51));
    m_signTypeButton = new KXBaseButton(this);
    m_signTypeButton->setObjectName(QStringLiteral("signTypeButton"));
    connect(m_signTypeButton, &QAbstractButton::clicked, this, [this] { signTypeButtonClick(); });
    m_signTypeButton2 = new KXBaseButton(this);
    m_signTypeButton2->setObjectName(QStringLiteral("signTypeButton2"));
    connect(m_signTypeButton2, &QAbstractButton::clicked, this, [this] { signTypeButtonClick2(); });
    m_editBtn = new KXBaseButton(this);
    m_editBtn->setObjectName(QStringLiteral("editBtn"));
    showImage(m_editBtn, QStringLiteral("commonEditNormal"), {22, 22});
    // Only buttons that get a delegate report hover to the page. The hover functions at the end of
    // the file handle exactly these: edit, back, manage, quit and renew.
    m_editBtn->setDelegate(this);
    connect(m_editBtn, &QAbstractButton::clicked, this, [this] { editBtnClick(); });

    m_priseTitleLabel = makeLabel(this, "priseTitleLabel", 12, QColor(139, 138, 136));
    m_priseTitleLabel->setText(QStringLiteral("获赞"));
    m_praiseNum = makeLabel(this, "praiseNum", 14, QColor(68, 68, 68), true);
    m_praiseNum->setText(QStringLiteral("0"));
    m_collectitleLabel = makeLabel(this, "collectitleLabel", 12, QColor(139, 138, 136));
    m_collectitleLabel->setText(QStringLiteral("被收藏"));
    m_collectedNum = makeLabel(this, "collectedNum", 14, QColor(68, 68, 68), true);
    m_collectedNum->setText(QStringLiteral("0"));

    m_companyNameLabel = makeLabel(this, "companyNameLabel", 12, QColor(210, 210, 210));
    m_companyNameLabel->hide();
    m_companyManarBtn = new KXOutlineButton(this);
    m_companyManarBtn->setObjectName(QStringLiteral("companyManarBtn"));
    m_companyManarBtn->setTitle(QStringLiteral("管理"));
    m_companyManarBtn->setTitleColor(QColor(210, 210, 210), 11);
    m_companyManarBtn->hide();
    connect(m_companyManarBtn, &QAbstractButton::clicked, this, [this] { companyBtnClick(); });

    // Builds one membership card and hands its image and title back through the two pointers, so
    // that applyCard() can refill them later. The button is created last and covers the whole
    // card; being on top, it takes the click wherever the card is hit.
    auto makeCard = [this](const char* name, QLabel** image, QLabel** title, std::function<void()> click) {
        auto* card = new KXBaseView(this);
        card->setObjectName(QString::fromLatin1(name));
        card->setLayerCornerRadius(8);
        *image = new KXLabel(card);
        (*image)->setScaledContents(true);
        *title = new KXLabel(card);
        (*title)->setObjectName(QStringLiteral("vipTitle"));
        (*title)->setFont(boldSystemFontOfSize(13));
        (*title)->setTextFormat(Qt::PlainText);
        auto* button = new KXBaseButton(card);
        button->setObjectName(QStringLiteral("cardButton"));
        connect(button, &QAbstractButton::clicked, this, std::move(click));
        Layout::pinEdges(*image);
        Layout::anchor(*title).left(14).right(10).top(12).bottom(10);
        Layout::pinEdges(button);
        return card;
    };
    m_leftVipView =
        makeCard("leftVipView", &m_leftVipImageView, &m_leftVipTitle, [this] { leftVipButtonClick(); });
    m_rightVipView =
        makeCard("rightVipView", &m_rightVipImageView, &m_rightVipTitle, [this] { rightVipButtonClick(); });

    // This panel shares its position with the two cards. applyLook() shows either the panel or the
    // cards, so it starts hidden.
    m_teamMemberView = new KXBaseView(this);
    m_teamMemberView->setObjectName(QStringLiteral("teamMemberView"));
    m_teamMemberView->setLayerBackgroundColor(QColor(255, 240, 222));
    m_teamMemberView->setLayerCornerRadius(8);
    m_companyNameTitleLabel =
        makeLabel(m_teamMemberView, "companyNameTitleLabel", 13, QColor(106, 55, 35), true);
    m_memberDateLabel = makeLabel(m_teamMemberView, "memberDateLabel", 11, QColor(132, 70, 0));
    m_memberDateLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_quitMemberBtn = new KXOutlineButton(m_teamMemberView);
    m_quitMemberBtn->setObjectName(QStringLiteral("quitMemberBtn"));
    m_quitMemberBtn->setTitle(QStringLiteral("退出团队"));
    m_quitMemberBtn->setTitleColor(QColor(152, 137, 122), 11);
    m_quitMemberBtn->setLayerCornerRadius(11);
    m_quitMemberBtn->setBorder(QColor(152, 137, 122), 1);
    m_quitMemberBtn->setDelegate(this);
    connect(m_quitMemberBtn, &QAbstractButton::clicked, this, [this] { quitMemberBtnClick(); });
    m_goRenewBtn = new KXBaseButton(m_teamMemberView);
    m_goRenewBtn->setObjectName(QStringLiteral("goRenewBtn"));
    m_goRenewBtn->setTitle(QStringLiteral("续费团队"));
    m_goRenewBtn->setTitleColor(QColor(106, 55, 35), 11);
    m_goRenewBtn->setLayerCornerRadius(10);
    m_goRenewBtn->setNormalBgColor(QColor(255, 205, 150));
    m_goRenewBtn->setDelegate(this);
    connect(m_goRenewBtn, &QAbstractButton::clicked, this, [this] { goRenewBtnClick(); });
    Layout::anchor(m_goRenewBtn).right(14).top(10).size(72, 22);
    Layout::anchor(m_quitMemberBtn).right(14).top(40).size(72, 22);
    m_teamMemberView->hide();

    m_receiveMemberBgview = new KXBaseView(this);
    m_receiveMemberBgview->setObjectName(QStringLiteral("receiveMemberBgview"));
    m_receiveMemberBgview->setLayerCornerRadius(8);
    m_receiveMemberImageView = new KXLabel(m_receiveMemberBgview);
    m_receiveMemberImageView->setObjectName(QStringLiteral("receiveMemberImageView"));
    m_receiveMemberImageView->setScaledContents(true);
    Layout::pinEdges(m_receiveMemberImageView);
    auto* bannerButton = new KXBaseButton(m_receiveMemberBgview);
    Layout::pinEdges(bannerButton);
    connect(bannerButton, &QAbstractButton::clicked, this, [this] { reciveMemberButtonClick(); });
    m_receiveMemberBgview->hide();

    m_firstBgview = new KXBaseView(this);
    m_firstBgview->setObjectName(QStringLiteral("firstBgview"));
    m_firstBgview->setLayerBackgroundColor(Qt::white);
    m_firstBgview->setLayerCornerRadius(8);
    // The six buttons are made once and only relabelled afterwards. Each click passes its slot
    // number, captured by value; the action is looked up at click time, so it follows a change of
    // account without reconnecting.
    for (int i = 0; i < 6; ++i) {
        auto* button = new KXBaseButton(m_firstBgview);
        button->setObjectName(kGridNames.at(i));
        auto* icon = new KXLabel(button);
        // Icon and title lie on top of the button. Without this attribute they would be the
        // widgets under the mouse and could keep hover and clicks from the button.
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        icon->setScaledContents(true);
        auto* title = makeLabel(button, "gridTitle", 12, QColor(68, 68, 68));
        title->setAlignment(Qt::AlignCenter);
        title->setAttribute(Qt::WA_TransparentForMouseEvents);
        Layout::anchor(icon).top(12).size(28, 28).centerX();
        Layout::anchor(title).top(46).left(0).right(0).height(16);
        connect(button, &QAbstractButton::clicked, this, [this, i] { gridButtonClicked(i); });
        m_gridButtons << button;
        m_gridIcons << icon;
        m_gridTitles << title;
    }
    // A child of the grid panel rather than of the orders button, because the orders entry moves
    // between slots. relayout() places it in the panel's coordinates.
    m_orderNumLabel = makeLabel(m_firstBgview, "orderNumLabel", 9, Qt::white);
    m_orderNumLabel->setAlignment(Qt::AlignCenter);
    m_orderNumLabel->hide();

    m_secBgview = new KXPersonalServiceList(this, 15, this);
    m_secBgview->setObjectName(QStringLiteral("secBgview"));
    m_secBgview->setLayerCornerRadius(8);
    // The list reports its height when it has been rebuilt. Logout and version line are stacked
    // below it, so they have to move at once.
    connect(m_secBgview, &KXPersonalServiceList::rebuilt, this, [this](int height) {
        m_secBgviewHeight = height;
        relayout();
    });

    m_logoutBtn = new KXBaseButton(this);
    m_logoutBtn->setObjectName(QStringLiteral("logoutBtn"));
    m_logoutBtn->setTitle(QStringLiteral("退出登录"));
    m_logoutBtn->setTitleColor(QColor(102, 102, 102), 14);
    m_logoutBtn->setNormalBgColor(Qt::white);
    m_logoutBtn->setLayerCornerRadius(6);
    connect(m_logoutBtn, &QAbstractButton::clicked, this, [this] { logOutBtnClick(); });

    m_versionLabel = makeLabel(this, "versionLabel", 11, QColor(170, 170, 170));
    m_versionLabel->setAlignment(Qt::AlignCenter);
    m_versionLabel->setText(QStringLiteral("版本V%1").arg(defaults().string(KXDefaultsKey::appVersion)));

    // Gives the page a complete plain state before any record is there. The manage address is
    // passed as absent here; setUPDataWithDic() repeats these steps with the stored one.
    // relayout() closes the sequence because applyHeader() changes the tops it reads.
    applyHeader(false);
    applyLook(lookFor(usertype(), subUsetype(), false));
    applyGrid();
    checkBusinessView();
    relayout();
}

// Page width less both margins, the left inset and the button column. A page 400 wide gives 400 -
// 32 - 14 - 94 = 260.
int KXPersonalCenterMyView::panelTextWidth() const {
    // The team panel's texts end 8 before its buttons (72 wide, 14 from the panel's right edge).
    return width() - 2 * kSide - 14 - (72 + 14 + 8);
}

// Measures with the font the date label has at this moment, so callers set the font first. The
// caption brings its own trailing spaces as the gap to the date; they are trimmed when the date
// moves to the next line.
QString KXPersonalCenterMyView::panelDateText(const QString& caption, const QString& expire) const {
    const QString line = caption + expire + QStringLiteral("到期");
    if (QFontMetrics(m_memberDateLabel->font()).horizontalAdvance(line) <= panelTextWidth()) return line;
    // Too narrow for one line: the date goes whole on the next.
    return caption.trimmed() + u'\n' + expire + QStringLiteral("到期");
}

// Places everything from the current width and the stored numbers, and works out none of them
// itself. It can be repeated at will, but whoever changes a top, a width or the list height has to
// call it afterwards. It uses the child pointers unchecked, so setUPUI() must have created them.
void KXPersonalCenterMyView::relayout() {
    const int w = width();
    m_topBgImgView->setGeometry(0, 0, w, m_topBgImgViewHeight);
    m_backHomeBtn->setGeometry(14, 14, 24, 24);
    m_titleLabel->setGeometry(60, 14, w - 120, 24);
    m_avatarBgCircleImg->setGeometry(17, 49, 66, 66);
    m_avatarImg->setGeometry(20, 52, kAvatarSide, kAvatarSide);
    m_avatarTypeImg->setGeometry(64, 96, 18, 18);
    m_nickName->setGeometry(94, 54, m_nickNameWidth, 26);
    int x = 94 + m_nickNameWidth + 6;
    m_signTypeButton->setGeometry(x, 57, 20, 20);
    // The second mark moves up when the first is hidden. With a name 100 wide the first is at 200
    // and the second at 224, or at 200 without the first. isHidden() is used because isVisible()
    // would also be false while the page itself is not on screen.
    if (!m_signTypeButton->isHidden()) x += 24;
    m_signTypeButton2->setGeometry(x, 57, 20, 20);
    m_editBtn->setGeometry(w - 40, 58, 22, 22);
    m_praiseNum->setGeometry(94, 84, 50, 18);
    m_priseTitleLabel->setGeometry(94, 102, 50, 14);
    m_collectedNum->setGeometry(156, 84, 60, 18);
    m_collectitleLabel->setGeometry(156, 102, 60, 14);
    m_companyNameLabel->setGeometry(20, 126, m_companyNameLabelWidth, 18);
    m_companyManarBtn->setGeometry(20 + m_companyNameLabelWidth + 8, 125, 52, 20);

    // Two equal cards with a gap of 10 between the margins: at width 400 each is 179 wide, the
    // left one starts at 16 and the right one at 205, ending at 384.
    const int cardWidth = (w - 2 * kSide - 10) / 2;
    m_leftVipView->setGeometry(kSide, m_leftVipViewTop, cardWidth, 72);
    m_rightVipView->setGeometry(kSide + cardWidth + 10, m_leftVipViewTop, cardWidth, 72);
    m_teamMemberView->setGeometry(kSide, m_leftVipViewTop, w - 2 * kSide, 72);
    m_companyNameTitleLabel->setGeometry(14, 12, panelTextWidth(), 18);
    // Down to the panel's bottom margin, room for the date on a line of its own.
    m_memberDateLabel->setGeometry(14, m_memberDateLabelTop, panelTextWidth(), 72 - 6 - m_memberDateLabelTop);
    // The banner sits above the grid: it starts 46 higher and is 38 tall, which leaves a gap of 8.
    // The grid's top therefore has to leave this room whenever the banner shows.
    m_receiveMemberBgview->setGeometry(kSide, m_firstBgviewTop - 46, w - 2 * kSide, 38);

    m_firstBgview->setGeometry(kSide, m_firstBgviewTop, w - 2 * kSide, kGridHeight);
    // Whole pixels only, so up to two are left over at the right edge. Slots run row by row: slot
    // 4 is column 1 of row 1 and starts at 6 + 70 = 76.
    const int cellWidth = (w - 2 * kSide) / 3;
    for (int i = 0; i < m_gridButtons.size(); ++i)
        m_gridButtons.at(i)->setGeometry((i % 3) * cellWidth, 6 + (i / 3) * 70, cellWidth, 70);
    // The badge sits on the corner of the orders button.
    int orders = 1;
    // The orders entry is slot 3 in the advertising list and slot 1 in the other, so it is found
    // by title. The search reads the labels as they are now, which means applyGrid() has to run
    // before this. Slot 1 is used when no title matches.
    for (int i = 0; i < m_gridTitles.size(); ++i)
        if (m_gridTitles.at(i)->text() == QStringLiteral("我的订单")) orders = i;
    const QRect ordersFrame = m_gridButtons.at(orders)->geometry();
    m_orderNumLabel->setGeometry(ordersFrame.center().x() + 8, ordersFrame.top() + 6, 24, 14);
    // The badge overlaps a sibling button, so it is raised to make sure it is drawn above it.
    m_orderNumLabel->raise();

    // From here down each position builds on the one above, so a taller list or a lower grid
    // pushes logout and version line along. A grid top of 222 puts the list at 222 + 150 + 12 =
    // 384.
    const int secTop = m_firstBgviewTop + kGridHeight + 12;
    m_secBgview->setGeometry(kSide, secTop, w - 2 * kSide, m_secBgviewHeight);
    const int logoutTop = secTop + m_secBgviewHeight + 16;
    m_logoutBtn->setGeometry(kSide, logoutTop, w - 2 * kSide, 40);
    m_versionLabel->setGeometry(kSide, logoutTop + 50, w - 2 * kSide, 16);
}

void KXPersonalCenterMyView::resizeEvent(QResizeEvent* event) {
    KXBaseView::resizeEvent(event);
    relayout();
}

void KXPersonalCenterMyView::registerObservers() {
    // Once per page; the destructor removes them.
    auto& center = KXNotificationCenter::defaultCenter();
    center.addObserver(QStringLiteral("homeOlduserBindPhone"), this,
                       [this](const KXNotification& n) { refreshMemberUIViewWithData(n.userInfo); });
    // Only the service list is rebuilt for this event; the notification's data is not used, and
    // header, cards and grid stay as they are.
    center.addObserver(QStringLiteral("BindPhoneAndDisagreeAgreementUpdateView"), this,
                       [this](const KXNotification&) { checkBusinessView(); });
}

// ------------------------------------------------------------------ data

quint32 KXPersonalCenterMyView::usertype() const {
    return user().userType();
}

quint32 KXPersonalCenterMyView::subUsetype() const {
    return user().secondary_vip_type();
}

void KXPersonalCenterMyView::refreshUnpaidOrders() {
    KXPersonalAccountActions::loadUnpaidBadge(business(), m_orderNumLabel);
}

// Starts the page's requests. The user record and the two counters are fetched separately and may
// answer in either order, so neither callback may count on the other having run.
void KXPersonalCenterMyView::setUPData() {
    refreshUnpaidOrders();
    if (!user().islogin()) {
        // Nothing to refresh with: show what is cached.
        refreshFailed();
        return;
    }
    KXScreenLoadingView::showWithBackBtnLoadingWithView(this);
    KXPersonalAccountActions::refreshWithToken(
        business(), [this](const QVariantMap& record) { setUPDataWithDic(record); },
        [] { KXScreenLoadingView::dissmissLoading(); });
    business().GetUserDataSuceess(
        [this](const QVariantMap& answer) {
            // A refused or failed answer leaves the counters with the numbers they show already,
            // so nothing is blanked out.
            if (myViewErrcode(answer) != 0) return;
            const QVariantMap data = dataOf(answer);
            m_collectedNum->setText(transfromNumStr(data.value(QStringLiteral("collection_num"))));
            m_praiseNum->setText(transfromNumStr(data.value(QStringLiteral("praise_num"))));
        },
        [](const KXHTTPError&) {});
}

// The fallback runs through setUPDataWithDic() just like a fresh record, so both give the same
// page. With no cached record the page keeps the look it has.
void KXPersonalCenterMyView::refreshFailed() {
    KXScreenLoadingView::dissmissLoading();
    // The cached user record is the payload itself.
    const QVariantMap cached = KXPersonalAccountActions::cachedUserRecord();
    if (!cached.isEmpty()) setUPDataWithDic(cached);
}

// A null pointer means that there is no new record, and nothing is changed.
void KXPersonalCenterMyView::refreshMemberNotice(const QVariantMap* record) {
    if (record) setUPDataWithDic(*record);
}

// Only a team owner has a seat count, by first or by secondary type, so other accounts send no
// request.
void KXPersonalCenterMyView::refreshMemberNumCount() {
    if (usertype() != 128 && subUsetype() != 128) return;
    business().getUsderExtendInfoSuceess(
        [this](const QVariantMap& answer) {
            if (myViewErrcode(answer) != 0) return;
            const QVariant num = dataOf(answer).value(QStringLiteral("member_num"));
            // Stored as well as shown: applyCard() reads this default for the seats card, so a
            // later redraw keeps the new number. Until the answer arrives the card shows the
            // number stored before.
            defaults().setValue(KXDefaultsKey::member_num, num);
            defaults().synchronize();
            const CardText seats = cardText(Card::Seats, QString(), num.toString());
            // The text set next is markup, and the title may still be in plain mode from an
            // earlier card.
            m_rightVipTitle->setTextFormat(Qt::RichText);
            m_rightVipTitle->setText(getMemberIndateAttributedString(seats.text, seats.firstLen));
        },
        [](const KXHTTPError&) {});
}

// The one path by which a record reaches the widgets. Name and types are read from the shared
// user, not from dic, so a caller with new data must update the user first, as
// updataMemerWithLoginWithPayed() does. An empty record only rebuilds the list and repeats the
// layout, leaving header and cards alone.
void KXPersonalCenterMyView::setUPDataWithDic(const QVariantMap& dic) {
    refreshMemberNumCount();
    auto& shared = KXGlobalDataBase::sharedKXGlobalDataBase();
    shared.setCurrentModule(QStringLiteral("添加/取消收藏错误"));
    shared.setError_tag(QStringLiteral("收藏操作"));
    // Stored before the apply calls, because applyLook() and applyCard() take the expiry date from
    // m_dic rather than from the argument.
    m_dic = dic;
    if (!dic.isEmpty()) {
        // KXSelectMemberAlertViewgGotTempMemberClick() reads this default later to decide whether
        // the phone has to be bound first.
        defaults().setValue(KXDefaultsKey::telephone, dic.value(QStringLiteral("telephone")));
        defaults().synchronize();
    }
    checkBusinessView();
    if (dic.isEmpty()) {
        relayout();
        return;
    }

    const QString name = user().userName();
    // The same 18 size the label uses. Measuring with another font would give a width at which the
    // name is cut or leaves a gap. The tooltip keeps the full name when it is shortened.
    const QFontMetrics metrics(systemFontOfSize(18));
    m_nickNameWidth = nickNameWidthFor(metrics.horizontalAdvance(name));
    m_nickName->setText(metrics.elidedText(name, Qt::ElideRight, m_nickNameWidth));
    m_nickName->setToolTip(name);

    const QVariant head = dic.value(QStringLiteral("head"));
    // Without a head entry the picture on show and the stored address both stay.
    if (!head.isNull() && head.isValid()) {
        defaults().setValue(KXDefaultsKey::head, head);
        m_avatarImg->setProperty("imageName", QStringLiteral("avatarLight"));
        KXShownPicture::load(m_avatarImg, QUrl(head.toString()), QSize(kAvatarSide, kAvatarSide),
                             KXShownPicture::Shape::Fill,
                             KXImages::pixmap(QStringLiteral("avatarLight"), {60, 60}));
    }
    m_editBtn->setDelegate(this);

    const bool company = isCompanyAccount(usertype());
    // The four apply calls may come in this order, but relayout() has to be last: applyHeader()
    // moves the cards, applyGrid() moves the orders entry and applyTrialBanner() moves the grid.
    applyHeader(company);
    applyLook(lookFor(usertype(), subUsetype(), !defaults().string(KXDefaultsKey::vip_manage_url).isEmpty()));
    applyGrid();
    applyTrialBanner();
    relayout();
}

// Both branches set the same properties, so an account that changes kind while the page is open
// leaves no colour or picture of the other kind behind. Anything added to one branch needs its
// counterpart in the other.
void KXPersonalCenterMyView::applyHeader(bool company) {
    if (company) {
        setTextColor(m_titleLabel, QColor(152, 152, 152));
        m_topBgImgViewHeight = 200;
        showImage(m_topBgImgView, QStringLiteral("commonCompanyTopBgImg"),
                  {KXHomeViewController::kWidth, 200});
        setTextColor(m_nickName, QColor(245, 245, 245));
        showImage(m_editBtn, QStringLiteral("companyEditNormal"), {22, 22});
        for (QLabel* caption : {m_priseTitleLabel, m_collectitleLabel})
            setTextColor(caption, QColor(153, 153, 153));
        for (QLabel* value : {m_praiseNum, m_collectedNum}) setTextColor(value, QColor(210, 210, 210));
        const QString line =
            QStringLiteral("所属企业：%1").arg(defaults().string(KXDefaultsKey::vip_company));
        const QFontMetrics metrics(systemFontOfSize(12));
        // Width and shortened text come from the same metrics, and relayout() later puts the
        // manage button 8 pixels behind this width.
        m_companyNameLabelWidth = companyNameWidthFor(metrics.horizontalAdvance(line));
        m_companyNameLabel->setText(metrics.elidedText(line, Qt::ElideRight, m_companyNameLabelWidth));
        m_companyNameLabel->setToolTip(line);
        m_companyNameLabel->show();
        // The button is shown only when there is an address for it to open. lookFor() picks the
        // main or the member badge by the same default, so badge and button agree.
        const bool manage = !defaults().string(KXDefaultsKey::vip_manage_url).isEmpty();
        m_companyManarBtn->setVisible(manage);
        if (manage) {
            m_companyManarBtn->setLayerCornerRadius(10);
            m_companyManarBtn->setBorder(QColor(68, 68, 68), 1);
            m_companyManarBtn->setDelegate(this);
        }
        // The company line and the manage button end at 145, so the cards start lower here than
        // the 136 used without them.
        m_leftVipViewTop = 160;
    } else {
        setTextColor(m_titleLabel, QColor(63, 62, 60));
        m_topBgImgViewHeight = 190;
        showImage(m_topBgImgView, QStringLiteral("commonTopBgImg"), {KXHomeViewController::kWidth, 190});
        setTextColor(m_nickName, QColor(51, 51, 51));
        showImage(m_editBtn, QStringLiteral("commonEditNormal"), {22, 22});
        for (QLabel* caption : {m_priseTitleLabel, m_collectitleLabel})
            setTextColor(caption, QColor(139, 138, 136));
        for (QLabel* value : {m_praiseNum, m_collectedNum}) setTextColor(value, QColor(68, 68, 68));
        m_companyNameLabel->hide();
        m_companyManarBtn->hide();
        m_leftVipViewTop = 136;
    }
}

// An empty picture name means that the view is not wanted: it is hidden and its picture cleared.
// Contents of the cards are refreshed only when they are shown; after a panel look they are filled
// again on the way back.
void KXPersonalCenterMyView::applyLook(const Look& look) {
    m_avatarBgCircleImg->setVisible(look.ring);
    m_avatarTypeImg->setVisible(!look.kindBadge.isEmpty());
    showImage(m_avatarTypeImg, look.kindBadge, {18, 18});
    m_signTypeButton->setVisible(!look.sign1.isEmpty());
    showImage(m_signTypeButton, look.sign1, {20, 20});
    m_signTypeButton->setToolTip(look.sign1Tip);
    m_signTypeButton2->setVisible(!look.sign2.isEmpty());
    showImage(m_signTypeButton2, look.sign2, {20, 20});
    m_signTypeButton2->setToolTip(look.sign2Tip);

    const bool panel = look.panel != Panel::None;
    m_teamMemberView->setVisible(panel);
    m_leftVipView->setVisible(!panel);
    m_rightVipView->setVisible(!panel);
    if (panel) {
        const QString expire = m_dic.value(QStringLiteral("user_expire")).toString();
        if (look.panel == Panel::Company) {
            // Panel::Company is chosen only for company accounts, whose header already names the
            // company. The date line therefore stands alone and moves up to 18.
            m_companyNameTitleLabel->hide();
            m_memberDateLabelTop = 18;
            // The font has to be set before panelDateText() runs, since that function measures
            // with it. The same holds in the other branch.
            m_memberDateLabel->setFont(systemFontOfSize(12));
            m_memberDateLabel->setText(panelDateText(QStringLiteral("团队会员有效期  "), expire));
        } else {
            const QString company =
                QStringLiteral("团队所属企业    %1").arg(defaults().string(KXDefaultsKey::member_company));
            const QFontMetrics metrics(m_companyNameTitleLabel->font());
            m_companyNameTitleLabel->setText(metrics.elidedText(company, Qt::ElideRight, panelTextWidth()));
            m_companyNameTitleLabel->setToolTip(company);
            m_companyNameTitleLabel->show();
            // The company name above ends at 12 + 18 = 30. From 31 the date has 72 - 6 - 31 = 35
            // pixels, enough room for its second line.
            m_memberDateLabelTop = 31;
            m_memberDateLabel->setFont(systemFontOfSize(11));
            m_memberDateLabel->setText(panelDateText(QStringLiteral("团队会员有效期   "), expire));
        }
    } else {
        applyCard(m_leftVipTitle, m_leftVipImageView, look.left);
        applyCard(m_rightVipTitle, m_rightVipImageView, look.right);
    }
}

// Used for both sides, so that a card kind looks the same wherever it is placed. The text format
// is set in both branches because the label is reused: a plain text in rich mode would lose its
// line break, and markup in plain mode would show its tags.
void KXPersonalCenterMyView::applyCard(QLabel* title, QLabel* image, Card card) {
    const CardText text = cardText(card, m_dic.value(QStringLiteral("user_expire")).toString(),
                                   defaults().string(KXDefaultsKey::member_num));
    showImage(image, text.image, {170, 72});
    title->setProperty("cardKind", int(card));
    if (text.firstLen == 0) {
        title->setTextFormat(Qt::PlainText);
        title->setText(text.text);
    } else {
        title->setTextFormat(Qt::RichText);
        title->setText(getMemberIndateAttributedString(text.text, text.firstLen));
    }
    // The seats card is drawn in one colour, then its field takes another.
    setTextColor(title, card == Card::Seats ? QColor(106, 55, 35) : text.colour);
}

// Stops at the shorter of list and buttons, so a list of another length cannot run past the
// widgets. The picture name is recorded on the button too, since the picture itself belongs to the
// icon label.
void KXPersonalCenterMyView::applyGrid() {
    const QList<GridItem> items = gridItems(usertype(), subUsetype());
    for (int i = 0; i < items.size() && i < m_gridButtons.size(); ++i) {
        m_gridTitles.at(i)->setText(items.at(i).title);
        showImage(m_gridIcons.at(i), items.at(i).image, {28, 28});
        m_gridButtons.at(i)->setProperty("imageName", items.at(i).image);
    }
}

void KXPersonalCenterMyView::applyTrialBanner() {
    const QString url = user()
                            .userTrialActivityInfo()
                            .value(QStringLiteral("nav_memer_trial"))
                            .toMap()
                            .value(QStringLiteral("user_center_url"))
                            .toString();
    if (isShowReciveMemberView() && !url.isEmpty()) {
        // Makes room for the banner: the cards of a non-company page end at 136 + 72 = 208, the
        // banner runs from 264 - 46 = 218 to 256, and the grid follows at 264.
        m_firstBgviewTop = 264;
        m_receiveMemberBgview->show();
        KXShownPicture::load(m_receiveMemberImageView, QUrl(url), QSize(KXHomeViewController::kWidth, 38));
    } else {
        m_receiveMemberBgview->hide();
        // Without the banner the grid starts 14 below the cards: 160 + 72 + 14 = 246 for companies
        // and 136 + 72 + 14 = 222 for the others.
        m_firstBgviewTop = isCompanyAccount(usertype()) ? 246 : 222;
    }
}

QList<KXPersonalCenterManageCell*> KXPersonalCenterMyView::serviceRows() const {
    return m_secBgview->rows();
}

QWidget* KXPersonalCenterMyView::secBgview() const {
    return m_secBgview;
}

void KXPersonalCenterMyView::checkBusinessView() {
    m_secBgview->rebuild();
}

// ------------------------------------------------------------------ actions

void KXPersonalCenterMyView::layOverPage(QWidget* view) {
    KXHomeOverlay::layOver(this, view);
}

void KXPersonalCenterMyView::closeBtnClick() {
    KXHomeOverlay::removeFromSuperview(this);
}

void KXPersonalCenterMyView::logOutBtnClick() {
    KXPersonalAccountActions::confirmLogout(this);
}

void KXPersonalCenterMyView::editBtnClick() {
    openInBrowser(user().userinfo().value(QStringLiteral("myinfo_url")).toString());
}

void KXPersonalCenterMyView::pushCollectionClick() {
    openInBrowser(user().userinfo().value(QStringLiteral("my_collect")).toString());
}

void KXPersonalCenterMyView::obtainMemberAuthorizationView() {
    openInBrowser(user().userinfo().value(QStringLiteral("vqk_auth_manage")).toString());
}

void KXPersonalCenterMyView::companyBtnClick() {
    if (m_companyManarBtn->title() == QStringLiteral("立即续费")) return openMemberBtnClick();
    openInBrowser(defaults().string(KXDefaultsKey::vip_manage_url));
}

void KXPersonalCenterMyView::openPurchase(const QString& address) {
    KXMembershipOpeners::openPurchaseWindow(address);
}

void KXPersonalCenterMyView::openMemberBtnClick() {
    openPurchase(defaults().string(KXDefaultsKey::vqk_user_buy));
}

void KXPersonalCenterMyView::openTeamMember() {
    openPurchase(KXMembershipOpeners::teamPurchaseAddress(12));
}

void KXPersonalCenterMyView::renewTeamMember() {
    openPurchase(KXMembershipOpeners::teamPurchaseAddress(13));
}

void KXPersonalCenterMyView::updateTeamMemberNumber() {
    openPurchase(KXMembershipOpeners::teamPurchaseAddress(14));
}

// Has to agree with the card that lookFor() put on this side, so it picks the deciding type in the
// same way. Type 32 with secondary 128 shows RenewTeam and renews the team; with secondary 4 it
// shows RenewPersonal and opens the member purchase.
void KXPersonalCenterMyView::leftVipButtonClick() {
    const quint32 deciding = isCompanyAccount(usertype()) ? subUsetype() : usertype();
    if (deciding == 128)
        renewTeamMember();
    else
        openMemberBtnClick();
}

// The counterpart for the right card: 128 stands for the seats card and buys seats, and the
// remaining types go to the team purchase.
void KXPersonalCenterMyView::rightVipButtonClick() {
    const quint32 deciding = isCompanyAccount(usertype()) ? subUsetype() : usertype();
    if (deciding == 128)
        updateTeamMemberNumber();
    else
        openTeamMember();
}

void KXPersonalCenterMyView::goRenewBtnClick() {
    renewTeamMember();
}

void KXPersonalCenterMyView::teamManagement() {
    const quint32 type = usertype(), secondary = subUsetype();
    // Owner is tested before member, so an account with 128 in one type and 256 in the other can
    // manage its team.
    if (type == 128 || secondary == 128) {
        openInBrowser(KXMembershipOpeners::teamPurchaseAddress(10));
    } else if (type == 256 || secondary == 256) {
        layOverPage(new KXTeamMemberCannotManageAlert(QStringLiteral("您当前为团队成员"),
                                                      QStringLiteral("不支持管理会员团队"),
                                                      QStringLiteral("知道了")));
    } else {
        auto* offer = new KXOpenTeamAndPersonalMemberAlert(
            QStringLiteral("开通团队版会员服务"), QStringLiteral("多账号共享会员权益"),
            QStringLiteral("立即加入"), QStringLiteral("teamMemberAlertImage"));
        // The offer is a separate widget that calls back later, perhaps after the page has gone.
        // The guarded pointer becomes null in that case and the click does nothing. The bool
        // passed by the offer is not used.
        QPointer<KXPersonalCenterMyView> self(this);
        offer->returnBlock = [self](bool) {
            if (self) self->openTeamMember();
        };
        layOverPage(offer);
    }
}

void KXPersonalCenterMyView::obtainMemberAuthorizationUnusable() {
    auto* offer = new KXOpenTeamAndPersonalMemberAlert(
        QStringLiteral("开通会员服务"), QStringLiteral("立享会员字体商用授权"), QStringLiteral("立即加入"),
        QStringLiteral("personalMemberAlertImage"));
    QPointer<KXPersonalCenterMyView> self(this);
    offer->returnBlock = [self](bool) {
        if (self) self->openMemberBtnClick();
    };
    layOverPage(offer);
}

void KXPersonalCenterMyView::jumpToInvoiceView() {
    // Type 16 is sent to its orders instead of the invoice page, although the grid shows it the
    // same invoice button.
    if (usertype() == 16) return jumpMyOrder();
    openInBrowser(KXMembershipOpeners::teamPurchaseAddress(11));
}

void KXPersonalCenterMyView::jumpMyOrder() {
    KXPersonalAccountActions::openOrders(business(), m_orderNumLabel,
                                         m_dic.value(QStringLiteral("my_order")).toString());
}

void KXPersonalCenterMyView::gridButtonClicked(int index) {
    // The same list titles the buttons, so the click matches the title shown.
    const QList<GridItem> items = gridItems(usertype(), subUsetype());
    // The list is built again from the current types, so its length is checked here instead of
    // trusting the slot number captured when the button was made.
    if (index < 0 || index >= items.size()) return;
    switch (items.at(index).action) {
        case GridAction::OpenAuthorisationPage:
            openInBrowser(defaults().string(KXDefaultsKey::vqk_auth));
            break;
        case GridAction::ObtainAuthorization:
            obtainMemberAuthorizationView();
            break;
        case GridAction::MyOrder:
            jumpMyOrder();
            break;
        case GridAction::TeamManagement:
            teamManagement();
            break;
        case GridAction::Invoice:
            jumpToInvoiceView();
            break;
        case GridAction::MyFonts:
            // Fonts and followed collections are not opened by the page itself. It only posts the
            // notification, and whoever observes it does the navigation.
            KXNotificationCenter::defaultCenter().post(QStringLiteral("myPersonalViewToMyFonts"));
            break;
        case GridAction::MyFocus:
            KXNotificationCenter::defaultCenter().post(QStringLiteral("myfocuslViewToMyfocus"));
            break;
    }
}

void KXPersonalCenterMyView::showCard(quint32 type, const QString& info) {
    KXMembershipOpeners::showVipCard(this, type, info);
}

void KXPersonalCenterMyView::signTypeButtonClick() {
    // A card that is already on top is left alone, so repeated clicks do not pile up cards.
    if (qobject_cast<KXVipAlertView*>(KXMembershipOpeners::topmostChild(this))) return;
    const quint32 type = usertype();
    const QString vip = user().vipinfo().value(QStringLiteral("content")).toString();
    if (type == 2) return openMemberBtnClick();
    // Types that share a membership share a card: 8 is shown as 4, and 256 as 128 in the next
    // line.
    if (type == 4 || type == 8) return showCard(4, vip);
    if (type == 128 || type == 256) return showCard(128, vip);
    const QString enterprise = user().evipInfo().value(QStringLiteral("content")).toString();
    // Reached by the company types and by other types not named above. The enterprise text is
    // preferred, and the ordinary member text stands in when it is empty.
    showCard(16, enterprise.isEmpty() ? vip : enterprise);
}

void KXPersonalCenterMyView::signTypeButtonClick2() {
    const quint32 secondary = subUsetype();
    // A company account without a membership is taken straight to the purchase. This comes before
    // the check for an open card because no card is shown on this path.
    if (isCompanyAccount(usertype()) && secondary == 2) return openMemberBtnClick();
    if (qobject_cast<KXVipAlertView*>(KXMembershipOpeners::topmostChild(this))) return;
    const QString rule = user().secondVipinfo().value(QStringLiteral("content")).toString();
    if (secondary == 4 || secondary == 8) return showCard(4, rule);
    if (secondary == 128 || secondary == 256) return showCard(128, rule);
    // Any other secondary kind: the unfilled card.
    auto* card = new KXVipAlertView();
    layOverPage(card);
}

void KXPersonalCenterMyView::quitMemberBtnClick() {
    auto* dialog = new KXQuitTeamMemberAlertView(QStringLiteral("是否退出当前所属会员团队"),
                                                 QStringLiteral("退出后将不再享受团队会员权益"),
                                                 QStringLiteral("暂不退出"), QStringLiteral("立即退出"));
    dialog->setViewDelegate(this);
    // The block does nothing on purpose of the flow here: no request starts from it. The page is
    // set as the view delegate, and the quit request is sent by
    // kxQuitTeamMemberAlertViewSureBtnClick().
    dialog->isSureBlock = [](bool) {};
    layOverPage(dialog);
}

void KXPersonalCenterMyView::kxQuitTeamMemberAlertViewSureBtnClick() {
    business().groupMemberQuit(
        [this](const QVariantMap& answer) {
            // The toast goes on the page's parent when there is one, so it is not tied to the
            // page's own area; a page without a parent hosts it itself.
            QWidget* host = parentWidget() ? parentWidget() : this;
            if (myViewErrcode(answer) == 0) {
                KXToast::showKXToastTitle(QStringLiteral("退出成功"), 3, host);
                // The page does not edit its own record after quitting; it announces the change
                // and leaves the refresh to the observers. A refused quit and a network error end
                // in the same failure toast and post nothing.
                KXNotificationCenter::defaultCenter().post(QStringLiteral("BuyMemberToMemberPayed"));
            } else {
                KXToast::showKXToastTitle(QStringLiteral("退出失败"), 1, host);
            }
        },
        [this](const KXHTTPError&) {
            KXToast::showKXToastTitle(QStringLiteral("退出失败"), 1, parentWidget() ? parentWidget() : this);
        });
}

void KXPersonalCenterMyView::reciveMemberButtonClick() {
    const QString image = user()
                              .userTrialActivityInfo()
                              .value(QStringLiteral("old_user"))
                              .toMap()
                              .value(QStringLiteral("popup_url"))
                              .toString();
    QPointer<KXPersonalCenterMyView> self(this);
    // The block travels inside the info map as a QVariant, so its type must be one that QVariant
    // can carry. It holds only a guarded pointer, because the offer may still be open when the
    // page is gone.
    VoidBlock accept = [self] {
        if (self) self->KXSelectMemberAlertViewgGotTempMemberClick();
    };
    const QVariantMap info{{QStringLiteral("alertImg"), image},
                           {QStringLiteral("title"), QString("")},
                           {QStringLiteral("subTitle"), QString("")},
                           {QStringLiteral("accept"), QVariant::fromValue(accept)}};
    QWidget* offer = KXHomePageRegistry::createPage(
        KXHomePageIdentifier::trialOffer,
        {.owner = KXMembershipOpeners::homeController(), .parent = this, .info = info});
    // createPage may return null, in which case there is nothing to lay over the page and the
    // click ends here.
    if (offer) layOverPage(offer);
}

// The conditions are checked in order: signed in, phone bound, agreement accepted. The first check
// returns silently, the other two lay the matching page over this one and return, so the trial is
// requested only when all three hold.
void KXPersonalCenterMyView::KXSelectMemberAlertViewgGotTempMemberClick() {
    if (!user().islogin()) return;
    if (defaults().string(KXDefaultsKey::telephone).isEmpty()) return layOverPage(new KXBlindPhoneView());
    if (!user().is_agreement()) {
        auto* agreement = new KXMembershipAgreementView();
        agreement->setViewType(2);
        return layOverPage(agreement);
    }
    business().getOldUserTrialActivitySuceess(
        [this](const QVariantMap& answer) {
            // A refusal shows the server's message. Success fetches the user again, since the
            // trial changes the membership that the whole page is drawn from; a network error
            // leaves everything as it is.
            if (myViewErrcode(answer) != 0)
                return KXPersonalServiceList::showNoPass(this,
                                                         answer.value(QStringLiteral("message")).toString());
            updataMemerWithLoginWithPayed(true);
        },
        [](const KXHTTPError&) {});
}

void KXPersonalCenterMyView::blindPhoneViewClick() {
    m_secBgview->blindPhoneViewClick();
}

void KXPersonalCenterMyView::updataMemerWithLogin() {
    KXPersonalServiceList::updataMemerWithLogin();
}

// The parameter has no name and no effect, so true and false do the same.
void KXPersonalCenterMyView::updataMemerWithLoginWithPayed(bool) {
    // The account is noted before the request and compared in the answer. If someone signs out or
    // changes account meanwhile, the late answer is dropped instead of overwriting the new user's
    // data.
    const QString account = KXPersonalAccountActions::signedInAccount();
    business().LoginWithName(
        QString(""), QString(""),
        [this, account](const QVariantMap& answer) {
            if (KXPersonalAccountActions::signedInAccount() != account) return;
            if (myViewErrcode(answer) != 0) return;
            const QVariantMap payload = dataOf(answer);
            // The shared user is updated first, because setUPDataWithDic() reads name and types
            // from it. The notification follows last, so its observers find the user and this page
            // already up to date.
            user().setUpUserconfigWithInfo(payload);
            setUPDataWithDic(payload);
            KXHomeNotification::post(KXHomeNotification::newUserPayload(payload));
        },
        [](const KXHTTPError&) {});
}

// This and the next three only pass the call on. The service list holds the behaviour, so callers
// of the page and clicks in the list can share it.
void KXPersonalCenterMyView::toSettingVierwClick() {
    m_secBgview->toSettingVierwClick();
}

void KXPersonalCenterMyView::customerServiceViewClick() {
    m_secBgview->customerServiceViewClick();
}

void KXPersonalCenterMyView::commonProblemViewClick() {
    m_secBgview->commonProblemViewClick();
}

void KXPersonalCenterMyView::newUserGuidanceViewClick() {
    m_secBgview->newUserGuidanceViewClick();
}

// Changes one visual property per button, and kxbasebuttonMouseExited() puts it back. A button
// added here needs an entry there too, or it would keep its hover look.
void KXPersonalCenterMyView::kxbasebuttonMouseEntered(KXBaseButton* button) {
    if (button == m_editBtn) {
        showImage(m_editBtn,
                  isCompanyAccount(usertype()) ? QStringLiteral("companyEditNormalH")
                                               : QStringLiteral("commonEditNormalH"),
                  {22, 22});
    } else if (button == m_backHomeBtn) {
        showImage(m_backHomeBtn, QStringLiteral("FamilyFontBackButtonHover"), {24, 24});
    } else if (button == m_companyManarBtn) {
        m_companyManarBtn->setBorder(QColor(153, 153, 153), 1);
    } else if (button == m_quitMemberBtn) {
        m_quitMemberBtn->setBorder(QColor(193, 168, 144), 1);
    } else if (button == m_goRenewBtn) {
        m_goRenewBtn->setLayerBackgroundColor(QColor(255, 210, 159));
    }
}

// The values repeat those given when the buttons were set up, for example the border (152, 137,
// 122) of the quit button and the fill (255, 205, 150) of the renew button. If one changes there,
// it has to change here. The edit picture follows the user type, as it does in applyHeader().
void KXPersonalCenterMyView::kxbasebuttonMouseExited(KXBaseButton* button) {
    if (button == m_editBtn) {
        showImage(m_editBtn,
                  isCompanyAccount(usertype()) ? QStringLiteral("companyEditNormal")
                                               : QStringLiteral("commonEditNormal"),
                  {22, 22});
    } else if (button == m_backHomeBtn) {
        showImage(m_backHomeBtn, QStringLiteral("FamilyFontBackButton"), {24, 24});
    } else if (button == m_companyManarBtn) {
        m_companyManarBtn->setBorder(QColor(68, 68, 68), 1);
    } else if (button == m_quitMemberBtn) {
        m_quitMemberBtn->setBorder(QColor(152, 137, 122), 1);
    } else if (button == m_goRenewBtn) {
        m_goRenewBtn->setLayerBackgroundColor(QColor(255, 205, 150));
    }
}
