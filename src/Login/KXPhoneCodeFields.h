#pragma once
// The phone number field, the SMS code field and the "获取验证码" button of the
// forms that register or bind a phone, and the sending of the code: the button
// counts down once the service has sent it.

class QLineEdit;
class QPushButton;
class QWidget;

struct KXPhoneCodeFields {
    QLineEdit* phone = nullptr;
    QLineEdit* code = nullptr;
    QPushButton* sendButton = nullptr;

    // Builds the three in parent: the two fields one under the other from top,
    // the button inside the right end of the code field.
    static KXPhoneCodeFields build(QWidget* parent, int top);
    // Asks the service for a code for the number in phone (a warning over
    // owner's window if it is empty); the answer is bound to owner.
    static void sendCode(QWidget* owner, QLineEdit* phone, QPushButton* sendButton);
};
