#pragma once
// Pictures as a server sends them, made for a test. Interface test programs only.

#include <QByteArray>
#include <QColor>
#include <QSize>

namespace testing_support {

// A picture of one colour, size pixels, encoded in format ("PNG", "JPEG").
QByteArray solidPicture(QSize size, const QColor& colour, const char* format);

}  // namespace testing_support
