/*
 * Works out a centred band from the frame and the font's metrics. Drawing and in-place editing
 * both take that band, so the text and its editor share one vertical place.
 */
#include "Widgets/Base/KXVerticallyCenteredTextFieldCell.h"

#include <QFontMetricsF>
#include <QLineEdit>
#include <QPainter>
#include <cmath>

#include "ServiceCore/DataCore/KXMLog.h"

// Height 40, ascent 12 and descent 3 give floor(20 - 9) = 11, a band 18 high. In a low frame the
// inset turns negative and the band outgrows the frame: height 16 gives -1, again 18 high.
QRectF KXVerticallyCenteredTextFieldCell::adjustedFrame(const QRectF& frame, qreal ascent, qreal descent) {
    // descent is positive here; the band is the height less the text's extent, halved.
    const qreal inset = std::floor(frame.height() * 0.5 - (ascent - descent));
    KXLogVerbose(QString::asprintf("%f ,%f ,%f", frame.height(), ascent, -descent));
    return frame.adjusted(0, inset, 0, -inset);
}

QRectF KXVerticallyCenteredTextFieldCell::adjustedFrameToVerticallyCenterText(const QRectF& frame) const {
    const QFontMetricsF fm(m_font);
    return adjustedFrame(frame, fm.ascent(), fm.descent());
}

QRectF KXVerticallyCenteredTextFieldCell::drawingRectForBounds(const QRectF& drawingRect,
                                                               const QSizeF& naturalSize) {
    const qreal d = drawingRect.height() - naturalSize.height();
    if (d <= 0) return drawingRect;
    QRectF r = drawingRect;
    r.setHeight(d);
    r.moveTop(drawingRect.top() + d * 0.5);
    return r;
}

void KXVerticallyCenteredTextFieldCell::drawInteriorWithFrame(QPainter& painter, const QRectF& frame,
                                                              const QString& text,
                                                              const QColor& colour) const {
    painter.save();
    painter.setFont(m_font);
    painter.setPen(colour);
    // The inset is equal at top and bottom, so rounding it down does not move the text's centre.
    painter.drawText(adjustedFrameToVerticallyCenterText(frame), Qt::AlignLeft | Qt::AlignVCenter, text);
    painter.restore();
}

void KXVerticallyCenteredTextFieldCell::editWithFrame(QLineEdit* editor, const QRectF& frame) const {
    if (!editor) return;
    // The frame must be in the coordinates of the editor's parent.
    editor->setGeometry(adjustedFrameToVerticallyCenterText(frame).toRect());
    // Unlike a tab focus, this reason does not select the whole text.
    editor->setFocus(Qt::OtherFocusReason);
}

void KXVerticallyCenteredTextFieldCell::selectWithFrame(QLineEdit* editor, const QRectF& frame, int start,
                                                        int length) const {
    if (!editor) return;
    editWithFrame(editor, frame);
    editor->setSelection(start, length);
}
