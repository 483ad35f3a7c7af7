#pragma once
// What the three alert sheets share: a dimmed cover over a whole window's content
// with a white card in the middle; the sheet's buttons lie above the card as its
// direct children, recolour themselves on hover, and every action ends by removing
// the sheet. The opener adds the sheet to the content and pins it (Layout::pinEdges).

#include <QHash>
#include <QSize>

#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXBaseView.h"

class QLabel;

class KXBaseAlertSheet : public KXBaseView, public KXBaseButtonDelegate {
    Q_OBJECT
  public:
    // The card's size, and the button colours (title, normal and hovered background).
    static constexpr QSize kCardSize{360, 200};
    static QColor confirmTitleColor() { return QColor(68, 68, 68); }
    static QColor confirmNormalColor() { return QColor(255, 224, 43); }
    static QColor confirmHoverColor() { return QColor(255, 216, 32); }
    static QColor secondaryNormalColor() { return QColor(237, 237, 237); }
    static QColor secondaryHoverColor() { return QColor(231, 231, 231); }
    static QColor closeHoverColor() { return QColor(245, 245, 245); }

    KXBaseView* card() const { return m_card; }

    // Ends the sheet: out of sight at once, deleted when control returns to the loop.
    void removeFromSuperview();

    void kxbasebuttonMouseEntered(KXBaseButton* button) override;
    void kxbasebuttonMouseExited(KXBaseButton* button) override;

  protected:
    KXBaseAlertSheet(double dimAlpha, const QSize& cardSize, QWidget* parent);

    // A button above the card, its centre offset from the card's centre.
    KXBaseButton* addButton(const QSize& size, const QPoint& centreOffset, std::function<void()> action);
    // Registers the background colours a button takes when normal and hovered.
    void setHoverColours(KXBaseButton* button, const QColor& normal, const QColor& hovered);
    // The close button at the card's top-right corner.
    KXBaseButton* addCloseButton(std::function<void()> action);
    // A label on the card, width of the card less margins, at the given top.
    QLabel* addCardLabel(int top, int height, const QFont& font, const QColor& colour);
    // Styles a wide button of the sheet (title, font, colours, corner radius 3).
    void styleButton(KXBaseButton* button, const QString& title, const QColor& titleColour,
                     const QColor& normal, const QColor& hovered);

    KXBaseButton* m_closeButton = nullptr;

  private:
    struct HoverColours {
        QColor normal, hovered;
    };
    KXBaseView* m_card;
    QSize m_cardSize;
    QHash<KXBaseButton*, HoverColours> m_hover;
};
