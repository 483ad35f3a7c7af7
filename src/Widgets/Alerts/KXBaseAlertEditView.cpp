/*
 * Asks for a short name and hands it to returnBlock once it passes the length checks. Edits are
 * cut back to the limit as they happen, while the button and the Return key each check again,
 * since a prefilled name may be too long without having been edited. Both then meet in confirm,
 * which reports the name and removes the sheet. The text actions first test the field, because the
 * bare-frame constructor creates none.
 */
#include "Widgets/Alerts/KXBaseAlertEditView.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLineEdit>

#include "Platform/Text/TextLimit.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "Platform/UI/Windows/KeyWindow.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "Widgets/Hud/MLHudAlert.h"

namespace {

const QString kTooLong = QStringLiteral("标签名不超过8个字");

// Shown over the key window rather than inside the sheet, so the field and its text stay as they
// are.
void warn(const QString& message) {
    MLHudAlert::alertWithWindow(keyWindow(), MLHudAlert::Warning, message);
}

}  // namespace

KXBaseAlertEditView::KXBaseAlertEditView(const QString& title, const QString& content,
                                         const QString& chooseBtn1Str, const QString& chooseBtn2Str,
                                         QWidget* parent)
    : KXBaseAlertSheet(0.2, kCardSize, parent) {
    // Error reports name the module the user is in.
    KXGlobalDataBase::sharedKXGlobalDataBase().setCurrentModule(title);

    // The effect belongs to the card and covers what the card contains; the buttons are children
    // of the sheet and are drawn outside it.
    auto* shadow = new QGraphicsDropShadowEffect(card());
    shadow->setColor(QColor(0, 0, 0, qRound(0.25 * 255)));
    shadow->setOffset(0, 4);
    shadow->setBlurRadius(10);
    card()->setGraphicsEffect(shadow);

    m_titleLabel = addCardLabel(30, 24, boldSystemFontOfSize(16), QColor(0x33, 0x33, 0x33));
    m_titleLabel->setText(title);

    m_showTF = new QLineEdit(card());
    m_showTF->setFont(systemFontOfSize(14));
    m_showTF->setStyleSheet(QStringLiteral(
        "QLineEdit { border: 1px solid #E5E5E5; border-radius: 3px; padding: 0 10px; color: #333333;"
        " background: #FFFFFF; } QLineEdit:focus { border-color: #FFD820; }"));
    Layout::anchor(m_showTF).left(30).right(30).top(72).height(36);
    if (!content.isEmpty())
        m_showTF->setText(content);  // shown in full, even when too long
    else
        m_showTF->setPlaceholderText(kTooLong);
    // textEdited fires for the user's edits only, not for setText. That is why the prefilled text
    // above is left whole, and why the cut in controlTextDidChange does not trigger itself again.
    connect(m_showTF, &QLineEdit::textEdited, this, [this] { controlTextDidChange(); });
    connect(m_showTF, &QLineEdit::returnPressed, this, [this] { insertNewline(); });

    const int rowY = kCardSize.height() / 2 - 28 - 18;
    m_cancelBtn = addButton(QSize(130, 36), QPoint(-75, rowY), [this] { cancelClick(); });
    m_cancelBtn->setObjectName(QStringLiteral("cancelBtn"));
    styleButton(m_cancelBtn, chooseBtn1Str, QColor(68, 68, 68), secondaryNormalColor(),
                secondaryHoverColor());
    m_sureBtn = addButton(QSize(130, 36), QPoint(75, rowY), [this] { sureClick(); });
    m_sureBtn->setObjectName(QStringLiteral("sureBtn"));
    styleButton(m_sureBtn, chooseBtn2Str, confirmTitleColor(), confirmNormalColor(), confirmHoverColor());
    // The close button cancels.
    addCloseButton([this] { cancelClick(); });
}

// The card exists here too, at its standard size; only the sheet takes the given frame.
KXBaseAlertEditView::KXBaseAlertEditView(const QRect& frame, QWidget* parent)
    : KXBaseAlertSheet(0.2, kCardSize, parent) {
    setGeometry(frame);
}

void KXBaseAlertEditView::cancelClick() {
    removeFromSuperview();
}

void KXBaseAlertEditView::controlTextDidChange() {
    if (!m_showTF) return;
    const QString text = m_showTF->text();
    // Counts UTF-16 units, so an emoji outside the basic plane takes two: seven letters and one
    // such emoji make 9, and the cut leaves the seven letters.
    if (text.size() <= kMaxNameLength) return;
    // Cut on a character boundary: half a surrogate pair would be a broken character.
    m_showTF->setText(cutToUtf16Units(text, kMaxNameLength));
    warn(kTooLong);
}

void KXBaseAlertEditView::sureClick() {
    if (!m_showTF) return;
    const QString text = m_showTF->text();
    if (text.isEmpty()) {
        warn(QStringLiteral("标签不能为空   "));
        return;
    }
    // Reached with a prefilled name that was confirmed without an edit.
    if (text.size() > kMaxNameLength) {
        warn(kTooLong);
        return;
    }
    confirm(text);
}

// Answers true only when the name was confirmed; after a warning the sheet stays open for another
// try.
bool KXBaseAlertEditView::insertNewline() {
    if (!m_showTF) return false;
    const QString text = m_showTF->text();
    if (text.size() > kMaxNameLength) {
        warn(kTooLong);
        return false;
    }
    if (text.isEmpty()) {
        warn(QStringLiteral("标签不能为空"));
        return false;
    }
    confirm(text);
    return true;
}

void KXBaseAlertEditView::confirm(const QString& name) {
    if (returnBlock) returnBlock(QVariantMap{{QStringLiteral("name"), name}});
    removeFromSuperview();
}
