/*
 * Paints in a fixed order, layer background, stretched picture, then title, so each step covers
 * the one before; an empty title ends the painting after the picture.
 */
#include "Home/Filter/KXFilterTagButton.h"

#include <QFontMetricsF>
#include <QPainter>

KXFilterTagButton::KXFilterTagButton(const QString& title, QWidget* parent) : KXBaseButton(parent) {
    setCheckable(true);
    setAlignment(Qt::AlignCenter);
    setTitle(title);
}

void KXFilterTagButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bounds = rect();
    layer().paint(p, bounds);
    const QPixmap img = (isChecked() || isDown()) && !alternateImage().isNull() ? alternateImage() : image();
    if (!img.isNull()) p.drawPixmap(bounds, img, QRectF(img.rect()));
    if (text().isEmpty()) return;
    const QFont f = titleFont();
    const QFontMetricsF fm(f);
    // The limit leaves 2 on either side of the centred text: 80 wide allows 76.
    const QString shown = fm.elidedText(text(), Qt::ElideRight, bounds.width() - 4);
    p.setFont(f);
    p.setPen(titleColor());
    p.drawText(bounds, Qt::AlignCenter, shown);
}
