/*
 * Reads and sets single parts of a widget's geometry in its parent's coordinates, keeps an integer
 * tag on a widget and turns pixmaps. The setters read the current frame, replace what they are
 * asked to change and pass through setFrame(), which rounds to whole pixels, so a value read back
 * can differ from the one set.
 */
#include "Platform/UI/Geometry/ViewGeometry.h"

#include <QPainter>
#include <QVariant>
#include <QWidget>
#include <cmath>

namespace {

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
int px(double v) {
    return static_cast<int>(std::lround(v));
}

void setFrame(QWidget* view, double x, double y, double w, double h) {
    view->setGeometry(px(x), px(y), px(w), px(h));
}

}  // namespace

double kx_x(const QWidget* view) {
    return view->geometry().x();
}
double kx_y(const QWidget* view) {
    return view->geometry().y();
}
double kx_width(const QWidget* view) {
    return view->geometry().width();
}
double kx_height(const QWidget* view) {
    return view->geometry().height();
}
QSizeF kx_size(const QWidget* view) {
    return view->geometry().size();
}
double kx_right(const QWidget* view) {
    // One past the last pixel, unlike QRect::right(): x 10 and width 20 give 30, not 29.
    return kx_x(view) + kx_width(view);
}
double kx_bottom(const QWidget* view) {
    return kx_y(view) + kx_height(view);
}
QPointF kx_center(const QWidget* view) {
    return QPointF(kx_x(view) + kx_width(view) * 0.5, kx_y(view) + kx_height(view) * 0.5);
}

void setKx_x(QWidget* view, double x) {
    setFrame(view, x, kx_y(view), kx_width(view), kx_height(view));
}
void setKx_y(QWidget* view, double y) {
    setFrame(view, kx_x(view), y, kx_width(view), kx_height(view));
}
void setKx_width(QWidget* view, double width) {
    setFrame(view, kx_x(view), kx_y(view), width, kx_height(view));
}
void setKx_height(QWidget* view, double height) {
    setFrame(view, kx_x(view), kx_y(view), kx_width(view), height);
}
void setKx_size(QWidget* view, const QSizeF& size) {
    setFrame(view, kx_x(view), kx_y(view), size.width(), size.height());
}
void setKx_right(QWidget* view, double right) {
    setKx_width(view, right - kx_x(view));
}
void setKx_bottom(QWidget* view, double bottom) {
    setKx_y(view, bottom - kx_height(view));
}
void setKx_center(QWidget* view, const QPointF& center) {
    // An odd size cannot be centred on a whole pixel: centre 50 with width 25 gives x = 37.5, set
    // as 38, and the centre then reads 50.5.
    setFrame(view, center.x() - kx_width(view) * 0.5, center.y() - kx_height(view) * 0.5, kx_width(view),
             kx_height(view));
}

int kx_tag(const QWidget* view) {
    // A widget without a tag gives 0, as an unset property converts to 0.
    return view->property("kx_tag").toInt();
}
void setKx_tag(QWidget* view, int tag) {
    view->setProperty("kx_tag", tag);
}

QPixmap imageRotated(const QPixmap& image, double degrees) {
    // Full turns drop out and the sign stays: 720 gives 0 and -450 gives -90. The remainder is
    // exact, so the comparisons with right angles below hold.
    const double angle = std::fmod(degrees, 360.0);
    if (angle == 0) return image;

    // Sizes in the image's own units (device-independent), as the caller sees it.
    const double dpr = image.devicePixelRatio();
    const double w = image.width() / dpr, h = image.height() / dpr;
    QSizeF size;
    if (angle == 90 || angle == -90 || angle == 270 || angle == -270) {
        // A quarter turn swaps the sides: 100 by 50 becomes 50 by 100.
        size = QSizeF(h, w);
    } else if (angle == 180 || angle == -180) {
        size = QSizeF(w, h);
    } else {
        const double side = std::max(w, h) + 20;
        size = QSizeF(side, side);
    }

    // Back to device pixels: 50 units at ratio 2 need 100 pixels.
    QPixmap rotated((size * dpr).toSize());
    rotated.setDevicePixelRatio(dpr);
    rotated.fill(Qt::transparent);
    QPainter p(&rotated);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // The origin moves to the middle, so that the image, drawn from minus half its size, turns
    // about its own centre.
    p.translate(size.width() * 0.5, size.height() * 0.5);
    // Positive angles turn counter-clockwise on screen; Qt's y axis points down.
    p.rotate(-angle);
    p.drawPixmap(QPointF(-w * 0.5, -h * 0.5), image);
    return rotated;
}
