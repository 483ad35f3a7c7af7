#pragma once
// The row under every sign-in form: the tick box with which the user accepts
// the user agreement and the privacy policy, and the two links. A link takes
// its selected colour while the pointer is over it.

#include "Widgets/Base/KXBaseButton.h"

#include <QWidget>

class QCheckBox;
class QLabel;

class KXLoginAgreementRow : public QWidget, public KXBaseButtonDelegate {
    Q_OBJECT
  public:
    explicit KXLoginAgreementRow(QWidget* parent = nullptr);

    static const QColor linkColor;          // (16, 16, 16)
    static const QColor linkSelectedColor;  // (255, 181, 72)

    QCheckBox* agreementSelectedBtn() const { return m_check; }
    KXBaseButton* userAgrementBtn() const { return m_user; }
    KXBaseButton* priviceAgreementBtn() const { return m_privacy; }
    bool isTicked() const;

    // Opens the user agreement ("register_agree_url") and the privacy policy ("privacyper").
    void useragreeBtnClick();
    void prvacyBtnClick();

    void kxbasebuttonMouseEntered(KXBaseButton* button) override;
    void kxbasebuttonMouseExited(KXBaseButton* button) override;

  private:
    QCheckBox* m_check = nullptr;
    QLabel* m_text = nullptr;
    KXBaseButton* m_user = nullptr;
    KXBaseButton* m_privacy = nullptr;
};

// Shared looks of the sign-in forms.
namespace KXLoginStyle {
// A one-line input field with a light border and a placeholder.
void styleField(QWidget* field, const QString& placeholder);
// The yellow main button (login, register, bind): 14-point title in (68, 68, 68).
void styleMainButton(KXBaseButton* button, const QString& title);
// A plain text button of the forms (switches, "forgot password").
KXBaseButton* textButton(const QString& title, QWidget* parent, const QColor& colour = QColor(102, 102, 102));
// A centred two-line title.
QLabel* titleLabel(QWidget* parent);
// The head of a sign-in form: the plain title, and the pale yellow offer box in
// its place with the members' title inside it (the form shows one of the two).
struct FormHead {
    QLabel* title = nullptr;
    QWidget* offerBox = nullptr;
    QLabel* offerTitle = nullptr;
};
FormHead formHead(QWidget* parent);
inline const QColor mainButtonColor{255, 224, 43};
inline const QColor mainButtonHoverColor{255, 216, 32};
}  // namespace KXLoginStyle
