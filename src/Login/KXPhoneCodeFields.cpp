/*
 * Lays out the phone field, the code field and the send button, and requests the SMS code. build
 * only creates and places the widgets; it connects no signal, so the form that uses them has to
 * call sendCode itself. sendCode stops at an empty number, and otherwise starts the button's
 * countdown when the service answers with errcode 0.
 */
#include "Login/KXPhoneCodeFields.h"

#include "Login/KXCountDown.h"
#include "Login/KXLoginAgreementRow.h"
#include "Login/KXLoginRegisterView.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Json/Json.h"
#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "Widgets/Hud/MLHudAlert.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

KXPhoneCodeFields KXPhoneCodeFields::build(QWidget* parent, int top) {
    KXPhoneCodeFields f;
    f.phone = new QLineEdit(parent);
    KXLoginStyle::styleField(f.phone, QStringLiteral("请输入手机号"));
    Layout::anchor(f.phone).left(50).right(50).top(top).height(40);
    f.code = new QLineEdit(parent);
    KXLoginStyle::styleField(f.code, QStringLiteral("请输入验证码"));
    // With top at 100 the phone field covers 100 to 140 and this one 152 to 192; the button then
    // covers 157 to 187, centred on the code field at 172.
    Layout::anchor(f.code).left(50).right(50).top(top + 52).height(40);
    f.sendButton = new QPushButton(QStringLiteral("获取验证码"), parent);
    f.sendButton->setCursor(Qt::PointingHandCursor);
    f.sendButton->setStyleSheet(QStringLiteral(
        "QPushButton { border: none; background: transparent; color: rgb(255,150,0); font-size: 13px; }"
        " QPushButton:disabled { color: rgb(170,170,170); }"));
    Layout::anchor(f.sendButton).right(56).top(top + 57).size(96, 30);
    // The button is a sibling of the code field and overlaps it, so it has to lie above the field
    // to be visible and receive clicks.
    f.sendButton->raise();
    return f;
}

void KXPhoneCodeFields::sendCode(QWidget* owner, QLineEdit* phoneField, QPushButton* sendButton) {
    const QString phone = phoneField->text();
    if (phone.isEmpty()) {
        MLHudAlert::alertWithWindow(owner->window(), MLHudAlert::Warning, QStringLiteral("手机号不能为空"));
        return;
    }
    // The answer arrives later and the button may be gone by then, so the callbacks hold a guarded
    // pointer and test it both before the countdown starts and at each new title.
    QPointer<QPushButton> button = sendButton;
    KXHTTPBUSINESS business;
    business.GetPhoneCodeWithPhone(
        phone,
        Dispatch::bound(owner,
                        [button](const QVariantMap& answer) {
                            // Any other errcode leaves the button as it was, with no countdown.
                            if (Json::toInt(answer.value(QStringLiteral("errcode")), -1) != 0) return;
                            if (!button) return;
                            KXCountDown::start(button, KXLoginRegisterView::kCodeSeconds,
                                               KXLoginRegisterView::resendTitle,
                                               [button](const QString& title) {
                                                   if (button) button->setText(title);
                                               });
                        }),
        Dispatch::bound(owner, [](const KXHTTPError&) {}));
}
