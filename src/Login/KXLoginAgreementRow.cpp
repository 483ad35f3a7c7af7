/*
 * Builds the consent row of the sign-in forms and holds the styling helpers those forms share. The
 * row is the hover delegate of its own two links, so pointer events come back to it and switch a
 * link's selected state, while a click opens the address stored under a defaults key. The row only
 * keeps the tick; the forms ask for it in their own checks. The KXLoginStyle functions either
 * dress a widget the caller made or create one under the caller's parent.
 */
#include "Login/KXLoginAgreementRow.h"

#include "Login/KXLoginLinks.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "Widgets/Base/KXLabel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

const QColor KXLoginAgreementRow::linkColor{16, 16, 16};
const QColor KXLoginAgreementRow::linkSelectedColor{255, 181, 72};

namespace {

// Both links get the same two colours here; which one shows follows the selected state that the
// delegate sets on hover.
KXBaseButton* link(const QString& title, QWidget* parent, KXBaseButtonDelegate* delegate) {
    auto* b = new KXBaseButton(parent);
    b->setTitle(title);
    b->setNormalColor(KXLoginAgreementRow::linkColor);
    b->setSelectedColor(KXLoginAgreementRow::linkSelectedColor);
    b->setNormalFont(systemFontOfSize(12));
    b->setTitleColor(KXLoginAgreementRow::linkColor, 12);
    b->setDelegate(delegate);
    b->setKXBaseButtonAlignment(Qt::AlignCenter);
    return b;
}

}  // namespace

KXLoginAgreementRow::KXLoginAgreementRow(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    m_check = new QCheckBox(this);
    m_check->setAccessibleName(QStringLiteral("同意用户协议和隐私政策"));
    m_check->setCursor(Qt::PointingHandCursor);
    m_text = new KXLabel(QStringLiteral("我已阅读并同意"), this);
    m_text->setFont(systemFontOfSize(12));
    m_text->setStyleSheet(QStringLiteral("color: rgb(153,153,153);"));
    m_user = link(QStringLiteral("《用户协议》"), this, this);
    auto* andLabel = new KXLabel(QStringLiteral("和"), this);
    andLabel->setFont(systemFontOfSize(12));
    andLabel->setStyleSheet(QStringLiteral("color: rgb(153,153,153);"));
    m_privacy = link(QStringLiteral("《隐私政策》"), this, this);
    // The equal stretches at both ends keep the group centred when the row is wider than its
    // content.
    row->addStretch(1);
    row->addWidget(m_check);
    row->addWidget(m_text);
    row->addWidget(m_user);
    row->addWidget(andLabel);
    row->addWidget(m_privacy);
    row->addStretch(1);
    connect(m_user, &QAbstractButton::clicked, this, [this] { useragreeBtnClick(); });
    connect(m_privacy, &QAbstractButton::clicked, this, [this] { prvacyBtnClick(); });
}

bool KXLoginAgreementRow::isTicked() const {
    return m_check->isChecked();
}

void KXLoginAgreementRow::useragreeBtnClick() {
    KXLoginLinks::openServiceAddress(KXDefaultsKey::register_agree_url);
}

void KXLoginAgreementRow::prvacyBtnClick() {
    KXLoginLinks::openServiceAddress(KXDefaultsKey::privacyper);
}

void KXLoginAgreementRow::kxbasebuttonMouseEntered(KXBaseButton* button) {
    button->setSelected(true);
}

void KXLoginAgreementRow::kxbasebuttonMouseExited(KXBaseButton* button) {
    button->setSelected(false);
}

namespace KXLoginStyle {

// Accepts any widget, but the placeholder and the style rules take effect on a QLineEdit only;
// another kind of widget just gets the 14-point font.
void styleField(QWidget* field, const QString& placeholder) {
    if (auto* edit = qobject_cast<QLineEdit*>(field)) {
        edit->setPlaceholderText(placeholder);
        edit->setFrame(false);
    }
    field->setFont(systemFontOfSize(14));
    field->setStyleSheet(QStringLiteral(
        "QLineEdit { background: white; color: rgb(51,51,51); border: 1px solid rgb(227,227,227);"
        " border-radius: 4px; padding: 0 12px; }"
        " QLineEdit:focus { border: 1px solid rgb(255,181,72); }"));
}

void styleMainButton(KXBaseButton* button, const QString& title) {
    button->setTitle(title);
    button->setNormalBgColor(mainButtonColor);
    button->setLayerCornerRadius(18);
    button->setTitleColor(QColor(68, 68, 68), 14);
    button->setKXBaseButtonAlignment(Qt::AlignCenter);
}

KXBaseButton* textButton(const QString& title, QWidget* parent, const QColor& colour) {
    auto* b = new KXBaseButton(parent);
    b->setTitle(title);
    b->setNormalColor(colour);
    b->setTitleColor(colour, 13);
    b->setKXBaseButtonAlignment(Qt::AlignCenter);
    return b;
}

QLabel* titleLabel(QWidget* parent) {
    auto* l = new KXLabel(parent);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    QFont f = systemFontOfSize(17);
    f.setWeight(QFont::DemiBold);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: rgb(51,51,51);"));
    return l;
}

// Creates both variants of the head in the same place: the box spans 30 to 98 from the top, the
// plain title 36 to 92. Neither is hidden here, so the caller must choose, as
// KXLoginPhoneMailView::setLoginType does.
FormHead formHead(QWidget* parent) {
    FormHead head;
    head.title = titleLabel(parent);
    Layout::anchor(head.title).left(30).right(30).top(36).height(56);
    head.offerBox = new QWidget(parent);
    head.offerBox->setObjectName(QStringLiteral("activityBgView"));
    // The rule is tied to the object name so that the background and rounded corners stay on the
    // box and do not pass to the label inside it.
    head.offerBox->setStyleSheet(
        QStringLiteral("#activityBgView { background: rgb(255,247,222); border-radius: 8px; }"));
    Layout::anchor(head.offerBox).left(40).right(40).top(30).height(68);
    head.offerTitle = titleLabel(head.offerBox);
    // Replaces the dark grey sheet set by titleLabel; the transparent background lets the pale
    // yellow of the box show through.
    head.offerTitle->setStyleSheet(QStringLiteral("color: rgb(151,102,32); background: transparent;"));
    Layout::pinEdges(head.offerTitle, QMargins(8, 4, 8, 4));
    return head;
}

}  // namespace KXLoginStyle
