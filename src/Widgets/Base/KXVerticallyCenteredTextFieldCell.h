#pragma once
// Draws a line of text in a band centred vertically in its frame, for fields
// whose frame is taller than their text.

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QLineEdit;
class QPainter;

class KXVerticallyCenteredTextFieldCell {
  public:
    explicit KXVerticallyCenteredTextFieldCell(const QFont& font = QFont()) : m_font(font) {}

    QFont font() const { return m_font; }
    void setFont(const QFont& font) { m_font = font; }

    // The frame inset at top and bottom by floor(height / 2 - (ascent - descent)).
    QRectF adjustedFrameToVerticallyCenterText(const QRectF& frame) const;
    static QRectF adjustedFrame(const QRectF& frame, qreal ascent, qreal descent);
    // A drawing rectangle taller than the natural height shrinks by the difference,
    // moved down by half of it; otherwise it is returned unchanged.
    static QRectF drawingRectForBounds(const QRectF& drawingRect, const QSizeF& naturalSize);

    void drawInteriorWithFrame(QPainter& painter, const QRectF& frame, const QString& text,
                               const QColor& colour) const;

    // Editing in place: the editor takes the centred band of the frame and the
    // focus; the select form also selects length characters from start.
    void editWithFrame(QLineEdit* editor, const QRectF& frame) const;
    void selectWithFrame(QLineEdit* editor, const QRectF& frame, int start, int length) const;

  private:
    QFont m_font;
};
