#pragma once
// Pictures as a server sends them, made for a test. Interface test programs only.

#include <QByteArray>
#include <QColor>
#include <QSize>

namespace testing_support {

// A picture of one colour, size pixels, encoded in format ("PNG", "JPEG").
QByteArray solidPicture(QSize size, const QColor& colour, const char* format);

// A progressive JPEG of size noisy pixels: noise keeps every coefficient, so
// its decoder holds the whole picture at its peak and each decode takes its time.
QByteArray noisyProgressiveJpeg(QSize size);

}  // namespace testing_support
