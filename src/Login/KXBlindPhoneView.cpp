/*
 * Shows a dimmed overlay with a panel that takes a phone number and an SMS code and binds them to
 * the account. The input goes from registerBtnClick() through the service request to phoneBound(),
 * which saves the number and chooses the next step. The shared flag isShowReceiveMember() is read
 * twice, once for the look of the panel and again after binding for what follows.
 */
#include "Login/KXBlindPhoneView.h"

#include "Login/KXLoginAgreementRow.h"
#include "Login/KXPhoneCodeFields.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Json/Json.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/ImageLoader/ImageLoader.h"
#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/FontsCore/KXMemberGatePages.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Hud/MLHudAlert.h"
#include "Widgets/Images/KXImages.h"
#include "Widgets/Images/KXShownPicture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

const QString KXBlindPhoneView::bindUpdateNotification =
    QStringLiteral("BindPhoneAndDisagreeAgreementUpdateView");

KXBlindPhoneView::KXBlindPhoneView(QWidget* parent) : KXBaseView(parent) {
    m_bgView = new KXBaseView(this);
    Layout::anchor(m_bgView).center().size(400, 380);

    auto* close = new KXBaseButton(m_bgView);
    close->setImage(KXImages::pixmap(QStringLiteral("alertSheetClose"), QSize(14, 14)));
    Layout::anchor(close).right(14).top(14).size(20, 20);
    connect(close, &QAbstractButton::clicked, this, [this] { closeBtnClick(); });

    // Title and activity picture take the same space at the top of the panel (34 to 90 and 30 to
    // 114), so setUPUI() shows just one of them. The input fields start below both, at 132.
    m_blindTitleLabel = KXLoginStyle::titleLabel(m_bgView);
    m_blindTitleLabel->setText(QStringLiteral("绑定手机号\n保障账号安全，享更多会员权益"));
    Layout::anchor(m_blindTitleLabel).left(30).right(30).top(34).height(56);
    m_activityImgV = new KXLabel(m_bgView);
    m_activityImgV->setScaledContents(true);
    m_activityImgV->setStyleSheet(QStringLiteral("background: rgb(255,247,222); border-radius: 8px;"));
    Layout::anchor(m_activityImgV).left(40).right(40).top(30).height(84);

    const KXPhoneCodeFields fields = KXPhoneCodeFields::build(m_bgView, 132);
    m_phoneTF = fields.phone;
    m_codeTF = fields.code;
    m_verificationBtn = fields.sendButton;

    m_blindBtn = new KXBaseButton(m_bgView);
    m_blindBtn->setTitle(QStringLiteral("立即绑定"));
    Layout::anchor(m_blindBtn).left(50).right(50).top(262).height(36);

    connect(m_verificationBtn, &QPushButton::clicked, this, [this] { sendPhoneCode(); });
    connect(m_blindBtn, &QAbstractButton::clicked, this, [this] { registerBtnClick(); });
    // Comes last because setUPUI() styles and switches widgets that must exist by then.
    setUPUI();
}

void KXBlindPhoneView::setUPUI() {
    setLayerBackgroundColor(QColor::fromRgbF(0, 0, 0, 0.5));
    m_bgView->setLayerBackgroundColor(Qt::white);
    m_bgView->setLayerCornerRadius(4);

    m_blindBtn->setNormalFont(systemFontOfSize(14));
    m_blindBtn->setTitleColor(QColor(68, 68, 68), 14);
    m_blindBtn->setNormalBgColor(KXLoginStyle::mainButtonColor);
    m_blindBtn->setLayerCornerRadius(18);
    m_blindBtn->setKXBaseButtonAlignment(Qt::AlignCenter);
    // Makes this view receive the enter and exit calls that change the button's colour.
    m_blindBtn->setDelegate(this);

    KXUserCenterConfig& user = KXUserCenterConfig::sharedKXUserCenterConfig();
    if (user.isShowReceiveMember()) {
        m_blindTitleLabel->hide();
        m_activityImgV->show();
        // Each missing level of the map gives an empty value, so incomplete offer data ends as an
        // empty text and no picture is loaded; the label then shows its plain background.
        const QString picture = Json::toText(user.userTrialActivityInfo()
                                                 .value(QStringLiteral("old_user"))
                                                 .toMap()
                                                 .value(QStringLiteral("bind_tel_url")));
        // The size matches the label: 400 wide less 40 on either side is 320, by 84 high.
        if (!picture.isEmpty()) KXShownPicture::load(m_activityImgV, QUrl(picture), QSize(400 - 80, 84));
    } else {
        m_blindTitleLabel->show();
        m_activityImgV->hide();
    }
}

void KXBlindPhoneView::sendPhoneCode() {
    KXPhoneCodeFields::sendCode(this, m_phoneTF, m_verificationBtn);
}

// Checks the phone before the code, so with both empty only the phone warning appears. Beyond that
// the texts are sent as typed.
void KXBlindPhoneView::registerBtnClick() {
    const QString phone = m_phoneTF->text();
    const QString code = m_codeTF->text();
    if (phone.isEmpty()) {
        MLHudAlert::alertWithWindow(window(), MLHudAlert::Warning, QStringLiteral("手机号不能为空"));
        return;
    }
    if (code.isEmpty()) {
        MLHudAlert::alertWithWindow(window(), MLHudAlert::Warning, QStringLiteral("验证码不能为空"));
        return;
    }
    KXHTTPBUSINESS business;
    business.normalUserBindPhone(
        phone, code,
        Dispatch::bound(this,
                        [this, phone](const QVariantMap& answer) {
                            // Any other errcode, or none at all, leaves the panel open with its
                            // input, so the user can try again.
                            if (Json::toInt(answer.value(QStringLiteral("errcode")), -1) != 0) return;
                            // Uses the number captured at the click, so editing the field while
                            // the request runs does not change what is saved.
                            phoneBound(phone);
                        }),
        Dispatch::bound(this, [](const KXHTTPError&) {}));
}

// Runs only after a successful bind. The number is saved first, so it is already in the defaults
// when the agreement opens or the observers of the notification run.
void KXBlindPhoneView::phoneBound(const QString& phone) {
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setValue(KXDefaultsKey::telephone, phone);
    defaults.synchronize();
    KXUserCenterConfig& user = KXUserCenterConfig::sharedKXUserCenterConfig();
    // Asked again here because the shared state may have changed since the panel was built. With
    // the offer on, the agreement follows; otherwise other views are told to update.
    if (user.isShowReceiveMember()) {
        user.setIsReceiveTheMember(true);
        KXMemberGatePages::current()->showAgreement(0);
    } else {
        KXNotificationCenter::defaultCenter().post(bindUpdateNotification);
    }
    closeBtnClick();
}

void KXBlindPhoneView::closeBtnClick() {
    // Hiding takes the overlay away at once, while deleteLater() waits for the event loop. The
    // call can come from the click of a button inside this view, which must not be destroyed
    // during its own signal. Once the view is gone, answers bound to it are dropped.
    hide();
    deleteLater();
}

void KXBlindPhoneView::kxbasebuttonMouseEntered(KXBaseButton* button) {
    // The close button is the same class but has no delegate set here; the check keeps the colour
    // change to the bind button.
    if (button == m_blindBtn) button->setNormalBgColor(KXLoginStyle::mainButtonHoverColor);
}

void KXBlindPhoneView::kxbasebuttonMouseExited(KXBaseButton* button) {
    // Must restore the same colour that setUPUI() gave the button, or it would look different
    // after the first hover.
    if (button == m_blindBtn) button->setNormalBgColor(KXLoginStyle::mainButtonColor);
}
