/*
 * Paints a QImage in memory and encodes it through a QBuffer into the byte array returned, one
 * function for a flat colour and one for noise.
 */
#include "support/TestPictures.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

namespace testing_support {

QByteArray solidPicture(QSize size, const QColor& colour, const char* format) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 90);
    return bytes;
}

QByteArray noisyProgressiveJpeg(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    // A fixed seed for the xorshift steps below gives the same noise on every run. It must not be
    // zero: zero would stay zero and leave the picture black.
    quint32 x = 2463534242u;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int i = 0; i < image.width(); ++i) {
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            line[i] = 0xFF000000u | (x & 0xFFFFFFu);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    writer.setProgressiveScanWrite(true);
    writer.setQuality(60);
    if (!writer.write(image)) return {};
    return bytes;
}

}  // namespace testing_support
