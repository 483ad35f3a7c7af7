#include "support/TestPictures.h"

#include <QBuffer>
#include <QImage>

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

}  // namespace testing_support
