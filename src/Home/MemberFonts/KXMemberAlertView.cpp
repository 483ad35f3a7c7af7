/*
 * Builds a popup that dims its parent and centres a white card with a picture, an icon with a date
 * line, and a close button. The constructor creates and places the children once; setInfo() then
 * only fills in the picture and the date. Closing hides the popup, detaches it and has it deleted
 * later, so it must not be used after that.
 */
#include "Home/MemberFonts/KXMemberAlertView.h"

#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/ImageLoader/ImageLoader.h"
#include "Platform/UI/Layout/Layout.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXImages.h"
#include "Widgets/Images/KXShownPicture.h"

#include <QLabel>
#include <QUrl>

KXMemberAlertView::KXMemberAlertView(QWidget* parent) : KXBaseView(parent) {
    setObjectName(QStringLiteral("KXMemberAlertView"));
    setUPUI();
}

void KXMemberAlertView::setUPUI() {
    // Alpha 179 of 255 darkens what lies beneath by about 70 %.
    setLayerBackgroundColor(QColor(0, 0, 0, 179));

    m_panel = new KXBaseView(this);
    m_panel->setObjectName(QStringLiteral("panel"));
    m_panel->setLayerBackgroundColor(Qt::white);
    m_panel->setLayerCornerRadius(8);
    Layout::anchor(m_panel).center().size(300, 250);

    m_topCenterIMG = new KXLabel(m_panel);
    m_topCenterIMG->setObjectName(QStringLiteral("topCenterIMG"));
    // The picture is stretched to the label's 300 by 170 whatever its own proportions.
    m_topCenterIMG->setScaledContents(true);
    Layout::anchor(m_topCenterIMG).top(0).left(0).right(0).height(170);

    m_tipIMg = new KXLabel(m_panel);
    m_tipIMg->setObjectName(QStringLiteral("tipIMg"));
    m_tipIMg->setPixmap(KXImages::pixmap(QStringLiteral("vipAvatarIMG"), {20, 20}));
    Layout::anchor(m_tipIMg).top(190).left(24).size(20, 20);

    m_showTitleLabel = new KXLabel(QString::fromUtf8(kDatePrefix), m_panel);
    m_showTitleLabel->setObjectName(QStringLiteral("showTitleLabel"));
    m_showTitleLabel->setFont(systemFontOfSize(14));
    m_showTitleLabel->setStyleSheet(QStringLiteral("color: rgb(94, 59, 8); background: transparent;"));
    // The label spans 186 to 214 and the icon 190 to 210, so both are centred on 200, below the
    // picture's end at 170.
    Layout::anchor(m_showTitleLabel).top(186).left(52).right(16).height(28);

    m_closeBtn = KXBaseButton::buttonWithImage(
        KXImages::pixmap(QStringLiteral("icon_close_active"), {14, 14}), this, [this] { closeBtnClick(); });
    // Moved into the card so that its offsets count from the card's corner. Being the last child
    // added, it lies above the picture it overlaps.
    m_closeBtn->setParent(m_panel);
    m_closeBtn->setObjectName(QStringLiteral("closeBtn"));
    m_closeBtn->setHoverIMG(KXImages::pixmap(QStringLiteral("icon_close_Hover"), {14, 14}));
    Layout::anchor(m_closeBtn).top(8).right(8).size(16, 16);
}

// Without an "alertImg" entry the earlier picture stays, while a missing "showText" leaves just
// the prefix.
void KXMemberAlertView::setInfo(const QVariantMap& info) {
    m_info = info;
    if (info.contains(QStringLiteral("alertImg"))) {
        const QUrl url(info.value(QStringLiteral("alertImg")).toString());
        // Text that is no address leaves the picture empty.
        if (url.isValid() && !url.scheme().isEmpty())
            KXShownPicture::load(m_topCenterIMG, url, QSize(300, 170));
    }
    m_showTitleLabel->setText(QString::fromUtf8(kDatePrefix) +
                              info.value(QStringLiteral("showText")).toString());
}

// The deletion waits for the event loop because this can run inside the close button's own click
// handler. Detaching takes the popup out of the parent's child list at once.
void KXMemberAlertView::closeBtnClick() {
    hide();
    setParent(nullptr);
    deleteLater();
}
