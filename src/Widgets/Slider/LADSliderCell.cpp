/*
 * Holds the slider's images and works out where they go. The knob image is centred on the style's
 * handle, and the centre of that rectangle divides the bar into a minimum and a maximum part. The
 * knob rectangle is therefore state shared between the calls: it must be current before the bar is
 * drawn.
 */
#include "Widgets/Slider/LADSliderCell.h"

#include <qdrawutil.h>
#include <QPainter>

std::unique_ptr<LADSliderCell> LADSliderCell::initWithKnobImage(const QPixmap& knobImage) {
    if (knobImage.isNull()) return nullptr;
    auto cell = std::make_unique<LADSliderCell>();
    cell->setKnobImage(knobImage);
    return cell;
}

std::unique_ptr<LADSliderCell> LADSliderCell::initWithKnobImage(const QPixmap& knobImage,
                                                                const KXCapImage& minimumValueImage,
                                                                const KXCapImage& maximumValueImage) {
    // All three images are required; with one missing no cell is made, and the slider factory
    // returns null in turn.
    if (knobImage.isNull() || minimumValueImage.isNull() || maximumValueImage.isNull()) return nullptr;
    auto cell = std::make_unique<LADSliderCell>();
    cell->setKnobImage(knobImage);
    cell->setMinimumValueImage(minimumValueImage);
    cell->setMaximumValueImage(maximumValueImage);
    return cell;
}

QRectF LADSliderCell::knobImageRect(const QRectF& knobRect) const {
    const QSizeF is = m_knobImage.deviceIndependentSize();
    // Half the difference on each side, negative when the image is larger. A 20 by 20 image on a
    // 10 by 30 handle gives dx -5 and dy 5, so the result is 20 by 20 around the same centre.
    const qreal dx = (knobRect.width() - is.width()) * 0.5;
    const qreal dy = (knobRect.height() - is.height()) * 0.5;
    return knobRect.adjusted(dx, dy, -dx, -dy);
}

void LADSliderCell::drawKnob(QPainter& painter, const QRectF& knobRect) {
    m_currentKnobRect = knobImageRect(knobRect);
    // The source rectangle is in device pixels and the target in logical ones, so a high density
    // image shrinks to its logical size.
    painter.drawPixmap(m_currentKnobRect, m_knobImage, QRectF(m_knobImage.rect()));
}

// Qt draws a vertical slider's minimum at the bottom: the minimum side of the knob
// is below its centre there, and left of it on a horizontal slider.
QRectF LADSliderCell::beforeKnobRect(const QRectF& bar, bool vertical) const {
    const QPointF c = m_currentKnobRect.center();
    const QSizeF is = m_minimumValueImage.image.deviceIndependentSize();
    if (vertical) return QRectF(bar.center().x() - is.width() * 0.5, c.y(), is.width(), bar.bottom() - c.y());
    return QRectF(bar.x(), bar.center().y() - is.height() * 0.5, c.x() - bar.x(), is.height());
}

// Together with beforeKnobRect this covers the bar's length without a gap: for a horizontal bar
// from 0 to 200 with the knob centre at 50, the parts are 0 to 50 and 50 to 200.
QRectF LADSliderCell::afterKnobRect(const QRectF& bar, bool vertical) const {
    const QPointF c = m_currentKnobRect.center();
    const QSizeF is = m_maximumValueImage.image.deviceIndependentSize();
    if (vertical) return QRectF(bar.center().x() - is.width() * 0.5, bar.y(), is.width(), c.y() - bar.y());
    return QRectF(c.x(), bar.center().y() - is.height() * 0.5, bar.x() + bar.width() - c.x(), is.height());
}

namespace {

void drawCapImage(QPainter& p, const QRectF& target, const KXCapImage& img) {
    // With the knob centre at or beyond an end of the bar, one part has no length left and is
    // skipped.
    if (target.width() <= 0 || target.height() <= 0) return;
    if (!img.hasCapInsets()) {
        p.drawPixmap(target, img.image, QRectF(img.image.rect()));
        return;
    }
    const qreal dpr = img.image.devicePixelRatio();
    // Cap insets are logical units while the source margins count image pixels: an inset of 9 at a
    // ratio of 2 becomes 18.
    const QMargins source(qRound(img.capInsets.left() * dpr), qRound(img.capInsets.top() * dpr),
                          qRound(img.capInsets.right() * dpr), qRound(img.capInsets.bottom() * dpr));
    // The border inside the margins keeps its thickness and only the middle stretches to fill the
    // target.
    qDrawBorderPixmap(&p, target.toRect(), img.capInsets, img.image, img.image.rect(), source);
}

}  // namespace

// Uses the knob rectangle stored last, so the caller updates that first and draws the knob
// afterwards, over the seam between the parts.
void LADSliderCell::drawBar(QPainter& painter, const QRectF& barRect, bool vertical) const {
    drawCapImage(painter, beforeKnobRect(barRect, vertical), m_minimumValueImage);
    drawCapImage(painter, afterKnobRect(barRect, vertical), m_maximumValueImage);
}
