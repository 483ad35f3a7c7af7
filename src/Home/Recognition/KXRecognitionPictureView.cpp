/*
 * Holds an image with a zoom, a scroll offset and a quarter-turn count, and paints it through one
 * painter transform built from these values. The setters store their value and ask for a repaint.
 * Zooming and resizing both end in scrollTo(), where the offset is clamped to the current view
 * size. cutInput() hands out the same state that painting uses, so a crop is computed from what is
 * on screen.
 */
#include "Home/Recognition/KXRecognitionPictureView.h"

#include <QPainter>
#include <algorithm>

KXRecognitionPictureView::KXRecognitionPictureView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("contenScrollView"));
}

void KXRecognitionPictureView::setImage(const QImage& image) {
    m_image = image;
    update();
}

void KXRecognitionPictureView::setMagnification(double magnification) {
    const double m = std::clamp(magnification, kMinMagnification, kMaxMagnification);
    // The view's centre in unmagnified coordinates, which has to be taken before m_magnification
    // changes. With a 400 wide view at 1 and scroll 0 it is 200; going to 2 then scrolls to 200 *
    // 2 - 200 = 200.
    const QPointF centre = (m_scroll + QPointF(width() / 2.0, height() / 2.0)) / m_magnification;
    m_magnification = m;
    scrollTo(centre * m - QPointF(width() / 2.0, height() / 2.0));
}

void KXRecognitionPictureView::scrollTo(const QPointF& offset) {
    const double maxX = width() * (m_magnification - 1), maxY = height() * (m_magnification - 1);
    m_scroll = {std::clamp(offset.x(), 0.0, std::max(0.0, maxX)),
                std::clamp(offset.y(), 0.0, std::max(0.0, maxY))};
    update();
}

void KXRecognitionPictureView::setRotationNumber(int quarterTurns) {
    // The second modulo brings negative turns into 0 to 3: -1 gives 3, and 5 gives 1.
    m_rotationNumber = ((quarterTurns % 4) + 4) % 4;
    update();
}

KXRecognitionCutInput KXRecognitionPictureView::cutInput(const QRectF& crop) const {
    return {.pictureSize = m_image.size(),
            .viewSize = QSizeF(size()),
            .magnification = m_magnification,
            .scroll = m_scroll,
            .crop = crop,
            .rotationNumber = m_rotationNumber};
}

void KXRecognitionPictureView::resizeEvent(QResizeEvent* event) {
    // A smaller view has a shorter scroll range, so the old offset is clamped again.
    scrollTo(m_scroll);
    QWidget::resizeEvent(event);
}

void KXRecognitionPictureView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(244, 245, 248));
    if (m_image.isNull()) return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Painter transforms act on the picture in reverse call order: it is turned about the view's
    // centre, then magnified, then scrolled.
    p.translate(-m_scroll);
    p.scale(m_magnification, m_magnification);
    const QPointF centre(width() / 2.0, height() / 2.0);
    p.translate(centre);
    p.rotate(-90.0 * m_rotationNumber);
    p.translate(-centre);
    p.drawImage(KXRecognitionCut::drawnRect(m_image.size(), QSizeF(size())), m_image);
}
