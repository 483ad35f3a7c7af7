#pragma once
// From the crop rectangle on screen to the pixels of the picture under it.
// The picture view draws the picture scaled down to fit (never enlarged) and
// centred in a view as large as its clip area, magnified by m (1 to 5),
// scrolled, and turned a quarter counter-clockwise per rotation step about the
// view's centre. The crop overlay lies exactly over the clip area. The cut is
// taken from the full-resolution picture turned as it is shown.

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>

struct KXRecognitionCutInput {
    QSize pictureSize;  // pixels of the picture, unturned
    QSizeF viewSize;    // the picture view unmagnified (= the clip area)
    double magnification = 1;
    QPointF scroll;          // offset of the clip area in the magnified document
    QRectF crop;             // the crop rectangle in the overlay, top-left origin
    int rotationNumber = 0;  // quarter turns counter-clockwise, 0 to 3
};

namespace KXRecognitionCut {

// Where the picture view draws the picture, unmagnified and unturned.
QRectF drawnRect(const QSize& pictureSize, const QSizeF& viewSize);
// The rectangle in pixels of the turned picture, clipped at its top and left
// only (the cut intersects it with the picture).
QRectF pixelRect(const KXRecognitionCutInput& in);
// The picture turned as the view shows it.
QImage turned(const QImage& picture, int rotationNumber);
// The cut; a null image when the rectangle lies wholly outside the picture.
QImage cut(const QImage& picture, const KXRecognitionCutInput& in);

}  // namespace KXRecognitionCut
