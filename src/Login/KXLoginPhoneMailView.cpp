/*
 * Lays out the account and password form, checks the input and sends the login request. The
 * constructor builds the widgets and wires their signals, then setUPUI fills in the remembered
 * account and setLoginType picks the head that fits the reason for signing in. A successful answer
 * is posted as a login message and the window is closed. The other ways in either lay a new view
 * on top (registration) or remove this view (WeChat, QQ). The remember and automatic sign-in boxes
 * are kept in step by their click handlers.
 */
#include "Login/KXLoginPhoneMailView.h"

#include "Login/KXLoginAgreementRow.h"
#include "Login/KXLoginLinks.h"
#include "Login/KXLoginQQView.h"
#include "Login/KXLoginRegisterView.h"
#include "Login/KXLoginViewController.h"
#include "Login/KXLoginWindowController.h"
#include "Login/KXRememberedAccount.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Json/Json.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "ServiceCore/NetCore/KXHomeNotification.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Hud/MLHudAlert.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

namespace {

const QString kSignInMembersTitle = QStringLiteral("立即登录并成为会员\n即可获得该字体商用授权");
const QString kSignInBecomeMemberTitle = QStringLiteral("立即登录并成为会员\n享会员商用授权");
const QString kSignInNormalTitle = QStringLiteral("立即登录\n享万款好字一键试用");
const QString kSignInFreeCommercialTitle = QStringLiteral("立即登录\n即可获得该字体免费商用授权");

QCheckBox* loginCheckBox(const QString& title, QWidget* parent) {
    auto* b = new QCheckBox(title, parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QCheckBox { color: rgb(102,102,102); font-size: 12px; }"));
    return b;
}

}  // namespace

KXLoginPhoneMailView::KXLoginPhoneMailView(int loginType, QWidget* parent) : QWidget(parent) {
    // The view is laid over another one, so it needs an opaque background of its own to cover what
    // lies beneath.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    const KXLoginStyle::FormHead head = KXLoginStyle::formHead(this);
    m_titleLabel = head.title;
    m_activityBgView = head.offerBox;
    m_membersTitleLabel = head.offerTitle;

    m_phoneNum = new QLineEdit(this);
    KXLoginStyle::styleField(m_phoneNum, QStringLiteral("请输入手机号/邮箱"));
    m_phoneNum->setAccessibleName(QStringLiteral("手机号/邮箱"));
    Layout::anchor(m_phoneNum).left(50).right(50).top(124).height(40);
    m_pwdTF = new QLineEdit(this);
    m_pwdTF->setEchoMode(QLineEdit::Password);
    KXLoginStyle::styleField(m_pwdTF, QStringLiteral("请输入密码"));
    m_pwdTF->setAccessibleName(QStringLiteral("密码"));
    Layout::anchor(m_pwdTF).left(50).right(50).top(176).height(40);
    // Tab leads from the account straight to the password.
    setTabOrder(m_phoneNum, m_pwdTF);

    m_rememberBtn = loginCheckBox(QStringLiteral("记住密码"), this);
    Layout::anchor(m_rememberBtn).left(50).top(228).size(90, 20);
    m_autoLoginBtn = loginCheckBox(QStringLiteral("自动登录"), this);
    Layout::anchor(m_autoLoginBtn).left(146).top(228).size(90, 20);
    auto* forget = KXLoginStyle::textButton(QStringLiteral("忘记密码？"), this);
    Layout::anchor(forget).right(50).top(226).size(80, 24);

    m_agreement = new KXLoginAgreementRow(this);
    Layout::anchor(m_agreement).left(20).right(20).top(266).height(22);

    m_loginBtn = new KXBaseButton(this);
    Layout::anchor(m_loginBtn).left(50).right(50).top(304).height(36);
    auto* reg = KXLoginStyle::textButton(QStringLiteral("没有账号？立即注册"), this, QColor(255, 150, 0));
    Layout::anchor(reg).centerX().top(352).size(160, 24);

    auto* other = new KXLabel(QStringLiteral("其他登录方式"), this);
    other->setAlignment(Qt::AlignCenter);
    other->setStyleSheet(QStringLiteral("color: rgb(187,187,187); font-size: 12px;"));
    Layout::anchor(other).left(30).right(30).top(428).height(18);
    auto* wechat = KXLoginStyle::textButton(QStringLiteral("微信扫码登录"), this);
    // Centres 70 to either side with buttons 110 wide leave a gap of 30 between this one and the
    // QQ button.
    Layout::anchor(wechat).centerX(-70).top(456).size(110, 28);
    auto* qqBtn = KXLoginStyle::textButton(QStringLiteral("QQ登录"), this);
    Layout::anchor(qqBtn).centerX(70).top(456).size(110, 28);

    connect(m_loginBtn, &QAbstractButton::clicked, this, [this] { login(); });
    connect(m_phoneNum, &QLineEdit::returnPressed, this, [this] { login(); });
    connect(m_pwdTF, &QLineEdit::returnPressed, this, [this] { login(); });
    // The boxes are wired to clicked, not toggled: clicked comes from the user, while setChecked
    // in the code does not emit it. The handlers can therefore set each other's box without
    // calling each other.
    connect(m_rememberBtn, &QCheckBox::clicked, this, [this] { rememberBtnClick(); });
    connect(m_autoLoginBtn, &QCheckBox::clicked, this, [this] { autoLoginBtnClick(); });
    connect(m_agreement->agreementSelectedBtn(), &QCheckBox::clicked, this,
            [this] { cheackAgreementBtnClick(); });
    connect(forget, &QAbstractButton::clicked, this, [this] { forgetPwd(); });
    connect(reg, &QAbstractButton::clicked, this, [this] { registerC(); });
    connect(wechat, &QAbstractButton::clicked, this, [this] { wechatClick(); });
    connect(qqBtn, &QAbstractButton::clicked, this, [this] { qq(); });

    // setUPUI needs the boxes, the fields and the login button to exist already, so both calls
    // come after the layout.
    setUPUI();
    setLoginType(loginType);
}

void KXLoginPhoneMailView::setUPUI() {
    // Automatic sign-in is the default of this view, and the boxes say so.
    KXUserCenterConfig::sharedKXUserCenterConfig().setIsAutologin(true);
    // Setting the ticks from code runs no click handler, which is why the setting itself is
    // written separately above.
    m_autoLoginBtn->setChecked(true);
    m_rememberBtn->setChecked(true);

    // With no remembered account both fields stay empty and show their placeholders.
    const QString account = KXRememberedAccount::account();
    if (!account.isEmpty()) {
        m_phoneNum->setText(account);
        m_pwdTF->setText(KXRememberedAccount::password(account));
    }
    m_loginBtn->setDelegate(this);
    KXLoginStyle::styleMainButton(m_loginBtn, QStringLiteral("登录"));
}

// Chooses between the offer box and the plain title; exactly one of them is visible afterwards.
// Types 1, 2 and 4 show the box, where 2 and 4 replace the default members' text. Type 3 shows the
// plain title with the free commercial text, and other values, such as 0, show the normal one. It
// can be called again later, since each text is set afresh.
void KXLoginPhoneMailView::setLoginType(int loginType) {
    m_loginType = loginType;
    m_membersTitleLabel->setText(kSignInMembersTitle);
    const bool members = loginType == 1 || loginType == 2 || loginType == 4;
    m_activityBgView->setVisible(members);
    m_titleLabel->setVisible(!members);
    if (loginType == 2 || loginType == 4) m_membersTitleLabel->setText(kSignInBecomeMemberTitle);
    m_titleLabel->setText(loginType == 3 ? kSignInFreeCommercialTitle : kSignInNormalTitle);
}

// Reached from the button and from Return in either field. The checks run in order and stop at the
// first failure, so the user sees one warning at a time: account, agreement, password.
void KXLoginPhoneMailView::login() {
    const QString name = m_phoneNum->text();
    const QString password = m_pwdTF->text();
    QWidget* win = window();
    if (name.isEmpty()) {
        MLHudAlert::alertWithWindow(win, MLHudAlert::Warning, QStringLiteral("手机号不能为空"));
        return;
    }
    if (!m_agreement->isTicked()) {
        MLHudAlert::alertWithWindow(win, MLHudAlert::Warning, QStringLiteral("请先勾选同意协议内容"));
        return;
    }
    if (password.isEmpty()) {
        MLHudAlert::alertWithWindow(win, MLHudAlert::Warning, QStringLiteral("密码为空…"));
        return;
    }
    // The box is applied once the checks have passed, before the request goes out; an unticked box
    // also drops an account remembered earlier.
    if (m_rememberBtn->isChecked())
        KXRememberedAccount::remember(name, password);
    else
        KXRememberedAccount::forget();

    KXHTTPBUSINESS business;
    business.LoginWithName(
        name, password,
        Dispatch::bound(this,
                        [this](const QVariantMap& answer) {
                            // A missing errcode falls back to -1 and so counts as a failure; only
                            // an explicit 0 goes on to sign the user in.
                            if (Json::toInt(answer.value(QStringLiteral("errcode")), -1) != 0) return;
                            KXHomeNotification::post(KXHomeNotification::loginMessagePayload(
                                answer.value(QStringLiteral("quorvel_data")).toMap()));
                            // Comes last, after the login message has been posted from the answer.
                            KXLoginWindowController::orderOutWindowOf(this);
                        }),
        Dispatch::bound(this, [](const KXHTTPError&) {}));
}

// The tick itself is already changed when this runs; it only warns when the user has just removed
// it.
void KXLoginPhoneMailView::cheackAgreementBtnClick() {
    if (!m_agreement->isTicked())
        MLHudAlert::alertWithWindow(window(), MLHudAlert::Warning, QStringLiteral("请先勾选同意协议内容"));
}

// Ticking this box changes nothing else. Unticking it also switches automatic sign-in off, in the
// setting and in its box, because that depends on the remembered password.
void KXLoginPhoneMailView::rememberBtnClick() {
    if (m_rememberBtn->isChecked()) return;
    KXUserCenterConfig::sharedKXUserCenterConfig().setIsAutologin(false);
    m_autoLoginBtn->setChecked(false);
}

void KXLoginPhoneMailView::autoLoginBtnClick() {
    KXUserCenterConfig& user = KXUserCenterConfig::sharedKXUserCenterConfig();
    if (m_autoLoginBtn->isChecked()) {
        user.setIsAutologin(true);
        // The opposite direction of the coupling: turning automatic sign-in on pulls the remember
        // box along, while turning it off leaves that box as it was.
        m_rememberBtn->setChecked(true);
    } else {
        user.setIsAutologin(false);
    }
}

void KXLoginPhoneMailView::forgetPwd() {
    KXLoginLinks::openServiceAddress(KXDefaultsKey::forget_pwd);
}

void KXLoginPhoneMailView::registerC() {
    // The registration view becomes a child of this one, and KXLoginRegisterView::loginBtnClick
    // relies on that: with this parent it just removes itself and uncovers the form again. The
    // login type is passed on so that its title fits the same reason.
    auto* reg = new KXLoginRegisterView(m_loginType, this);
    Layout::pinEdges(reg);
    reg->setGeometry(rect());
    reg->raise();
    reg->show();
}

void KXLoginPhoneMailView::wechatClick() {
    KXNotificationCenter::defaultCenter().post(KXLoginViewController::backWechatNotification);
    hide();
    // This runs inside a click of a child button, so the view must not be deleted on the spot;
    // deleteLater waits for the event loop.
    deleteLater();
}

void KXLoginPhoneMailView::qq() {
    QWidget* host = parentWidget();
    if (!host) return;
    // The QQ view is created under the host, beside this view and not inside it, because this view
    // is removed afterwards and would take a child with it.
    auto* qqView = new KXLoginQQView(host);
    qqView->setGeometry(0, 0, KXLoginWindowController::kQQWidth, KXLoginWindowController::kQQHeight);
    qqView->raise();
    qqView->show();
    // The callback may come after this view has gone; the guarded pointer is null then and the
    // callback does nothing.
    QPointer<KXLoginPhoneMailView> self(this);
    // Unlike the switch from the QR code, the window is not centred afterwards.
    KXLoginWindowController::growForQQ(window(), [self] {
        if (!self) return;
        self->hide();
        self->deleteLater();
    });
}

// The main button shows hover through its background colour; another button reporting here would
// switch to its selected state instead.
void KXLoginPhoneMailView::kxbasebuttonMouseEntered(KXBaseButton* button) {
    if (button == m_loginBtn)
        button->setLayerBackgroundColor(KXLoginStyle::mainButtonHoverColor);
    else
        button->setSelected(true);
}

void KXLoginPhoneMailView::kxbasebuttonMouseExited(KXBaseButton* button) {
    if (button == m_loginBtn)
        button->setLayerBackgroundColor(KXLoginStyle::mainButtonColor);
    else
        button->setSelected(false);
}
