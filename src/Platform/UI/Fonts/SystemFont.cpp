/*
 * Copies the application's font and sets its size in whole pixels, at least 1; 12.5 becomes 13.
 */
#include "Platform/UI/Fonts/SystemFont.h"

#include <QGuiApplication>
#include <cmath>

QFont systemFontOfSize(qreal points) {
    QFont f = QGuiApplication::font();
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(points))));
    return f;
}

QFont boldSystemFontOfSize(qreal points) {
    QFont f = systemFontOfSize(points);
    f.setBold(true);
    return f;
}
