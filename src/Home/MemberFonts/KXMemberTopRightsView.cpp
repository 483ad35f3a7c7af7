/*
 * Lays out an icon and a two-part notice, and turns a press on the notice into one of two actions.
 * showNotice writes the label's text and remembers the underline and link colour; setup, pointer
 * events and resetUIcolor go through it. Presses come in by the event filter or the text-field
 * delegate and end in noticeClicked. The background is painted separately, from a colour that
 * resetUIcolor supplies.
 */
#include "Home/MemberFonts/KXMemberTopRightsView.h"

#include "Home/Collections/KXCollectionServices.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXImages.h"

#include <QEnterEvent>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QUrl>

KXMemberTopRightsView::KXMemberTopRightsView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("KXMemberTopRightsView"));
    setUPUI();
}

void KXMemberTopRightsView::setUPUI() {
    auto* icon = new KXLabel(this);
    icon->setScaledContents(true);
    icon->setPixmap(KXImages::pixmap(QStringLiteral("memberlisticon")));
    Layout::anchor(icon).left(12).top(12).size(14, 11);

    m_noticeLabel = new KXLabel(this);
    m_noticeLabel->setObjectName(QStringLiteral("noticeLabel"));
    m_noticeLabel->setTextFormat(Qt::RichText);
    m_noticeLabel->setFont(systemFontOfSize(11));
    m_noticeLabel->setWordWrap(true);
    m_noticeLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_noticeLabel->setCursor(Qt::PointingHandCursor);
    // The press is delivered to the label, not to this view, so it has to be caught from here.
    m_noticeLabel->installEventFilter(this);
    Layout::anchor(m_noticeLabel).left(28).top(10).right(12).height(40);
    showNotice(true, QColor(152, 95, 22));
}

void KXMemberTopRightsView::showNotice(bool underline, const QColor& linkColour) {
    m_underlined = underline;
    m_linkColour = linkColour;
    const QString notice = QString::fromUtf8(kNotice);
    const QString link = QString::fromUtf8(kLink);
    // Cuts the link off the end of the notice by length, so kNotice must end with exactly kLink:
    // 45 characters less 11 leaves a head of 34. The sizes count decoded characters, not UTF-8
    // bytes.
    const QString head = notice.left(notice.size() - link.size());
    m_noticeLabel->setText(QStringLiteral("<span style='color: rgb(181, 142, 95)'>%1</span>"
                                          "<span style='color: %2; text-decoration: %3'>%4</span>")
                               .arg(head.toHtmlEscaped(), linkColour.name(),
                                    underline ? QStringLiteral("underline") : QStringLiteral("none"),
                                    link.toHtmlEscaped()));
}

void KXMemberTopRightsView::resetUIcolor() {
    KXThemeManager& theme = KXThemeManager::themeManager();
    m_background = theme.memberlistRightBgColor();
    showNotice(true, theme.memberlistRightBtnColor());
    // The new text redraws only the label; the background comes from paintEvent and needs this
    // repaint.
    update();
}

void KXMemberTopRightsView::noticeClicked() {
    KXUserCenterConfig& user = KXUserCenterConfig::sharedKXUserCenterConfig();
    const bool member = user.userType() == KXUserCenterConfig::Member ||
                        user.userType() == KXUserCenterConfig::TrialMember ||
                        user.secondary_vip_type() == KXUserCenterConfig::Member;
    if (member) {
        const QString rights = UserDefaults::standard().string(KXDefaultsKey::member_rights);
        // For a member with no stored address nothing opens, and openMember is not called either.
        if (!rights.isEmpty()) KXCollectionServices::current().openURL(rights);
        return;
    }
    if (m_openMember) m_openMember();
}

void KXMemberTopRightsView::KXBaseTextFieldMouseClick(KXBaseTextField*) {
    noticeClicked();
}

void KXMemberTopRightsView::KXBaseTextFieldMouseExited(KXBaseTextField*) {
    showNotice(false, m_linkColour);
}

void KXMemberTopRightsView::enterEvent(QEnterEvent*) {
    showNotice(true, QColor(152, 95, 22));
}

void KXMemberTopRightsView::leaveEvent(QEvent*) {
    // Passes the remembered colour back, so only the underline changes.
    showNotice(false, m_linkColour);
}

bool KXMemberTopRightsView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_noticeLabel && event->type() == QEvent::MouseButtonPress) {
        noticeClicked();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void KXMemberTopRightsView::paintEvent(QPaintEvent*) {
    // A default QColor is invalid, so nothing is filled until resetUIcolor has set a valid colour.
    if (!m_background.isValid()) return;
    QPainter p(this);
    p.fillRect(rect(), m_background);
}
