/*
 * Keeps the crop rectangle in a model that counts y from the bottom edge, while Qt's pointer and
 * paint coordinates count it from the top, so positions and rectangles are flipped on the way in
 * and out. A press picks the gesture and remembers the point, each move passes the step since then
 * to the model or the delegate, and a release ends the gesture. The flip uses the current height,
 * so the model's bounds must follow the widget's size.
 */
#include "Home/Recognition/KXAIFontRecognitionCropView.h"

#include "Platform/UI/Layout/Layout.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

const QColor kLineColour(34, 34, 34);

}  // namespace

KXAIFontRecognitionCropView::KXAIFontRecognitionCropView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("KXAIFontRecognitionCropView"));
    setAttribute(Qt::WA_TranslucentBackground);
    m_model.setBounds(size());
}

// In a widget 200 high, a pointer at y 30 becomes y 170.
QPointF KXAIFontRecognitionCropView::unflipped(const QPointF& p) const {
    return {p.x(), height() - p.y()};
}

QRectF KXAIFontRecognitionCropView::cropRect() const {
    return Layout::fromBottomLeft(m_model.frame(), height());
}

void KXAIFontRecognitionCropView::setCropRectFrame(const QRectF& topLeftFrame) {
    // The conversion is its own inverse. The bounds follow the height used
    // here: a hidden overlay gets its resize event only when it is shown.
    m_model.setBounds(size());
    m_model.setFrame(Layout::fromBottomLeft(topLeftFrame, height()));
    update();
}

void KXAIFontRecognitionCropView::resizeEvent(QResizeEvent* event) {
    // The rectangle keeps its place under the top-left corner.
    const QRectF shown = Layout::fromBottomLeft(m_model.frame(), m_model.bounds().height());
    // Only now may the bounds change: shown needed the old height. A frame 50 high at y 100 in a
    // height of 300 lies 150 below the top; at height 400 its y becomes 200.
    m_model.setBounds(size());
    m_model.setFrame(Layout::fromBottomLeft(shown, height()));
    QWidget::resizeEvent(event);
}

void KXAIFontRecognitionCropView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QRectF crop = cropRect();
    QPainterPath dim;
    // The crop lies in both rectangles, so the odd-even rule leaves it unfilled and only the
    // surroundings are dimmed.
    dim.setFillRule(Qt::OddEvenFill);
    dim.addRect(rect());
    dim.addRect(crop);
    p.fillPath(dim, QColor(0, 0, 0, int(0.3 * 255 + 0.5)));
    p.setPen(QPen(kLineColour, 1));
    p.setBrush(Qt::NoBrush);
    // Half a pixel inwards, the one-pixel line falls on whole pixels inside the rectangle.
    p.drawRect(crop.adjusted(0.5, 0.5, -0.5, -0.5));
    p.setBrush(Qt::white);
    for (int corner = KXCropModel::UpperLeft; corner <= KXCropModel::CenterTop; ++corner) {
        const QRectF handle = Layout::fromBottomLeft(m_model.handleFrame(corner), height());
        p.drawRect(handle.adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

void KXAIFontRecognitionCropView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    const QPointF at = unflipped(event->position());
    m_lastDragLocation = at;
    m_model.setDownRect(m_model.frame());
    // Handles are tested before the interior, so where the two overlap a press resizes.
    m_cornertype = m_model.handleAt(at);
    if (m_cornertype != KXCropModel::None)
        m_gesture = Gesture::Resize;
    else if (m_model.frame().contains(at))
        m_gesture = Gesture::Move;
    else
        m_gesture = Gesture::Scroll;
    event->accept();
}

void KXAIFontRecognitionCropView::mouseMoveEvent(QMouseEvent* event) {
    if (m_gesture == Gesture::None) return QWidget::mouseMoveEvent(event);
    const QPointF at = unflipped(event->position());
    const double dx = at.x() - m_lastDragLocation.x(), dy = at.y() - m_lastDragLocation.y();
    switch (m_gesture) {
        case Gesture::Scroll:
            if (auto* d = delegate()) d->cropDarggedOffset(dx, dy);
            break;
        case Gesture::Resize:
            // Every step resizes by the movement since the previous one.
            m_model.resize(m_cornertype, dx, dy);
            break;
        case Gesture::Move:
            m_model.move(dx, dy);
            break;
        case Gesture::None:
            break;
    }
    // Without this, steps of 5 and 5 would add up to 15.
    m_lastDragLocation = at;
    update();
    event->accept();
}

void KXAIFontRecognitionCropView::mouseReleaseEvent(QMouseEvent* event) {
    m_model.setDownRect(m_model.frame());
    m_gesture = Gesture::None;
    m_cornertype = KXCropModel::None;
    event->accept();
}
