/*
 * Lays out the cover and its centred card, and gives the concrete sheets helpers to put labels on
 * the card and buttons over it. Each button reports its hover to the sheet as delegate, and the
 * sheet picks the colours from a table filled by styleButton. The close button is the exception,
 * with fixed colours of its own. Clicks run the action given at creation.
 */
#include "Widgets/Alerts/KXBaseAlertSheet.h"

#include <QLabel>

#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXImages.h"

KXBaseAlertSheet::KXBaseAlertSheet(double dimAlpha, const QSize& cardSize, QWidget* parent)
    : KXBaseView(parent), m_cardSize(cardSize) {
    // The fraction becomes an 8-bit alpha: 0.2 gives 51.
    setLayerBackgroundColor(QColor(0, 0, 0, qRound(dimAlpha * 255)));
    m_card = new KXBaseView(this);
    m_card->setLayerBackgroundColor(Qt::white);
    m_card->setLayerCornerRadius(4);
    Layout::anchor(m_card).size(cardSize.width(), cardSize.height()).center();
}

void KXBaseAlertSheet::removeFromSuperview() {
    hide();
    // Deletion is deferred because this runs inside the click of one of the sheet's own buttons;
    // deleting at once would destroy that button while it is still emitting.
    deleteLater();
}

KXBaseButton* KXBaseAlertSheet::addButton(const QSize& size, const QPoint& centreOffset,
                                          std::function<void()> action) {
    // Parented to the sheet after the card was made, which stacks it above the card.
    auto* b = new KXBaseButton(this);
    b->setDelegate(this);
    connect(b, &QAbstractButton::clicked, this, [action] { action(); });
    Layout::anchor(b).size(size.width(), size.height()).center(centreOffset.x(), centreOffset.y());
    return b;
}

void KXBaseAlertSheet::setHoverColours(KXBaseButton* button, const QColor& normal, const QColor& hovered) {
    m_hover.insert(button, HoverColours{normal, hovered});
}

KXBaseButton* KXBaseAlertSheet::addCloseButton(std::function<void()> action) {
    const int side = 24;
    // For the 360 by 200 card this is (180 - 10 - 12, -100 + 10 + 12) = (158, -78), so the button
    // keeps 10 from the top and right edges.
    const QPoint offset(m_cardSize.width() / 2 - 10 - side / 2, -m_cardSize.height() / 2 + 10 + side / 2);
    m_closeButton = addButton(QSize(side, side), offset, std::move(action));
    m_closeButton->setObjectName(QStringLiteral("closeBtn"));
    m_closeButton->setImage(KXImages::pixmap(QStringLiteral("alertSheetClose"), QSize(16, 16)));
    // The 16 by 16 image keeps its size inside the 24 by 24 button.
    m_closeButton->setImageScaling(KXBaseButton::ImageScaling::None);
    m_closeButton->setLayerCornerRadius(4);
    m_closeButton->setLayerBackgroundColor(Qt::white);
    return m_closeButton;
}

QLabel* KXBaseAlertSheet::addCardLabel(int top, int height, const QFont& font, const QColor& colour) {
    auto* label = new KXLabel(m_card);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
    // Measured from the card, as the label is its child: 300 wide on a card of 360.
    Layout::anchor(label).left(30).right(30).top(top).height(height);
    return label;
}

void KXBaseAlertSheet::styleButton(KXBaseButton* button, const QString& title, const QColor& titleColour,
                                   const QColor& normal, const QColor& hovered) {
    // The font must come before the alignment, since setNormalFont rebuilds the title style and
    // drops an alignment set earlier.
    button->setNormalFont(systemFontOfSize(14));
    button->setTitle(title);
    button->setNormalColor(titleColour);
    button->setKXBaseButtonAlignment(Qt::AlignCenter);
    button->setNormalBgColor(normal);
    button->setLayerCornerRadius(3);
    setHoverColours(button, normal, hovered);
}

void KXBaseAlertSheet::kxbasebuttonMouseEntered(KXBaseButton* button) {
    if (button == m_closeButton) {
        button->setLayerBackgroundColor(closeHoverColor());
        return;
    }
    auto it = m_hover.constFind(button);
    // A button with no registered colours keeps its background.
    if (it != m_hover.cend()) button->setLayerBackgroundColor(it->hovered);
}

void KXBaseAlertSheet::kxbasebuttonMouseExited(KXBaseButton* button) {
    if (button == m_closeButton) {
        button->setLayerBackgroundColor(Qt::white);
        return;
    }
    auto it = m_hover.constFind(button);
    if (it != m_hover.cend()) button->setLayerBackgroundColor(it->normal);
}
