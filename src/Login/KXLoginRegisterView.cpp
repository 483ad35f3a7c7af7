/*
 * Lays out the registration form, checks its input, registers the user and carries on with the
 * answer. The constructor builds the widgets, then setUPUI loads the offer picture and
 * setLoginType decides which of three heads is visible. A successful registration goes through
 * registered, which stores the token, closes the login window and then either opens the membership
 * agreement or signs the user in directly. agreementCheck is a second way to the same request,
 * driven by an agreement result handed in from outside. The trial offer in the user configuration
 * steers both the head and the path after registration.
 */
#include "Login/KXLoginRegisterView.h"

#include "Login/KXLoginAgreementRow.h"
#include "Login/KXLoginPhoneMailView.h"
#include "Login/KXLoginViewController.h"
#include "Login/KXLoginWindowController.h"
#include "Login/KXPhoneCodeFields.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Json/Json.h"
#include "Platform/Keychain/Keychain.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/ImageLoader/ImageLoader.h"
#include "Platform/UI/Layout/Layout.h"
#include "Platform/UI/Windows/KXMainWindowRegistry.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/FontsCore/KXMemberGatePages.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "ServiceCore/NetCore/KXHomeNotification.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Hud/MLHudAlert.h"
#include "Widgets/Images/KXShownPicture.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

const QString KXLoginRegisterView::resendTitle = QStringLiteral("重新发送");

namespace {

const QString kNormalTitle = QStringLiteral("立即注册\n享万款好字一键试用");
const QString kMembersTitle = QStringLiteral("立即注册并成为会员\n即可获得该字体商用授权");
const QString kBecomeMemberTitle = QStringLiteral("立即注册并成为会员\n享会员商用授权");
const QString kFreeCommercialTitle = QStringLiteral("立即注册\n即可获得该字体免费商用授权");

// A missing key, or a value that is not a map, gives an empty map, so a lookup chained onto the
// result simply finds nothing.
QVariantMap mapAt(const QVariantMap& m, const char* key) {
    return m.value(QString::fromLatin1(key)).toMap();
}

}  // namespace

KXLoginRegisterView::KXLoginRegisterView(int loginType, QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    m_activityImgV = new KXLabel(this);
    m_activityImgV->setScaledContents(true);
    m_activityImgV->setStyleSheet(QStringLiteral("background: rgb(255,247,222); border-radius: 8px;"));
    Layout::anchor(m_activityImgV).left(40).right(40).top(24).height(84);
    // The picture and the two titles overlap at the top of the form; setLoginType leaves one of
    // them visible.
    m_normaltitleLabel = KXLoginStyle::titleLabel(this);
    Layout::anchor(m_normaltitleLabel).left(30).right(30).top(36).height(56);
    m_membersTitleLabel = KXLoginStyle::titleLabel(this);
    m_membersTitleLabel->setStyleSheet(QStringLiteral("color: rgb(151,102,32);"));
    Layout::anchor(m_membersTitleLabel).left(30).right(30).top(36).height(56);

    const KXPhoneCodeFields fields = KXPhoneCodeFields::build(this, 124);
    m_phoneTF = fields.phone;
    m_codeTF = fields.code;
    m_verificationBtn = fields.sendButton;

    m_pwdTF = new QLineEdit(this);
    m_pwdTF->setEchoMode(QLineEdit::Password);
    KXLoginStyle::styleField(m_pwdTF, QString());
    Layout::anchor(m_pwdTF).left(50).right(50).top(228).height(40);
    // This label stands in for the password field's placeholder; controlTextDidChange hides it as
    // soon as the field has text.
    m_pwdbgLabel = new KXLabel(QStringLiteral("请输入6-20位密码，区分大小写"), this);
    // The hint lies over the field, so mouse clicks have to pass through it to put the cursor
    // there.
    m_pwdbgLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_pwdbgLabel->setFont(systemFontOfSize(14));
    m_pwdbgLabel->setStyleSheet(QStringLiteral("color: rgb(170,170,170);"));
    // 63 is the field's left edge at 50 plus the 1-pixel border and 12 pixels of padding from
    // styleField, so the hint starts where typed text starts.
    Layout::anchor(m_pwdbgLabel).left(63).right(60).top(228).height(40);

    m_agreement = new KXLoginAgreementRow(this);
    Layout::anchor(m_agreement).left(20).right(20).top(282).height(22);
    m_registerBtn = new KXBaseButton(this);
    Layout::anchor(m_registerBtn).left(50).right(50).top(318).height(36);
    m_loginBtn = KXLoginStyle::textButton(QStringLiteral("已有账号？去登录"), this, QColor(255, 150, 0));
    Layout::anchor(m_loginBtn).centerX().top(366).size(160, 24);

    connect(m_verificationBtn, &QPushButton::clicked, this, [this] { sendPhoneCode(); });
    connect(m_registerBtn, &QAbstractButton::clicked, this, [this] { registerBtnClick(); });
    connect(m_loginBtn, &QAbstractButton::clicked, this, [this] { loginBtnClick(); });
    connect(m_pwdTF, &QLineEdit::textChanged, this, [this] { controlTextDidChange(); });

    setUPUI();
    setLoginType(loginType);
}

QCheckBox* KXLoginRegisterView::checkBtn() const {
    return m_agreement->agreementSelectedBtn();
}

// Length in days of the trial on offer; 0 when the configuration holds no such entry. Callers
// treat 1 or more as an offer.
int KXLoginRegisterView::offeredTrialDays() {
    const QVariantMap offers = KXUserCenterConfig::sharedKXUserCenterConfig().userTrialActivityInfo();
    return int(Json::toInt(mapAt(offers, "nav_memer_trial").value(QStringLiteral("day")), 0));
}

void KXLoginRegisterView::setUPUI() {
    // Appended to the sheet from styleField: with equal selectors the later rule wins, so only the
    // white background is replaced while border and padding stay.
    m_pwdTF->setStyleSheet(m_pwdTF->styleSheet() + QStringLiteral(" QLineEdit { background: transparent; }"));
    const QVariantMap offers = KXUserCenterConfig::sharedKXUserCenterConfig().userTrialActivityInfo();
    const QString picture =
        Json::toText(mapAt(offers, "new_user").value(QStringLiteral("popup_register_url")));
    // The requested size matches the label: window width less 40 on each side, and 84 high.
    // Without an address the label keeps its plain yellow background.
    if (!picture.isEmpty())
        KXShownPicture::load(m_activityImgV, QUrl(picture), QSize(KXLoginWindowController::kWidth - 80, 84));
    m_registerBtn->setDelegate(this);
    KXLoginStyle::styleMainButton(m_registerBtn, QStringLiteral("注册"));
}

// Sets exactly one of the three flags, so one head is shown and the other two are hidden. Type 0
// depends on the offer: with 7 trial days the picture appears, with 0 days the normal title.
// Unknown types fall back to the normal title.
void KXLoginRegisterView::setLoginType(int loginType) {
    m_loginType = loginType;
    // Both texts are reset first, so a special text from an earlier type does not linger when the
    // type changes.
    m_normaltitleLabel->setText(kNormalTitle);
    m_membersTitleLabel->setText(kMembersTitle);
    bool picture = false, members = false, normal = false;
    switch (loginType) {
        case 0:
            picture = offeredTrialDays() >= 1;
            normal = !picture;
            break;
        case 1:
            members = true;
            break;
        case 2:
            members = true;
            m_membersTitleLabel->setText(kBecomeMemberTitle);
            break;
        case 3:
            normal = true;
            m_normaltitleLabel->setText(kFreeCommercialTitle);
            break;
        case 4:
            picture = true;
            break;
        default:
            normal = true;
            break;
    }
    m_activityImgV->setVisible(picture);
    m_membersTitleLabel->setVisible(members);
    m_normaltitleLabel->setVisible(normal);
}

void KXLoginRegisterView::sendPhoneCode() {
    KXPhoneCodeFields::sendCode(this, m_phoneTF, m_verificationBtn);
}

// The chain keeps only the first refusal it meets, and nothing is sent while there is one. The
// order follows the form from top to bottom, with the agreement last.
void KXLoginRegisterView::registerBtnClick() {
    const QString phone = m_phoneTF->text();
    const QString code = m_codeTF->text();
    const QString password = m_pwdTF->text();
    QString refusal;
    if (phone.isEmpty())
        refusal = QStringLiteral("手机号不能为空");
    else if (code.isEmpty())
        refusal = QStringLiteral("验证码不能为空");
    else if (password.isEmpty())
        refusal = QStringLiteral("密码为空…");
    else if (password.size() < 6 || password.size() > 20)  // UTF-16 units
        refusal = QStringLiteral("密码为6-20位字符，区分大小写");
    else if (!m_agreement->isTicked())
        refusal = QStringLiteral("请同意协议");
    if (!refusal.isEmpty()) {
        MLHudAlert::alertWithWindow(window(), MLHudAlert::Warning, refusal);
        return;
    }
    KXHTTPBUSINESS business;
    business.RegisterWithPhone(
        phone, code, password,
        Dispatch::bound(this,
                        [this](const QVariantMap& answer) {
                            // An answer without an errcode reads as -1 and ends here, like one
                            // that reports an error; the form stays open with its input.
                            if (Json::toInt(answer.value(QStringLiteral("errcode")), -1) != 0) return;
                            registered(answer.value(QStringLiteral("quorvel_data")).toMap());
                        }),
        Dispatch::bound(this, [](const KXHTTPError&) {}));
}

// Continues after a successful request from registerBtnClick. The token is stored before the
// window closes and before either branch below runs.
void KXLoginRegisterView::registered(const QVariantMap& payload) {
    QWidget* win = window();
    // The cast gives null when the view sits in some other window, and the floating state is then
    // left alone.
    if (auto* login = qobject_cast<KXLoginWindowController*>(win)) login->setFloating(false);
    const QString token = Json::toText(payload.value(QStringLiteral("token")));
    // An empty token is not written, so it cannot overwrite one already stored.
    if (!token.isEmpty()) Keychain::shared().setValue(KXKeychainItem::token, token);

    // The membership agreement lies over the main window; the login window goes first.
    KXLoginWindowController::orderOutWindowOf(this);
    if (offeredTrialDays() >= 1 && KXMainWindowRegistry::mainWindow()) {
        // On this branch no login message is posted here; the payload is kept in the keychain
        // instead, and it is stored before the agreement is shown.
        Keychain::shared().setValue(KXKeychainItem::RegisterData, payload);
        KXMemberGatePages::current()->showAgreement(1);
    } else {
        // No offer, or no main window to claim it in: sign the new user in at once.
        KXHomeNotification::post(KXHomeNotification::loginMessagePayload(payload));
    }
}

// Copies the reported decision into the tick box, where a missing "isAgree" counts as no. Only a
// yes sends the registration, with whatever the three fields hold at that moment.
void KXLoginRegisterView::agreementCheck(const QVariantMap& userInfo) {
    const bool agreed = Json::toInt(userInfo.value(QStringLiteral("isAgree")), 0) != 0;
    checkBtn()->setChecked(agreed);
    if (!agreed) return;
    KXHTTPBUSINESS business;
    business.RegisterWithPhone(
        m_phoneTF->text(), m_codeTF->text(), m_pwdTF->text(),
        Dispatch::bound(this,
                        [this](const QVariantMap& answer) {
                            if (Json::toInt(answer.value(QStringLiteral("errcode")), -1) != 0) return;
                            const QVariantMap payload = answer.value(QStringLiteral("quorvel_data")).toMap();
                            KXHomeNotification::post(KXHomeNotification::loginMessagePayload(payload));
                            const QString token = Json::toText(payload.value(QStringLiteral("token")));
                            if (!token.isEmpty()) Keychain::shared().setValue(KXKeychainItem::token, token);
                            KXLoginWindowController::orderOutWindowOf(this);
                        }),
        Dispatch::bound(this, [](const KXHTTPError&) {}));
}

// Runs on each change of the password text, so the hint comes back when the field is emptied.
void KXLoginRegisterView::controlTextDidChange() {
    m_pwdbgLabel->setVisible(m_pwdTF->text().isEmpty());
}

void KXLoginRegisterView::loginBtnClick() {
    // Over the password form, removing this view is enough, since that form lies underneath. With
    // any other parent the notification asks for the way back to the WeChat view.
    if (!qobject_cast<KXLoginPhoneMailView*>(parentWidget()))
        KXNotificationCenter::defaultCenter().post(KXLoginViewController::backWechatNotification);
    hide();
    // Deletion is put off because this runs from the click of a button that belongs to the view.
    deleteLater();
}

void KXLoginRegisterView::kxbasebuttonMouseEntered(KXBaseButton* button) {
    // Only the register button has this view as its delegate here; the comparison leaves any other
    // button's look untouched.
    if (button == m_registerBtn) button->setLayerBackgroundColor(KXLoginStyle::mainButtonHoverColor);
}

void KXLoginRegisterView::kxbasebuttonMouseExited(KXBaseButton* button) {
    if (button == m_registerBtn) button->setLayerBackgroundColor(KXLoginStyle::mainButtonColor);
}
