#pragma once
// Frame accessors shared by every view, in the parent's coordinates (Qt's
// top-left origin), and the rotation of images about their centre.

#include <QPixmap>
#include <QPointF>
#include <QSizeF>

class QWidget;

double kx_x(const QWidget* view);
double kx_y(const QWidget* view);
double kx_width(const QWidget* view);
double kx_height(const QWidget* view);
QSizeF kx_size(const QWidget* view);
double kx_right(const QWidget* view);   // x + width
double kx_bottom(const QWidget* view);  // y + height
QPointF kx_center(const QWidget* view);

void setKx_x(QWidget* view, double x);  // moves, size kept
void setKx_y(QWidget* view, double y);
void setKx_width(QWidget* view, double width);  // resizes, origin kept
void setKx_height(QWidget* view, double height);
void setKx_size(QWidget* view, const QSizeF& size);
void setKx_right(QWidget* view, double right);    // resizes: x kept, width = right - x
void setKx_bottom(QWidget* view, double bottom);  // moves: height kept, y = bottom - height
void setKx_center(QWidget* view, const QPointF& center);

// The integer tag a view carries (0 when none); some controls act on it.
int kx_tag(const QWidget* view);
void setKx_tag(QWidget* view, int tag);

// The image turned about its centre by degrees, counter-clockwise on screen.
// A multiple of 360 gives the image itself; quarter turns swap width and height;
// other angles give a square of the longer side plus 20.
QPixmap imageRotated(const QPixmap& image, double degrees);
