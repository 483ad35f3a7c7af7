#include "Home/Recognition/KXRecognitionCut.h"

#include <QTransform>
#include <algorithm>
#include <cmath>

namespace KXRecognitionCut {

QRectF drawnRect(const QSize& pictureSize, const QSizeF& viewSize) {
    if (pictureSize.isEmpty() || viewSize.isEmpty()) return {};
    const double scale =
        std::min({1.0, viewSize.width() / pictureSize.width(), viewSize.height() / pictureSize.height()});
    const double w = pictureSize.width() * scale, h = pictureSize.height() * scale;
    return {(viewSize.width() - w) / 2, (viewSize.height() - h) / 2, w, h};
}

QRectF pixelRect(const KXRecognitionCutInput& in) {
    const QRectF drawn = drawnRect(in.pictureSize, in.viewSize);
    if (drawn.isEmpty() || in.magnification <= 0) return {};
    const double m = in.magnification;
    // Screen distances in the clip area are the view's divided by m.
    double x = (in.crop.x() + in.scroll.x()) / m - drawn.x();
    double y = (in.crop.y() + in.scroll.y()) / m - drawn.y();
    double w = in.crop.width() / m, h = in.crop.height() / m;
    if (in.rotationNumber == 1 || in.rotationNumber == 3) {
        // From the unturned drawn rectangle to the box of the turned picture.
        const double d = (drawn.height() - drawn.width()) / 2;
        x += d;
        y -= d;
    }
    const double s = in.pictureSize.width() / drawn.width();
    if (y < 0) h += y, y = 0;
    if (x < 0) w += x, x = 0;
    return {x * s, y * s, w * s, h * s};
}

QImage turned(const QImage& picture, int rotationNumber) {
    const int steps = ((rotationNumber % 4) + 4) % 4;
    if (steps == 0) return picture;
    // A negative angle turns counter-clockwise on a y-down surface.
    return picture.transformed(QTransform().rotate(-90.0 * steps));
}

QImage cut(const QImage& picture, const KXRecognitionCutInput& in) {
    const QRectF r = pixelRect(in);
    if (r.width() <= 0 || r.height() <= 0) return {};
    const QImage whole = turned(picture, in.rotationNumber);
    // Whole pixels covering the rectangle, then only what lies on the picture.
    // Float noise must not add a pixel row or column.
    constexpr double eps = 1e-6;
    const int left = int(std::floor(r.left() + eps)), top = int(std::floor(r.top() + eps));
    const int right = int(std::ceil(r.right() - eps)), bottom = int(std::ceil(r.bottom() - eps));
    const QRect area = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).intersected(whole.rect());
    if (area.isEmpty()) return {};
    return whole.copy(area);
}

}  // namespace KXRecognitionCut
