/*
 * Builds a dimmed cover with a centred white panel that offers joining, and takes itself down
 * after either button is used. Both clicks end in the same dismissal; the join click first runs
 * the block stored by whoever made the prompt. Hover events arrive through the button delegate and
 * recolour the join button.
 */
#include "Home/MemberFonts/KXMemberJoinAlertView.h"

#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXImages.h"

#include <QLabel>

KXMemberJoinAlertView::KXMemberJoinAlertView(QWidget* parent) : KXBaseView(parent) {
    setObjectName(QStringLiteral("KXMemberJoinAlertView"));
    setupUI();
}

void KXMemberJoinAlertView::setupUI() {
    // The dimmed backdrop over the whole window.
    setLayerBackgroundColor(QColor(0, 0, 0, 128));

    m_bgView = new KXBaseView(this);
    m_bgView->setObjectName(QStringLiteral("bgView"));
    m_bgView->setLayerBackgroundColor(Qt::white);
    m_bgView->setLayerCornerRadius(4);
    Layout::anchor(m_bgView).center().size(300, 170);

    m_titleLabel = new KXLabel(QString::fromUtf8(kTitle), m_bgView);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setWordWrap(true);
    m_titleLabel->setFont(systemFontOfSize(15));
    m_titleLabel->setStyleSheet(QStringLiteral("color: rgb(51, 51, 51); background: transparent;"));
    Layout::anchor(m_titleLabel).top(46).left(24).right(24).height(44);

    // The view receives the click while the panel becomes the parent, so the button is laid out
    // against the panel.
    m_joinBtn = KXBaseButton::buttonWithTitle(QStringLiteral("立即开通"), this, [this] { joinBtnClick(); });
    m_joinBtn->setParent(m_bgView);
    m_joinBtn->setObjectName(QStringLiteral("joinBtn"));
    m_joinBtn->setNormalColor(QColor(118, 61, 21));
    m_joinBtn->setNormalFont(systemFontOfSize(14));
    m_joinBtn->setNormalBgColor(QColor(255, 228, 185));
    m_joinBtn->setLayerCornerRadius(4);
    m_joinBtn->setKXBaseButtonAlignment(Qt::AlignCenter);
    m_joinBtn->setDelegate(this);
    Layout::anchor(m_joinBtn).bottom(28).centerX().size(160, 36);

    m_closeBtn = KXBaseButton::buttonWithImage(
        KXImages::pixmap(QStringLiteral("icon_close_active"), {14, 14}), this, [this] { closeBtnClick(); });
    m_closeBtn->setParent(m_bgView);
    m_closeBtn->setObjectName(QStringLiteral("closeBtn"));
    m_closeBtn->setHoverIMG(KXImages::pixmap(QStringLiteral("icon_close_Hover"), {14, 14}));
    Layout::anchor(m_closeBtn).top(10).right(10).size(16, 16);
}

// Hiding and detaching free the window at once. The deletion waits for the event loop, because
// this runs inside the click of a child button that must outlive its own handler.
void KXMemberJoinAlertView::dismiss() {
    hide();
    setParent(nullptr);
    deleteLater();
}

void KXMemberJoinAlertView::joinBtnClick() {
    // Works on a copy, so the callable stays alive while it runs even if its code replaces or
    // clears joinBtnClickBlock.
    const VoidBlock block = joinBtnClickBlock;
    if (block) block();
    dismiss();
}

void KXMemberJoinAlertView::closeBtnClick() {
    dismiss();
}

void KXMemberJoinAlertView::kxbasebuttonMouseEntered(KXBaseButton* button) {
    if (button == m_joinBtn) m_joinBtn->setNormalBgColor(QColor(255, 206, 150));
}

void KXMemberJoinAlertView::kxbasebuttonMouseExited(KXBaseButton* button) {
    // Once hovered, the button keeps the slightly darker colour.
    if (button == m_joinBtn) m_joinBtn->setNormalBgColor(QColor(255, 217, 174));
}
