#pragma once
// The interface font at a size given in points, where one point is
// one device-independent pixel.

#include <QFont>

QFont systemFontOfSize(qreal points);
QFont boldSystemFontOfSize(qreal points);
