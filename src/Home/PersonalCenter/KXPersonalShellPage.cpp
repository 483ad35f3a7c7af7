/*
 * Provides the frame that the small pages derive from. The constructor builds the header strip
 * with back control and title, then the bordered panel; derived constructors run afterwards and
 * put their own widgets into that panel, directly or through addPanelButton(). A click on the back
 * control ends in backClick(), which takes the page off.
 */
#include "Home/PersonalCenter/KXPersonalShellPage.h"

#include "Home/HomeGuide/KXHomeOverlay.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXImages.h"

#include <QLabel>
#include <QPainter>

KXBorderedPanel::KXBorderedPanel(QWidget* parent) : QWidget(parent) {}

// The public fields are read at each paint, so a change to one shows only after an update().
void KXBorderedPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A pen of width 0 would still draw a hairline in Qt, so no border needs an explicit NoPen.
    p.setPen(borderWidth > 0 ? QPen(border, borderWidth) : QPen(Qt::NoPen));
    p.setBrush(fill);
    // Half of the stroke falls outside the path; without this inset the widget's edge would cut it
    // off.
    const qreal inset = borderWidth / 2;
    p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), radius, radius);
}

KXPersonalShellPage::KXPersonalShellPage(const QString& title, const QColor& pageBackground,
                                         const QColor& headerColor, QWidget* parent)
    : KXBaseView(parent) {
    setLayerBackgroundColor(pageBackground);

    m_headerBg = new KXBaseView(this);
    m_headerBg->setObjectName(QStringLiteral("headerBg"));
    m_headerBg->setLayerBackgroundColor(headerColor);
    Layout::anchor(m_headerBg).top(0).left(0).right(0).height(50);

    m_backBtn = new KXBaseButton(m_headerBg);
    m_backBtn->setObjectName(QStringLiteral("backBtn"));
    // The control shows only a picture, so this gives assistive tools a text for it.
    m_backBtn->setAccessibleName(QStringLiteral("返回"));
    m_backBtn->setImage(KXImages::pixmap(QStringLiteral("FamilyFontBackButton"), {24, 24}));
    m_backBtn->setHoverIMG(KXImages::pixmap(QStringLiteral("FamilyFontBackButtonHover"), {24, 24}));
    connect(m_backBtn, &QAbstractButton::clicked, this, [this] { backClick(); });
    Layout::anchor(m_backBtn).left(14).size(24, 24).centerY();

    m_titleLabel = new KXLabel(title, m_headerBg);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setFont(boldSystemFontOfSize(16));
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setStyleSheet(QStringLiteral("color: rgb(51, 51, 51);"));
    // Equal margins keep the title centred on the page and clear of the back control, which ends
    // at 14 + 24 = 38.
    Layout::anchor(m_titleLabel).left(50).right(50).height(24).centerY();

    m_centerBg = new KXBorderedPanel(this);
    m_centerBg->setObjectName(QStringLiteral("centerBg"));
    // The top is the header's 50 plus a gap of 16, the same as at the sides.
    Layout::anchor(m_centerBg).top(66).left(16).right(16).bottom(20);
}

KXBaseButton* KXPersonalShellPage::addPanelButton(const QString& name, const QString& title, int top,
                                                  std::function<void()> action) {
    auto* button = new KXBaseButton(m_centerBg);
    button->setObjectName(name);
    button->setTitle(title);
    button->setNormalBgColor(QColor(255, 217, 174));
    button->setLayerCornerRadius(4);
    button->setTitleColor(QColor(102, 51, 0), 14);
    // With the page as context, the connection ends when the page is destroyed.
    connect(button, &QAbstractButton::clicked, this, std::move(action));
    Layout::anchor(button).top(top).size(160, 36).centerX();
    return button;
}

void KXPersonalShellPage::backClick() {
    KXHomeOverlay::removeFromSuperview(this);
}
